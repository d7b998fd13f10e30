#include "EvcSystem.h"

#include "EvcWindows.h"

#include <windows.h>

#include <aclapi.h>
#include <bcrypt.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <string>
#include <vector>

namespace evc::sys {

namespace {

// The C library's number for a Windows error, so that messages read as they do on POSIX.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANNOT_MAKE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_DELETE_PENDING:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
        return EINVAL;
    default:
        return EIO;
    }
}

void SetErrno() {
    errno = ErrnoOf(GetLastError());
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A descriptor of the C library for `h`, which it then owns; -1 with errno set.
int DescriptorOf(HANDLE h, int flags) {
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
    }
    return fd;
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return full;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* start) {
    const size_t n = wcslen(start);
    return text.size() >= n && CompareStringOrdinal(text.c_str(), static_cast<int>(n), start,
                                                    static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

// Whether a full path reaches a device rather than a file on a volume: a name in the device space (\\.\ or
// \\?\) that is not a path on a drive, a share or a volume. The system itself maps the reserved names (CON,
// NUL, COM1 ...) there, which is what makes "NUL" a device in any folder. Told without opening it: opening
// a device, or a pipe as its client, has effects of its own.
bool IsDevice(const std::wstring& full, Kind& kind) {
    if (!StartsWithNoCase(full, L"\\\\.\\") && !StartsWithNoCase(full, L"\\\\?\\")) return false;
    std::wstring rest = full.substr(4);
    for (wchar_t& c : rest)
        if (c == L'/') c = L'\\';
    const size_t slash = rest.find(L'\\');
    const bool drive = rest.size() >= 2 && rest[1] == L':';
    if (StartsWithNoCase(rest, L"UNC\\") || (drive && slash == 2 && rest.size() > 3)) return false;
    if (StartsWithNoCase(rest, L"Volume{") && slash != std::wstring::npos && slash + 1 < rest.size())
        return false;
    kind = StartsWithNoCase(rest, L"pipe\\") ? Kind::Fifo
           : drive || StartsWithNoCase(rest, L"PhysicalDrive") || StartsWithNoCase(rest, L"Volume{")
               ? Kind::BlockDevice
               : Kind::CharDevice;
    return true;
}

// 100-nanosecond steps since 1601, as Windows keeps times.
void SetModified(const FILETIME& time, FileInfo& info) {
    const int64_t ticks =
        static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    info.modifiedSeconds = ticks / 10000000;
    info.modifiedNanos = ticks % 10000000 * 100;
}

bool Fill(HANDLE h, bool follow, FileInfo& info) {
    info = {};
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        info.kind = type == FILE_TYPE_CHAR ? Kind::CharDevice : Kind::Fifo;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(h, &about)) {
        SetErrno();
        return false;
    }
    const DWORD attributes = about.dwFileAttributes;
    info.kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::Regular;
    if (!follow && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // Links and junctions lead elsewhere; other reparse points (cloud placeholders) are the file itself.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
            tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)
            info.kind = Kind::Link;
    }
    info.volume = about.dwVolumeSerialNumber;
    info.id = static_cast<uint64_t>(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
    info.size = static_cast<int64_t>(static_cast<uint64_t>(about.nFileSizeHigh) << 32 | about.nFileSizeLow);
    SetModified(about.ftLastWriteTime, info);
    info.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

// Whether this user's runs made the file: its owner is the user, or the owner the user's new files get
// (the Administrators group, for a run with raised rights).
bool OwnedByThisUser(HANDLE h) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR described = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &described) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        for (const TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
            DWORD size = 0;
            GetTokenInformation(token, what, nullptr, 0, &size);
            std::vector<unsigned char> buffer(size);
            if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size)) continue;
            const PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                               : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
            mine = mine || EqualSid(sid, owner);
        }
        CloseHandle(token);
    }
    LocalFree(described);
    return mine;
}

} // namespace

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const wchar_t* wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), n, nullptr, nullptr);
    text.resize(static_cast<size_t>(n - 1));
    return text;
}

