// The encoder command line: both forms, quoting, and the argv the runner makes of a line.
#include "CommandLine.h"
#include "ConversionBatch.h"
#include "OutputReservation.h"
#include "SourceRows.h"
#include "TempFolder.h"
#include "Unit_AppFunc.h"

#include <gtest/gtest.h>

namespace {

// Every fragment carries its own leading blank, because JoinCommandLine puts nothing between
// fragments. The encoder and source paths both contain blanks, so the expected lines below show
// which paths get quoted: the source and output do, the encoder path does not. The trim comes from
// MakeTrimArg, so any change to it changes every expected line that uses these parameters.
TConvertParameterStruct DefaultRmParams() {
    TConvertParameterStruct p;
    p.EncoderPath = "/opt/app folder/evc";
    p.SourceFile = "/clips/Beach Trip.avi";
    p.CodecArg = " -vcodec rv20";
    p.VideoBitrateArg = " -b 768";
    p.VideoSizeArg = " -s 320x240";
    p.FrameRateArg = " -r 25";
    p.AspectArg = " -aspect 4:3";
    p.AudioBitrateArg = " -ab 128";
    p.VolumeArg = " -vol 200";
    p.AudioChannelsArg = " -ac 2";
    p.SampleRateArg = " -ar 44100";
    p.FormatArg = "";
    p.TrimArg = MakeTrimArg("00:00:10", "90");
    return p;
}

} // namespace

TEST(CommandLine, JoinsTheVideoAndAudioFormsWithNothingAddedBetweenFragments) {
    TConvertParameterStruct p = DefaultRmParams();
    // In the video form the order is fixed: encoder path, "-y -i", the quoted source, codec, video
    // bitrate, size, frame rate, aspect, then the four audio fragments, the trim and the quoted
    // output.
    EXPECT_EQ(
        JoinCommandLine(p, "/home/u/vantorel/Beach Trip.rm", CommandFormOf(p.CodecArg)),
        "/opt/app folder/evc -y -i \"/clips/Beach Trip.avi\" -vcodec rv20 -b 768 -s 320x240 -r 25 "
        "-aspect 4:3 -ab 128 -vol 200 -ac 2 -ar 44100 -ss 00:00:10 -t 90 \"/home/u/vantorel/Beach Trip.rm\"");

    // The audio form leaves the four video fragments out, whatever they hold.
    p.CodecArg = " -acodec aac -vn";
    // CommandFormOf reads "-acodec" and gives the audio form, so -b, -s, -r and -aspect drop out
    // although p still holds them.
    EXPECT_EQ(JoinCommandLine(p, "/home/u/vantorel/Beach Trip_1.mp3", CommandFormOf(p.CodecArg)),
              "/opt/app folder/evc -y -i \"/clips/Beach Trip.avi\" -acodec aac -vn -ab 128 -vol 200 -ac 2 "
              "-ar 44100 -ss 00:00:10 -t 90 \"/home/u/vantorel/Beach Trip_1.mp3\"");

    // Without a cut there is no -ss and no -t, and no trailing blank.
    p.TrimArg = MakeTrimArg("", "90");
    // With an empty start MakeTrimArg gives an empty fragment, so the sample rate is followed by
    // one blank and then the output.
    EXPECT_EQ(JoinCommandLine(p, "/o/x.mp3", TCommandForm::Audio),
              "/opt/app folder/evc -y -i \"/clips/Beach Trip.avi\" -acodec aac -vn -ab 128 -vol 200 -ac 2 "
              "-ar 44100 \"/o/x.mp3\"");
}

TEST(CommandLine, ACutThatIsNotAPositiveLengthCarriesNoLength) {
    // The encoder refuses "-t 0" and "-t -18"; the part then runs from its start to the file's end.
    const struct {
        const char* seconds;
        const char* trim;
    } cases[] = {
        {"1", " -ss 00:00:04 -t 1"},
        {"0", " -ss 00:00:04"},
        {"-18", " -ss 00:00:04"},
        {"x", " -ss 00:00:04"},
    };
    // The start always gives " -ss 00:00:04". Only "1", a positive length, adds " -t". "0", "-18"
    // and the unreadable "x" all add nothing.
    for (const auto& c : cases)
        EXPECT_EQ(MakeTrimArg("00:00:04", c.seconds), c.trim) << c.seconds;
}

