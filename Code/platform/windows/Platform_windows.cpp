// Windows: programs started with CreateProcessW into one kill-on-close Job Object, their output through an
// anonymous pipe, the process list from Toolhelp, stop requests from the console. Wide calls throughout;
// UTF-8 at the interface; descriptors are the C runtime's.
#include <winsock2.h>

#include "Platform.h"
#include "WindowsText.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <malloc.h>
#include <mutex>
#include <sddl.h>
#include <tlhelp32.h>

namespace Platform {

using namespace Windows;

namespace {

// How a program ended by force reports its end, as one killed from the Task Manager does.
constexpr UINT kForcedExitCode = 1;

int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
        return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

void SetErrnoFromSystem() {
    errno = ErrnoOf(::GetLastError());
}

// The runtime is never handed a negative descriptor: some of its versions treat that as a fault of the
// program and end it.
HANDLE HandleOf(int fd) {
    return fd < 0 ? INVALID_HANDLE_VALUE : HANDLE(::_get_osfhandle(fd));
}

void CloseFd(int& fd) {
    if (fd >= 0) ::_close(fd);
    fd = -1;
}

void CloseHandleOnce(HANDLE& handle) {
    if (handle && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

uint64_t CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

uint64_t OwnStartTime() {
    static const uint64_t time = CreationTime(::GetCurrentProcess());
    return time;
}

// The owner's SID as text, and its last part for Uid.
std::string OwnerSid(HANDLE process, uint32_t& rid) {
    rid = uint32_t(-1);
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) return std::string();
    std::string text;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        wchar_t* string = nullptr;
        if (::ConvertSidToStringSidW(sid, &string)) {
            text = Narrow(string, ::wcslen(string));
            ::LocalFree(string);
        }
        if (const UCHAR parts = *::GetSidSubAuthorityCount(sid); parts > 0)
            rid = uint32_t(*::GetSidSubAuthority(sid, parts - 1));
    }
    ::CloseHandle(token);
    return text;
}

const std::string& OwnSid() {
    static const std::string sid = [] {
        uint32_t rid = 0;
        return OwnerSid(::GetCurrentProcess(), rid);
    }();
    return sid;
}

std::string ImagePath(HANDLE process) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD size = DWORD(path.size());
        if (::QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
            path.resize(size);
            return ProgramPath(path);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || path.size() >= 32768) return std::string();
        path.resize(path.size() * 2);
    }
}

bool HasEnded(HANDLE process) {
    return ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
}

// Start time, owner and program file, from the process itself. False when it has ended: one that is still
// held by a handle somewhere is listed by the system, but no request can end it any more.
bool ReadProcess(TProcessInfo& info) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, info.Id);
    if (!process) process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, info.Id);
    // Another user's or the system's: listed with what the snapshot tells.
    if (!process) return true;
    // Without the right to wait on it, the exit code tells (a program that ends with 259 is taken as
    // running).
    DWORD code = 0;
    const DWORD wait = ::WaitForSingleObject(process, 0);
    const bool alive = wait == WAIT_TIMEOUT ||
                       (wait == WAIT_FAILED && ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE);
    if (alive) {
        info.StartTime = CreationTime(process);
        info.UserSid = OwnerSid(process, info.Uid);
        info.ExePath = ImagePath(process);
    }
    ::CloseHandle(process);
    return alive;
}

bool HasConsole() {
    DWORD one = 0;
    return ::GetConsoleProcessList(&one, 1) != 0;
}

bool SharesOurConsole(DWORD id) {
    std::vector<DWORD> ids(16);
    for (;;) {
        const DWORD count = ::GetConsoleProcessList(ids.data(), DWORD(ids.size()));
        if (count == 0) return false;
        if (count <= ids.size())
            return std::find(ids.begin(), ids.begin() + count, id) != ids.begin() + count;
        ids.resize(count + 8);
    }
}

