// The source list's file: its format, how it is written, which files of which instances are offered back.
#include "SourceListStore.h"
#include "TempFolder.h"
#include "unprivileged_rerun.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a seven-cell row: check flag, path, size, duration, start, and two further times. The
// restore test reads cells 5 and 6 as end and cut. Mark and mark text default to empty.
TSavedRow Row(const QString& path, const QString& start = QStringLiteral("00:00:00"),
              const QString& mark = {}, const QString& markText = {}) {
    return {{QStringLiteral("True"), path, QStringLiteral("1.5 MB"), QStringLiteral("00:01:30"), start,
             QStringLiteral("00:01:30"), QStringLiteral("00:01:30")},
            mark,
            markText};
}

// The rows carry a "done" mark, a "stopped" mark and no mark. One path holds quotes and a newline
// and another holds non-ASCII letters, so a round trip exercises escaping and UTF-8.
TSavedList ThreeRows(bool closed = false) {
    TSavedList list;
    list.Closed = closed;
    list.Rows = {Row(QStringLiteral("/v/a.mp4"), QStringLiteral("00:00:10"), QStringLiteral("done"),
                     QStringLiteral("Converted.")),
                 Row(QStringLiteral("/v/b \"quoted\"\n.mp4"), QStringLiteral("00:00:20"),
                     QStringLiteral("stopped"), QStringLiteral("Stopped.")),
                 Row(QString::fromUtf8("/v/c é 漢.avi"))};
    return list;
}

std::string Text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// A missing or unopenable file yields an empty string, because the stream reads nothing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct LogLines : std::vector<std::string> {
    // Captures this, so each LogLines is declared before the writers and folders that hold its
    // sink and outlives them.
    TStoreLog Sink() {
        return [this](const std::string& line) { push_back(line); };
    }
};

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before being compared with
    // fixed vectors.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(SourceListFormat, RoundTripKeepsEveryCellMarkAndTheClosedFlag) {
    for (bool closed : {false, true}) {
        const TSavedList list = ThreeRows(closed);
        const TSavedListRead read = ParseSourceList(SourceListBytes(list));
        ASSERT_TRUE(read.List) << read.Problem;
        EXPECT_EQ(read.List->Closed, closed);
        ASSERT_EQ(read.List->Rows.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.List->Rows[i].Cells, list.Rows[i].Cells);
            EXPECT_EQ(read.List->Rows[i].Mark, list.Rows[i].Mark);
            EXPECT_EQ(read.List->Rows[i].MarkText, list.Rows[i].MarkText);
        }
        // Only the "done" row counts as converted; the "stopped" row and the unmarked row make 2.
        EXPECT_EQ(RowsNotConverted(*read.List), 2);
    }
    const std::string text = Text(SourceListBytes(ThreeRows()));
    // Pins the written format name and version 1 as they appear in the text.
    EXPECT_NE(text.find("\"format\": \"vantorel source list\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"version\": 1"), std::string::npos) << text;
}

TEST(SourceListFormat, FilesThatCannotBeUsedAreNamedNotTrusted) {
    const std::string good = Text(SourceListBytes(ThreeRows()));
    // Each case starts from good text and changes one occurrence. A pattern not found is reported
    // by the EXPECT with its text.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"blank", " \n\n", "it is empty"},
        {"cut short", good.substr(0, good.size() / 2), "it is cut short"},
        {"damaged inside", replaced("\"rows\"", "\"rows\" ]"), "it is damaged"},
        {"another program's JSON", "{\"rows\": []}", "it is not a source list"},
        {"a JSON array", "[1, 2]", "it is not a source list"},
        {"a later version", replaced("\"version\": 1", "\"version\": 2"),
         "it was written by another version (format 2)"},
        {"no version", replaced("\"version\": 1", "\"versio\": 1"), "it is damaged: no format version"},
        {"a row of six cells", replaced("\"True\",", ""), "it is damaged: row 1"},
        {"a start that is no time text", replaced("00:00:20", "twenty"), "it is damaged: row 2"},
        {"a mark of no known kind", replaced("\"stopped\"", "\"maybe\""), "it is damaged: row 2"},
        {"a row without its file", replaced("\"/v/a.mp4\"", "\"\""), "it is damaged: row 1"},
    };
    // Only the start of Problem is compared, since some problems add detail after the prefix. Row
    // numbers count from 1: the first "True" removed belongs to row 1, and 00:00:20 is the second
    // row's start.
    for (const Case& c : cases) {
        const TSavedListRead read = ParseSourceList(QByteArray::fromStdString(c.bytes));
        EXPECT_FALSE(read.List) << c.what;
        EXPECT_EQ(read.Problem.substr(0, c.problem.size()), c.problem) << c.what << ": " << read.Problem;
    }
}

