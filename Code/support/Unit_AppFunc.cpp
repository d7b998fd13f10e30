#include "Unit_AppFunc.h"

#include "DataFolders.h"
#include "Platform.h"
#include "PlatformFiles.h"

#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_appDirOverride;

std::string ExecutableFolder() {
    const std::string path = Platform::ExecutablePath();
    if (path.empty())
        throw std::runtime_error(std::string("Cannot find the program's folder: ") + std::strerror(errno));
    return path.substr(0, path.rfind('/') + 1);
}

// The long time format without its time-zone part ("t" outside quoted text), as the log has always shown.
QString LongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

void TAppFunc::SetAppDirForTesting(const std::string& folder) {
    g_appDirOverride = folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string TAppFunc::GetAppDir() const {
    if (!g_appDirOverride.empty()) return g_appDirOverride;
    static const std::string folder = ExecutableFolder();
    return folder;
}

namespace {

std::optional<TLogMoment> g_logClock;

} // namespace

void SetLogClockForTesting(std::optional<TLogMoment> moment) {
    g_logClock = moment;
}

std::string LogTimestamp() {
    const QLocale locale = QLocale::system();
    const QDate date =
        g_logClock ? QDate(g_logClock->Year, g_logClock->Month, g_logClock->Day) : QDate::currentDate();
    const QTime time =
        g_logClock ? QTime(g_logClock->Hour, g_logClock->Minute, g_logClock->Second) : QTime::currentTime();
    return (locale.toString(date, QLocale::ShortFormat) + ' ' + locale.toString(time, LongTimeFormat(locale)))
        .toStdString();
}

namespace {

std::mutex g_logTroubleGuard;
std::function<void(const std::string&)> g_logTroubleHandler;
// The log whose trouble has been said; empty once a log has been written.
std::string g_logTroubleSaidFor;

void SayLogTrouble(const std::string& path, const std::string& why) {
    std::function<void(const std::string&)> handler;
    {
        const std::lock_guard<std::mutex> lock(g_logTroubleGuard);
        if (g_logTroubleSaidFor == path) return;
        g_logTroubleSaidFor = path;
        handler = g_logTroubleHandler;
    }
    const std::string trouble = "the log cannot be written: " + path + ": " + why;
    if (handler)
        handler(trouble);
    else
        std::fprintf(stderr, "vantorel: warning: %s; files are converted without it\n", trouble.c_str());
}

void LogWritten() {
    const std::lock_guard<std::mutex> lock(g_logTroubleGuard);
    g_logTroubleSaidFor.clear();
}

// The log opened for appending: a regular file only, not through a link, never waiting for a reader of a
// pipe put in its place. -1 with `why` said in words otherwise.
int OpenLog(const std::string& path, std::string& why) {
    using namespace Platform;
    const int flags =
        O_WRONLY | O_APPEND | O_CREAT | kOpenCloseOnExec | kOpenNoFollow | kOpenNonBlock | kOpenNoTerminal;
    int fd = OpenFile(path, flags, 0666);
    if (fd < 0 && errno == ENOENT) {
        // Its folder is missing (the state folder of a new user, or one removed since): made now, or the
        // reason it cannot be is the one to tell.
        const std::string folder = path.substr(0, path.rfind('/') + 1);
        if (const int error = Platform::MakeFolders(folder, 0700)) {
            why = "its folder cannot be made: " + std::string(std::strerror(error));
            return -1;
        }
        fd = OpenFile(path, flags, 0666);
    }
    if (fd < 0) {
        why = errno == ELOOP   ? std::string("it is a symbolic link, which the log is never written through")
              : errno == ENXIO ? std::string("it is not a regular file")
                               : std::string(std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = "it is not a regular file";
        return -1;
    }
    return fd;
}

} // namespace

void SetLogTroubleHandler(std::function<void(const std::string& trouble)> handler) {
    const std::lock_guard<std::mutex> lock(g_logTroubleGuard);
    g_logTroubleHandler = std::move(handler);
}

void TAppFunc::WriteLog(const std::string& message) const {
    const std::string path = DataFoldersFor(GetAppDir()).Log + "log.txt";
    // One entry is one line, whatever the message holds (a file name may carry a line break).
    const std::string line = "Osmerin Soft " + LogTimestamp() + "|" + EscapeLineBreaks(message) + "\r\n";
    std::string why;
    const int fd = OpenLog(path, why);
    if (fd < 0) {
        SayLogTrouble(path, why);
        return;
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (const int error = Platform::WriteAll(fd, line.data(), line.size())) {
        // A line is written whole or not at all: the part a full disk took goes again, so that the next
        // entry does not continue it.
        struct stat after {};
        if (sized && ::fstat(fd, &after) == 0 && after.st_size > before.st_size) [[maybe_unused]]
            const int ignored = ::ftruncate(fd, before.st_size);
        ::close(fd);
        SayLogTrouble(path, std::string(std::strerror(error)));
        return;
    }
    if (::close(fd) != 0) {
        SayLogTrouble(path, std::string(std::strerror(errno)));
        return;
    }
    LogWritten();
}

std::string TStrFunc::GetLastPart(const std::string& text, const std::string& delimiter) const {
    // Drops everything up to and including each first occurrence in turn, so overlapping delimiters
    // of more than one character are consumed from the left.
    if (delimiter.empty()) return text;
    size_t start = 0;
    for (size_t pos; (pos = text.find(delimiter, start)) != std::string::npos;)
        start = pos + delimiter.size();
    return text.substr(start);
}

TStringList TFileFunc::ListFiles(const std::string& folder, const std::string& extensionFilter) const {
    TStringList files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        if (!extensionFilter.empty()) {
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || name.substr(dot) != extensionFilter) continue;
        }
        files.push_back(path);
    }
    ::closedir(dir);
    return files;
}

std::string TFileFunc::GetFileBaseName(const std::string& path) const {
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string TFileFunc::GetFileDir(const std::string& path) const {
    return FolderOfFileName(path);
}

std::string TFileFunc::GetUniqueFileName(const std::string& path,
                                         const std::function<bool(const std::string&)>& alsoTaken) {
    FirstBaseName = GetFileBaseName(path);
    const std::string folder = GetFileDir(path);
    const std::string name = FileNamePart(path);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);

    std::string candidate = FirstBaseName;
    for (;;) {
        bool taken = false;
        for (const std::string& file : ListFiles(folder, ""))
            if (GetFileBaseName(file) == candidate) {
                taken = true;
                break;
            }
        if (!taken && alsoTaken) taken = alsoTaken(folder + candidate + extension);
        if (!taken) return folder + candidate + extension;
        if (candidate == FirstBaseName) {
            candidate += "_1";
        } else {
            const size_t underscore = candidate.rfind('_');
            const long long number = std::stoll(candidate.substr(underscore + 1));
            candidate = candidate.substr(0, underscore + 1) + std::to_string(number + 1);
        }
    }
}