// Set while this program is attached to another's console: an event that reaches it there is not its own.
std::atomic<bool> BorrowingConsole{false};

BOOL WINAPI IgnoreWhileBorrowing(DWORD event) {
    return BorrowingConsole && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT);
}

// Ctrl+Break first; where the system cannot send it (Wine), Ctrl+C, which a program leading a group of its
// own takes only when it asked for it.
bool SendStopEvent(DWORD group) {
    return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, group) ||
           ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, group);
}

// A console program is asked to end with Ctrl+Break, which reaches only the programs of a console this one
// is attached to, and may only name a process group's leader: any other id reaches every program on that
// console, this one included. Each program started here leads a group of its own.
bool SendBreak(DWORD id) {
    if (SharesOurConsole(id)) return SendStopEvent(id);
    // Leaving our own console for another would lose the user's terminal.
    if (HasConsole()) return false;
    static std::mutex borrowing;
    const std::lock_guard<std::mutex> lock(borrowing);
    static const bool ignoring = ::SetConsoleCtrlHandler(IgnoreWhileBorrowing, TRUE) != 0;
    if (!ignoring) return false;
    // Joining a console may point the standard handles at it; ours stay where they were.
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE), out = ::GetStdHandle(STD_OUTPUT_HANDLE),
                 err = ::GetStdHandle(STD_ERROR_HANDLE);
    BorrowingConsole = true;
    bool sent = false;
    if (::AttachConsole(id)) {
        sent = SendStopEvent(id);
        ::FreeConsole();
    }
    BorrowingConsole = false;
    ::SetStdHandle(STD_INPUT_HANDLE, in);
    ::SetStdHandle(STD_OUTPUT_HANDLE, out);
    ::SetStdHandle(STD_ERROR_HANDLE, err);
    return sent;
}

bool EndsWithIgnoringCase(const std::string& text, const char* tail) {
    const size_t size = std::char_traits<char>::length(tail);
    if (text.size() < size) return false;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char a = static_cast<unsigned char>(text[text.size() - size + i]);
        if (std::tolower(a) != tail[i]) return false;
    }
    return true;
}

// A path for the file calls: one too long for them is given whole, with the "\\?\" mark they need.
std::wstring FilePath(const std::string& path) {
    std::wstring wide = SystemPath(path);
    if (wide.size() < MAX_PATH - 12 || wide.starts_with(L"\\\\?\\")) return wide;
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    const DWORD size = ::GetFullPathNameW(wide.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (size == 0 || size >= full.size()) return wide;
    full.resize(size);
    return full.starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
}

bool IsRelative(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':';
    return !drive && !path.starts_with('/') && !path.starts_with('\\');
}

// ---- The command line ---------------------------------------------------------------------------------

// One argument as the Microsoft C runtime (and CommandLineToArgvW) splits it back: quoted when it holds a
// blank or a quote or is empty; inside, backslashes count only before a quote, so those are doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            line.append(backslashes * 2 + 1, L'\\');
        else
            line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The program's name is split by other rules (up to the closing quote, backslashes as they are), and a
// file name cannot hold a quote anyway.
bool CommandLineOf(const std::vector<std::string>& argv, std::wstring& line) {
    const std::wstring program = Widen(argv[0]);
    if (program.find(L'"') != std::wstring::npos) {
        errno = EINVAL;
        return false;
    }
    line = program.find_first_of(L" \t") == std::wstring::npos ? program : L'"' + program + L'"';
    for (size_t i = 1; i < argv.size(); ++i) {
        line += L' ';
        AppendArgument(line, Widen(argv[i]));
    }
    // The system's limit for a command line, its closing zero included.
    if (line.size() >= 32767) {
        errno = E2BIG;
        return false;
    }
    return true;
}

// ---- Starting a program -------------------------------------------------------------------------------

// Every started program goes into one job that ends them all once this program's handle to it closes, as
// it does however this program ends. The handle is never inherited: a started program holding one would
// keep its own job, and itself, alive.
HANDLE ProgramsJob(DWORD& error) {
    static DWORD failure = 0;
    static const HANDLE job = [] {
        HANDLE made = ::CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made &&
            !::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            failure = ::GetLastError();
            ::CloseHandle(made);
            return HANDLE(nullptr);
        }
        if (!made) failure = ::GetLastError();
        return made;
    }();
    error = failure;
    return job;
}