// A reader that opened the FIFO in blocking mode would wait for a writer and hang this test, so
// the FIFO must come back as a problem.
TEST(SourceListFormat, FoldersFifosAndMissingFilesAreProblemsNotWaits) {
    TempFolder folder;
    fs::create_directory(folder.File("folder.json"));
    ASSERT_EQ(::mkfifo(folder.File("fifo.json").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path, problem;
    } cases[] = {
        {"folder", folder.File("folder.json"), "it is a folder"},
        {"fifo", folder.File("fifo.json"), "it is not a regular file"},
        {"missing", folder.File("none.json"), "cannot read it: No such file or directory"},
    };
    for (const Case& c : cases) {
        const TSavedListRead read = ReadSourceListFile(c.path);
        EXPECT_FALSE(read.List) << c.what;
        // The missing file's problem carries the system error text after "cannot read it: ".
        EXPECT_EQ(read.Problem, c.problem) << c.what;
    }
}

TEST(SourceListFormat, AnUnreadableFileIsAProblem) {
    // Returns early when RanAsUnprivilegedUser reports true. The check below needs mode 0 to
    // actually deny the read, which permission bits do not do for a privileged user.
    if (RanAsUnprivilegedUser()) return;
    TempFolder folder;
    const std::string path = folder.File("sources.json");
    WriteBytes(path, Text(SourceListBytes(ThreeRows())));
    ::chmod(path.c_str(), 0);
    const TSavedListRead read = ReadSourceListFile(path);
    EXPECT_FALSE(read.List);
    EXPECT_EQ(read.Problem, "cannot read it: Permission denied");
}

TEST(SourceListWrite, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    TempFolder folder;
    const std::string path = folder.File("sources-1.json");
    // The old file is 100000 bytes and the new text 5, so any tail left by writing in place would
    // show in ReadAll.
    WriteBytes(path, std::string(100000, 'x'));
    ASSERT_EQ(WriteFileAtomically(path, "short"), "");
    EXPECT_EQ(ReadAll(path), "short");
    // Only the target name remains: the temporary used during the write is gone.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"sources-1.json"});
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Masks the permission bits and expects 0600, read and write for the owner only. A failed stat
    // leaves mode 0, so that case fails here too.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the list names the user's files: it is the user's alone";
}

// The temporary's name, path plus ".tmp", is planted beforehand as a link to another file. The
// write must still succeed, and the linked file must keep its bytes.
TEST(SourceListWrite, ALinkPlantedAsTheTemporaryFileIsNeverWrittenThrough) {
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        TempFolder folder;
        const std::string path = folder.File("sources-1.json");
        WriteBytes(folder.File("target"), "someone else's");
        // A hard link shares one file with target, so writing the .tmp in place would change
        // target. A symbolic link would be followed to target when opened.
        if (hard)
            fs::create_hard_link(folder.File("target"), path + ".tmp");
        else
            fs::create_symlink(folder.File("target"), path + ".tmp");
        EXPECT_EQ(WriteFileAtomically(path, "the list"), "");
        EXPECT_EQ(ReadAll(path), "the list");
        EXPECT_EQ(ReadAll(folder.File("target")), "someone else's");
    }
}

