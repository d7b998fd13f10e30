/*
 * Saves the source list as indented JSON and reads it back, checking every part, and brings saved
 * rows back against their files as they are now. SourceListBytes and ParseSourceList are each
 * other's inverse; ReadSourceListFile puts file checks in front of the parse. CheckRestoredRow and
 * then MeasureRestoredRow turn a saved row into one fit to list again. WriteFileAtomically
 * underlies every write. TFileLock marks a list as belonging to a running instance.
 * TSourceListFolder must run ClaimOrphans before TakeOwnFile, because the names it claims fill
 * Claimed, which TakeOwnFile skips. TSourceListWriter writes on its own thread, and only the
 * newest pending list is written.
 */
#include "SourceListStore.h"

#include "AcceptedFiles.h"
#include "Platform.h"
#include "PlatformFiles.h"
#include "TextOps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The "format" value a file must carry; any other value makes ParseSourceList answer "it is not a
// source list".
const char* const FormatName = "vantorel source list";
// Far above any real list (a row takes a few hundred bytes); a larger file is not read into memory.
constexpr off_t MaxFileBytes = 64 * 1024 * 1024;
// The only marks RowOf accepts; a row with any other mark makes the whole list unusable.
const char* const Marks[] = {"done", "failed", "stopped"};
// ListStems picks files by this prefix, and TakeOwnFile builds "sources-<pid>" names from it.
// "sources-ignored.txt" shares the prefix but none of the list suffixes, so it is never taken for
// a list.
const char* const StemPrefix = "sources-";

// The system's words for an errno value, for log lines and problems.
std::string ErrorText(int error) {
    return std::strerror(error);
}

// A read that yields no list, only the reason why.
TSavedListRead Problem(const std::string& text) {
    return {std::nullopt, text};
}

// Hours take 2 to 9 digits and minutes and seconds 00 to 59: "01:30:05" and "123:00:00" pass, but
// "1:30:05" and "00:60:00" fail.
bool IsTimeText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2,9}:[0-5][0-9]:[0-5][0-9]$"));
    return pattern.match(text).hasMatch();
}

// A row is refused unless it has exactly seven string cells, a non-empty name in cell 1 and time
// texts in cells 3 to 6. The isObject test refuses a non-object outright, although its empty
// toObject would also fail the size test.
std::optional<TSavedRow> RowOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonArray cells = object.value(QStringLiteral("cells")).toArray();
    if (!value.isObject() || cells.size() != 7) return std::nullopt;
    TSavedRow row;
    for (int i = 0; i < 7; ++i) {
        if (!cells[i].isString()) return std::nullopt;
        row.Cells[size_t(i)] = cells[i].toString();
    }
    if (row.Cells[1].isEmpty()) return std::nullopt;
    for (int i = 3; i < 7; ++i)
        if (!IsTimeText(row.Cells[size_t(i)])) return std::nullopt;
    // When there is no mark, Mark stays empty. A mark that is present but is not a string reads as
    // empty, which is not in Marks, so the row is refused.
    const QJsonValue mark = object.value(QStringLiteral("mark"));
    const QJsonValue markText = object.value(QStringLiteral("markText"));
    if (!mark.isUndefined()) {
        row.Mark = mark.toString();
        if (std::none_of(std::begin(Marks), std::end(Marks),
                         [&](const char* known) { return row.Mark == QLatin1String(known); }))
            return std::nullopt;
    }
    // markText is optional even when there is a mark, but if present it must be a string.
    if (!markText.isUndefined()) {
        if (!markText.isString()) return std::nullopt;
        row.MarkText = markText.toString();
    }
    return row;
}

// On failure the error is put back into errno, so callers can word it with ErrorText(errno) as
// they do after system calls.
bool WriteAll(int fd, const QByteArray& bytes) {
    const int error = Platform::WriteAll(fd, bytes.constData(), size_t(bytes.size()));
    if (error) errno = error;
    return error == 0;
}

// The record of the unusable lists already logged.
const char* const IgnoredListsFile = "sources-ignored.txt";

// For stem "sources-42" at 512 bytes the key is "sources-42 512 " followed by its change time in
// nanoseconds. A rewrite changes size or time and so the key. If lstat fails, the key is the bare
// stem.
std::string IgnoredKey(const std::string& stem, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return stem;
    return stem + " " + std::to_string(info.st_size) + " " +
           std::to_string(int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec);
}

// lstat does not follow links, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

