#include "EvcStop.h"

#include "EvcTranscode.h"
#include "EvcWindows.h"

#include <windows.h>

#include <csignal>
#include <cstring>
#include <io.h>
#include <mutex>

namespace evc {

namespace {

// The console's handler runs on a thread of its own while the conversion goes on: whoever changes what a
// stop must remove, or acts on a stop, holds the lock. A stop never lets go of it, as evc ends there.
std::mutex g_mutex;
std::wstring g_tempPath; // the hidden output while it has that name
bool g_named = false;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;

// The status the newer C libraries end an abort with; the old one's exit code 3 would read as a bad input.
constexpr UINT kAbortStatus = 0xC0000409;

void Say(const char* text) {
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(2)), text, static_cast<DWORD>(std::strlen(text)),
              &written, nullptr);
}

// The hidden file goes (it is deleted once evc's handle closes as the process ends), and the last line
// says why evc ended: stopped, or the crash named.
void Leave(const char* crash) {
    if (!g_tempPath.empty()) DeleteFileW(g_tempPath.c_str());
    if (crash) {
        Say(kCrashedStart);
        Say(crash);
        Say(g_named ? kCrashedKeptEnd : kCrashedEnd);
    } else {
        Say(g_named ? kStoppedKeptLine : kStoppedLine);
    }
}

// Ctrl+C, Ctrl+Break, the console closed, logging off or shutting down: evc is asked to end.
BOOL WINAPI OnConsoleEvent(DWORD) {
    g_mutex.lock();
    Leave(nullptr);
    TerminateProcess(GetCurrentProcess(), kExitStopped);
    return TRUE;
}

const char* CrashName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return "an access violation";
    case EXCEPTION_STACK_OVERFLOW:
        return "a stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return "an illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        return "an arithmetic fault";
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
        return "a trap";
    default:
        return "an exception";
    }
}

// A fault no one handled. Its thread may hold the lock, so it is not taken: the process ends with the
// fault right after, as the fault's own status, for whoever looks at how evc ended.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
    Leave(CrashName(info->ExceptionRecord->ExceptionCode));
    return g_previousFilter ? g_previousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) {
    Leave("an abort");
    TerminateProcess(GetCurrentProcess(), kAbortStatus);
}

} // namespace

void InstallStopHandler() {
    // A program run for another has no one to answer a dialog: a crash or a drive without its disk is
    // reported, never asked about.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    g_previousFilter = SetUnhandledExceptionFilter(OnCrash);
    std::signal(SIGABRT, OnAbort);
}

void SetTemporaryFile(const sys::Folder& folder, const std::string& name) {
    std::wstring path = name.empty() ? std::wstring() : sys::WidePath(sys::Join(folder.path, name));
    std::lock_guard lock(g_mutex);
    g_tempPath.swap(path);
}

void SetOutputNamed(bool named) {
    std::lock_guard lock(g_mutex);
    g_named = named;
}

} // namespace evc