// An inheritable copy for the child; the original keeps its own inheritance (none).
HANDLE InheritableCopy(HANDLE handle) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                           DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// Starts the program suspended, puts it in the job before it runs a single instruction (or starts a program
// of its own outside the job), then lets it go. The child inherits the two given handles and no other.
bool Spawn(const std::vector<std::string>& argv, const std::string& workingFolder, HANDLE input,
           HANDLE output, PROCESS_INFORMATION& started) {
    started = PROCESS_INFORMATION{};
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return false;
    }
    std::wstring line;
    if (!CommandLineOf(argv, line)) return false;
    // As on Linux, where the program is run after changing into the folder, a relative name starts there.
    const std::string program =
        IsRelative(argv[0]) && !workingFolder.empty() ? workingFolder + "/" + argv[0] : argv[0];
    const std::wstring application = FilePath(program);
    std::wstring folder = SystemPath(workingFolder);
    // A drive's root handed on without its '\' ("C:") would name that drive's current folder instead.
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    DWORD jobError = 0;
    const HANDLE job = ProgramsJob(jobError);
    if (!job) {
        errno = ErrnoOf(jobError);
        return false;
    }

    HANDLE inherited[2] = {InheritableCopy(input), InheritableCopy(output)};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    const auto attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    const bool ready =
        inherited[0] && inherited[1] && ::InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    const bool listed = ready && ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                             inherited, sizeof inherited, nullptr, nullptr);
    DWORD error = ::GetLastError();
    bool ok = false;
    if (listed) {
        STARTUPINFOEXW info{};
        info.StartupInfo.cb = sizeof info;
        info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        info.StartupInfo.hStdInput = inherited[0];
        info.StartupInfo.hStdOutput = inherited[1];
        info.StartupInfo.hStdError = inherited[1];
        info.lpAttributeList = attributes;
        // Run from a console, the program shares it, so that Ctrl+Break reaches it from there as from here;
        // from the windows, it gets a console of its own that never shows.
        const DWORD flags = CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT |
                            (HasConsole() ? 0 : CREATE_NO_WINDOW);
        ok = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &info.StartupInfo, &started);
        error = ::GetLastError();
    }
    if (ready) ::DeleteProcThreadAttributeList(attributes);
    CloseHandleOnce(inherited[0]);
    CloseHandleOnce(inherited[1]);
    if (!ok) {
        errno = ErrnoOf(error);
        return false;
    }
    if (!::AssignProcessToJobObject(job, started.hProcess)) {
        error = ::GetLastError();
        ::TerminateProcess(started.hProcess, kForcedExitCode);
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        started = PROCESS_INFORMATION{};
        errno = ErrnoOf(error);
        return false;
    }
    ::ResumeThread(started.hThread);
    CloseHandleOnce(started.hThread);
    return true;
}

// A program that crashed ends with the exception's code: told as the signal the C runtime gives that fault,
// so that it reads as a crash, as on Linux. Other large codes are system status values, read in hex.
std::string DescribeEnd(DWORD code) {
    switch (code) {
    case 0:
        return std::string();
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "signal " + std::to_string(SIGSEGV);
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return "signal " + std::to_string(SIGILL);
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
        return "signal " + std::to_string(SIGFPE);
    case STATUS_STACK_BUFFER_OVERRUN: // a fail-fast end, abort's in the newer runtime
        return "signal " + std::to_string(SIGABRT);
    case STATUS_CONTROL_C_EXIT: // the default end on Ctrl+C or Ctrl+Break
        return "signal " + std::to_string(SIGINT);
    default:
        break;
    }
    if (code >= 0xC0000000u) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        return std::string("exit status ") + hex;
    }
    return "exit status " + std::to_string(code);
}

} // namespace