std::wstring WidePath(const std::string& utf8) {
    const std::wstring path = Wide(utf8);
    // Room for a file name of 12 characters in a folder, the shortest limit of the plain form.
    if (path.size() < MAX_PATH - 12 || StartsWithNoCase(path, L"\\\\?\\")) return path;
    const std::wstring full = FullPath(path);
    if (StartsWithNoCase(full, L"\\\\.\\") || StartsWithNoCase(full, L"\\\\?\\")) return full;
    if (StartsWithNoCase(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    // "C:" is the drive's current folder, not its root.
    if (last == '/' || last == '\\' || (folder.size() == 2 && last == ':')) return folder + name;
    return folder + "\\" + name;
}

bool PathInfo(const std::string& path, FileInfo& info, bool follow) {
    const std::wstring wide = WidePath(path);
    const std::wstring full = FullPath(wide);
    Kind device;
    if (IsDevice(full, device)) {
        info = {};
        info.kind = device;
        // A device has no file index; one from its name keeps two devices apart, and from every file.
        info.id = std::hash<std::wstring>{}(full) | 1;
        return true;
    }
    // Opened for its attributes only, which neither a file nor a folder notices.
    const HANDLE h = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        SetErrno();
        return false;
    }
    const bool ok = Fill(h, follow, info);
    CloseHandle(h);
    return ok;
}

bool DescriptorInfo(int fd, FileInfo& info) {
    const HANDLE h = HandleOf(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    return Fill(h, true, info);
}

bool MayWrite(const std::string& path) {
    // Opening for writing changes nothing until something is written; only a refusal of the rights counts.
    const HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError() != ERROR_ACCESS_DENIED;
    CloseHandle(h);
    return true;
}

int OpenToRead(const std::string& path) {
    return DescriptorOf(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                        _O_RDONLY);
}

int64_t Read(int fd, void* buf, size_t size) {
    return _read(fd, buf, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}

int64_t Write(int fd, const void* buf, size_t size) {
    return _write(fd, buf, static_cast<unsigned>(std::min<size_t>(size, INT_MAX)));
}

int64_t Seek(int fd, int64_t offset, int whence) {
    return _lseeki64(fd, offset, whence);
}

int64_t ReadAt(int fd, void* buf, size_t size, int64_t at) {
    const int64_t here = _lseeki64(fd, 0, SEEK_CUR);
    if (here < 0 || _lseeki64(fd, at, SEEK_SET) < 0) return -1;
    const int64_t n = Read(fd, buf, size);
    const int e = errno;
    _lseeki64(fd, here, SEEK_SET);
    errno = e;
    return n;
}

int64_t WriteAt(int fd, const void* buf, size_t size, int64_t at) {
    const int64_t here = _lseeki64(fd, 0, SEEK_CUR);
    if (here < 0 || _lseeki64(fd, at, SEEK_SET) < 0) return -1;
    const int64_t n = Write(fd, buf, size);
    const int e = errno;
    _lseeki64(fd, here, SEEK_SET);
    errno = e;
    return n;
}

void Close(int fd) {
    _close(fd);
}

bool OpenFolder(const std::string& path, Folder& folder) {
    folder.path = path;
    folder.fd = -1;
    FileInfo info;
    if (!PathInfo(path, info)) return false;
    if (info.kind == Kind::Folder) return true;
    errno = ENOTDIR;
    return false;
}

void CloseFolder(Folder& folder) {
    folder.path.clear();
}

int CreateUnnamed(const Folder&) {
    // Windows makes no file without a name.
    errno = EOPNOTSUPP;
    return -1;
}

int LinkUnnamed(int, const Folder&, const std::string&) {
    return EOPNOTSUPP;
}

int CreateHeld(const Folder& folder, const std::string& name) {
    // Held open for the whole run, which keeps another run's exclusive open (its test for a leftover) out;
    // shared for deleting, so that the file can be renamed while it is open.
    const std::wstring path = WidePath(Join(folder.path, name));
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    const int fd = DescriptorOf(h, _O_RDWR);
    if (fd < 0 && h != INVALID_HANDLE_VALUE) DeleteFileW(path.c_str());
    return fd;
}

int Rename(const Folder& folder, const std::string& from, const std::string& to, bool replace, int fd) {
    if (!MoveFileExW(WidePath(Join(folder.path, from)).c_str(), WidePath(Join(folder.path, to)).c_str(),
                     replace ? MOVEFILE_REPLACE_EXISTING : 0))
        return ErrnoOf(GetLastError());
    // Under its name the file is hidden no more. Times left at 0 stay as they are.
    const HANDLE h = HandleOf(fd);
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) {
        const DWORD shown = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN);
        basic = {};
        basic.FileAttributes = shown != 0 ? shown : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
    }
    return 0;
}

void TakeAttributes(const Folder&, const std::string&, int) {
    // A new file takes its permissions from its folder, as the one it replaces did.
}

void Remove(const Folder& folder, const std::string& name) {
    DeleteFileW(WidePath(Join(folder.path, name)).c_str());
}

std::vector<std::string> RemoveAbandoned(const std::string& folder, bool (*isTemporary)(const std::string&)) {
    std::vector<std::string> removed;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(WidePath(Join(folder, "*")).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return removed;
    do {
        const std::string name = Utf8(found.cFileName);
        if (!isTemporary(name) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        // Shared with no one: while a run still writes its file holds it open, so that only the file of a
        // run that was killed opens. Another user's leftovers are theirs to remove.
        const HANDLE h = CreateFileW(WidePath(Join(folder, name)).c_str(), DELETE | READ_CONTROL, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        FILE_DISPOSITION_INFO gone{TRUE};
        if (GetFileType(h) == FILE_TYPE_DISK && OwnedByThisUser(h) &&
            SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone))
            removed.push_back(name);
        CloseHandle(h);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
}

uint64_t RandomTag() {
    uint64_t tag = 0;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&tag), sizeof tag,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        tag ^= static_cast<uint64_t>(GetCurrentProcessId()) << 32 ^ static_cast<uint64_t>(time(nullptr));
    return tag;
}

// Windows counts names in UTF-16 units.
const char* const kLengthUnits = "characters";

size_t Length(const std::string& text) {
    return Wide(text).size();
}

long NameMax(const std::string&) {
    // What NTFS, exFAT, ReFS, UDF and FAT's long names all allow. Asking the volume would say the same, and
    // under Wine it puts a line about the volume's label on standard error.
    return 255;
}

long PathMax() {
    return 32767; // the \\?\ form's limit
}

void HoldStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) >= 0) continue;
        const int nul = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
        if (nul >= 0 && nul != fd) {
            _dup2(nul, fd);
            _close(nul);
        }
    }
    // The progress lines end in "\r" alone and the rest in "\n" alone, as the application reads them: the C
    // library's text mode would put "\r" before every "\n".
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

void IgnoreStandardInput() {
    const int nul = _open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (nul > 2) {
        _dup2(nul, 0);
        _close(nul);
    }
}

std::vector<std::string> Arguments(int argc, char** argv) {
    // The narrow arguments come in the ANSI code page, which cannot hold every name; the wide command line
    // can.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}

} // namespace evc::sys
