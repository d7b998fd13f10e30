// What evc asks of the operating system: files by descriptor and by name, the output's folder, random
// numbers, the standard streams and the command line. EvcSystem_posix.cpp and EvcSystem_windows.cpp answer
// it, and everything else in evc is the same on both.
//
// Names are UTF-8 throughout; on Windows they become UTF-16 only behind this header. A descriptor is the C
// library's, in binary mode. A failure returns -1 (or false) with errno set, as the C library's calls do, so
// that every message reads alike on both systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace evc::sys {

enum class Kind { Regular, Folder, Fifo, Socket, CharDevice, BlockDevice, Link, Other };

// What evc needs to know of a file.
struct FileInfo {
    Kind kind = Kind::Other;
    // With the volume, the id names the file itself whatever name it is reached by: the device and inode on
    // POSIX, the volume's serial number and the file index on Windows (where there are no inodes).
    uint64_t volume = 0;
    uint64_t id = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanos = 0;
    bool readOnly = false; // no one may write it: no write bit on POSIX, the read-only attribute on Windows
};

// The file a path names; with `follow` false a link is told about itself, not about where it leads.
bool PathInfo(const std::string& path, FileInfo& info, bool follow = true);
bool DescriptorInfo(int fd, FileInfo& info);
// Whether this user may write the file at `path` as far as the system's own rules tell.
bool MayWrite(const std::string& path);

// Opens a file for reading without waiting on anything (a FIFO with no writer); its reads then wait as usual.
int OpenToRead(const std::string& path);
int64_t Read(int fd, void* buf, size_t size);
int64_t Write(int fd, const void* buf, size_t size);
int64_t Seek(int fd, int64_t offset, int whence);
// At `at`, leaving the position where it was.
int64_t ReadAt(int fd, void* buf, size_t size, int64_t at);
int64_t WriteAt(int fd, const void* buf, size_t size, int64_t at);
void Close(int fd);

// A folder held while names are made and changed in it. POSIX holds its descriptor, so that names are used
// within the folder and a path near the system's limit works as well as a short one; Windows names files
// by path.
struct Folder {
    std::string path;
    int fd = -1;
};
bool OpenFolder(const std::string& path, Folder& folder);
void CloseFolder(Folder& folder);

// A locked file without a name in the folder, for reading and writing; -1 with errno EOPNOTSUPP, EISDIR or
// EINVAL where the file system cannot make one.
int CreateUnnamed(const Folder& folder);
// Names the unnamed file `fd`: 0, or the errno (EEXIST when the name is taken).
int LinkUnnamed(int fd, const Folder& folder, const std::string& name);
// A new hidden file for reading and writing, held so that no other run takes it for a leftover; -1 with
// errno EEXIST when the name is taken or the file was lost the moment it was made (another name serves).
int CreateHeld(const Folder& folder, const std::string& name);
// Renames `from` to `to` within the folder, replacing a file there only when `replace` is set: 0, or the
// errno (EEXIST when a file there stays). `fd` is the file being renamed.
int Rename(const Folder& folder, const std::string& from, const std::string& to, bool replace, int fd);
// The file `name` it replaces passes its permissions (and, for the superuser, its owner) to `fd`.
void TakeAttributes(const Folder& folder, const std::string& name, int fd);
void Remove(const Folder& folder, const std::string& name);
// Removes the files of `folder` that `isTemporary` accepts and that this user's runs were killed with
// (a run still writing holds its own), and returns their names.
std::vector<std::string> RemoveAbandoned(const std::string& folder, bool (*isTemporary)(const std::string&));

// 64 random bits for a name no one can guess.
uint64_t RandomTag();

// The limits on a file name and on a whole path, counted in kLengthUnits by Length.
extern const char* const kLengthUnits;
size_t Length(const std::string& text);
long NameMax(const std::string& folder);
long PathMax();

// Holds each closed standard stream open on the null device: the first file opened would otherwise take
// its number and receive the progress text.
void HoldStandardStreams();
// Standard input becomes the null device: nothing is read from it, and the caller's pipe stays untouched.
void IgnoreStandardInput();
// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

} // namespace evc::sys
