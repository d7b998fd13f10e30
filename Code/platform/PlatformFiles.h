// Files as the program keeps them: opened without following links or waiting on pipes, locked for as long
// as the process lives, replaced whole, told apart by identity. Paths are UTF-8; those given back use "/".
// One implementation file per platform (linux/Files_linux.cpp); where a system has no such thing, the flag or
// call does nothing.
#pragma once

#include <cstdint>
#include <fcntl.h>
#include <string>

namespace Platform {

// Flags for OpenFile beside the usual O_RDONLY, O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_APPEND, O_TRUNC:
// never through a link, never waiting (a FIFO put in a file's place), not handed to started programs, not
// taken as the controlling terminal, and (on systems that have a text mode) bytes as they are.
#ifdef _WIN32
constexpr int kOpenNoFollow = 0;
constexpr int kOpenNonBlock = 0;
constexpr int kOpenCloseOnExec = O_NOINHERIT;
constexpr int kOpenNoTerminal = 0;
constexpr int kOpenBinary = O_BINARY;
#else
constexpr int kOpenNoFollow = O_NOFOLLOW;
constexpr int kOpenNonBlock = O_NONBLOCK;
constexpr int kOpenCloseOnExec = O_CLOEXEC;
constexpr int kOpenNoTerminal = O_NOCTTY;
constexpr int kOpenBinary = 0;
#endif

// Opens `path` as ::open does (the binary flag is always added); -1 with errno set on failure.
int OpenFile(const std::string& path, int flags, int mode = 0600);

// What makes a file itself, whatever its names: two paths or descriptors with equal ids are one file.
struct TFileId {
    uint64_t Volume = 0;
    uint64_t Index = 0;
    bool operator==(const TFileId&) const = default;
};
// The id of an open file; false when it cannot be told.
bool FileIdOf(int fd, TFileId& id);
// The id of what carries the name (a link itself, not what it points to); false with errno set when nothing
// does or it cannot be told.
bool NameIdOf(const std::string& path, TFileId& id);

// Whether the open file is a regular file, and whether it belongs to this user.
bool IsRegularFile(int fd);
bool IsOwnFile(int fd);
// How many names the open file has left (0 once every name was removed); -1 when it cannot be told.
long NameCount(int fd);

// Takes an exclusive lock on the open file without waiting: false when another holder has it. The lock goes
// when the descriptor closes or the process ends, however it ends.
bool TryLockExclusive(int fd);

// Flushes the file's bytes to the disk: 0, or the error.
int SyncFile(int fd);
// Flushes the folder's list of names (a rename in it) to the disk, where the system needs that.
void SyncFolder(const std::string& folder);
// Gives `from` the name `to`, replacing what carried it, in one step: 0, or the error.
int ReplaceFile(const std::string& from, const std::string& to);
// Makes a new file from `pattern`, whose last six characters are "XXXXXX" and are replaced in it: the
// open descriptor, or -1 with errno set.
int MakeUniqueFile(std::string& pattern);
// Sets the file's permission bits where the system has them: 0, or the error.
int SetFileMode(int fd, unsigned mode);
// Makes the folder and the ones above it that are missing (as mkdir -p) with `mode` where the system has
// permissions; folders that exist keep theirs. 0, or the error of the step that failed.
int MakeFolders(const std::string& folder, unsigned mode);
// Whether the name is carried by a symbolic link.
bool IsLink(const std::string& path);
// The path with every link and "." or ".." resolved; empty when it cannot be resolved.
std::string ResolvedPath(const std::string& path);
// The home folder the system's user account names, for when the environment names none; empty if none.
std::string AccountHomeFolder();

} // namespace Platform