QByteArray SourceListBytes(const TSavedList& list) {
    // A file name that is not UTF-8 has no JSON string of its own making: it is written in by hand,
    // byte-exact, where its mark stands.
    std::vector<std::string> byteNames;
    // Rows are written in list order, cells in column order; ParseSourceList reads them back in
    // the same order.
    QJsonArray rows;
    for (const TSavedRow& row : list.Rows) {
        QJsonArray cells;
        for (size_t column = 0; column < row.Cells.size(); ++column) {
            const QString& cell = row.Cells[column];
            // Only a name holding a stray byte (a lone surrogate) is not valid UTF-16.
            if (column != 1 || cell.isValidUtf16()) {
                cells.append(cell);
                continue;
            }
            cells.append(QStringLiteral("\x01%1\x01").arg(byteNames.size()));
            byteNames.push_back(TextToPath(cell));
        }
        QJsonObject object{{QStringLiteral("cells"), cells}};
        // mark and markText are written together, and only for a marked row.
        if (!row.Mark.isEmpty()) {
            object.insert(QStringLiteral("mark"), row.Mark);
            object.insert(QStringLiteral("markText"), row.MarkText);
        }
        rows.append(object);
    }
    // Every field ParseSourceList demands: format, version, closed and rows.
    const QJsonObject document{{QStringLiteral("format"), QString::fromLatin1(FormatName)},
                               {QStringLiteral("version"), SourceListVersion},
                               {QStringLiteral("closed"), list.Closed},
                               {QStringLiteral("rows"), rows}};
    QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    for (size_t i = 0; i < byteNames.size(); ++i)
        bytes.replace("\"\\u0001" + QByteArray::number(qulonglong(i)) + "\\u0001\"",
                      QByteArray::fromStdString(JsonNameText(byteNames[i])));
    return bytes;
}

TSavedListRead ParseSourceList(const QByteArray& bytes) {
    // Whitespace alone counts as empty, not as damage.
    if (bytes.trimmed().isEmpty()) return Problem("it is empty");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // A parse that runs off the end is a file cut short; anything else is damage inside it.
        if (error.offset >= bytes.trimmed().size()) return Problem("it is cut short");
        return Problem("it is damaged: " + error.errorString().toStdString() + " at byte " +
                       std::to_string(error.offset));
    }
    // object() of a non-object is empty, so its missing format is refused by the same test.
    const QJsonObject object = document.object();
    if (!document.isObject() ||
        object.value(QStringLiteral("format")).toString() != QLatin1String(FormatName))
        return Problem("it is not a source list");
    const QJsonValue version = object.value(QStringLiteral("version"));
    // The version is compared as a number: 1 and 1.0 pass, while 2 is left as written by another
    // version.
    if (!version.isDouble()) return Problem("it is damaged: no format version");
    if (version.toDouble() != SourceListVersion)
        return Problem("it was written by another version (format " +
                       QString::number(version.toDouble()).toStdString() + ")");
    const QJsonValue closed = object.value(QStringLiteral("closed"));
    const QJsonValue rows = object.value(QStringLiteral("rows"));
    // Both fields must have the right JSON type; a "closed" given as a string is damage too.
    if (!closed.isBool() || !rows.isArray()) return Problem("it is damaged: no rows");
    TSavedList list;
    list.Closed = closed.toBool();
    const QJsonArray array = rows.toArray();
    list.Rows.reserve(size_t(array.size()));
    // One bad row refuses the whole list. The index is shown counting from one, so the first row
    // is "row 1".
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<TSavedRow> row = RowOf(array[i]);
        if (!row) return Problem("it is damaged: row " + std::to_string(i + 1));
        list.Rows.push_back(std::move(*row));
    }
    return {std::move(list), {}};
}

TSavedListRead ReadSourceListFile(const std::string& path) {
    // Not blocking: a FIFO put in the file's place must not hold the start-up up.
    const int fd = Platform::OpenFile(path, O_RDONLY | Platform::kOpenCloseOnExec | Platform::kOpenNonBlock);
    if (fd < 0) return Problem("cannot read it: " + ErrorText(errno));
    struct stat info {};
    std::string problem;
    // fstat checks the file already opened, so the checks and the read concern the same file.
    if (::fstat(fd, &info) != 0)
        problem = "cannot read it: " + ErrorText(errno);
    else if (S_ISDIR(info.st_mode))
        problem = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        problem = "it is not a regular file";
    else if (info.st_size > MaxFileBytes)
        problem = "it is too large";
    std::string bytes;
    if (problem.empty()) {
        // An EFBIG from reading under the size cap is worded as too large as well.
        const int error = Platform::ReadAll(fd, bytes, size_t(MaxFileBytes));
        if (error == EFBIG)
            problem = "it is too large";
        else if (error != 0)
            problem = "cannot read it: " + ErrorText(error);
    }
    ::close(fd);
    if (!problem.empty()) return Problem(problem);
    return ParseSourceList(QByteArray::fromStdString(bytes));
}

