#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/ioprio.h>
#include <malloc.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

constexpr unsigned long kKernelThreadFlag = 0x00200000; // PF_KTHREAD

std::string ReadSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text;
    ReadAll(fd, text);
    ::close(fd);
    return text;
}

// Fills name, start time and the kernel-thread and zombie marks from /proc/<pid>/stat.
bool ReadStat(const std::string& folder, TProcessInfo& info, bool& listable) {
    const std::string stat = ReadSmallFile(folder + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    info.Name = stat.substr(open + 1, close - open - 1);
    // Fields after the name, counted from 3: state, ppid, pgrp, session, tty, tpgid, flags (9), ...,
    // starttime (22).
    std::vector<std::string> fields;
    std::istringstream words(stat.substr(close + 1));
    for (std::string word; words >> word;)
        fields.push_back(word);
    if (fields.size() < 20) return false;
    const char state = fields[0].empty() ? '?' : fields[0][0];
    const unsigned long flags = std::strtoul(fields[6].c_str(), nullptr, 10);
    info.ParentId = uint32_t(std::strtoul(fields[1].c_str(), nullptr, 10));
    info.StartTime = std::strtoull(fields[19].c_str(), nullptr, 10);
    listable = state != 'Z' && state != 'X' && !(flags & kKernelThreadFlag);
    return true;
}

uint32_t ReadRealUid(const std::string& folder) {
    const std::string status = ReadSmallFile(folder + "/status");
    const size_t at = status.find("\nUid:");
    if (at == std::string::npos) return uint32_t(-1);
    return uint32_t(std::strtoul(status.c_str() + at + 5, nullptr, 10));
}

std::string ReadExePath(const std::string& folder) {
    char buffer[4096];
    const ssize_t n = ::readlink((folder + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    std::string path(buffer, size_t(n));
    // A program file replaced or removed while running still names the process.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

} // namespace

std::vector<TProcessInfo> ListProcesses() {
    std::vector<TProcessInfo> processes;
    DIR* proc = ::opendir("/proc");
    if (!proc) return processes;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (id == 0 || *end != '\0') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        TProcessInfo info;
        info.Id = uint32_t(id);
        bool listable = false;
        if (!ReadStat(folder, info, listable) || !listable) continue;
        info.Uid = ReadRealUid(folder);
        info.ExePath = ReadExePath(folder);
        processes.push_back(std::move(info));
    }
    ::closedir(proc);
    return processes;
}

bool IsOwnProcess(const TProcessInfo& process) {
    return process.Uid == uint32_t(::getuid());
}

bool IsOwnChild(const TProcessInfo& process) {
    return process.ParentId == uint32_t(::getpid());
}

bool EndProcess(const TProcessInfo& process, TEndRequest request) {
    const int signal = request == TEndRequest::Ask ? SIGTERM : SIGKILL;
    if (process.Id == 0 || process.Id == uint32_t(::getpid())) return false;
    // The id may have been reused since the list was taken: signal only the process that was listed.
    TProcessInfo now;
    bool listable = false;
    if (!ReadStat("/proc/" + std::to_string(process.Id), now, listable) || now.StartTime != process.StartTime)
        return false;
    return ::kill(pid_t(process.Id), signal) == 0;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

// Points a standard stream at fd in the child; a descriptor that already is that stream only loses its
// close-on-exec mark.
bool SetStandardStream(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// The child's side of SpawnProcess, between fork and exec: only calls that are safe there. On failure the
// error goes to the parent through `report`.
[[noreturn]] void BecomeProgram(char* const* args, const char* folder, int stdinFd, int outputFd,
                                pid_t parent, int report) {
    // Every signal at its default and none blocked, whatever this program changed.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The program ends with this one, however this one ends (killed, crashed) and whatever state it is in:
    // a stopped program would keep a request to end pending for ever, so it is killed. This one only ends
    // without stopping it first when it had no chance to (a clean end stops the encoder as Stop does), and
    // the encoder's output has no name until it is complete. Had this one ended already, it came late.
    int error = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        error = errno;
    else if (::getppid() != parent)
        error = ESRCH;
    else if (!SetStandardStream(stdinFd, STDIN_FILENO) || !SetStandardStream(outputFd, STDOUT_FILENO) ||
             !SetStandardStream(outputFd, STDERR_FILENO) || (folder && ::chdir(folder) != 0))
        error = errno;
    if (error == 0) {
        ::execve(args[0], args, environ);
        error = errno;
    }
    [[maybe_unused]] const ssize_t told = ::write(report, &error, sizeof error);
    ::_exit(127);
}

} // namespace

bool SpawnProcess(const std::vector<std::string>& argv, const std::string& workingFolder, int stdinFd,
                  int outputFd, pid_t& pid) {
    if (argv.empty() || argv[0].empty()) {
        errno = ENOENT;
        return false;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

    // The child tells why it could not start through this pipe; a successful exec closes it unwritten.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) BecomeProgram(args.data(), folder, stdinFd, outputFd, parent, report[1]);
    const int forkError = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        errno = forkError;
        return false;
    }
    int childError = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &childError, sizeof childError);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof childError)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        errno = childError;
        return false;
    }
    pid = child;
    return true;
}

