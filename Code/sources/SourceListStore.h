// The source list kept on disk while the program runs, so that a crash, a kill or a power cut loses none of
// it: one file per running instance in the folder of the log, always written whole under a temporary name
// and renamed, marked closed when the program ends cleanly. A lock held for the life of the instance tells
// the list of a running instance from the list of one that has gone.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One row as the list shows it: its seven cells and the mark of how the last batch ended for it.
struct TSavedRow {
    std::array<QString, 7> Cells;
    QString Mark;     // empty, "done", "failed" or "stopped"
    QString MarkText; // the mark's own line ("Converted.", "Failed: ...")
};

struct TSavedList {
    std::vector<TSavedRow> Rows;
    bool Closed = false; // the program that kept it ended cleanly
};

// The version written; a file of any other version is left as it is.
constexpr int SourceListVersion = 1;

QByteArray SourceListBytes(const TSavedList& list);

struct TSavedListRead {
    std::optional<TSavedList> List; // empty when the file cannot be used
    std::string Problem;            // then why, in words for the log
};
TSavedListRead ParseSourceList(const QByteArray& bytes);
// Reads a saved list; a folder, a FIFO, an unreadable or oversized file is a problem, never a wait or a
// crash.
TSavedListRead ReadSourceListFile(const std::string& path);

// A saved row taken back as Add Files takes a file: a full path to a readable regular file of a kind we
// convert, named in its plain form (".." and doubled slashes folded away), checked for conversion, with a
// cut that lies within the file (else the whole file). A row whose file has gone is Vanished; one that can
// never be converted gets a Reason.
struct TRestoredRow {
    std::optional<TSavedRow> Row;
    bool Vanished = false;
    QString Reason;
    // Once measured: the file's length as probed, and what measuring changed in the row as saved.
    int64_t DurationMs = 0;
    QString Changed;
};
TRestoredRow CheckRestoredRow(const TSavedRow& saved);

// The checked row measured against its file as it is now, as Add Files measures a file: `probedMs` is the
// length probed (a file that cannot be read as a video, or lasts less than a second, is refused as Add
// Files refuses it) and `bytes` its size. The size and length become the file's; an end that stood at the
// end of the file stays there, and a cut that no longer lies within the length is clamped into it, or
// becomes the whole file. Changed names what differs from the saved row, for the user.
void MeasureRestoredRow(TRestoredRow& restored, int64_t probedMs, int64_t bytes);

// The rows not converted yet: every row without the "done" mark.
int RowsNotConverted(const TSavedList& list);

// Writes the bytes to path + ".tmp", flushes them to the disk, renames the file over path and flushes the
// folder, so that path holds either the old or the new list whole. Empty on success, else what failed.
std::string WriteFileAtomically(const std::string& path, const QByteArray& bytes);

// An exclusive lock on a file, held while this object and the process live; the system lets go of it when
// the process ends, however it ends.
class TFileLock {
  public:
    TFileLock() = default;
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // False when another process holds it; problem then stays empty. Any other failure is named in problem.
    bool TryLock(const std::string& path, std::string* problem = nullptr);
    bool Held() const { return Fd >= 0; }
    // Lets go; with removeFile the lock file goes first, while it is still held.
    void Release(bool removeFile);

  private:
    int Fd = -1;
    std::string Path;
};

// A list left unclosed by an instance that has ended; this instance holds its lock until it is dealt with.
struct TOrphanList {
    std::string Path;
    TSavedList List;
    int64_t SavedAtNs = 0; // when it was last written, to offer the newest first
    std::unique_ptr<TFileLock> Lock;
};

using TStoreLog = std::function<void(const std::string& line)>;

// The instances' files in one folder: "sources-<pid>.json" beside its lock "sources-<pid>.lock".
class TSourceListFolder {
  public:
    TSourceListFolder(std::string folder, int64_t pid, TStoreLog log);
    ~TSourceListFolder();

    // The unclosed lists of ended instances that hold rows, newest first, each now locked by this one.
    // Closed or empty lists of ended instances are removed; files that cannot be used are logged (one line
    // each) and left as they are; the lists of running instances are not touched.
    std::vector<TOrphanList> ClaimOrphans();
    // Takes this instance's own file (after ClaimOrphans, so as never to reuse a name it still has to
    // offer). False, with one log line, when the folder cannot hold a lock.
    bool TakeOwnFile();
    const std::string& OwnPath() const { return Own; }
    // At a clean end: the lock goes; the closed list stays for the next start to tidy away.
    void ReleaseOwnFile();

    // An orphan answered: its file and its lock go.
    static void Discard(TOrphanList& orphan);

  private:
    std::string Folder;
    int64_t Pid;
    TStoreLog Log;
    std::string Own;
    TFileLock OwnLock;
    std::vector<std::string> Claimed;
};

// Writes the list on a thread of its own, so that the window never waits for the disk: the newest list
// handed over wins, older ones not yet written are skipped. A failed write is logged once, until one
// succeeds again.
class TSourceListWriter {
  public:
    TSourceListWriter(std::string path, TStoreLog log);
    // Writes what is still pending, then ends.
    ~TSourceListWriter();
    TSourceListWriter(const TSourceListWriter&) = delete;
    TSourceListWriter& operator=(const TSourceListWriter&) = delete;

    void Save(TSavedList list);
    // Returns when everything handed over is on the disk (or has failed).
    void Flush();
    // How many files were written, for tests.
    int Written() const;

  private:
    void Work();

    std::string Path;
    TStoreLog Log;
    mutable std::mutex Lock;
    std::condition_variable Wake, Done;
    std::optional<TSavedList> Pending;
    bool Writing = false;
    bool Ending = false;
    bool Failing = false;
    int WrittenCount = 0;
    std::thread Worker;
};