TEST(SourceListWrite, AFolderThatCannotBeWrittenKeepsTheOldListWhole) {
    if (RanAsUnprivilegedUser()) return;
    TempFolder folder;
    const std::string path = folder.File("sources-1.json");
    WriteBytes(path, "old list");
    ::chmod(folder.Path().c_str(), 0500);
    const std::string failure = WriteFileAtomically(path, "new list");
    ::chmod(folder.Path().c_str(), 0700);
    // The result is a message text: empty on success, as with the calls above, and carrying the
    // system error on failure.
    EXPECT_NE(failure.find("Permission denied"), std::string::npos) << failure;
    EXPECT_EQ(ReadAll(path), "old list");
}

TEST(SourceListWriter, WritesTheNewestListAndLogsAFailureOnce) {
    TempFolder folder;
    LogLines log;
    {
        TSourceListWriter writer(folder.File("sources-1.json"), log.Sink());
        // Saves of 1 to 200 rows are handed over in quick succession. Written may be anywhere from
        // 1 to 200, so lists in between may be skipped, but the last one handed over must reach
        // the disk.
        for (int i = 1; i <= 200; ++i) {
            TSavedList list;
            for (int r = 0; r < i; ++r)
                list.Rows.push_back(Row(QStringLiteral("/v/%1.mp4").arg(r)));
            writer.Save(list);
        }
        // Flushed before the file is read, so the check sees the writer's final result.
        writer.Flush();
        EXPECT_LE(writer.Written(), 200);
        EXPECT_GE(writer.Written(), 1);
        const TSavedListRead read = ReadSourceListFile(folder.File("sources-1.json"));
        ASSERT_TRUE(read.List) << read.Problem;
        EXPECT_EQ(read.List->Rows.size(), 200u) << "the last list handed over is the one on the disk";
    }
    // Checked after the writer has been destroyed at the closing brace: a successful writer logs
    // nothing at all.
    EXPECT_TRUE(log.empty());

    // The folder has gone: every save fails, one line tells it.
    {
        // The "gone" subfolder was never created, so every save fails at the temporary. Five save
        // and flush rounds must still give one line.
        TSourceListWriter writer(folder.File("gone/sources-1.json"), log.Sink());
        for (int i = 0; i < 5; ++i) {
            writer.Save(ThreeRows());
            writer.Flush();
        }
    }
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 tests that the line starts with this text, whatever detail follows.
    EXPECT_EQ(
        log[0].rfind("Source list not saved (cannot create " + folder.File("gone/sources-1.json.tmp"), 0), 0u)
        << log[0];
}

namespace {

// A folder of instance files as other instances left them.
struct InstanceFiles {
    TempFolder Folder;
    // Only the .json is written. Whether a lock is held beside it is left to each test.
    void Put(const std::string& stem, const TSavedList& list) {
        WriteBytes(Folder.File(stem + ".json"), Text(SourceListBytes(list)));
    }
};

} // namespace

