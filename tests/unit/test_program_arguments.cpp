// Reading vantorel's command line: which mode, which settings, and the one-line errors for bad words.
#include "ProgramArguments.h"

#include <gtest/gtest.h>

// The mode is compared only in rows without an error, so a row like the "-h" one records an error
// while its mode goes unchecked. Traced: --help, -h and --version outrank --convert wherever they
// stand; options may follow the files; a bad value is still reported next to -h; options that only
// the batch uses are refused without --convert.
TEST(ProgramArguments, EachLineGivesItsModeOrItsError) {
    const struct {
        TStringList words;
        TProgramMode mode;
        std::string error; // empty: accepted
    } cases[] = {
        {{}, TProgramMode::Window, ""},
        {{"a.mp4", "b.avi"}, TProgramMode::Window, ""},
        {{"--convert", "a.mp4"}, TProgramMode::Convert, ""},
        {{"a.mp4", "--convert"}, TProgramMode::Convert, ""},
        {{"--help"}, TProgramMode::Help, ""},
        {{"-h", "--convert", "--type", "ogg"},
         TProgramMode::Help,
         "vantorel: --type must be rm or mp3, not 'ogg' (see vantorel --help)"},
        {{"--version", "--convert"}, TProgramMode::Version, ""},
        {{"--convert", "--type", "MP3", "--quality", "High", "--output", "/o", "--from", "10", "--to",
          "00:01:00", "--json", "a.mp4"},
         TProgramMode::Convert,
         ""},
        {{"--convert", "--type=rm", "--output=/o", "--", "--odd.mp4"}, TProgramMode::Convert, ""},
        {{"--convert"},
         TProgramMode::Convert,
         "vantorel: --convert needs at least one file (see vantorel --help)"},
        {{"--convert", "--type", "ogg", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --type must be rm or mp3, not 'ogg' (see vantorel --help)"},
        {{"--convert", "a.mp4", "--type"},
         TProgramMode::Convert,
         "vantorel: --type needs a value (see vantorel --help)"},
        {{"--convert", "--from", "1:2", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --from takes HH:MM:SS or whole seconds, not '1:2' (see vantorel --help)"},
        {{"--convert", "--to", "-5", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --to takes HH:MM:SS or whole seconds, not '-5' (see vantorel --help)"},
        {{"--convert", "--from", "00:01:00", "--to", "30", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --to (00:00:30) must come after --from (00:01:00) (see vantorel --help)"},
        {{"--convert", "--to", "0", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --to must be later than the start of a file (see vantorel --help)"},
        {{"--convert", "--quality=", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --quality needs a quality or a profile name (see vantorel --help)"},
        {{"--convert", "--fast", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: unknown option '--fast' (see vantorel --help)"},
        {{"--convert", "--json=yes", "a.mp4"},
         TProgramMode::Convert,
         "vantorel: --json takes no value (see vantorel --help)"},
        {{"-x", "a.mp4"}, TProgramMode::Window, "vantorel: unknown option '-x' (see vantorel --help)"},
        // The window takes files only; an option of the batch alone would be silently lost there.
        {{"--type", "mp3", "a.mp4"},
         TProgramMode::Window,
         "vantorel: --type works only with --convert (see vantorel --help)"},
        {{"--json", "a.mp4"},
         TProgramMode::Window,
         "vantorel: --json works only with --convert (see vantorel --help)"},
    };
    for (const auto& c : cases) {
        const TProgramArguments parsed = ParseProgramArguments(c.words);
        // The words are joined with spaces only to label a failing row.
        std::string line;
        for (const std::string& word : c.words)
            line += word + " ";
        EXPECT_EQ(parsed.Error, c.error) << line;
        if (c.error.empty()) {
            EXPECT_EQ(parsed.Mode, c.mode) << line;
        }
    }
}

// Shown here: both "--option value" and "--option=value" forms work; "MP3" is taken without regard
// to case and gives 1; "--" turns every later word into a file, even "-a.mp4"; files before and
// after options keep their order.
TEST(ProgramArguments, TheValuesAndTheFilesComeThroughInOrder) {
    const TProgramArguments parsed =
        ParseProgramArguments({"--convert", "--type", "MP3", "--quality", "Superb Quality", "--output=/o d",
                               "b.avi", "--from", "00:00:10", "--to=90", "--json", "--", "-a.mp4", "c.mov"});
    ASSERT_EQ(parsed.Error, "");
    EXPECT_EQ(parsed.OutputType, 1);
    EXPECT_EQ(parsed.Quality, "Superb Quality");
    EXPECT_EQ(parsed.OutputFolder, "/o d");
    EXPECT_TRUE(parsed.HasFrom);
    EXPECT_EQ(parsed.FromSeconds, 10);
    EXPECT_TRUE(parsed.HasTo);
    EXPECT_EQ(parsed.ToSeconds, 90);
    EXPECT_TRUE(parsed.Json);
    EXPECT_EQ(parsed.Files, (TStringList{"b.avi", "-a.mp4", "c.mov"}));

    // Without options, OutputType -1 and an empty Quality mean "not given", and all three flags
    // stay false.
    const TProgramArguments plain = ParseProgramArguments({"--convert", "a.mp4"});
    EXPECT_EQ(plain.OutputType, -1);
    EXPECT_EQ(plain.Quality, "");
    EXPECT_FALSE(plain.HasFrom || plain.HasTo || plain.Json);
}

// This decision looks only at the words, ahead of any full parse. --convert, --version and -h
// count wherever they stand before "--".
TEST(ProgramArguments, NoWindowIsDecidedBeforeAnythingElse) {
    EXPECT_TRUE(WantsNoWindow({"--convert", "a.mp4"}));
    EXPECT_TRUE(WantsNoWindow({"a.mp4", "--version"}));
    EXPECT_TRUE(WantsNoWindow({"-h"}));
    EXPECT_FALSE(WantsNoWindow({"a.mp4"}));
    // A file that happens to be called --convert is only a file after "--".
    EXPECT_FALSE(WantsNoWindow({"--", "--convert"}));
}

// HH:MM:SS needs minutes and seconds below 60 and two digits each, while hours may be any width:
// "1:02:03" is 3600 + 120 + 3 = 3723, and "100:00:00" is 360000. Otherwise only plain digits are
// taken; a sign, a dot, an exponent, two fields or an oversized number are all refused.
TEST(ProgramArguments, TimesAreHoursMinutesSecondsOrWholeSeconds) {
    const struct {
        std::string text;
        bool ok;
        int64_t seconds;
    } cases[] = {
        {"0", true, 0},
        {"90", true, 90},
        {"00:01:30", true, 90},
        {"1:02:03", true, 3723},
        {"100:00:00", true, 360000},
        {"00:60:00", false, 0},
        {"00:00:60", false, 0},
        {"1:30", false, 0},
        {"1.5", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"1e3", false, 0},
        {"00:00:100", false, 0},
        {"99999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // The -1 preset is compared only when the parse succeeds.
        int64_t seconds = -1;
        EXPECT_EQ(ParseTimeArgument(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

TEST(ProgramArguments, TheCutIsClampedToEachFile) {
    // The helper adds --convert and a file around the words, so that the parse succeeds and only
    // the cut is under test.
    const auto cut = [](TStringList words, int64_t duration) {
        words.insert(words.begin(), "--convert");
        words.push_back("a.mp4");
        const TProgramArguments parsed = ParseProgramArguments(words);
        EXPECT_EQ(parsed.Error, "");
        return CutForFile(parsed, duration);
    };
    // For a 30-second file: the end defaults to 30, and a --to past the end is clamped to 30
    // (29..40 becomes 29..30). A --from at or past 30 fails, as does a whole range beyond the
    // file.
    const struct {
        TStringList words;
        int64_t duration;
        bool ok;
        int64_t start, end;
    } cases[] = {
        {{}, 30, true, 0, 30},
        {{"--from", "10"}, 30, true, 10, 30},
        {{"--to", "20"}, 30, true, 0, 20},
        {{"--to", "00:10:00"}, 30, true, 0, 30},
        {{"--from", "29", "--to", "40"}, 30, true, 29, 30},
        {{"--from", "30"}, 30, false, 0, 0},
        {{"--from", "00:01:00", "--to", "00:02:00"}, 30, false, 0, 0},
    };
    for (const auto& c : cases) {
        const TFileCut result = cut(c.words, c.duration);
        EXPECT_EQ(result.Ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(result.Start, c.start);
            EXPECT_EQ(result.End, c.end);
        }
    }
    // Both times in the reason are written as HH:MM:SS.
    EXPECT_EQ(cut({"--from", "45"}, 30).Reason,
              "--from 00:00:45 is at or past the end of the file (00:00:30)");
}

// A relative path is joined to the current folder, with "." and ".." resolved and doubled slashes
// collapsed. An absolute path ignores the folder. A trailing slash on the folder is harmless, and
// letter case is kept.
TEST(ProgramArguments, AFileIsTakenFromTheCurrentFolder) {
    const struct {
        std::string path, here, full;
    } cases[] = {
        {"a.mp4", "/home/u/clips", "/home/u/clips/a.mp4"},
        {"./sub/../b c.avi", "/home/u", "/home/u/b c.avi"},
        {"../a.mp4", "/home/u/clips/", "/home/u/a.mp4"},
        {"/v//x/./a.mp4", "/elsewhere", "/v/x/a.mp4"},
        {"/v/a.MP4", "/", "/v/a.MP4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FullPathFromHere(c.path, c.here), c.full) << c.path;
}

// Qualities 0 to 4 match by full name or first word, without regard to case. Profiles follow from
// 5 in list order and match only exactly. An exact profile name beats a quality's first word
// ("superb" is 6, "Superb" is 4), but a quality's full name beats a profile: the profile "Low
// Quality" at 8 is never found.
TEST(ProgramArguments, AQualityIsFoundByNameOrFirstWordAndAProfileByItsName) {
    const TStringList profiles = {"Phone", "superb", "UserProfileInfo1", "Low Quality"};
    const struct {
        std::string name;
        int index;
    } cases[] = {
        {"Low Quality", 0},
        {"acceptable", 1},
        {"NORMAL QUALITY", 2},
        {"Excellent", 3},
        {"Superb Quality", 4},
        {"Phone", 5},
        {"UserProfileInfo1", 7},
        // Exact names first: the profile "superb" wins over the quality's first word...
        {"superb", 6},
        {"Superb", 4},
        // ...but a quality keeps its own full name.
        {"Low Quality", 0},
        {"phone", -1},
        {"High", -1},
        {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QualityIndexOf(c.name, profiles), c.index) << c.name;
    // The error lists the five qualities by their first words.
    EXPECT_EQ(UnknownQualityError("High"),
              "vantorel: --quality 'High' is neither a quality (Low, Acceptable, "
              "Normal, Excellent, Superb) nor a saved profile (see vantorel --help)");
}
