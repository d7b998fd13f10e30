#include "Unit_AppFunc.h"

#include "DataFolders.h"
#include "Platform.h"

#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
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

void TAppFunc::WriteLog(const std::string& message) const {
    const std::string path = DataFoldersFor(GetAppDir()).Log + "log.txt";
    // One entry is one line, whatever the message holds (a file name may carry a line break).
    const std::string line = "Osmerin Soft " + LogTimestamp() + "|" + EscapeLineBreaks(message) + "\r\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) ThrowFileError("Cannot open file", path, errno);
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (const int error = Platform::WriteAll(fd, line.data(), line.size())) {
        // A line is written whole or not at all: the part a full disk took goes again, so that the next
        // entry does not continue it.
        struct stat after {};
        if (sized && ::fstat(fd, &after) == 0 && after.st_size > before.st_size) [[maybe_unused]]
            const int ignored = ::ftruncate(fd, before.st_size);
        ::close(fd);
        ThrowFileError("Cannot write file", path, error);
    }
    if (::close(fd) != 0) ThrowFileError("Cannot write file", path, errno);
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
