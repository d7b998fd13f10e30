// How a file's encoder run ends up as a row's mark, and what the notification at the end of a batch says.
#include "BatchOutcome.h"

#include <gtest/gtest.h>

TEST(BatchOutcome, EachWayARunEndsGivesItsMarkAndReason) {
    const std::string said = "No space left on device";
    const struct {
        TEncoderRun run;
        TFileOutcome outcome;
        std::string text;
    } cases[] = {
        {{false, true, false, "", "", ""}, TFileOutcome::Done, "Converted."},
        // A file that ended cleanly just as Stop came is converted all the same.
        {{false, true, true, "", "", ""}, TFileOutcome::Done, "Converted."},
        {{false, true, true, "exit status 143", "terminated", ""}, TFileOutcome::Stopped, "Stopped."},
        {{false, false, true, "", "", ""}, TFileOutcome::Stopped, "Stopped."},
        {{false, true, false, "exit status 1", said, ""},
         TFileOutcome::Failed,
         "Failed: No space left on device (exit status 1)"},
        // Killed from outside: what it said last (its cut, its progress) is no reason.
        {{false, true, false, "signal 9", "cut: from 0.000 s, 180.000 s long", ""},
         TFileOutcome::Failed,
         "Failed: the encoder was ended by a signal from outside (signal 9)"},
        {{false, true, false, "signal 15", "", ""},
         TFileOutcome::Failed,
         "Failed: the encoder was ended by a signal from outside (signal 15)"},
        // A crash is the encoder's own, and is called one.
        {{false, true, false, "signal 11", "", ""},
         TFileOutcome::Failed,
         "Failed: the encoder crashed (signal 11)"},
        {{false, true, false, "signal 11", "crashed (a segmentation fault); no output was written", ""},
         TFileOutcome::Failed,
         "Failed: crashed (a segmentation fault); no output was written (signal 11)"},
        {{false, true, false, "exit status 5", "", ""},
         TFileOutcome::Failed,
         "Failed: the encoder ended with exit status 5"},
        {{false, false, false, "", "", ""}, TFileOutcome::Failed, "Failed: the encoder could not be started"},
        {{false, false, false, "", "", "the profile 'Tiny' is no longer in the settings"},
         TFileOutcome::Failed,
         "Failed: the profile 'Tiny' is no longer in the settings"},
        {{true, false, false, "", "", ""},
         TFileOutcome::Failed,
         "Failed: no encoder command line could be made for it"},
    };
    for (const auto& c : cases) {
        const TFileResult result = ResultOfRun("/v/a.avi", c.run);
        EXPECT_EQ(result.Path, "/v/a.avi");
        EXPECT_EQ(result.Outcome, c.outcome) << c.text;
        EXPECT_EQ(OutcomeText(result), c.text);
    }
}

TEST(BatchOutcome, TheNoticeCountsTheFilesAndNamesTheFailedOnes) {
    const TFileResult done{"/v/a.avi", TFileOutcome::Done, ""};
    const TFileResult failed{"/v/sub/b <1>.avi", TFileOutcome::Failed, "x"};
    const TFileResult stopped{"/v/c.avi", TFileOutcome::Stopped, ""};

    const TFileResult notReached{"/v/d.avi", TFileOutcome::NotReached, ""};

    TBatchNotice n = BatchNotice({{done}});
    EXPECT_EQ(n.Summary, "Conversion finished");
    EXPECT_EQ(n.Body, "1 file converted, 0 failed.");
    n = BatchNotice({{done, failed, done}});
    EXPECT_EQ(n.Summary, "Conversion finished with errors");
    EXPECT_EQ(n.Body, "2 files converted, 1 failed.\nFailed:\nb <1>.avi");
    // After a stop: the files stopped or never reached are counted, also when the stop came after the
    // last file had already been converted.
    n = BatchNotice({{failed, stopped, notReached}, true});
    EXPECT_EQ(n.Summary, "Conversion stopped");
    EXPECT_EQ(n.Body, "0 files converted, 1 failed, 2 not converted.\nFailed:\nb <1>.avi");
    n = BatchNotice({{done}, true});
    EXPECT_EQ(n.Summary, "Conversion stopped");
    EXPECT_EQ(n.Body, "1 file converted, 0 failed, 0 not converted.");

    // Many failures: the first eight names and how many more, so the notice stays readable.
    std::vector<TFileResult> many;
    for (int i = 0; i < 12; ++i)
        many.push_back({"/v/f" + std::to_string(i) + ".avi", TFileOutcome::Failed, "x"});
    n = BatchNotice({many});
    EXPECT_EQ(n.Body, "0 files converted, 12 failed.\nFailed:\nf0.avi\nf1.avi\nf2.avi\nf3.avi\nf4.avi\nf5.avi"
                      "\nf6.avi\nf7.avi\nand 4 more");
    // Nine failures list all nine rather than "and 1 more".
    many.resize(9);
    EXPECT_TRUE(BatchNotice({many}).Body.ends_with("\nf8.avi"));
}
