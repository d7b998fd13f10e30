// What the batch without a window writes: report lines, JSON objects, the live line and the exit status.
#include "ConsoleReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(ConsoleReport, EachOutcomeHasItsLineAndItsObject) {
    const struct {
        TConsoleFileEnd end;
        std::string line;
        std::string outcome;
    } cases[] = {
        {{"/v/a.mp4", "/o/a.mp3", TFileOutcome::Done, "", 4.25},
         "vantorel: /v/a.mp4 -> /o/a.mp3: converted in 4.2 s",
         "converted"},
        {{"/v/b.avi", "", TFileOutcome::Failed, "Invalid data found when processing input (exit status 1)",
          0.5},
         "vantorel: /v/b.avi: failed: Invalid data found when processing input (exit status 1)",
         "failed"},
        {{"/v/c.mov", "", TFileOutcome::Stopped, "", 1}, "vantorel: /v/c.mov: stopped", "stopped"},
        {{"/v/d.wmv", "", TFileOutcome::NotReached, "", 0}, "vantorel: /v/d.wmv: not reached", "not reached"},
        // A name that would move the terminal's cursor is shown harmless; the JSON keeps it exactly.
        {{"/v/e\r\x1b[2J.mp4", "", TFileOutcome::Failed, "x", 0},
         "vantorel: /v/e??[2J.mp4: failed: x",
         "failed"},
    };
    // Each end is checked twice: as a readable line for a person, and as a JSON object compared
    // field by field.
    for (const auto& c : cases) {
        EXPECT_EQ(FileEndLine(c.end), c.line);
        const std::string json = FileEndJson(c.end);
        // Each object must fit on one line, because every object is written as a single line of
        // output.
        EXPECT_EQ(json.find('\n'), std::string::npos) << json;
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
        EXPECT_EQ(object.value("source").toString().toStdString(), c.end.Source);
        EXPECT_EQ(object.value("output").toString().toStdString(), c.end.Output);
        EXPECT_EQ(object.value("outcome").toString().toStdString(), c.outcome);
        EXPECT_EQ(object.value("reason").toString().toStdString(), c.end.Reason);
        // The JSON keeps the seconds exactly, while the readable line shows them with one decimal.
        EXPECT_DOUBLE_EQ(object.value("seconds").toDouble(), c.end.Seconds);
    }
}

TEST(ConsoleReport, TheSummaryAndTheExitStatusFollowTheWorstOutcome) {
    const TConsoleFileEnd done{"a", "b", TFileOutcome::Done, "", 1};
    const TConsoleFileEnd failed{"a", "", TFileOutcome::Failed, "x", 1};
    const TConsoleFileEnd stopped{"a", "", TFileOutcome::Stopped, "", 1};
    const TConsoleFileEnd missed{"a", "", TFileOutcome::NotReached, "", 0};
    const struct {
        std::vector<TConsoleFileEnd> ends;
        bool interrupted;
        std::string summary;
        int status;
    } cases[] = {
        {{done, done}, false, "vantorel: 2 converted, 0 failed", 0},
        {{done, failed, done}, false, "vantorel: 2 converted, 1 failed", 1},
        {{done, stopped, missed, missed},
         true,
         "vantorel: 1 converted, 0 failed, 1 stopped, 2 not reached",
         130},
        {{failed, stopped}, true, "vantorel: 0 converted, 1 failed, 1 stopped", 130},
    };
    // The summary always counts converted and failed files. It adds "stopped" and "not reached"
    // only when there are any. The exit status is 0 when every file converted and 1 when one
    // failed. An interrupted batch gives 130 even when it also has failures.
    for (const auto& c : cases) {
        EXPECT_EQ(SummaryLine(c.ends), c.summary);
        EXPECT_EQ(BatchExitStatus(c.ends, c.interrupted), c.status) << c.summary;
    }
}

TEST(ConsoleReport, TheLiveLineFitsTheTerminalAndKeepsThePercent) {
    // The line begins with "\r\033[K", which returns to the first column and clears the line, so
    // each update overwrites the last. The folder is dropped from the name.
    EXPECT_EQ(LiveLine(2, 5, "/v/clip.mp4", 42, "about 10 s left", 80),
              "\r\033[K[2/5] clip.mp4  42%  about 10 s left");
    EXPECT_EQ(LiveLine(1, 1, "/v/clip.mp4", 0, "", 80), "\r\033[K[1/1] clip.mp4  0%");
    const std::string narrow = LiveLine(3, 9, "/v/a very long name of a clip.mp4", 7, "about 5 s left", 34);
    EXPECT_EQ(narrow, "\r\033[K[3/9] a very~  7%  about 5 s left");
    // The four control bytes take no columns, so a width of 34 leaves 33 visible characters and
    // the last column stays empty. The name is cut and marked with "~", while the percent and the
    // time left are kept.
    EXPECT_EQ(narrow.size() - 4, 33u);
    // A name is cut between characters, never inside one.
    const std::string umlauts = LiveLine(1, 1, "/v/äääääääääääääääääää.mp4", 50, "", 20);
    // If the line survives a UTF-8 round trip through QString unchanged, no multi-byte character
    // was split by the cut.
    EXPECT_TRUE(QString::fromUtf8(umlauts.c_str()).toUtf8().toStdString() == umlauts);
    EXPECT_NE(umlauts.find("50%"), std::string::npos);
}

// A file name that is no UTF-8 is reported byte for byte: each stray byte as the lone surrogate that
// stands for it, which gives the same bytes back (Python: os.fsencode(json.loads(line)["source"])).
TEST(ConsoleReport, NamesThatAreNoUtf8AreReportedByteExact) {
    struct Case {
        std::string name, json;
    } cases[] = {
        {"/v/caf\xe9.mp4", "\"/v/caf\\udce9.mp4\""},
        {"/v/\xff\xfe \"q\" \\ \x01 é.mp4", "\"/v/\\udcff\\udcfe \\\"q\\\" \\\\ \\u0001 é.mp4\""},
        {"/v/\xed\xa0\x80.mp4", "\"/v/\\udced\\udca0\\udc80.mp4\""}, // an encoded surrogate is no UTF-8
        {"/v/\xc3.mp4", "\"/v/\\udcc3.mp4\""},                       // a sequence cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each name is checked in three places: by IsUtf8, by JsonNameText, and by FileEndJson.
        EXPECT_FALSE(IsUtf8(c.name));
        EXPECT_EQ(JsonNameText(c.name), c.json);
        // The output name shares the source's bytes, so the same escapes must appear in "output",
        // with only the extension changed.
        const std::string output = c.name.substr(0, c.name.size() - 4) + ".mp3";
        const std::string line = FileEndJson({c.name, output, TFileOutcome::Done, "", 1.5});
        EXPECT_NE(line.find("\"source\":" + c.json), std::string::npos) << line;
        EXPECT_NE(line.find("\"output\":" + c.json.substr(0, c.json.size() - 5) + ".mp3\""),
                  std::string::npos)
            << line;
        EXPECT_EQ(line.find("\xef\xbf\xbd"), std::string::npos) << "a replacement character names no file";
    }
    EXPECT_TRUE(IsUtf8("/v/c é 漢.avi"));
}