TRestoredRow CheckRestoredRow(const TSavedRow& saved) {
    TRestoredRow result;
    const QString& name = saved.Cells[1];
    // A NUL cannot stand in a path, so such a name is refused before any use.
    if (name.contains(QChar(0))) {
        result.Reason = QStringLiteral("not a usable file name");
        return result;
    }
    // lexically_normal folds "/v//a/../b.mp4" to "/v/b.mp4" but may keep a trailing slash, which
    // the loop strips; the size test keeps "/" itself.
    std::string path = std::filesystem::path(TextToPath(name)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A relative name cannot be taken back, as it is not tied to any folder.
    if (path.empty() || path.front() != '/') {
        result.Reason = QStringLiteral("not a full path");
        return result;
    }
    struct stat info {};
    // stat follows links, so the checks below concern the file a link points to.
    if (::stat(path.c_str(), &info) != 0) {
        // ENOENT, or ENOTDIR when a folder on the path is now a file, means the file has gone; any
        // other error is a reason to refuse it.
        if (errno == ENOENT || errno == ENOTDIR)
            result.Vanished = true;
        else
            result.Reason = QString::fromStdString(ErrorText(errno));
        return result;
    }
    // The first failing check gives the reason; the access test comes last, after the kind is
    // known.
    if (S_ISDIR(info.st_mode))
        result.Reason = QStringLiteral("a folder, not a file");
    else if (!S_ISREG(info.st_mode))
        result.Reason = QStringLiteral("not a regular file");
    else if (!HasAcceptedExtension(path))
        result.Reason = QStringLiteral("not a kind of file Vantorel converts");
    else if (::access(path.c_str(), R_OK) != 0)
        result.Reason =
            errno == EACCES ? QStringLiteral("permission denied") : QString::fromStdString(ErrorText(errno));
    if (!result.Reason.isEmpty()) return result;

    TSavedRow row = saved;
    // The row keeps its saved cells except these two: cell 0 becomes "True" and the name becomes
    // the normal form found above.
    row.Cells[0] = QStringLiteral("True");
    row.Cells[1] = PathToText(path);
    const auto seconds = [&](int cell) {
        return int64_t(TimeTextToSeconds(row.Cells[size_t(cell)].toStdString()));
    };
    const int64_t duration = seconds(3);
    int64_t start = seconds(4), end = seconds(5);
    // The cut is checked against the saved length only. With length 600, a cut of 700 to 650 or
    // one ending at 620 becomes 0 to 600. Cell 6 is then recomputed as end minus start.
    if (start > end || end > duration) start = 0, end = duration;
    row.Cells[4] = QString::fromStdString(SecondsToTimeText(start));
    row.Cells[5] = QString::fromStdString(SecondsToTimeText(end));
    row.Cells[6] = QString::fromStdString(SecondsToTimeText(end - start));
    result.Row = std::move(row);
    return result;
}

void MeasureRestoredRow(TRestoredRow& restored, int64_t probedMs, int64_t bytes) {
    // A vanished or refused row is left as CheckRestoredRow made it.
    if (!restored.Row) return;
    // The check is on milliseconds: 999 ms is refused, 1000 ms is kept.
    if (probedMs < 1000) {
        restored.Row.reset();
        restored.Reason = QStringLiteral("cannot be read as a video, or lasts less than a second");
        return;
    }
    TSavedRow& row = *restored.Row;
    const auto text = [](int64_t seconds) { return QString::fromStdString(SecondsToTimeText(seconds)); };
    const auto seconds = [&](int cell) {
        return int64_t(TimeTextToSeconds(row.Cells[size_t(cell)].toStdString()));
    };
    const QString listedLength = row.Cells[3];
    // The probed length is cut to whole seconds: 90500 ms gives 90.
    const int64_t listed = seconds(3), duration = probedMs / 1000;
    const int64_t savedStart = seconds(4), savedEnd = seconds(5);
    // An end at the listed end meant the end of the file, wherever that now is.
    int64_t start = savedStart, end = savedEnd >= listed ? duration : std::min(savedEnd, duration);
    // A start that is no longer before the end, such as 250 against an end of 200, gives the whole
    // file instead.
    if (start >= end) start = 0, end = duration;
    restored.DurationMs = probedMs;
    row.Cells[2] = QString::fromStdString(SizeToText(bytes));
    row.Cells[3] = text(duration);
    row.Cells[4] = text(start);
    row.Cells[5] = text(end);
    row.Cells[6] = text(end - start);

    QStringList changes;
    // The lengths are compared as texts, so a saved "00:10:00" against a probed 600 s is no
    // change.
    if (row.Cells[3] != listedLength)
        changes << QStringLiteral("it lasts %1, not %2 as listed").arg(row.Cells[3], listedLength);
    // A row that covered the whole file and still does is not reported as a changed cut, only as a
    // changed length.
    const bool wasWhole = savedStart == 0 && savedEnd >= listed;
    // Saved 100 to 300 with the file now 200 s long gives end 200, so "the part to convert is now
    // 00:01:40 to 00:03:20" is reported.
    if (start != savedStart || (end != savedEnd && !(wasWhole && end == duration))) {
        if (start == 0 && end == duration)
            changes << QStringLiteral("the part to convert is now the whole file");
        else
            changes << QStringLiteral("the part to convert is now %1 to %2").arg(row.Cells[4], row.Cells[5]);
    }
    // The text is empty when nothing differs, which is how callers tell a changed row.
    restored.Changed = changes.join(QStringLiteral("; "));
}

// An empty, "failed" or "stopped" mark all count as not converted.
int RowsNotConverted(const TSavedList& list) {
    return int(std::count_if(list.Rows.begin(), list.Rows.end(),
                             [](const TSavedRow& row) { return row.Mark != QLatin1String("done"); }));
}

std::string WriteFileAtomically(const std::string& path, const QByteArray& bytes) {
    const std::string temporary = path + ".tmp";
    // Made fresh and for this write alone: whatever was left under the name (a link planted there, a hard
    // one included) goes, and is never written through.
    ::unlink(temporary.c_str());
    // O_EXCL makes creation fail rather than reuse a file someone put back under the name after
    // the unlink.
    const int fd = Platform::OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | Platform::kOpenCloseOnExec |
                                                     Platform::kOpenNoFollow);
    if (fd < 0) return "cannot create " + temporary + ": " + ErrorText(errno);
    std::string failure;
    // The data is synced before the rename, so the name never points at data not yet on the disk.
    if (!WriteAll(fd, bytes))
        failure = "cannot write " + temporary + ": " + ErrorText(errno);
    else if (const int error = Platform::SyncFile(fd); error != 0)
        failure = "cannot write " + temporary + ": " + ErrorText(error);
    // A failing close is reported only when nothing failed before it.
    if (::close(fd) != 0 && failure.empty()) failure = "cannot write " + temporary + ": " + ErrorText(errno);
    // The rename happens only after a clean write, sync and close.
    if (const int error = failure.empty() ? Platform::ReplaceFile(temporary, path) : 0; error != 0)
        failure = "cannot rename " + temporary + ": " + ErrorText(error);
    // On any failure the temporary goes and path keeps its old contents.
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // The rename itself reaches the disk only with the folder.
    const size_t slash = path.rfind('/');
    // A path with no slash is in the current folder, which is synced as ".".
    Platform::SyncFolder(slash == std::string::npos ? "." : path.substr(0, slash + 1));
    return {};
}