TEST(CommandLine, CodecFragmentChoosesTheForm) {
    const struct {
        const char* codec;
        TCommandForm form;
    } cases[] = {
        {" -vcodec rv20", TCommandForm::Video},
        {"\t-acodec aac -vn ", TCommandForm::Audio},
        {" -none", TCommandForm::Refused},
        {"-none at all", TCommandForm::Refused},
        {" -VCODEC rv20", TCommandForm::Unknown},
        {" -vcode", TCommandForm::Unknown},
        {"", TCommandForm::Unknown},
        {" -f rm", TCommandForm::Unknown},
    };
    // The codec fragment's leading whitespace, a tab included, is skipped. Matching is
    // case-sensitive and needs the whole option word, so "-VCODEC" and "-vcode" are Unknown, as
    // are an empty fragment and a fragment that sets no codec.
    for (const auto& c : cases)
        EXPECT_EQ(CommandFormOf(c.codec), c.form) << c.codec;
    // Refused and Unknown both give an empty line, which is how a caller learns that no command
    // can be built for the file.
    EXPECT_EQ(JoinCommandLine(DefaultRmParams(), "/o/x.rm", TCommandForm::Refused), "");
    EXPECT_EQ(JoinCommandLine(DefaultRmParams(), "/o/x.rm", TCommandForm::Unknown), "");
}

TEST(CommandLine, QuotingLeavesOrdinaryPathsAsTheyAreAndEscapesQuotes) {
    const struct {
        const char* path;
        const char* quoted;
    } cases[] = {
        {"/clips/Beach Trip.avi", R"("/clips/Beach Trip.avi")"},
        {"", R"("")"},
        {R"(/a"b)", R"("/a\"b")"},
        {R"(/a\b)", R"("/a\b")"},
        {R"(/a\"b)", R"("/a\\\"b")"},
        {R"(/a\)", R"("/a\\")"},
        {R"(/a\\)", R"("/a\\\\")"},
        {R"(say "hi" \\ there\)", R"("say \"hi\" \\ there\\")"},
    };
    // Each case is a round trip: the quoted text must split back into the exact path. A backslash
    // is doubled only where a quote follows it, the closing quote included, so "/a\" becomes
    // "/a\\" inside quotes while "/a\b" keeps its single backslash.
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteArgument(c.path), c.quoted) << c.path;
        // The "prog " prefix puts the path in an argument position, because the first word follows
        // different rules.
        const TStringList args = SplitCommandLine(std::string("prog ") + c.quoted);
        ASSERT_EQ(args.size(), 2u) << c.quoted;
        EXPECT_EQ(args[1], c.path);
    }
}

TEST(CommandLine, SplitsByTheWindowsRules) {
    const struct {
        const char* line;
        TStringList args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a\tb  ", {"prog", "a", "b"}},
        {R"(prog "a b" c)", {"prog", "a b", "c"}},
        {R"(prog a"b c"d)", {"prog", "ab cd"}},
        {R"(prog "")", {"prog", ""}},
        {R"(prog "a""b")", {"prog", "a\"b"}},
        {R"(prog a\\b a\\\"b a\\\\"b c")", {"prog", R"(a\\b)", R"(a\"b)", R"(a\\b c)"}},
        {R"(prog "unterminated arg)", {"prog", "unterminated arg"}},
        // The program word keeps its backslashes and ends at the next quote.
        {R"("C:\my dir\evc" -y)", {R"(C:\my dir\evc)", "-y"}},
        {R"(C:\dir\evc -y)", {R"(C:\dir\evc)", "-y"}},
        {R"("open prog)", {"open prog"}},
    };
    // Runs of blanks and tabs separate arguments, and quotes switch blanks on and off as
    // separators. Backslashes count only before a quote: 2n of them give n backslashes and the
    // quote toggles, 2n+1 give n backslashes and a literal quote. Inside quotes, "" gives one
    // quote. An unterminated quote runs to the end of the line.
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, BuiltLineSplitsBackIntoTheExactPaths) {
    TConvertParameterStruct p = DefaultRmParams();
    p.EncoderPath = "/opt/app/evc";
    p.SourceFile = R"(/clips/a "quoted" name\ with\\ slashes\)";
    const std::string output = R"(/out/x\"y\.rm)";
    // The Video form is joined and then split again, and this must give back all 27 arguments. The
    // source and output must come back byte for byte, backslashes and quotes included.
    const TStringList args = SplitCommandLine(JoinCommandLine(p, output, TCommandForm::Video));
    const TStringList expected{"/opt/app/evc", "-y",  "-i",       p.SourceFile, "-vcodec", "rv20",    "-b",
                               "768",          "-s",  "320x240",  "-r",         "25",      "-aspect", "4:3",
                               "-ab",          "128", "-vol",     "200",        "-ac",     "2",       "-ar",
                               "44100",        "-ss", "00:00:10", "-t",         "90",      output};
    EXPECT_EQ(args, expected);
}

