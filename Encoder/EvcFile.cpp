#include "EvcFile.h"

#include "EvcReport.h"
#include "EvcStop.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace evc {

namespace {

constexpr int kIoBufferSize = 32768;

int FdOf(void* opaque) {
    return static_cast<int>(reinterpret_cast<intptr_t>(opaque));
}

int ReadFd(void* opaque, uint8_t* buf, int size) {
    while (true) {
        const ssize_t n = read(FdOf(opaque), buf, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int WriteFd(void* opaque, uint8_t* buf, int size) {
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

// Gives the open file `fd` the name `to`; fails with EEXIST when the name is taken.
int LinkFd(int fd, const std::string& to) {
    if (linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Without the privilege for that, the descriptor's link in /proc serves.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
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

std::string OutputRefusal(const std::string& output, const struct stat& input, bool replace) {
    struct stat st;
    if (stat(output.c_str(), &st) == 0 && st.st_dev == input.st_dev && st.st_ino == input.st_ino) {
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

bool OutputFile::Create(const std::string& path, bool unnamed, std::string& error) {
    Discard();
    path_ = path;
    const std::string folder = FolderOf(path);
    if (unnamed) {
        fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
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
        temp_ = TemporaryNameFor(path, RandomTag());
        // Known to the stop handler before it exists, so that no moment leaves it behind.
        SetTemporaryFile(temp_);
        fd_ = open(temp_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        const int e = errno;
        temp_.clear();
        SetTemporaryFile("");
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
        if (rename(from.c_str(), path_.c_str()) != 0) failed = errno;
    } else if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
        failed = errno;
        // A file system without that kind of rename: a second name, then the first one goes.
        if (failed == EINVAL || failed == ENOSYS) {
            failed = link(from.c_str(), path_.c_str()) == 0 ? 0 : errno;
            if (failed == 0) unlink(from.c_str());
        }
    }
    if (failed == EEXIST) {
        error = "the output " + Quoted(path_) + " exists (use -y to overwrite it)";
    } else if (failed != 0) {
        error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
    }
    return failed == 0;
}

bool OutputFile::Name(bool replace, std::string& error) {
    if (fd_ < 0) {
        error = "cannot put the output in place as " + Quoted(path_) + ": it was not made";
        return false;
    }
    if (unnamed_ && !replace) {
        const int failed = LinkFd(fd_, path_);
        if (failed == EEXIST) {
            error = "the output " + Quoted(path_) + " exists (use -y to overwrite it)";
        } else if (failed != 0) {
            error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
        }
        return failed == 0;
    }
    if (unnamed_) {
        // A link cannot replace a file, a rename can: a hidden name for a moment, then the rename.
        for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
            temp_ = TemporaryNameFor(path_, RandomTag());
            SetTemporaryFile(temp_);
            const int failed = LinkFd(fd_, temp_);
            if (failed == 0) break;
            temp_.clear();
            SetTemporaryFile("");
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
    temp_.clear();
    SetTemporaryFile("");
    return true;
}

void OutputFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
        SetTemporaryFile("");
    }
}

} // namespace evc