// --- TFileLock ---

TFileLock::~TFileLock() {
    // The lock file stays behind; only Release(true) removes it.
    Release(false);
}

bool TFileLock::TryLock(const std::string& path, std::string* problem) {
    // Any lock held before is let go, keeping its file.
    Release(false);
    // Not inherited by the encoder: a child still running after this process was killed must not keep
    // the list looking alive.
    const int fd = Platform::OpenFile(path, O_RDWR | O_CREAT | Platform::kOpenCloseOnExec |
                                                Platform::kOpenNoFollow | Platform::kOpenNonBlock);
    std::string failure;
    if (fd < 0)
        failure = "cannot open " + path + ": " + ErrorText(errno);
    else if (!Platform::IsRegularFile(fd))
        failure = path + " is not a regular file";
    else if (Platform::TryLockExclusive(fd)) {
        Fd = fd;
        Path = path;
        return true;
    } else if (errno != EWOULDBLOCK) {
        failure = "cannot lock " + path + ": " + ErrorText(errno);
    }
    // The descriptor is closed on every failing path; on success it lives on in Fd.
    if (fd >= 0) ::close(fd);
    if (problem) *problem = failure;
    return false;
}

void TFileLock::Release(bool removeFile) {
    // Nothing is held, so a second Release does nothing.
    if (Fd < 0) return;
    if (removeFile) ::unlink(Path.c_str());
    ::close(Fd);
    Fd = -1;
    Path.clear();
}