TEST(CommandLine, UnquotedProgramWithBlanksIsFoundByTryingTheWordsShortestFirst) {
    const std::string line = "/home/u/my apps/v 2/evc -y -i \"/a b.avi\" \"/o/a b.rm\"";
    std::vector<std::string> asked;
    auto exists = [&](const std::string& path) {
        asked.push_back(path);
        return path == "/home/u/my apps/v 2/evc";
    };
    // The unquoted words are joined one at a time with single blanks, and exists is asked about
    // each prefix. The first prefix that exists becomes the program, and the search stops there,
    // so asked holds exactly three paths.
    const TStringList args = SplitCommandLineForRun(line, exists);
    EXPECT_EQ(args, (TStringList{"/home/u/my apps/v 2/evc", "-y", "-i", "/a b.avi", "/o/a b.rm"}));
    EXPECT_EQ(asked,
              (std::vector<std::string>{"/home/u/my", "/home/u/my apps/v", "/home/u/my apps/v 2/evc"}));

    // Nothing exists: the first word is the program, so the start fails plainly.
    EXPECT_EQ(SplitCommandLineForRun(line, [](const std::string&) { return false; }).front(), "/home/u/my");
    // The search never reaches into a quoted argument.
    asked.clear();
    // The quoted "/x y" ends the search, so the only prefixes asked about are the three built from
    // the words before it.
    SplitCommandLineForRun("/p q -i \"/x y\"", exists);
    EXPECT_EQ(asked, (std::vector<std::string>{"/p", "/p q", "/p q -i"}));
}

