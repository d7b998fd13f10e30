// The files evc touches: the input, read only when it is a regular file, and the output, which has no name
// until it is complete. Both are written and read through the descriptor evc holds, never reopened by name.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include "EvcSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace evc {

struct IoFree {
    void operator()(AVIOContext* io) const;
};
using IoPtr = std::unique_ptr<AVIOContext, IoFree>;

// A seekable I/O context over `fd`, which stays the caller's.
IoPtr FdIo(int fd, bool write);

// What kind of thing a file is, in words: "a folder", "a FIFO", "a socket", "a device", "a symbolic link".
std::string KindOf(const sys::FileInfo& st);

// Opens a regular file for reading without blocking on anything else; -1 with `error` set otherwise.
int OpenRegularFile(const std::string& path, std::string& error);

// Why `output` may not be written, or empty when it may: it must not be the input (same file after
// following links), and an existing output is replaced only when `replace` is set and it is a regular file
// the user may write.
// On another file system, a file whose size, modification time and leading and trailing bytes equal the
// input's counts as the input: a second view of it (FUSE, overlay) has numbers of its own.
std::string OutputRefusal(const std::string& output, const std::string& inputPath, const sys::FileInfo& input,
                          bool replace);

// Removes the hidden files that killed runs of this user left in `folder` (a run still writing keeps its
// own) and returns their names.
std::vector<std::string> RemoveLeftovers(const std::string& folder);

// The output while it is written: an unnamed file in the output's folder where the file system can make
// one, else a hidden file with a random name, made afresh and locked while written. It gets the output's name
// only in Name(); a replaced file's permissions pass to it.
class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    // `unnamed` false skips the unnamed file (for checking the other way).
    bool Create(const std::string& path, bool unnamed, std::string& error);
    int Fd() const { return fd_; }
    bool Unnamed() const { return unnamed_; }
    // Gives the finished file its name; an existing file there is replaced only when `replace` is set.
    bool Name(bool replace, std::string& error);
    // Closes the file and removes any name it has; nothing is left of it.
    void Discard();

  private:
    bool Place(const std::string& from, bool replace, std::string& error);
    std::string path_;
    std::string name_; // the name within the folder
    std::string temp_; // the hidden name within the folder, while there is one
    sys::Folder folder_;
    int fd_ = -1;
    bool unnamed_ = false;
};

} // namespace evc