// --- TSourceListFolder ---

TSourceListFolder::TSourceListFolder(std::string folder, int64_t pid, TStoreLog log)
    : Folder(std::move(folder)), Pid(pid), Log(std::move(log)) {
    // The trailing slash lets names be appended directly; an empty folder stays empty, so names
    // are relative to the current folder.
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
}

TSourceListFolder::~TSourceListFolder() = default;

namespace {

// The stems of the saved lists, locks and half-written lists in the folder.
std::set<std::string> ListStems(const std::string& folder) {
    // An unreadable folder yields no stems, so nothing is claimed.
    std::set<std::string> stems;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return stems;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(StemPrefix, 0) != 0) continue;
        // ".json" is tried first but "x.json.tmp" fails it, so ".json.tmp" still matches. The set
        // holds a stem once however many of its three files exist.
        for (const char* suffix : {".json", ".lock", ".json.tmp"}) {
            const size_t length = std::strlen(suffix);
            if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
                stems.insert(name.substr(0, name.size() - length));
                break;
            }
        }
    }
    ::closedir(dir);
    return stems;
}

// The unusable lists already told of, each by its name, size and time, so that a start does not tell of
// them again; a list that changes is told of anew.
std::set<std::string> ReadNotedLists(const std::string& notedPath) {
    // A missing or non-regular file reads as nothing noted; at most 1 MiB is read and empty lines
    // are skipped.
    std::string bytes;
    const int fd = Platform::OpenFile(notedPath, O_RDONLY | Platform::kOpenCloseOnExec |
                                                     Platform::kOpenNonBlock | Platform::kOpenNoFollow);
    if (fd >= 0) {
        if (Platform::IsRegularFile(fd)) Platform::ReadAll(fd, bytes, 1024 * 1024);
        ::close(fd);
    }
    std::set<std::string> noted;
    for (const std::string& line : SplitText(bytes, '\n'))
        if (!line.empty()) noted.insert(line);
    return noted;
}

void WriteNotedLists(const std::string& notedPath, const std::set<std::string>& ignored) {
    std::string bytes;
    for (const std::string& key : ignored)
        bytes += key + "\n";
    // An empty set removes the file, so it exists only while some unusable list is noted.
    if (ignored.empty())
        ::unlink(notedPath.c_str());
    else
        WriteFileAtomically(notedPath, QByteArray::fromStdString(bytes));
}

} // namespace

std::vector<TOrphanList> TSourceListFolder::ClaimOrphans() {
    const std::set<std::string> stems = ListStems(Folder);
    const std::string notedPath = Folder + IgnoredListsFile;
    const std::set<std::string> noted = ReadNotedLists(notedPath);
    std::set<std::string> ignored;

    std::vector<TOrphanList> orphans;
    // Stems are taken in sorted order, which the stable sort keeps for lists of the same time.
    for (const std::string& stem : stems) {
        const std::string path = Folder + stem + ".json";
        auto lock = std::make_unique<TFileLock>();
        std::string problem;
        // With the problem empty, the lock is held elsewhere; a real failure is logged only when
        // the list itself exists.
        if (!lock->TryLock(Folder + stem + ".lock", &problem)) {
            // Held: a running instance's list, none of this one's business.
            if (!problem.empty() && Exists(path))
                Log("Saved source list ignored (" + problem + ") ->" + path);
            continue;
        }
        // Its owner has gone: a write it left half done is of no use.
        ::unlink((path + ".tmp").c_str());
        // Only a lock or a half-written file was left, so the lock file is removed too.
        if (!Exists(path)) {
            lock->Release(true);
            continue;
        }
        TSavedListRead read = ReadSourceListFile(path);
        if (!read.List) {
            // Left as it is (a later version may read it), without a lock of ours beside it, and told once.
            lock->Release(true);
            // The key is entered in ignored whether logged or not, so that noted lists that have
            // since gone or changed drop out.
            const std::string key = IgnoredKey(stem, path);
            if (!noted.count(key)) Log("Saved source list ignored (" + read.Problem + ") ->" + path);
            ignored.insert(key);
            continue;
        }
        // A closed or empty list has nothing to offer, so it is removed together with its lock.
        if (read.List->Closed || read.List->Rows.empty()) {
            ::unlink(path.c_str());
            lock->Release(true);
            continue;
        }
        struct stat info {};
        ::stat(path.c_str(), &info);
        TOrphanList orphan{path, std::move(*read.List),
                           int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, std::move(lock)};
        // Recorded so that TakeOwnFile never takes a name that is still to be offered.
        Claimed.push_back(stem);
        orphans.push_back(std::move(orphan));
    }
    // The record is rewritten only when the set of unusable lists has changed.
    if (ignored != noted) WriteNotedLists(notedPath, ignored);
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const TOrphanList& a, const TOrphanList& b) { return a.SavedAtNs > b.SavedAtNs; });
    return orphans;
}