TEST(SourceListInstances, OnlyUnclosedListsOfEndedInstancesAreOfferedNewestFirst) {
    InstanceFiles files;
    const std::string dir = files.Folder.Path();
    // 100 and 900 are unclosed and unlocked, and only they are expected back. 200 is closed, 300
    // is empty, 400 is locked here as a running instance, 500 to 700 are unusable, and 800 left
    // only a .tmp and a lock.
    files.Put("sources-100", ThreeRows(false)); // killed
    files.Put("sources-200", ThreeRows(true));  // ended cleanly
    files.Put("sources-300", TSavedList{});     // killed with an empty list
    files.Put("sources-400", ThreeRows(false)); // still running
    TFileLock running;
    ASSERT_TRUE(running.TryLock(dir + "sources-400.lock"));
    WriteBytes(dir + "sources-500.json", "{\"format\": \"vantorel source list\", \"version\": 7}");
    WriteBytes(dir + "sources-600.json", "{\"format\": \"vantorel source list\", \"versi");
    fs::create_directory(dir + "sources-700.json");
    WriteBytes(dir + "sources-800.json.tmp", "half a write"); // killed during its first write
    WriteBytes(dir + "sources-800.lock", "");
    TSavedList newer = ThreeRows(false);
    newer.Rows.pop_back();
    files.Put("sources-900", newer); // killed later than 100
    // Sets both of 100's times to 1000 seconds after the epoch, so 900, written now, is newer and
    // must come first.
    const timespec older[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, (dir + "sources-100.json").c_str(), older, 0);
    WriteBytes(dir + "log.txt", "not ours");

    LogLines log;
    TSourceListFolder folder(dir, 42, log.Sink());
    // Claiming leaves a lock beside each offered list, sources-100.lock and sources-900.lock, and
    // this folder keeps them held while it lives.
    const std::vector<TOrphanList> orphans = folder.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 2u);
    EXPECT_EQ(orphans[0].Path, dir + "sources-900.json");
    EXPECT_EQ(orphans[0].List.Rows.size(), 2u);
    EXPECT_EQ(orphans[1].Path, dir + "sources-100.json");
    EXPECT_EQ(orphans[1].List.Rows.size(), 3u);

    // One line per unusable file, giving the reason in parentheses and then the path, with no
    // space after "->".
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Saved source list ignored (it was written by another version (format 7)) ->" + dir +
                           "sources-500.json",
                       "Saved source list ignored (it is cut short) ->" + dir + "sources-600.json",
                       "Saved source list ignored (it is a folder) ->" + dir + "sources-700.json",
                   }));
    // Closed, empty and half-written lists of ended instances are tidied away; the rest is left as it was,
    // and no lock of ours stays beside a list that cannot be used.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{
                              "log.txt", "sources-100.json", "sources-100.lock", "sources-400.json",
                              "sources-400.lock", "sources-500.json", "sources-600.json", "sources-700.json",
                              "sources-900.json", "sources-900.lock", "sources-ignored.txt"}));

    // A second instance starting meanwhile finds the claimed lists taken, as it finds a running one's, and
    // does not tell of the unusable ones again.
    TSourceListFolder second(dir, 43, log.Sink());
    // 100 and 900 are held by the first folder, which is still alive, and 400 by the lock taken
    // above, so nothing is left to offer.
    EXPECT_TRUE(second.ClaimOrphans().empty());
    // sources-ignored.txt appeared after the first claim, and the unchanged unusable files add no
    // line here.
    EXPECT_EQ(log.size(), 3u);
    // One that changes is told of anew.
    WriteBytes(dir + "sources-600.json", "{\"format\": \"vantorel source list\", \"version\": 8}");
    TSourceListFolder third(dir, 44, log.Sink());
    EXPECT_TRUE(third.ClaimOrphans().empty());
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], "Saved source list ignored (it was written by another version (format 8)) ->" + dir +
                          "sources-600.json");
}

TEST(SourceListInstances, OwnFileNeverTakesTheNameOfAListStillToBeOffered) {
    InstanceFiles files;
    const std::string dir = files.Folder.Path();
    // Process ids come round again after a restart: the old list may carry this instance's own number.
    files.Put("sources-42", ThreeRows(false));
    LogLines log;
    TSourceListFolder folder(dir, 42, log.Sink());
    // The leftover sources-42.json is offered like any other ended instance's list, and it is now
    // locked by this folder.
    std::vector<TOrphanList> orphans = folder.ClaimOrphans();
    ASSERT_EQ(orphans.size(), 1u);
    // Called after ClaimOrphans, so the name sources-42 is taken and the own file gets the suffix
    // "-1".
    ASSERT_TRUE(folder.TakeOwnFile());
    EXPECT_EQ(folder.OwnPath(), dir + "sources-42-1.json");
    TSourceListFolder::Discard(orphans[0]);
    // Discarding removes the orphan's .json and its lock. The own .json has not been written yet,
    // so only the own lock is left.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"sources-42-1.lock"});
    folder.ReleaseOwnFile();
    // Releasing the own file removes its lock, leaving the folder empty.
    EXPECT_TRUE(Names(dir).empty());
}

