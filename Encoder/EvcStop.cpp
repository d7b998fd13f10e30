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
// async-signal-safe calls: unlink, write, signal, the signal mask, raise, _exit.
char g_tempPath[4096];
std::atomic<bool> g_haveTemp{false};

bool IsCrash(int sig) {
    return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGABRT ||
           sig == SIGSYS || sig == SIGTRAP;
}

extern "C" void OnStopSignal(int sig) {
    if (g_haveTemp.load()) unlink(g_tempPath);
    static const char message[] = "\nevc: error: stopped by a signal; no output was written\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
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

void SetTemporaryFile(const std::string& path) {
    g_haveTemp.store(false);
    if (path.empty() || path.size() >= sizeof g_tempPath) return;
    std::memcpy(g_tempPath, path.c_str(), path.size() + 1);
    g_haveTemp.store(true);
}

} // namespace evc
