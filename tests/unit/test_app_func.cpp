// The log, the application folder and the string and file-name helpers.
#include "IniFiles32.h"
#include "TempFolder.h"
#include "Unit_AppFunc.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Each test makes a fresh temporary folder the application folder, so log.txt starts absent.
// TearDown sets the folder back to empty, which AppDirTest shows makes GetAppDir fall back to the
// executable's folder.
class LogTest : public ::testing::Test {
  protected:
    TempFolder folder;
    TAppFunc app;
    void SetUp() override { TAppFunc::SetAppDirForTesting(folder.Path()); }
    void TearDown() override { TAppFunc::SetAppDirForTesting(""); }

    // Reads the raw bytes, so CR LF endings and escaped characters can be compared exactly.
    std::string Log() const { return ReadBytes(folder.File("log.txt")); }
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines of a text whose every line ends in CR LF; a bare LF or CR inside stays part of its line.
Strings CrLfLines(const std::string& text) {
    Strings lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    // Bytes after the last CR LF mean an unterminated entry. For empty text, no lines come back
    // and start stays 0, so the check passes.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// A clock stopped at 4 March 2026, 05:06:07, and the stamp the C locale gives it: day, month name and
// year, then the time with seconds and no zone.
const TLogMoment kMoment{2026, 3, 4, 5, 6, 7};
// The day has no leading zero, the month is abbreviated, and the year has four digits. The 24-hour
// time has two-digit fields.
const std::string kStamp = "4 Mar 2026 05:06:07";

// An entry is the fixed prefix, a blank, the stamp, a bar, the message and CR LF. An empty message
// still gives a full line that ends in the bar.
TEST_F(LogTest, FirstCallCreatesTheLogWithOneLineAndLaterCallsAppend) {
    ASSERT_FALSE(fs::exists(folder.File("log.txt")));
    SetLogClockForTesting(kMoment);
    app.WriteLog("parameter: -i in.avi out.rm");
    const std::string first = Log();
    EXPECT_EQ(first, "Osmerin Soft " + kStamp + "|parameter: -i in.avi out.rm\r\n");

    SetLogClockForTesting(TLogMoment{2026, 12, 31, 23, 59, 58});
    app.WriteLog("");
    app.WriteLog("Playing Video error.");
    // Sets the real clock back, so later tests are not stamped with the fixed moment.
    SetLogClockForTesting(std::nullopt);
    const std::string all = Log();
    // The earlier bytes being unchanged shows that each call appends instead of rewriting the
    // file.
    ASSERT_EQ(all.compare(0, first.size(), first), 0) << "earlier lines stay as they were";
    EXPECT_EQ(all.substr(first.size()), "Osmerin Soft 31 Dec 2026 23:59:58|\r\n"
                                        "Osmerin Soft 31 Dec 2026 23:59:58|Playing Video error.\r\n");
}

// A line without a real stamp is kept byte for byte. The new line is only checked for its prefix
// and its ending, because the real clock stamps it.
TEST_F(LogTest, AppendsToALogFromAnEarlierRun) {
    WriteBytes(folder.File("log.txt"), "Osmerin Soft earlier|old\r\n");
    app.WriteLog("new");
    const std::string log = Log();
    const Strings lines = CrLfLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Osmerin Soft earlier|old");
    EXPECT_EQ(lines[1].rfind("Osmerin Soft ", 0), 0u);
    EXPECT_TRUE(EndsWith(lines[1], "|new"));
}

TEST_F(LogTest, AMessageWithLineBreaksStaysOneLine) {
    // A file name may hold a newline or a carriage return; the entry must not split.
    app.WriteLog("parameter: \"/v/two\nlines\rclip.avi\" \r\n end");
    const Strings lines = CrLfLines(Log());
    ASSERT_EQ(lines.size(), 1u);
    // Lone LF and CR, and a CR LF pair, are each written as backslash escapes, so the entry stays
    // one line.
    EXPECT_TRUE(EndsWith(lines[0], "|parameter: \"/v/two\\nlines\\rclip.avi\" \\r\\n end")) << lines[0];
    EXPECT_EQ(lines[0].find_first_of("\r\n"), std::string::npos);
}

TEST_F(LogTest, TimestampIsTheShortDateABlankAndTheLongTimeWithoutAZone) {
    // The stamps below are the C locale's, which the tests run in.
    ASSERT_EQ(QLocale::system().name(), QStringLiteral("C")) << "run the tests with LC_ALL=C.UTF-8";
    const struct {
        TLogMoment moment;
        const char* stamp;
    } cases[] = {
        {kMoment, "4 Mar 2026 05:06:07"},
        {{1999, 12, 31, 0, 0, 0}, "31 Dec 1999 00:00:00"},
        {{2026, 11, 12, 23, 9, 59}, "12 Nov 2026 23:09:59"},
    };
    for (const auto& c : cases) {
        SetLogClockForTesting(c.moment);
        EXPECT_EQ(LogTimestamp(), c.stamp);
    }
    SetLogClockForTesting(std::nullopt);
}

// What each trouble said, in order.
class TroubleRecorder {
  public:
    TroubleRecorder() {
        // Collects each trouble message. The destructor removes the handler, so no later write
        // reaches a destroyed recorder.
        SetLogTroubleHandler([this](const std::string& trouble) { Said.push_back(trouble); });
    }
    ~TroubleRecorder() { SetLogTroubleHandler(nullptr); }
    Strings Said;
};

// Each case plants something at log.txt that is not a writable regular file: a folder, a FIFO, or
// a symbolic link to another file.
TEST_F(LogTest, ALogThatCannotBeWrittenIsSaidOnceWithItsTrueReasonAndStopsNothing) {
    std::ofstream(folder.File("target")) << "someone's file";
    const struct {
        const char* appDir;
        std::function<void(const std::string& log)> plant;
        const char* why;
    } cases[] = {
        {"folder/", [](const std::string& log) { fs::create_directories(log); }, "Is a directory"},
        {"fifo/", [](const std::string& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"link/", [&](const std::string& log) { fs::create_symlink(folder.File("target"), log); },
         "it is a symbolic link, which the log is never written through"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appDir);
        const std::string appDir = folder.File(c.appDir);
        fs::create_directories(appDir);
        c.plant(appDir + "log.txt");
        TAppFunc::SetAppDirForTesting(appDir);
        TroubleRecorder trouble;
        app.WriteLog("one");
        app.WriteLog("two");
        // Two writes but one message: a lasting trouble is reported once, not once per entry. The
        // reason is the system's error text for a folder and the log's own text for the other two.
        EXPECT_EQ(trouble.Said, Strings{"the log cannot be written: " + appDir + "log.txt: " + c.why});
    }
    // The link target's content is untouched, so nothing was written through the link.
    EXPECT_EQ(ReadBytes(folder.File("target")), "someone's file");

    // A pipe that somebody reads gets nothing either.
    const std::string fifo = folder.File("fifo/log.txt");
    // A nonblocking reader makes the FIFO writable without blocking, yet the log still sends
    // nothing into it.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TAppFunc::SetAppDirForTesting(folder.File("fifo/"));
    TroubleRecorder trouble;
    app.WriteLog("three");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    EXPECT_EQ(trouble.Said.size(), 1u);

    // Once the log works again, a new trouble is said again.
    fs::remove(fifo);
    // The FIFO is gone, so this write succeeds and reports nothing. That success clears the
    // trouble state, so the FIFO planted again below is reported anew, giving two messages.
    app.WriteLog("written");
    EXPECT_EQ(trouble.Said.size(), 1u);
    fs::remove(fifo);
    ::mkfifo(fifo.c_str(), 0600);
    app.WriteLog("lost");
    EXPECT_EQ(trouble.Said.size(), 2u);

    // A folder that is missing but can be made is made.
    TAppFunc::SetAppDirForTesting(folder.File("new/state/"));
    // Missing parent folders are created and the write counts as no trouble.
    app.WriteLog("made");
    EXPECT_TRUE(EndsWith(ReadBytes(folder.File("new/state/log.txt")), "|made\r\n"));
    EXPECT_EQ(trouble.Said.size(), 2u);
}

// A disk that fills up in the middle of an entry: the entry fails whole, and the next one starts a line of
// its own. A file size limit stands in for the full disk (the write stops part way, as there).
TEST_F(LogTest, AnEntryThatDoesNotFitLeavesNoHalfLine) {
    app.WriteLog("first");
    const std::string before = Log();
    // The file size limit and the ignored SIGXFSZ are set only in the child, so the test process
    // keeps writing normally.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The limit allows only 20 bytes past the current log, fewer than the 200-character entry,
        // so the write stops part way.
        const rlimit limit{rlim_t(before.size() + 20), rlim_t(before.size() + 20)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit status 0 means the failure was reported; reaching the _exit(1) below means WriteLog
        // returned silently.
        SetLogTroubleHandler([](const std::string&) { ::_exit(0); });
        app.WriteLog(std::string(200, 'x'));
        ::_exit(1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed entry was not told";
    // The log being unchanged shows the partial bytes were removed, not left behind.
    EXPECT_EQ(Log(), before) << "a part of the entry stayed";
    app.WriteLog("next");
    const Strings lines = CrLfLines(Log());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(EndsWith(lines[1], "|next")) << lines[1];
}

// With no override, GetAppDir is the canonical folder of the test binary plus a slash, whatever
// the working folder. An override without a trailing slash gains one.
TEST(AppDirTest, IsTheExecutablesFolderWhateverTheWorkingFolder) {
    TempFolder elsewhere;
    const fs::path oldCwd = fs::current_path();
    fs::current_path(elsewhere.Path());
    TAppFunc::SetAppDirForTesting("");
    const std::string appDir = TAppFunc().GetAppDir();
    fs::current_path(oldCwd);
    EXPECT_EQ(appDir, fs::canonical(VANTOREL_TEST_BIN_DIR).string() + "/");

    TAppFunc::SetAppDirForTesting("/some/where");
    EXPECT_EQ(TAppFunc().GetAppDir(), "/some/where/");
    TAppFunc::SetAppDirForTesting("");
}

// Returns the text after the last delimiter. With no delimiter in the text, or an empty one, the
// whole text comes back; a trailing delimiter gives an empty part. In "aaa" the match at 0 takes
// two characters, leaving "a".
TEST(StrFuncTest, GetLastPart) {
    struct Case {
        std::string text, delimiter, part;
    } cases[] =
        {
            {"a.b.c", ".", "c"}, {"abc", ".", "abc"}, {"x_12", "_", "12"}, {"a.", ".", ""},
            {"", ".", ""},       {".a", ".", "a"},    {"abc", "", "abc"},  {"clip_3_1", "_", "1"},
            {"aaa", "aa", "a"}, // occurrences are consumed from the left
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.delimiter);
        EXPECT_EQ(TStrFunc().GetLastPart(c.text, c.delimiter), c.part);
    }
}

// Only the last extension is dropped, and a dot in a folder name is not one. The folder keeps its
// trailing slash, and a bare name has an empty folder.
TEST(FileFuncTest, BaseNameAndFolder) {
    struct Case {
        std::string path, base, dir;
    } cases[] = {
        {"/v/movie.avi", "movie", "/v/"},
        {"/v/my.clip.mp4", "my.clip", "/v/"},
        {"/v/movie", "movie", "/v/"},
        {"/v/.avi", "", "/v/"},
        {"movie.avi", "movie", ""},
        {"/a.b/movie", "movie", "/a.b/"},
        {"/v/", "", "/v/"},
        {"/movie.rm", "movie", "/"},
    };
    const TFileFunc files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files.GetFileBaseName(c.path), c.base);
        EXPECT_EQ(files.GetFileDir(c.path), c.dir);
    }
}

// An empty filter lists every regular file, hidden ones included, but not the folder sub.rm. ".rm"
// matches the last extension case-sensitively, so b.RM is out and x.tar.rm is in. Results are
// sorted before comparing, since the order is not fixed.
TEST(FileFuncTest, ListFilesSkipsFoldersAndFiltersByExactExtension) {
    TempFolder folder;
    for (const char* name : {"a.rm", "b.RM", "c.mp3", "noext", ".hidden", "x.tar.rm"})
        WriteBytes(folder.File(name), "");
    fs::create_directory(folder.File("sub.rm"));
    const TFileFunc files;
    auto sorted = [](Strings list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    const std::string f = folder.Path();
    EXPECT_EQ(sorted(files.ListFiles(f, "")),
              (Strings{f + ".hidden", f + "a.rm", f + "b.RM", f + "c.mp3", f + "noext", f + "x.tar.rm"}));
    EXPECT_EQ(sorted(files.ListFiles(f, ".rm")), (Strings{f + "a.rm", f + "x.tar.rm"}));
    EXPECT_TRUE(files.ListFiles(folder.File("missing/"), "").empty());
}

struct UniqueCase {
    const char* name;
    std::string requested;
    Strings files, folders;
    std::string expected;
};

class UniqueNameTest : public ::testing::TestWithParam<UniqueCase> {};

// A base counts as taken when any file, of any extension, bears it; folders do not count. Suffixes
// _1, _2 and on are tried, and the first free one wins. For example, clip_3.rm beside clip_3.mp3,
// clip_3_1.avi and clip_3_2.rm becomes clip_3_3.rm.
TEST_P(UniqueNameTest, PicksTheFirstFreeBaseName) {
    const UniqueCase& c = GetParam();
    TempFolder folder;
    for (const std::string& name : c.files)
        WriteBytes(folder.File(name), "");
    for (const std::string& name : c.folders)
        fs::create_directory(folder.File(name));
    TFileFunc files;
    EXPECT_EQ(files.GetUniqueFileName(folder.File(c.requested)), folder.File(c.expected));
}

const UniqueCase UniqueCases[] = {
    {"EmptyFolder", "movie.rm", {}, {}, "movie.rm"},
    {"AnyExtensionCounts", "movie.rm", {"movie.avi"}, {}, "movie_1.rm"},
    {"NoExtensionCounts", "movie.rm", {"movie"}, {}, "movie_1.rm"},
    {"SecondFreeName", "movie.rm", {"movie.rm", "movie_1.mp3"}, {}, "movie_2.rm"},
    {"GapIsTaken", "movie.rm", {"movie.rm", "movie_2.rm"}, {}, "movie_1.rm"},
    {"FreeBaseWins", "movie.rm", {"movie_1.rm"}, {}, "movie.rm"},
    {"CaseHeeded", "movie.rm", {"Movie.rm", "MOVIE.avi"}, {}, "movie.rm"},
    {"SubfolderDoesNotCount", "movie.rm", {}, {"movie", "movie.rm"}, "movie.rm"},
    {"NumberedNameIsNotContinued", "clip_3.rm", {"clip_3.rm", "clip_4.rm"}, {}, "clip_3_1.rm"},
    {"NumberedNameCounts", "clip_3.rm", {"clip_3.mp3", "clip_3_1.avi", "clip_3_2.rm"}, {}, "clip_3_3.rm"},
    {"PastNine",
     "movie.rm",
     {"movie.rm", "movie_1.rm", "movie_2.rm", "movie_3.rm", "movie_4.rm", "movie_5.rm", "movie_6.rm",
      "movie_7.rm", "movie_8.rm", "movie_9.rm", "movie_10.rm"},
     {},
     "movie_11.rm"},
    {"DottedBase", "my.clip.mp4", {"my.clip.avi"}, {}, "my.clip_1.mp4"},
    {"NoExtensionRequested", "movie", {"movie.rm"}, {}, "movie_1"},
};

// Each instantiation is named after its case's name field, so a failure shows which rule broke.
INSTANTIATE_TEST_SUITE_P(Cases, UniqueNameTest, ::testing::ValuesIn(UniqueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a folder that cannot be listed, the requested path comes back as it is. FirstBaseName still
// records the requested base.
TEST(FileFuncTest, UniqueNameInAMissingFolderIsTheRequestedName) {
    TFileFunc files;
    EXPECT_EQ(files.GetUniqueFileName("/no/such/folder/movie.rm"), "/no/such/folder/movie.rm");
    EXPECT_EQ(files.FirstBaseName, "movie");
}

} // namespace