// ---- The process list ---------------------------------------------------------------------------------

std::vector<TProcessInfo> ListProcesses() {
    std::vector<TProcessInfo> processes;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        // The idle process and the kernel's own (System, always 4) are no programs to end.
        if (entry.th32ProcessID == 0 || entry.th32ProcessID == 4) continue;
        TProcessInfo info;
        info.Id = entry.th32ProcessID;
        info.ParentId = entry.th32ParentProcessID;
        info.Uid = uint32_t(-1);
        info.Name = Narrow(entry.szExeFile, ::wcsnlen(entry.szExeFile, MAX_PATH));
        if (ReadProcess(info)) processes.push_back(std::move(info));
    }
    ::CloseHandle(snapshot);
    return processes;
}

bool IsOwnProcess(const TProcessInfo& process) {
    return !process.UserSid.empty() && process.UserSid == OwnSid();
}

bool IsOwnChild(const TProcessInfo& process) {
    // A parent id is never updated: a process started before this one was the child of an earlier holder
    // of our id.
    return process.ParentId == ::GetCurrentProcessId() && process.StartTime != 0 &&
           process.StartTime >= OwnStartTime();
}

bool EndProcess(const TProcessInfo& process, TEndRequest request) {
    if (process.Id == 0 || process.Id == ::GetCurrentProcessId()) return false;
    const DWORD access = PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE |
                         (request == TEndRequest::Force ? PROCESS_TERMINATE : 0);
    const HANDLE handle = ::OpenProcess(access, FALSE, process.Id);
    if (!handle) return false;
    // Held open, the id cannot pass to another process between the comparison and the request.
    bool done = false;
    if (CreationTime(handle) == process.StartTime && !HasEnded(handle)) {
        if (request == TEndRequest::Force)
            done = ::TerminateProcess(handle, kForcedExitCode) != 0;
        else
            done = IsOwnChild(process) && SendBreak(process.Id);
    }
    ::CloseHandle(handle);
    return done;
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (size == 0) {
            SetErrnoFromSystem();
            return std::string();
        }
        if (size < path.size()) {
            path.resize(size);
            return ProgramPath(path);
        }
        if (path.size() >= 32768) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        path.resize(path.size() * 2);
    }
}

bool IsExecutableFile(const std::string& path) {
    // Only what CreateProcessW runs by itself: never a script or a document that would need another program.
    if (!EndsWithIgnoringCase(path, ".exe") && !EndsWithIgnoringCase(path, ".com")) return false;
    const HANDLE file = ::CreateFileW(FilePath(path).c_str(), FILE_EXECUTE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A device's name ("NUL.exe" names NUL) opens too.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    ::CloseHandle(file);
    return regular;
}

// ---- Started programs ---------------------------------------------------------------------------------

bool SpawnProcess(const std::vector<std::string>& argv, const std::string& workingFolder, int stdinFd,
                  int outputFd, pid_t& pid) {
    const HANDLE input = HandleOf(stdinFd), output = HandleOf(outputFd);
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    PROCESS_INFORMATION started{};
    if (!Spawn(argv, workingFolder, input, output, started)) return false;
    pid = pid_t(started.dwProcessId);
    ::CloseHandle(started.hProcess);
    return true;
}

bool StartCaptured(const std::vector<std::string>& argv, const std::string& workingFolder,
                   TCapturedProcess& process) {
    process = TCapturedProcess();
    // Room for what the program writes while the windows take their pause after a chunk.
    constexpr DWORD kPipeBytes = 65536;
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, nullptr, kPipeBytes)) {
        SetErrnoFromSystem();
        return false;
    }
    // Nothing is ever written to the program: its standard input is empty from the start.
    const HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
    if (nothing == INVALID_HANDLE_VALUE) {
        SetErrnoFromSystem();
        ::CloseHandle(readEnd), ::CloseHandle(writeEnd);
        return false;
    }
    // From here the descriptors own the handles.
    process.OutputFd = ::_open_osfhandle(intptr_t(readEnd), _O_RDONLY | _O_BINARY);
    process.ChildOutputFd = ::_open_osfhandle(intptr_t(writeEnd), _O_WRONLY | _O_BINARY);
    process.ChildInputFd = ::_open_osfhandle(intptr_t(nothing), _O_RDONLY | _O_BINARY);
    if (process.OutputFd < 0 || process.ChildOutputFd < 0 || process.ChildInputFd < 0) {
        if (process.OutputFd < 0) ::CloseHandle(readEnd);
        if (process.ChildOutputFd < 0) ::CloseHandle(writeEnd);
        if (process.ChildInputFd < 0) ::CloseHandle(nothing);
        CloseCaptured(process);
        errno = EMFILE;
        return false;
    }
    PROCESS_INFORMATION started{};
    if (!Spawn(argv, workingFolder, nothing, writeEnd, started)) {
        const int error = errno;
        CloseCaptured(process);
        process.Id = -1;
        errno = error;
        return false;
    }
    process.Id = pid_t(started.dwProcessId);
    process.Handle = started.hProcess;
    return true;
}