TEST(CommandLine, OurOwnEncoderRunsEvenWhenAShorterPrefixIsAProgram) {
    // /opt/x is an executable file too; the application lives in "/opt/x y/app/".
    const std::string own = "/opt/x y/app/evc";
    // Every prefix counts as existing, so the shortest prefix "/opt/x" would win. The own-encoder
    // path passed as the third argument is checked first, and it matches only when the next
    // character is a blank or the line ends.
    const auto everythingRuns = [](const std::string&) { return true; };
    const struct {
        std::string Line;
        TStringList Args;
    } cases[] = {
        {own + " -y -i \"/a.avi\" \"/o/a.rm\"", {own, "-y", "-i", "/a.avi", "/o/a.rm"}},
        {"  " + own, {own}},
        // A line naming another program keeps the old splitting, whose shortest executable prefix wins.
        {"/opt/x y/app/evc2 -y", {"/opt/x", "y/app/evc2", "-y"}},
        {"/opt/x y/app/ev -y", {"/opt/x", "y/app/ev", "-y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(SplitCommandLineForRun(c.Line, everythingRuns, own), c.Args);
    }
    // Without the own-encoder argument, the shortest existing prefix takes the program word again.
    EXPECT_EQ(SplitCommandLineForRun(own + " -y", everythingRuns).front(), "/opt/x");
}

// The batch's line for one file, with each option left unselected in turn: the encoder gets the option's
// fallback fragment in its place, the same one the window's operations give.
TEST(FileCommand, EachOptionLeftEmptyGivesItsFallbackInTheLine) {
    TempFolder folder;
    // BuildFileCommand needs an application folder. The test points it at the temporary folder and
    // clears it at the end, so later tests do not inherit it.
    TAppFunc::SetAppDirForTesting(folder.Path());
    TConversionSettings full;
    full.OutputType = 0;
    full.VideoSize = "640x480";
    full.FrameRate = "30";
    full.VideoBitrate = "1024";
    full.Aspect = "16:9";
    full.AudioBitrate = "128";
    full.Volume = "200";
    full.AudioChannels = "1 channel, Mono";
    full.SampleRate = "48000";
    full.OutputFolder = folder.File("out");
    const struct {
        // A pointer to a member lets one loop blank each option in turn on a fresh copy of the
        // full settings.
        std::string TConversionSettings::*option;
        const char* chosen;
        const char* fallback;
    } cases[] = {
        {&TConversionSettings::VideoSize, " -s 640x480", " -s 320x240"},
        {&TConversionSettings::FrameRate, " -r 30", " -r 25"},
        {&TConversionSettings::VideoBitrate, " -b 1024", " -b 512"},
        {&TConversionSettings::Aspect, " -aspect 16:9", " -aspect 4:3"},
        {&TConversionSettings::AudioBitrate, " -ab 128", " -ab 64"},
        {&TConversionSettings::Volume, " -vol 200", " "},
        {&TConversionSettings::AudioChannels, " -ac 1", " -ac 2"},
        {&TConversionSettings::SampleRate, " -ar 48000", " -ar 44100"},
    };
    const TBatchRow row{"/v/a.avi", "00:00:00", "10"};
    // One reservation is shared by every build and released once at the end.
    TReservedFile reserved;
    const std::string whole = BuildFileCommand(row, full, "/app/evc", reserved).Line;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallback);
        // The trailing blank makes the fragment match whole, so it cannot be the prefix of a
        // longer value.
        ASSERT_NE(whole.find(std::string(c.chosen) + " "), std::string::npos) << whole;
        TConversionSettings settings = full;
        settings.*c.option = "";
        const std::string line = BuildFileCommand(row, settings, "/app/evc", reserved).Line;
        std::string expected = whole;
        // Only the chosen fragment may differ, so every other fragment and the output name must
        // stay the same. The Volume fallback is a lone blank, which leaves two blanks in a row.
        expected.replace(expected.find(c.chosen), std::string(c.chosen).size(), c.fallback);
        EXPECT_EQ(line, expected);
    }
    ReleaseReservedFile(reserved);
    TAppFunc::SetAppDirForTesting("");
}

TEST(FileCommand, AnEndAtTheFilesEndReachesItsLastFrameAndATrimmedEndKeepsItsWholeSecond) {
    // The cells hold whole seconds; the probed length knows the rest.
    const struct {
        int64_t start, end, durationSeconds, durationMs, expected;
        const char* what;
    } cases[] = {
        {0, 10, 10, 10920, 11, "untrimmed 10.92 s: rounded up to reach the end"},
        {0, 1, 1, 1960, 2, "untrimmed 1.96 s"},
        {0, 12, 12, 12000, 12, "untrimmed, a whole number of seconds: as it was"},
        {3, 10, 10, 10920, 8, "a start, the end at the file's end"},
        {0, 8, 10, 10920, 8, "a trimmed end keeps its whole-second cut"},
        {3, 8, 10, 10920, 5, "trimmed at both ends"},
        {0, 10, 10, 0, 11, "length not known (a restored row): a second more, the encoder stops at the end"},
        {0, 10, 10, 15000, 11, "a probed length the cells do not match is not trusted"},
        {10, 10, 10, 10920, 1, "a start at the last whole second still converts the part after it"},
        {10, 10, 10, 10000, 0, "equal times on a whole-second file carry no length"},
        {9, 5, 10, 10920, -4, "an end before the start is left as it is"},
    };
    // For example, start 0, end 10, 10920 ms: the end lies at the file's end, so the milliseconds
    // are rounded up and the result is 11. With start 3 it is 8. An end of 8 is a cut, so it stays
    // 8. With 15000 ms the cells disagree with the probed length, so the result falls back to end
    // plus one, 11. End before start passes through as -4, which MakeTrimArg then drops.
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToConvert(c.start, c.end, c.durationSeconds, c.durationMs), c.expected) << c.what;
}