std::string ExecutablePath() {
    // The link names the executable itself, whatever the working folder is.
    std::string path(PATH_MAX + 1, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size()) {
        if (n > 0) errno = ENAMETOOLONG;
        return std::string();
    }
    path.resize(size_t(n));
    return path;
}

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string DescribeEnd(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string()
                                        : "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "unknown end";
}

} // namespace

bool StartCaptured(const std::vector<std::string>& argv, const std::string& workingFolder,
                   TCapturedProcess& process) {
    process = TCapturedProcess();
    // Pipe A is the program's standard input, which nothing is ever written to; pipe B takes both of its
    // output streams. Our own ends are close-on-exec, so no other program inherits them.
    int a[2], b[2];
    if (::pipe2(a, O_CLOEXEC) != 0) return false;
    if (::pipe2(b, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(a[0]), ::close(a[1]);
        errno = error;
        return false;
    }
    process.ChildInputFd = a[0], process.InputFd = a[1], process.OutputFd = b[0],
    process.ChildOutputFd = b[1];
    // A burst that is an exact multiple of the block size must not leave the reader blocked on an empty pipe.
    ::fcntl(process.OutputFd, F_SETFL, ::fcntl(process.OutputFd, F_GETFL) | O_NONBLOCK);
    if (!SpawnProcess(argv, workingFolder, process.ChildInputFd, process.ChildOutputFd, process.Id)) {
        const int error = errno;
        CloseCaptured(process);
        process.Id = -1;
        errno = error;
        return false;
    }
    // Where the kernel has them, a descriptor that tells the program's end without asking over and over.
    process.EndFd = int(::syscall(SYS_pidfd_open, process.Id, 0));
    if (process.EndFd >= 0) ::fcntl(process.EndFd, F_SETFD, FD_CLOEXEC);
    return true;
}

int BytesWaiting(const TCapturedProcess& process) {
    int waiting = 0;
    if (process.OutputFd < 0 || ::ioctl(process.OutputFd, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

long ReadOutput(TCapturedProcess& process, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(process.OutputFd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return long(n);
    }
}

bool CollectEnd(TCapturedProcess& process) {
    if (process.Ended) return true;
    if (process.Id <= 0) return process.Ended = true;
    int status = 0;
    const pid_t done = ::waitpid(process.Id, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return false;
    // Collected elsewhere already: it has ended, and how is no longer known.
    process.EndText = done == process.Id ? DescribeEnd(status) : std::string();
    return process.Ended = true;
}

bool EndCaptured(const TCapturedProcess& process, TEndRequest request) {
    // Not yet collected, so the id is still this program's child and no other process.
    if (process.Ended || process.Id <= 0) return false;
    return ::kill(process.Id, request == TEndRequest::Ask ? SIGTERM : SIGKILL) == 0;
}

void CloseCaptured(TCapturedProcess& process) {
    CloseFd(process.ChildInputFd);
    CloseFd(process.ChildOutputFd);
    CloseFd(process.OutputFd);
    CloseFd(process.InputFd);
    CloseFd(process.EndFd);
}

bool LowerPriority(pid_t pid) {
    constexpr int kNiceSteps = 10, kLowestNice = 19;
    // Not constexpr: the kernel headers of Debian 13 make this macro a call of an inline function.
    const int kLowestBestEffort = IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, IOPRIO_NR_LEVELS - 1);
    // The child started with the nice value of the thread that started it: this one.
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (own == -1 && errno != 0) return false;
    const int nice = std::min(own + kNiceSteps, kLowestNice);

    // Both settings belong to each thread; a thread started after the first pass inherits them.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    int refused = 0;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<pid_t> threads{pid};
        if (DIR* dir = ::opendir(tasks.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (const long id = std::strtol(entry->d_name, nullptr, 10); id > 0 && id != pid)
                    threads.push_back(pid_t(id));
            ::closedir(dir);
        }
        for (const pid_t thread : threads) {
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, id_t(thread));
            if (current == -1 && errno != 0) continue; // the thread has ended
            if (current < nice && ::setpriority(PRIO_PROCESS, id_t(thread), nice) != 0 && errno != ESRCH)
                refused = errno;
            const long io = ::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, thread);
            if (io >= 0 && IOPRIO_PRIO_CLASS(io) != IOPRIO_CLASS_IDLE &&
                ::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, thread, kLowestBestEffort) != 0 &&
                errno != ESRCH)
                refused = errno;
        }
    }
    errno = refused;
    return refused == 0;
}

void TrimMemory() {
    ::malloc_trim(0);
}

namespace {

// An address no bus library can connect to, and none will start a daemon for.
constexpr const char* kNoSessionBus = "disabled:";

// The write end of the stop-signal pipe; a signal handler may touch nothing else.
volatile sig_atomic_t StopSignalWriteFd = -1;

void OnStopSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (StopSignalWriteFd >= 0) {
        // A full pipe already holds a stop request: losing this byte loses nothing.
        [[maybe_unused]] const ssize_t written = ::write(StopSignalWriteFd, &byte, 1);
    }
    errno = saved;
}

} // namespace