int BytesWaiting(const TCapturedProcess& process) {
    DWORD waiting = 0;
    if (!::PeekNamedPipe(HandleOf(process.OutputFd), nullptr, 0, nullptr, &waiting, nullptr)) return 0;
    return int(std::min<DWORD>(waiting, INT_MAX));
}

long ReadOutput(TCapturedProcess& process, char* buffer, size_t size) {
    // A read of an empty pipe would wait for the program's next line: only what is there is taken.
    const HANDLE pipe = HandleOf(process.OutputFd);
    DWORD waiting = 0;
    if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) {
        SetErrnoFromSystem();
        return -1;
    }
    if (waiting == 0) {
        errno = EAGAIN;
        return -1;
    }
    DWORD got = 0;
    const DWORD wanted = DWORD(std::min<size_t>({size, waiting, size_t(LONG_MAX)}));
    if (!::ReadFile(pipe, buffer, wanted, &got, nullptr)) {
        SetErrnoFromSystem();
        return -1;
    }
    return long(got);
}

bool CollectEnd(TCapturedProcess& process) {
    if (process.Ended) return true;
    if (!process.Handle) return process.Ended = true;
    const DWORD wait = ::WaitForSingleObject(process.Handle, 0);
    if (wait == WAIT_TIMEOUT) return false;
    DWORD code = 0;
    // An end that cannot be read any more is told as clean, as on Linux.
    process.EndText = wait == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.Handle, &code) ? DescribeEnd(code)
                                                                                           : std::string();
    return process.Ended = true;
}

bool EndCaptured(const TCapturedProcess& process, TEndRequest request) {
    // The handle keeps the id ours until CloseCaptured, ended or not.
    if (process.Ended || !process.Handle || HasEnded(process.Handle)) return false;
    if (request == TEndRequest::Force) return ::TerminateProcess(process.Handle, kForcedExitCode) != 0;
    return SendBreak(DWORD(process.Id));
}

void CloseCaptured(TCapturedProcess& process) {
    CloseFd(process.ChildInputFd);
    CloseFd(process.ChildOutputFd);
    CloseFd(process.OutputFd);
    CloseFd(process.InputFd);
    CloseFd(process.EndFd);
    if (process.Handle) ::CloseHandle(process.Handle);
    process.Handle = nullptr;
}

