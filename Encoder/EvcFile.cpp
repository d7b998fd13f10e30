#include "EvcFile.h"

#include "EvcCompat.h"
#include "EvcReport.h"
#include "EvcStop.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace evc {

namespace {

constexpr int kIoBufferSize = 32768;

int FdOf(void* opaque) {
    return static_cast<int>(reinterpret_cast<intptr_t>(opaque));
}

// Read after the last line of every playlist: a playlist on a disk is a recording as long as it is, never a
// live one to wait for (an unfinished recording lacks the mark and would be waited on for ever).
constexpr char kPlaylistEnd[] = "\n#EXT-X-ENDLIST\n";

// At the end of a playlist, its end mark, once: the file position then stands past the end, which tells
// that it was given. 0 for any other file.
int PlaylistEnd(int fd, uint8_t* buf, int size) {
    constexpr int length = sizeof kPlaylistEnd - 1;
    struct stat st;
    char head[7];
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (size < length || fstat(fd, &st) != 0 || at != st.st_size || pread(fd, head, sizeof head, 0) != 7 ||
        std::memcmp(head, "#EXTM3U", sizeof head) != 0 || lseek(fd, at + length, SEEK_SET) < 0)
        return 0;
    std::memcpy(buf, kPlaylistEnd, length);
    return length;
}

int ReadFd(void* opaque, uint8_t* buf, int size) {
    while (true) {
        const ssize_t n = read(FdOf(opaque), buf, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) {
            const int mark = PlaylistEnd(FdOf(opaque), buf, size);
            return mark > 0 ? mark : AVERROR_EOF;
        }
        if (errno != EINTR) return AVERROR(errno);
    }
}

int WriteFd(void* opaque, WriteBytes buf, int size) {
    int done = 0;
    while (done < size) {
        const ssize_t n = write(FdOf(opaque), buf + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t SeekFd(void* opaque, int64_t offset, int whence) {
    const int fd = FdOf(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t pos = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return pos < 0 ? AVERROR(errno) : static_cast<int64_t>(pos);
}

uint64_t RandomTag() {
    uint64_t tag = 0;
    if (getrandom(&tag, sizeof tag, 0) != sizeof tag)
        tag ^= static_cast<uint64_t>(getpid()) << 32 ^ time(nullptr);
    return tag;
}

// Gives the open file `fd` the name `to` in the folder `folderFd`; fails with EEXIST when the name is taken.
int LinkFd(int fd, int folderFd, const std::string& to) {
    if (linkat(fd, "", folderFd, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without the privilege for that, the descriptor's link in /proc serves.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folderFd, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// A hidden name that TemporaryNameFor made: ".NAME.evc-" 16 hex digits ".part".
bool IsTemporaryName(const std::string& name) {
    const std::string tail = ".part";
    const size_t tagAt = name.size() >= 27 ? name.size() - 21 : 0;
    if (name.size() < 28 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    if (name.compare(tagAt - 5, 5, ".evc-") != 0) return false;
    for (size_t i = tagAt; i < tagAt + 16; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// Whether two regular files hold the same bytes as far as their size, time and both ends tell: a second
// view of one file (FUSE, overlay) has other device and inode numbers, but not other contents.
bool SameContent(const struct stat& a, const std::string& pathA, const struct stat& b,
                 const std::string& pathB) {
    if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size ||
        a.st_mtim.tv_sec != b.st_mtim.tv_sec || a.st_mtim.tv_nsec != b.st_mtim.tv_nsec)
        return false;
    std::string ignored;
    const int fa = OpenRegularFile(pathA, ignored);
    const int fb = fa < 0 ? -1 : OpenRegularFile(pathB, ignored);
    // When either cannot be read, the size and time decide.
    bool same = true;
    constexpr off_t kSpan = 65536;
    std::vector<char> bufA(kSpan), bufB(kSpan);
    for (const off_t at : {off_t{0}, std::max<off_t>(0, a.st_size - kSpan)}) {
        if (fa < 0 || fb < 0 || !same) break;
        const ssize_t na = pread(fa, bufA.data(), kSpan, at);
        const ssize_t nb = pread(fb, bufB.data(), kSpan, at);
        same = na == nb && na >= 0 && std::memcmp(bufA.data(), bufB.data(), static_cast<size_t>(na)) == 0;
    }
    if (fa >= 0) close(fa);
    if (fb >= 0) close(fb);
    return same;
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

void IoFree::operator()(AVIOContext* io) const {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
}

IoPtr FdIo(int fd, bool write) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return nullptr;
    void* opaque = reinterpret_cast<void*>(static_cast<intptr_t>(fd));
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, write ? 1 : 0, opaque,
                                         write ? nullptr : ReadFd, write ? WriteFd : nullptr, SeekFd);
    if (!io) av_free(buffer);
    return IoPtr(io);
}

std::string KindOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISREG(st.st_mode)) return "a regular file";
    return "something other than a file";
}

int OpenRegularFile(const std::string& path, std::string& error) {
    // Looked at before it is opened: opening a device can have effects of its own.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    auto notRegular = [&error](const struct stat& s) {
        error = "it is " + KindOf(s) + (S_ISDIR(s.st_mode) ? "" : ", not a regular file");
        return -1;
    };
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    // Without blocking, in case it was swapped for a FIFO meanwhile; the descriptor's own kind decides.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return notRegular(st);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string OutputRefusal(const std::string& output, const std::string& inputPath, const struct stat& input,
                          bool replace) {
    struct stat st;
    // On one file system the numbers tell; the contents only between two (a FUSE or overlay view of the
    // input has numbers of its own), since an exact copy is a file of its own.
    if (stat(output.c_str(), &st) == 0 &&
        (st.st_dev == input.st_dev ? st.st_ino == input.st_ino : SameContent(st, output, input, inputPath))) {
        return "the output " + Quoted(output) + " is the input file";
    }
    if (lstat(output.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return "the output " + Quoted(output) + " is a folder";
    if (!replace) return "the output " + Quoted(output) + " exists (use -y to overwrite it)";
    if (!S_ISREG(st.st_mode)) {
        return "the output " + Quoted(output) + " is " + KindOf(st) + "; -y replaces only a regular file";
    }
    // The permission bits count for everyone, so that even the superuser leaves a read-only file alone.
    if (access(output.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return "the output " + Quoted(output) + " is read-only; -y replaces only a file you may write";
    }
    return "";
}

std::vector<std::string> RemoveLeftovers(const std::string& folder) {
    std::vector<std::string> removed;
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
    if (!dir) {
        if (dirFd >= 0) close(dirFd);
        return removed;
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name)) continue;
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

bool OutputFile::Create(const std::string& path, bool unnamed, std::string& error) {
    Discard();
    SetOutputNamed(false);
    path_ = path;
    name_ = FileNameOf(path);
    const std::string folder = FolderOf(path);
    // Names are used within the folder, so that a path near the system's limit works as well as a short one.
    folderFd_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        error = "cannot write into the output folder " + Quoted(folder) + ": " + std::strerror(errno);
        return false;
    }
    if (unnamed) {
        fd_ = openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Locked from the start: when it gets a hidden name for a moment before a replacing rename,
            // another run must not take it for a leftover.
            flock(fd_, LOCK_EX | LOCK_NB);
            unnamed_ = true;
            return true;
        }
        // Only a file system that cannot make unnamed files is a reason to try the other way.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            error = "cannot write into the output folder " + Quoted(folder) + ": " + std::strerror(errno);
            return false;
        }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = TemporaryNameFor(name_, RandomTag());
        // Known to the stop handler before it exists, so that no moment leaves it behind.
        SetTemporaryFile(folderFd_, temp_);
        fd_ = openat(folderFd_, temp_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        const int e = errno;
        if (fd_ >= 0) {
            // The lock tells a later run that this file is not a leftover; should one have removed it in the
            // moment before, a fresh name is taken.
            struct stat st;
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0 && fstat(fd_, &st) == 0 && st.st_nlink > 0) return true;
            close(fd_);
            fd_ = -1;
            continue;
        }
        temp_.clear();
        SetTemporaryFile(-1, "");
        if (e != EEXIST) {
            error = "cannot write into the output folder " + Quoted(folder) + ": " + std::strerror(e);
            return false;
        }
    }
    error = "cannot write into the output folder " + Quoted(folder) + ": no free temporary name";
    return false;
}

bool OutputFile::Place(const std::string& from, bool replace, std::string& error) {
    int failed = 0;
    if (replace) {
        if (renameat(folderFd_, from.c_str(), folderFd_, name_.c_str()) != 0) failed = errno;
    } else if (renameat2(folderFd_, from.c_str(), folderFd_, name_.c_str(), RENAME_NOREPLACE) != 0) {
        failed = errno;
        // A file system without that kind of rename: a second name, then the first one goes.
        if (failed == EINVAL || failed == ENOSYS) {
            failed = linkat(folderFd_, from.c_str(), folderFd_, name_.c_str(), 0) == 0 ? 0 : errno;
            if (failed == 0) unlinkat(folderFd_, from.c_str(), 0);
        }
    }
    if (failed == EEXIST) {
        error = "the output " + Quoted(path_) + " exists (use -y to overwrite it)";
    } else if (failed != 0) {
        error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
    }
    return failed == 0;
}

// A replaced file's permissions (and, for the superuser, its owner) pass to the new one.
void OutputFile::KeepAttributes() {
    struct stat old;
    if (fstatat(folderFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode)) return;
    if (geteuid() == 0 && fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // The new file then keeps its own owner; the permissions still follow.
    }
    fchmod(fd_, old.st_mode & 07777);
}

bool OutputFile::Name(bool replace, std::string& error) {
    if (fd_ < 0) {
        error = "cannot put the output in place as " + Quoted(path_) + ": it was not made";
        return false;
    }
    if (unnamed_ && !replace) {
        const int failed = LinkFd(fd_, folderFd_, name_);
        if (failed == EEXIST) {
            error = "the output " + Quoted(path_) + " exists (use -y to overwrite it)";
        } else if (failed != 0) {
            error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
        }
        if (failed == 0) SetOutputNamed(true);
        return failed == 0;
    }
    if (replace) KeepAttributes();
    if (unnamed_) {
        // A link cannot replace a file, a rename can: a hidden name for a moment, then the rename.
        for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
            temp_ = TemporaryNameFor(name_, RandomTag());
            SetTemporaryFile(folderFd_, temp_);
            const int failed = LinkFd(fd_, folderFd_, temp_);
            if (failed == 0) break;
            temp_.clear();
            SetTemporaryFile(-1, "");
            if (failed != EEXIST) {
                error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
                return false;
            }
        }
    }
    if (temp_.empty()) {
        error = "cannot put the output in place as " + Quoted(path_) + ": no free temporary name";
        return false;
    }
    if (!Place(temp_, replace, error)) return false;
    SetOutputNamed(true);
    temp_.clear();
    SetTemporaryFile(-1, "");
    return true;
}

void OutputFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temp_.empty()) {
        unlinkat(folderFd_, temp_.c_str(), 0);
        temp_.clear();
        SetTemporaryFile(-1, "");
    }
    if (folderFd_ >= 0) close(folderFd_);
    folderFd_ = -1;
}

} // namespace evc