int WriteAll(int fd, const char* data, size_t size, long long at) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = at < 0 ? ::write(fd, data + done, size - done)
                                 : ::pwrite(fd, data + done, size - done, off_t(at + (long long)done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

int ReadAll(int fd, std::string& bytes, size_t maxBytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (bytes.size() + size_t(n) > maxBytes) return EFBIG;
        bytes.append(buffer, size_t(n));
    }
}

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return std::strcmp(address, kNoSessionBus) != 0;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 &&
           S_ISSOCK(info.st_mode);
}

void KeepWithoutSessionBus() {
    if (!HasSessionBus()) ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoSessionBus, 1);
}

int CatchStopSignals() {
    static int readFd = -1;
    if (readFd >= 0) return readFd;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    StopSignalWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0 ||
        ::sigaction(SIGHUP, &action, nullptr) != 0) {
        ReleaseStopSignals();
        StopSignalWriteFd = -1;
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    // Started programs get every signal's default back (SpawnProcess), so the encoder is not affected.
    ::signal(SIGPIPE, SIG_IGN);
    readFd = fds[0];
    return readFd;
}

int TakeCaughtSignal(int fd) {
    unsigned char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    return got == 1 ? int(byte) : 0;
}

void ReleaseStopSignals() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

void HoldStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        const int held = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

bool IsTerminal(int fd) {
    return ::isatty(fd) == 1;
}

int TerminalColumns(int fd) {
    struct winsize size {};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace Platform