bool LowerPriority(pid_t pid) {
    // One class below this program's; the disk has no setting that one program may give another (only a
    // program itself may enter background mode), so the class is the whole of it.
    static constexpr DWORD kClasses[] = {IDLE_PRIORITY_CLASS,   BELOW_NORMAL_PRIORITY_CLASS,
                                         NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                                         HIGH_PRIORITY_CLASS,   REALTIME_PRIORITY_CLASS};
    const auto rankOf = [](DWORD priority) {
        const auto found = std::find(std::begin(kClasses), std::end(kClasses), priority);
        return found == std::end(kClasses) ? -1 : int(found - std::begin(kClasses));
    };
    const HANDLE process =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_SET_INFORMATION, FALSE, DWORD(pid));
    if (!process) {
        SetErrnoFromSystem();
        return false;
    }
    const int own = rankOf(::GetPriorityClass(::GetCurrentProcess())),
              theirs = rankOf(::GetPriorityClass(process));
    const int wanted = std::max(own - 1, 0);
    bool done = own >= 0 && theirs >= 0;
    if (!done)
        SetErrnoFromSystem();
    else if (theirs > wanted && !::SetPriorityClass(process, kClasses[wanted])) {
        SetErrnoFromSystem();
        done = false;
    }
    ::CloseHandle(process);
    return done;
}

void TrimMemory() {
    // Freed heap blocks go back to the system, as malloc_trim does on Linux.
    ::_heapmin();
}

bool HasSessionBus() {
    return false;
}

void KeepWithoutSessionBus() {
    // No program on Windows starts a message bus on our behalf.
}

// ---- Stop requests from the console -------------------------------------------------------------------