bool TSourceListFolder::TakeOwnFile() {
    // For pid 42 the names tried are "sources-42", "sources-42-1" up to "sources-42-99".
    for (int n = 0; n < 100; ++n) {
        const std::string stem =
            StemPrefix + std::to_string(Pid) + (n == 0 ? std::string() : "-" + std::to_string(n));
        // A name still to be offered, or a file left as it was because it could not be used, is not ours.
        if (std::find(Claimed.begin(), Claimed.end(), stem) != Claimed.end()) continue;
        // An existing list there is never overwritten, whoever its owner.
        if (Exists(Folder + stem + ".json")) continue;
        std::string problem;
        if (OwnLock.TryLock(Folder + stem + ".lock", &problem)) {
            Own = Folder + stem + ".json";
            return true;
        }
        // A held lock leaves problem empty and the next name is tried; any other failure ends the
        // search.
        if (!problem.empty()) {
            Log("Source list not kept (" + problem + ")");
            return false;
        }
    }
    Log("Source list not kept (no free name in " + Folder + ")");
    return false;
}

void TSourceListFolder::ReleaseOwnFile() {
    // Only the lock goes; the closed list written last stays for the next start.
    OwnLock.Release(true);
}

void TSourceListFolder::Discard(TOrphanList& orphan) {
    ::unlink(orphan.Path.c_str());
    if (orphan.Lock) orphan.Lock->Release(true);
}

// --- TSourceListWriter ---

TSourceListWriter::TSourceListWriter(std::string path, TStoreLog log)
    : Path(std::move(path)), Log(std::move(log)), Worker([this] { Work(); }) {}

TSourceListWriter::~TSourceListWriter() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // Ending is set under the lock so that Work cannot miss it between its test and its wait.
        Ending = true;
    }
    Wake.notify_all();
    // Work leaves only when nothing is pending, so a list handed over before this is still
    // written.
    Worker.join();
}

void TSourceListWriter::Save(TSavedList list) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // A pending list not yet taken is replaced: three saves during one write lead to only the
        // third being written next.
        Pending = std::move(list);
    }
    Wake.notify_all();
}

void TSourceListWriter::Flush() {
    std::unique_lock<std::mutex> guard(Lock);
    // Done is notified after each write, so this returns once the newest list is written or has
    // failed.
    Done.wait(guard, [this] { return !Pending && !Writing; });
}

int TSourceListWriter::Written() const {
    const std::lock_guard<std::mutex> guard(Lock);
    return WrittenCount;
}

// Worker is the last member, so every field this uses exists before the thread starts.
void TSourceListWriter::Work() {
    std::unique_lock<std::mutex> guard(Lock);
    for (;;) {
        Wake.wait(guard, [this] { return Pending || Ending; });
        // Work ends only with nothing pending, even when Ending is set.
        if (!Pending) break;
        TSavedList list = std::move(*Pending);
        Pending.reset();
        Writing = true;
        // The write runs without the lock, so Save and Flush never wait for the disk.
        guard.unlock();
        const std::string failure = WriteFileAtomically(Path, SourceListBytes(list));
        guard.lock();
        Writing = false;
        // A success ends the run of failures, so the next failure is logged again.
        if (failure.empty()) {
            ++WrittenCount;
            Failing = false;
        } else if (!Failing) {
            // Once per run of failures: a full disk must not fill the log too.
            Failing = true;
            // Log is called without the lock, so Save is not held up by it.
            guard.unlock();
            Log("Source list not saved (" + failure + ")");
            guard.lock();
        }
        Done.notify_all();
    }
    // A last notify, for any Flush still waiting when the thread ends.
    Done.notify_all();
}
