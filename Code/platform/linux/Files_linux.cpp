// Files on Linux: POSIX calls, flock for locks that end with the process, fsync for the disk.
#include "PlatformFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

int OpenFile(const std::string& path, int flags, int mode) {
    return ::open(path.c_str(), flags | kOpenBinary, mode);
}

bool FileIdOf(int fd, TFileId& id) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    // A device number and inode number together name one file on the system; fstat reads them from
    // the open descriptor, so renames do not change them.
    id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

bool NameIdOf(const std::string& path, TFileId& id) {
    struct stat info {};
    // lstat does not follow a final symbolic link, so a link yields its own id; on failure id is
    // left as it was.
    if (::lstat(path.c_str(), &info) != 0) return false;
    id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsOwnFile(int fd) {
    struct stat info {};
    // Ownership is judged against the effective user id.
    return ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
}

long NameCount(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return -1;
    return long(info.st_nlink);
}

bool TryLockExclusive(int fd) {
    // LOCK_NB makes a lock held through another open file description fail at once rather than
    // wait.
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

int SyncFile(int fd) {
    return ::fsync(fd) == 0 ? 0 : errno;
}

void SyncFolder(const std::string& folder) {
    // Failures to open or flush are ignored: this flush is best effort.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

int ReplaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int MakeUniqueFile(std::string& pattern) {
    // mkostemp rewrites the six X characters in the string's own buffer, so pattern names the
    // created file afterwards.
    return ::mkostemp(pattern.data(), O_CLOEXEC);
}

int SetFileMode(int fd, unsigned mode) {
    return ::fchmod(fd, mode_t(mode)) == 0 ? 0 : errno;
}

int MakeFolders(const std::string& folder, unsigned mode) {
    // Each prefix ending before a slash is made in turn, starting after position 0 so a leading
    // "/" is skipped; "/a/b/" makes "/a", then "/a/b". EEXIST is passed over, so existing folders
    // keep their mode.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        if (::mkdir(folder.substr(0, slash).c_str(), mode_t(mode)) != 0 && errno != EEXIST) return errno;
    return 0;
}

bool IsLink(const std::string& path) {
    struct stat link {};
    return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
}

std::string ResolvedPath(const std::string& path) {
    // With a null buffer realpath allocates the result with malloc, hence the copy and free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string AccountHomeFolder() {
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? std::string(user->pw_dir) : std::string();
}

} // namespace Platform