namespace {

// The sending end of the stop socket; the console's handler runs on a thread of its own and touches nothing
// else.
std::atomic<SOCKET> StopSocket{INVALID_SOCKET};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (BorrowingConsole && event != CTRL_CLOSE_EVENT) return TRUE;
    const char signal = char(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    // A full socket already holds a stop request: losing this byte loses nothing.
    if (const SOCKET socket = StopSocket.load(); socket != INVALID_SOCKET) ::send(socket, &signal, 1, 0);
    // A closed console ends this program as soon as the handler returns: it waits here, for as long as the
    // system allows, while the batch stops its encoder and ends.
    if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
    return TRUE;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

SOCKET LoopbackSocket() {
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

// A connected pair of loopback sockets, [0] to read and [1] to write. Only our own connection is taken:
// another program on the machine could connect to the listener first.
bool SocketPair(SOCKET ends[2]) {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    SOCKET listener = LoopbackSocket(), writer = INVALID_SOCKET, reader = INVALID_SOCKET;
    if (listener != INVALID_SOCKET && ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        (writer = LoopbackSocket()) != INVALID_SOCKET &&
        ::connect(writer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        sockaddr_in ours{};
        int size = sizeof ours;
        ::getsockname(writer, reinterpret_cast<sockaddr*>(&ours), &size);
        for (int tries = 0; tries < 8 && reader == INVALID_SOCKET; ++tries) {
            sockaddr_in peer{};
            int peerSize = sizeof peer;
            reader = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize);
            if (reader == INVALID_SOCKET) break;
            if (!SameAddress(peer, ours)) {
                ::closesocket(reader);
                reader = INVALID_SOCKET;
            }
        }
    }
    if (listener != INVALID_SOCKET) ::closesocket(listener);
    u_long nonBlocking = 1;
    if (reader == INVALID_SOCKET || ::ioctlsocket(reader, FIONBIO, &nonBlocking) != 0) {
        if (reader != INVALID_SOCKET) ::closesocket(reader);
        if (writer != INVALID_SOCKET) ::closesocket(writer);
        return false;
    }
    ends[0] = reader, ends[1] = writer;
    return true;
}

} // namespace

int CatchStopSignals() {
    static int readEnd = -1;
    if (readEnd >= 0) return readEnd;
    SOCKET ends[2];
    if (!SocketPair(ends)) return -1;
    StopSocket = ends[1];
    if (!::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        StopSocket = INVALID_SOCKET;
        ::closesocket(ends[0]);
        ::closesocket(ends[1]);
        return -1;
    }
    // Started as the leader of a new group, this program would have Ctrl+C turned off.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    // Socket numbers fit an int: the system keeps handle values below 2^24 for programs that store them so.
    readEnd = int(ends[0]);
    return readEnd;
}

int TakeCaughtSignal(int fd) {
    char byte = 0;
    const int got = fd < 0 ? -1 : ::recv(SOCKET(fd), &byte, 1, 0);
    return got == 1 ? int(static_cast<unsigned char>(byte)) : 0;
}

void ReleaseStopSignals() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

// ---- Descriptors --------------------------------------------------------------------------------------

namespace {

// A descriptor of the runtime may be in text mode, where writing turns "\n" into "\r\n" and reading stops at
// Ctrl+Z: for the call, it passes bytes as they are.
class TBinaryMode {
  public:
    explicit TBinaryMode(int fd) : Fd(fd), Previous(::_setmode(fd, _O_BINARY)) {}
    ~TBinaryMode() {
        if (Previous != -1 && Previous != _O_BINARY) ::_setmode(Fd, Previous);
    }
    TBinaryMode(const TBinaryMode&) = delete;
    TBinaryMode& operator=(const TBinaryMode&) = delete;

  private:
    int Fd;
    int Previous;
};

// Like pwrite: at a given place, leaving the descriptor's own position where it was.
int WriteAt(int fd, const char* data, size_t size, long long at) {
    const HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) return EBADF;
    if (::GetFileType(file) != FILE_TYPE_DISK) return ESPIPE;
    LARGE_INTEGER zero{}, position{};
    if (!::SetFilePointerEx(file, zero, &position, FILE_CURRENT)) return ErrnoOf(::GetLastError());
    int error = 0;
    for (size_t done = 0; done < size && error == 0;) {
        const unsigned long long offset = (unsigned long long)at + done;
        OVERLAPPED place{};
        place.Offset = DWORD(offset & 0xFFFFFFFFu);
        place.OffsetHigh = DWORD(offset >> 32);
        DWORD wrote = 0;
        const DWORD chunk = DWORD(std::min<size_t>(size - done, 1u << 30));
        if (!::WriteFile(file, data + done, chunk, &wrote, &place))
            error = ErrnoOf(::GetLastError());
        else if (wrote == 0)
            error = ENOSPC;
        done += wrote;
    }
    ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    return error;
}

} // namespace

int WriteAll(int fd, const char* data, size_t size, long long at) {
    if (fd < 0) return EBADF;
    if (at >= 0) return WriteAt(fd, data, size, at);
    const TBinaryMode binary(fd);
    for (size_t done = 0; done < size;) {
        const unsigned chunk = unsigned(std::min<size_t>(size - done, 1u << 30));
        const int n = ::_write(fd, data + done, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

int ReadAll(int fd, std::string& bytes, size_t maxBytes) {
    if (fd < 0) return EBADF;
    const TBinaryMode binary(fd);
    char buffer[65536];
    for (;;) {
        const int n = ::_read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (bytes.size() + size_t(n) > maxBytes) return EFBIG;
        bytes.append(buffer, size_t(n));
    }
}

void HoldStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // The runtime marks a stream that had no handle at the start with -2.
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle != -1 && handle != -2) continue;
        const int held = ::_wopen(L"NUL", (fd == 2 ? _O_WRONLY : _O_RDONLY) | _O_BINARY | _O_NOINHERIT);
        if (held >= 0 && held != fd) {
            ::_dup2(held, fd);
            ::_close(held);
        }
    }
}

bool IsTerminal(int fd) {
    // Not _isatty: it takes NUL for a terminal too.
    DWORD mode = 0;
    return ::GetConsoleMode(HandleOf(fd), &mode) != 0;
}

int TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(HandleOf(fd), &info)) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return 80;
}

} // namespace Platform