TEST(SourceListInstances, TheLockIsNotHandedToChildProcesses) {
    // The encoder may outlive a killed program: were the lock inherited, the dead program's list would
    // look alive and never be offered.
    TempFolder folder;
    TFileLock lock;
    ASSERT_TRUE(lock.TryLock(folder.File("sources-1.lock")));
    pid_t child = 0;
    // Writable char arrays, because posix_spawnp takes an array of non-const char pointers and
    // string literals are const.
    char sleepName[] = "sleep", seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    // The child sleeps 30 seconds, so it is still running when the lock is taken again below.
    // Anything it inherited would still be open then.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    lock.Release(false);
    TFileLock again;
    // Succeeds only if no lock survives in the running child. The child is killed and reaped
    // straight after, so it does not outlive the test.
    EXPECT_TRUE(again.TryLock(folder.File("sources-1.lock")));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The README documents the format with an example: this program reads exactly that file, and writes the
// same document for the same list, so that neither side can rename a key alone or together.
TEST(SourceListFormat, TheDocumentedExampleIsWhatIsReadAndWritten) {
    // A missing README reads as empty, so the search below fails with its message.
    const std::string readme = ReadAll(std::string(VANTOREL_SOURCE_DIR) + "/README.md");
    const size_t at = readme.find("The format is JSON, version 1:\n\n```\n");
    ASSERT_NE(at, std::string::npos) << "the README no longer shows the example";
    // The marker itself ends with the opening fence, so this finds that fence; +4 skips "```\n",
    // and the example runs to the next "```".
    const size_t start = readme.find("```\n", at) + 4;
    const QByteArray example =
        QByteArray::fromStdString(readme.substr(start, readme.find("```", start) - start));

    const TSavedListRead read = ParseSourceList(example);
    ASSERT_TRUE(read.List) << read.Problem;
    ASSERT_EQ(read.List->Rows.size(), 1u);
    const TSavedRow& row = read.List->Rows[0];
    EXPECT_FALSE(read.List->Closed);
    // Start 00:00:10 and end 00:00:40 give the cut 00:00:30, which is 40 minus 10 seconds.
    const std::array<QString, 7> cells = {"True",     "/home/me/a.mp4", "1.5 MB",  "00:01:30",
                                          "00:00:10", "00:00:40",       "00:00:30"};
    EXPECT_EQ(row.Cells, cells);
    EXPECT_EQ(row.Mark, QStringLiteral("done"));
    EXPECT_EQ(row.MarkText, QStringLiteral("Converted."));

    const QByteArray written = SourceListBytes(*read.List);
    // First the parsed documents are compared, then the exact bytes. The byte check pins the key
    // order (alphabetical here), the four-space indent and the final newline.
    EXPECT_EQ(QJsonDocument::fromJson(written), QJsonDocument::fromJson(example)) << Text(written);
    EXPECT_EQ(Text(written), "{\n"
                             "    \"closed\": false,\n"
                             "    \"format\": \"vantorel source list\",\n"
                             "    \"rows\": [\n"
                             "        {\n"
                             "            \"cells\": [\n"
                             "                \"True\",\n"
                             "                \"/home/me/a.mp4\",\n"
                             "                \"1.5 MB\",\n"
                             "                \"00:01:30\",\n"
                             "                \"00:00:10\",\n"
                             "                \"00:00:40\",\n"
                             "                \"00:00:30\"\n"
                             "            ],\n"
                             "            \"mark\": \"done\",\n"
                             "            \"markText\": \"Converted.\"\n"
                             "        }\n"
                             "    ],\n"
                             "    \"version\": 1\n"
                             "}\n");
}

// A restored row is taken back as Add Files takes a file, whatever the saved list says.
TEST(SourceListRestore, ARestoredRowIsCheckedAsAnAddedFileIs) {
    TempFolder folder;
    const std::string dir = folder.Path();
    WriteBytes(dir + "a.mp4", "video");
    fs::create_directory(dir + "sub");
    fs::create_directory(dir + "folder.mp4");
    ::mkfifo((dir + "fifo.mp4").c_str(), 0600);
    WriteBytes(dir + "notes.txt", "text");
    const QString a = QString::fromStdString(dir + "a.mp4");
    struct Case {
        const char* what;
        QString path, check, start, end;
        // Mark and mark text are not set per case, so they stay empty.
        QString expectedPath; // empty: left out
        QString reason;       // empty with no path: vanished
        // A start past the 00:01:30 duration, or after the end, resets the times to 00:00:00
        // through 00:01:30. A path through ".." comes back as the plain path.
        QString expectedStart, expectedEnd, expectedCut;
    } cases[] = {
        {"a good row", a, "True", "00:00:10", "00:00:40", a, "", "00:00:10", "00:00:40", "00:00:30"},
        {"unchecked", a, "False", "00:00:10", "00:00:40", a, "", "00:00:10", "00:00:40", "00:00:30"},
        {"a start past the end", a, "True", "00:05:00", "00:06:00", a, "", "00:00:00", "00:01:30",
         "00:01:30"},
        {"a start after its end", a, "True", "00:00:50", "00:00:40", a, "", "00:00:00", "00:01:30",
         "00:01:30"},
        {"through ..", QString::fromStdString(dir + "sub/../a.mp4"), "True", "00:00:00", "00:01:30", a, "",
         "00:00:00", "00:01:30", "00:01:30"},
        {"no accepted kind", "/etc/shadow", "True", "00:00:00", "00:01:30", "",
         "not a kind of file Vantorel converts", "", "", ""},
        {"text", QString::fromStdString(dir + "notes.txt"), "True", "00:00:00", "00:01:30", "",
         "not a kind of file Vantorel converts", "", "", ""},
        {"a FIFO", QString::fromStdString(dir + "fifo.mp4"), "True", "00:00:00", "00:01:30", "",
         "not a regular file", "", "", ""},
        {"a folder", QString::fromStdString(dir + "folder.mp4"), "True", "00:00:00", "00:01:30", "",
         "a folder, not a file", "", "", ""},
        {"a NUL inside", a + QChar(0) + QStringLiteral("x.mp4"), "True", "00:00:00", "00:01:30", "",
         "not a usable file name", "", "", ""},
        {"relative", "a.mp4", "True", "00:00:00", "00:01:30", "", "not a full path", "", "", ""},
        {"vanished", QString::fromStdString(dir + "gone.mp4"), "True", "00:00:00", "00:01:30", "", "", "", "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Row gives every case the duration 00:01:30 in cell 3; the case then supplies the check
        // flag in cell 0 and the end in cell 5.
        TSavedRow saved = Row(c.path, c.start);
        saved.Cells[0] = c.check;
        saved.Cells[5] = c.end;
        const TRestoredRow restored = CheckRestoredRow(saved);
        if (c.expectedPath.isEmpty()) {
            EXPECT_FALSE(restored.Row);
            EXPECT_EQ(restored.Reason, c.reason);
            // Vanished is true exactly when no reason is given, meaning the file no longer exists.
            // Every other rejection carries a reason.
            EXPECT_EQ(restored.Vanished, c.reason.isEmpty());
            continue;
        }
        ASSERT_TRUE(restored.Row) << restored.Reason.toStdString();
        const TSavedRow& row = *restored.Row;
        // Even a row saved as "False" comes back checked.
        EXPECT_EQ(row.Cells[0], QStringLiteral("True"));
        EXPECT_EQ(row.Cells[1], c.expectedPath);
        EXPECT_EQ(row.Cells[4], c.expectedStart);
        EXPECT_EQ(row.Cells[5], c.expectedEnd);
        EXPECT_EQ(row.Cells[6], c.expectedCut);
    }
}
