#include "EvcStop.h"

#include "EvcTranscode.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace evc {

namespace {

// Written before the handler may need it and read only by the handler, which may only make
// async-signal-safe calls: unlink, strlen, write, signal, the signal mask, raise, _exit.
char g_tempName[256];
std::atomic<int> g_tempFolder{-1}; // the folder's descriptor while a hidden name exists
std::atomic<bool> g_named{false};

bool IsCrash(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT ||
           sig == SIGSYS || sig == SIGTRAP;
}

// What a fault is called, for the line that says the run crashed.
const char* CrashName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "a segmentation fault";
    case SIGBUS:
        return "a bus error";
    case SIGILL:
        return "an illegal instruction";
    case SIGFPE:
        return "an arithmetic fault";
    case SIGABRT:
        return "an abort";
    case SIGSYS:
        return "a bad system call";
    default:
        return "a trap";
    }
}

void Say(const char* text) {
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

extern "C" void OnStopSignal(int sig) {
    const int folder = g_tempFolder.load();
    if (folder >= 0) unlinkat(folder, g_tempName, 0);
    // Once the file has its name it is complete, and it stays.
    const bool named = g_named.load();
    if (IsCrash(sig)) {
        // A fault is a crash, whoever raised it: not a stop that someone asked for.
        Say(kCrashedStart);
        Say(CrashName(sig));
        Say(named ? kCrashedKeptEnd : kCrashedEnd);
    } else {
        Say(named ? kStoppedKeptLine : kStoppedLine);
    }
    if (IsCrash(sig)) {
        // A fault stays a fault for whoever looks at how evc ended.
        signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        raise(sig);
    }
    _exit(kExitStopped);
}

} // namespace

void InstallStopHandler() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStopSignal;
    sigfillset(&sa.sa_mask);
    // Every signal whose default is to end the program and that can be caught.
    for (int sig :
         {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
          SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR, SIGSYS,  SIGXCPU}) {
        sigaction(sig, &sa, nullptr);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        sigaction(sig, &sa, nullptr);
    // The application may close its end of the pipe; a failed write is not a reason to die. A file grown
    // past the size limit fails its write instead, and the run ends with that reason.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}

void SetTemporaryFile(const sys::Folder& folder, const std::string& name) {
    g_tempFolder.store(-1);
    if (folder.fd < 0 || name.empty() || name.size() >= sizeof g_tempName) return;
    std::memcpy(g_tempName, name.c_str(), name.size() + 1);
    g_tempFolder.store(folder.fd);
}

void SetOutputNamed(bool named) {
    g_named.store(named);
}

} // namespace evc
