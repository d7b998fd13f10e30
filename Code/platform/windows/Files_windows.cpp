// Files on Windows: wide-character calls for UTF-8 paths, handles opened so that a file may be renamed or
// removed while open (as on Linux), LockFileEx for locks that end with the process.
#include "PlatformFiles.h"

#include "WindowsText.h"

#include <cerrno>
#include <cstdlib>
#include <io.h>
#include <random>

namespace Platform {
namespace {

using Windows::Widen;

// The C library's error for the system's, for the messages the callers already word.
int ErrorOf(DWORD error) {
    // Several system codes fold into one C error here, and any code not listed, ERROR_SUCCESS
    // included, becomes EIO.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_LOCK_VIOLATION:
        return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

// Returns -1 so that a caller returning a descriptor can fail in one statement; errno carries the
// reason.
int Failed(DWORD error) {
    errno = ErrorOf(error);
    return -1;
}

// An unknown descriptor comes back as INVALID_HANDLE_VALUE, which InformationOf rejects before
// asking the system.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

bool InformationOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information) {
    return handle != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(handle, &information);
}

// The volume serial and the 64-bit file index together name one file whatever path reached it;
// halves high 1 and low 5 give index 0x100000005.
TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return {information.dwVolumeSerialNumber,
            (uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// A handle on the name itself (a link, not its target; a folder too), only to read what it is.
HANDLE OpenName(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open, and FILE_FLAG_OPEN_REPARSE_POINT stops at a
    // link instead of following it.
    return ::CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

} // namespace

// The mode argument is ignored, and only the access, append, create, exclusive and truncate flags
// are translated.
int OpenFile(const std::string& path, int flags, int) {
    DWORD access = 0;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
        access = GENERIC_WRITE;
        break;
    case O_RDWR:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ;
    }
    // FILE_APPEND_DATA without GENERIC_WRITE makes every write land at the end of the file.
    if (flags & O_APPEND) access = (access & ~GENERIC_WRITE) | FILE_APPEND_DATA;
    DWORD disposition = OPEN_EXISTING;
    // O_EXCL counts only together with O_CREAT; alone it opens an existing file as usual.
    if ((flags & O_CREAT) && (flags & O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) && (flags & O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    // Shared for removing and renaming too, so that a name can go while its file is open, as on Linux.
    const HANDLE handle =
        ::CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Failed(::GetLastError());
    int crtFlags = O_BINARY | (flags & O_APPEND);
    if ((flags & (O_WRONLY | O_RDWR)) == 0) crtFlags |= O_RDONLY;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), crtFlags);
    // The runtime did not take the handle, so it is closed here; errno becomes EMFILE whatever the
    // runtime's reason.
    if (fd < 0) {
        ::CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

bool FileIdOf(int fd, TFileId& id) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!InformationOf(HandleOf(fd), information)) return false;
    id = IdOf(information);
    return true;
}

bool NameIdOf(const std::string& path, TFileId& id) {
    const HANDLE handle = OpenName(path);
    // Failed returns -1, so this yields false with errno set.
    if (handle == INVALID_HANDLE_VALUE) return Failed(::GetLastError()) == 0;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = InformationOf(handle, information);
    ::CloseHandle(handle);
    // On failure, id keeps whatever the caller put there.
    if (known) id = IdOf(information);
    return known;
}

bool IsRegularFile(int fd) {
    const HANDLE handle = HandleOf(fd);
    BY_HANDLE_FILE_INFORMATION information{};
    // FILE_TYPE_DISK rules out pipes, consoles and devices such as NUL; the attribute check rules
    // out folders.
    return ::GetFileType(handle) == FILE_TYPE_DISK && InformationOf(handle, information) &&
           !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsOwnFile(int) {
    // Files in the folders this program writes to are the user's; their owner is not compared.
    return true;
}

long NameCount(int fd) {
    FILE_STANDARD_INFO information{};
    if (!::GetFileInformationByHandleEx(HandleOf(fd), FileStandardInfo, &information, sizeof information))
        return -1;
    // A file marked for deletion counts as having no names, though open handles still keep it.
    return information.DeletePending ? 0 : long(information.NumberOfLinks);
}

// The range, from offset 0 and MAXDWORD:MAXDWORD bytes long, covers the whole file, including
// bytes past its end. A lock held elsewhere gives ERROR_LOCK_VIOLATION, which becomes EWOULDBLOCK.
bool TryLockExclusive(int fd) {
    OVERLAPPED from{};
    if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                     &from))
        return true;
    errno = ErrorOf(::GetLastError());
    return false;
}

int SyncFile(int fd) {
    // Returns 0 or a C error value, not -1 with errno.
    return ::FlushFileBuffers(HandleOf(fd)) ? 0 : ErrorOf(::GetLastError());
}

void SyncFolder(const std::string&) {
    // A rename written through reaches the disk with the file system's own log.
}

int ReplaceFile(const std::string& from, const std::string& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is flushed, and it replaces
    // an existing target.
    return ::MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : ErrorOf(::GetLastError());
}

int MakeUniqueFile(std::string& pattern) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only the last six characters must be X; they are overwritten in place, so after the call
    // pattern holds the last name tried.
    if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    std::random_device device;
    std::mt19937 random(device());
    // sizeof counts the closing zero, so 62 letters give 63, and the picks run from 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    for (int tries = 0; tries < 100; ++tries) {
        for (size_t i = pattern.size() - 6; i < pattern.size(); ++i)
            pattern[i] = letters[pick(random)];
        const int fd = OpenFile(pattern, O_RDWR | O_CREAT | O_EXCL | kOpenCloseOnExec);
        // Only a name already taken is retried; any other failure returns at once with its errno.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int SetFileMode(int, unsigned) {
    // Permissions are the folder's access lists, which a replaced file takes over.
    return 0;
}

int MakeFolders(const std::string& folder, unsigned) {
    // The search starts at 1 so that a leading separator is not a step of its own. Only prefixes
    // ending at a separator are made: "C:/a/b/c" makes "C:/a" and "C:/a/b".
    for (size_t at = folder.find_first_of("/\\", 1); at != std::string::npos;
         at = folder.find_first_of("/\\", at + 1)) {
        const std::string step = folder.substr(0, at);
        // "C:" and "\\server\share" are no folders to make.
        if (step.size() == 2 && step[1] == ':') continue;
        if (!::CreateDirectoryW(Widen(step).c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            // A folder that is already there is no failure.
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return ErrorOf(error);
            // A share's root or a drive answers "access denied" though it is there.
            if (error == ERROR_ACCESS_DENIED &&
                ::GetFileAttributesW(Widen(step).c_str()) == INVALID_FILE_ATTRIBUTES)
                return EACCES;
        }
    }
    return 0;
}

bool IsLink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Widen(path).c_str());
    // Any reparse point counts, whether a symbolic link or a junction.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string ResolvedPath(const std::string& path) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT, links along the path are followed to the file they
    // reach.
    const HANDLE handle = ::CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::string();
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(handle, resolved.data(), DWORD(resolved.size()), 0);
    // A buffer too small makes the call return the size it needs, closing zero included; the
    // second call then fits.
    if (length >= resolved.size()) {
        resolved.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(handle, resolved.data(), DWORD(resolved.size()), 0);
    }
    ::CloseHandle(handle);
    // An empty string means the path could not be resolved.
    if (length == 0 || length >= resolved.size()) return std::string();
    resolved.resize(length);
    return Windows::ProgramPath(resolved);
}

std::string AccountHomeFolder() {
    // With no buffer, the size returned includes the closing zero: a 10-character profile path
    // gives 11, and the second call then returns 10.
    const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (length == 0) return std::string();
    std::wstring home(length, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(L"USERPROFILE", home.data(), length);
    // A value that grew between the two calls no longer fits, and an empty string is returned
    // instead.
    if (written == 0 || written >= length) return std::string();
    home.resize(written);
    return Windows::ProgramPath(home);
}

} // namespace Platform
