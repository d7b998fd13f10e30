#include "EvcFile.h"

#include "EvcCompat.h"
#include "EvcReport.h"
#include "EvcStop.h"
#include "EvcSystem.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
    sys::FileInfo st;
    char head[7];
    const int64_t at = sys::Seek(fd, 0, SEEK_CUR);
    if (size < length || !sys::DescriptorInfo(fd, st) || at != st.size ||
        sys::ReadAt(fd, head, sizeof head, 0) != 7 || std::memcmp(head, "#EXTM3U", sizeof head) != 0 ||
        sys::Seek(fd, at + length, SEEK_SET) < 0)
        return 0;
    std::memcpy(buf, kPlaylistEnd, length);
    return length;
}

int ReadFd(void* opaque, uint8_t* buf, int size) {
    while (true) {
        const int64_t n = sys::Read(FdOf(opaque), buf, static_cast<size_t>(size));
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
        const int64_t n = sys::Write(FdOf(opaque), buf + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
    }
    return size;
}

int64_t SeekFd(void* opaque, int64_t offset, int whence) {
    const int fd = FdOf(opaque);
    if (whence == AVSEEK_SIZE) {
        sys::FileInfo st;
        return sys::DescriptorInfo(fd, st) ? st.size : AVERROR(errno);
    }
    const int64_t pos = sys::Seek(fd, offset, whence & ~AVSEEK_FORCE);
    return pos < 0 ? AVERROR(errno) : pos;
}

// Whether two regular files hold the same bytes as far as their size, time and both ends tell: a second
// view of one file (FUSE, overlay) has other device and inode numbers, but not other contents.
bool SameContent(const sys::FileInfo& a, const std::string& pathA, const sys::FileInfo& b,
                 const std::string& pathB) {
    if (a.kind != sys::Kind::Regular || b.kind != sys::Kind::Regular || a.size != b.size ||
        a.modifiedSeconds != b.modifiedSeconds || a.modifiedNanos != b.modifiedNanos)
        return false;
    std::string ignored;
    const int fa = OpenRegularFile(pathA, ignored);
    const int fb = fa < 0 ? -1 : OpenRegularFile(pathB, ignored);
    // When either cannot be read, the size and time decide.
    bool same = true;
    constexpr int64_t kSpan = 65536;
    std::vector<char> bufA(kSpan), bufB(kSpan);
    for (const int64_t at : {int64_t{0}, std::max<int64_t>(0, a.size - kSpan)}) {
        if (fa < 0 || fb < 0 || !same) break;
        const int64_t na = sys::ReadAt(fa, bufA.data(), kSpan, at);
        const int64_t nb = sys::ReadAt(fb, bufB.data(), kSpan, at);
        same = na == nb && na >= 0 && std::memcmp(bufA.data(), bufB.data(), static_cast<size_t>(na)) == 0;
    }
    if (fa >= 0) sys::Close(fa);
    if (fb >= 0) sys::Close(fb);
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

std::string KindOf(const sys::FileInfo& st) {
    switch (st.kind) {
    case sys::Kind::Folder:
        return "a folder";
    case sys::Kind::Fifo:
        return "a FIFO";
    case sys::Kind::Socket:
        return "a socket";
    case sys::Kind::CharDevice:
        return "a character device";
    case sys::Kind::BlockDevice:
        return "a block device";
    case sys::Kind::Link:
        return "a symbolic link";
    case sys::Kind::Regular:
        return "a regular file";
    default:
        return "something other than a file";
    }
}

int OpenRegularFile(const std::string& path, std::string& error) {
    // Looked at before it is opened: opening a device can have effects of its own.
    sys::FileInfo st;
    if (!sys::PathInfo(path, st)) {
        error = std::strerror(errno);
        return -1;
    }
    auto notRegular = [&error](const sys::FileInfo& s) {
        error = "it is " + KindOf(s) + (s.kind == sys::Kind::Folder ? "" : ", not a regular file");
        return -1;
    };
    if (st.kind != sys::Kind::Regular) return notRegular(st);
    // Without blocking, in case it was swapped for a FIFO meanwhile; the descriptor's own kind decides.
    const int fd = sys::OpenToRead(path);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (!sys::DescriptorInfo(fd, st) || st.kind != sys::Kind::Regular) {
        sys::Close(fd);
        return notRegular(st);
    }
    return fd;
}

std::string OutputRefusal(const std::string& output, const std::string& inputPath, const sys::FileInfo& input,
                          bool replace) {
    sys::FileInfo st;
    // On one file system the numbers tell; the contents only between two (a FUSE or overlay view of the
    // input has numbers of its own), since an exact copy is a file of its own.
    if (sys::PathInfo(output, st) &&
        (st.volume == input.volume ? st.id == input.id : SameContent(st, output, input, inputPath))) {
        return "the output " + Quoted(output) + " is the input file";
    }
    if (!sys::PathInfo(output, st, false)) return "";
    if (st.kind == sys::Kind::Folder) return "the output " + Quoted(output) + " is a folder";
    if (!replace) return "the output " + Quoted(output) + " exists (use -y to overwrite it)";
    if (st.kind != sys::Kind::Regular) {
        return "the output " + Quoted(output) + " is " + KindOf(st) + "; -y replaces only a regular file";
    }
    // The permission bits count for everyone, so that even the superuser leaves a read-only file alone.
    if (!sys::MayWrite(output) || st.readOnly) {
        return "the output " + Quoted(output) + " is read-only; -y replaces only a file you may write";
    }
    return "";
}

std::vector<std::string> RemoveLeftovers(const std::string& folder) {
    return sys::RemoveAbandoned(folder, IsTemporaryName);
}

bool OutputFile::Create(const std::string& path, bool unnamed, std::string& error) {
    Discard();
    SetOutputNamed(false);
    path_ = path;
    name_ = FileNameOf(path);
    const std::string folder = FolderOf(path);
    if (!sys::OpenFolder(folder, folder_)) {
        error = "cannot write into the output folder " + Quoted(folder) + ": " + std::strerror(errno);
        return false;
    }
    if (unnamed) {
        fd_ = sys::CreateUnnamed(folder_);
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
        temp_ = TemporaryNameFor(name_, sys::RandomTag());
        // Known to the stop handler before it exists, so that no moment leaves it behind.
        SetTemporaryFile(folder_, temp_);
        fd_ = sys::CreateHeld(folder_, temp_);
        const int e = errno;
        if (fd_ >= 0) return true;
        temp_.clear();
        SetTemporaryFile({}, "");
        if (e != EEXIST) {
            error = "cannot write into the output folder " + Quoted(folder) + ": " + std::strerror(e);
            return false;
        }
    }
    error = "cannot write into the output folder " + Quoted(folder) + ": no free temporary name";
    return false;
}

bool OutputFile::Place(const std::string& from, bool replace, std::string& error) {
    const int failed = sys::Rename(folder_, from, name_, replace, fd_);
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
        const int failed = sys::LinkUnnamed(fd_, folder_, name_);
        if (failed == EEXIST) {
            error = "the output " + Quoted(path_) + " exists (use -y to overwrite it)";
        } else if (failed != 0) {
            error = "cannot put the output in place as " + Quoted(path_) + ": " + std::strerror(failed);
        }
        if (failed == 0) SetOutputNamed(true);
        return failed == 0;
    }
    // A replaced file's permissions (and, for the superuser, its owner) pass to the new one.
    if (replace) sys::TakeAttributes(folder_, name_, fd_);
    if (unnamed_) {
        // A link cannot replace a file, a rename can: a hidden name for a moment, then the rename.
        for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
            temp_ = TemporaryNameFor(name_, sys::RandomTag());
            SetTemporaryFile(folder_, temp_);
            const int failed = sys::LinkUnnamed(fd_, folder_, temp_);
            if (failed == 0) break;
            temp_.clear();
            SetTemporaryFile({}, "");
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
    SetTemporaryFile({}, "");
    return true;
}

void OutputFile::Discard() {
    if (fd_ >= 0) sys::Close(fd_);
    fd_ = -1;
    unnamed_ = false;
    if (!temp_.empty()) {
        sys::Remove(folder_, temp_);
        temp_.clear();
        SetTemporaryFile({}, "");
    }
    sys::CloseFolder(folder_);
}

} // namespace evc
