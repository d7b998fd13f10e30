/*
 * POSIX side of the evc::sys layer: file facts from stat, thin wrappers over descriptor I/O, and
 * the steps that write a file beside its target and then swap it in. A Folder holds a path and an
 * O_PATH descriptor, and the create, link, rename, attribute and remove calls all work relative to
 * that descriptor, so OpenFolder must come before them and CloseFolder after. A new file is either
 * unnamed (CreateUnnamed, then LinkUnnamed) or created under a name (CreateHeld). Both take an
 * exclusive flock, and RemoveAbandoned removes a leftover only when it can take that lock itself.
 */
#include "EvcSystem.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace evc::sys {

namespace {

void Fill(const struct stat& st, FileInfo& info) {
    info.kind = S_ISREG(st.st_mode)    ? Kind::Regular
                : S_ISDIR(st.st_mode)  ? Kind::Folder
                : S_ISFIFO(st.st_mode) ? Kind::Fifo
                : S_ISSOCK(st.st_mode) ? Kind::Socket
                : S_ISCHR(st.st_mode)  ? Kind::CharDevice
                : S_ISBLK(st.st_mode)  ? Kind::BlockDevice
                : S_ISLNK(st.st_mode)  ? Kind::Link
                                       : Kind::Other;
    info.volume = st.st_dev;
    info.id = st.st_ino;
    info.size = st.st_size;
    info.modifiedSeconds = st.st_mtim.tv_sec;
    info.modifiedNanos = st.st_mtim.tv_nsec;
    // True only when no class has a write bit; whether this process may actually write is
    // MayWrite's question.
    info.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool PathInfo(const std::string& path, FileInfo& info, bool follow) {
    struct stat st;
    // With follow false, lstat reports a symlink itself as Kind::Link rather than what it points
    // to.
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
    Fill(st, info);
    return true;
}

bool DescriptorInfo(int fd, FileInfo& info) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    Fill(st, info);
    return true;
}

bool MayWrite(const std::string& path) {
    return access(path.c_str(), W_OK) == 0;
}

int OpenToRead(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // O_NONBLOCK only keeps the open of a FIFO with no writer from hanging; it is cleared
    // afterwards so that reads block as usual.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int64_t Read(int fd, void* buf, size_t size) {
    return read(fd, buf, size);
}

int64_t Write(int fd, const void* buf, size_t size) {
    return write(fd, buf, size);
}

int64_t Seek(int fd, int64_t offset, int whence) {
    return lseek(fd, static_cast<off_t>(offset), whence);
}

int64_t ReadAt(int fd, void* buf, size_t size, int64_t at) {
    // pread leaves the descriptor's offset alone, so ReadAt and WriteAt can be mixed with Read and
    // Write on one descriptor.
    return pread(fd, buf, size, static_cast<off_t>(at));
}

int64_t WriteAt(int fd, const void* buf, size_t size, int64_t at) {
    return pwrite(fd, buf, size, static_cast<off_t>(at));
}

void Close(int fd) {
    close(fd);
}

bool OpenFolder(const std::string& path, Folder& folder) {
    folder.path = path;
    // An O_PATH descriptor serves only as the anchor for the *at calls below and needs no read
    // permission on the folder.
    folder.fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folder.fd >= 0;
}

void CloseFolder(Folder& folder) {
    if (folder.fd >= 0) close(folder.fd);
    // With -1 stored, a second CloseFolder closes nothing.
    folder.fd = -1;
}

int CreateUnnamed(const Folder& folder) {
    // O_TMPFILE makes a file with no name in the folder; it is gone at close unless LinkUnnamed
    // names it, and on a file system without that support this returns -1.
    const int fd = openat(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    // Locked from the start: when it gets a hidden name for a moment before a replacing rename, another run
    // must not take it for a leftover.
    if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

int LinkUnnamed(int fd, const Folder& folder, const std::string& name) {
    if (linkat(fd, "", folder.fd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    // EEXIST comes back at once, since the route through /proc would meet the same name.
    if (errno == EEXIST) return EEXIST;
    // Without the privilege for that, the descriptor's link in /proc serves.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folder.fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

int CreateHeld(const Folder& folder, const std::string& name) {
    // O_EXCL with O_NOFOLLOW fails if the name already exists in any form, a symlink included.
    const int fd = openat(folder.fd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    // The lock tells a later run that this file is not a leftover; should one have removed it in the moment
    // before, a fresh name is taken.
    struct stat st;
    // A link count of 0 means another run removed the name between this open and the lock, so the
    // descriptor no longer reaches any name in the folder.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

int Rename(const Folder& folder, const std::string& from, const std::string& to, bool replace, int) {
    int failed = 0;
    if (replace) {
        if (renameat(folder.fd, from.c_str(), folder.fd, to.c_str()) != 0) failed = errno;
    } else if (renameat2(folder.fd, from.c_str(), folder.fd, to.c_str(), RENAME_NOREPLACE) != 0) {
        failed = errno;
        // A file system without that kind of rename: a second name, then the first one goes.
        if (failed == EINVAL || failed == ENOSYS) {
            // linkat fails with EEXIST when `to` exists, which keeps the no-replace rule in this
            // fallback.
            failed = linkat(folder.fd, from.c_str(), folder.fd, to.c_str(), 0) == 0 ? 0 : errno;
            if (failed == 0) unlinkat(folder.fd, from.c_str(), 0);
        }
    }
    return failed;
}

void TakeAttributes(const Folder& folder, const std::string& name, int fd) {
    struct stat old;
    // Attributes come only from an existing regular file under `name`, not from a symlink's
    // target.
    if (fstatat(folder.fd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return;
    if (geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) {
        // The new file then keeps its own owner; the permissions still follow.
    }
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    fchmod(fd, old.st_mode & 07777);
}

void Remove(const Folder& folder, const std::string& name) {
    unlinkat(folder.fd, name.c_str(), 0);
}

std::vector<std::string> RemoveAbandoned(const std::string& folder, bool (*isTemporary)(const std::string&)) {
    std::vector<std::string> removed;
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
    if (!dir) {
        if (dirFd >= 0) close(dirFd);
        return removed;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!isTemporary(name)) continue;
        // O_NONBLOCK keeps a FIFO with a temporary-looking name from stalling the scan; S_ISREG
        // then passes it over.
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // A run still writing holds the lock; a run that was killed holds nothing. Another user's leftovers
        // are theirs to remove.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && unlinkat(dirFd, name.c_str(), 0) == 0)
            removed.push_back(name);
        close(fd);
    }
    closedir(dir);
    return removed;
}

uint64_t RandomTag() {
    uint64_t tag = 0;
    // On a failed or short getrandom, the process id in the high 32 bits is XORed with the current
    // time.
    if (getrandom(&tag, sizeof tag, 0) != sizeof tag)
        tag ^= static_cast<uint64_t>(getpid()) << 32 ^ time(nullptr);
    return tag;
}

const char* const kLengthUnits = "bytes";

size_t Length(const std::string& text) {
    return text.size();
}

long NameMax(const std::string& folder) {
    // pathconf needs a path that exists; "/" answers when `folder` is not a directory.
    return pathconf(IsDirectory(folder) ? folder.c_str() : "/", _PC_NAME_MAX);
}

long PathMax() {
    return PATH_MAX;
}

void HoldStandardStreams() {
    // A standard descriptor left closed would be handed out by the next open, so output could land
    // in a data file; each closed one gets /dev/null instead.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        const int devNull = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (devNull >= 0 && devNull != fd) {
            dup2(devNull, fd);
            close(devNull);
        }
    }
}

void IgnoreStandardInput() {
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // A result of 0 to 2 has itself filled a closed standard slot and stays there.
    if (devNull > STDERR_FILENO) {
        dup2(devNull, STDIN_FILENO);
        close(devNull);
    }
}

std::vector<std::string> Arguments(int argc, char** argv) {
    // argv[0], the program's own name, is left out.
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace evc::sys
