// The program the Windows platform test starts: it does one thing its first argument names, so that each
// case sees a real child through the platform layer.
//   args A B ...       each argument on a line of its own, as hex of its UTF-8 bytes
//   print OUT ERR CODE OUT on standard output, ERR on standard error, then exits with CODE (0x... allowed)
//   sleep MS           waits, then exits 0
//   cwd                its working folder
//   self               its own file, as the platform tells it
//   stdin              reads its standard input to the end and says how much there was
//   burst N            writes N bytes at once, then waits
//   idle               puts itself in the idle class, says "ready", then waits
//   spawn CHILD        starts CHILD sleeping through the platform layer, says its id, then waits
//   stop               catches the stop signals, says "ready", then says which one came
//   held               closes its standard streams, holds them, and ends with 0 when they behave
#include "Platform.h"

#include <winsock2.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

void Write(DWORD stream, const std::string& text) {
    DWORD wrote = 0;
    ::WriteFile(::GetStdHandle(stream), text.data(), DWORD(text.size()), &wrote, nullptr);
}

void Say(const std::string& line) {
    Write(STD_OUTPUT_HANDLE, line + "\n");
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

int Held() {
    ::_close(0), ::_close(1), ::_close(2);
    Platform::HoldStandardStreams();
    wchar_t folder[MAX_PATH], name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"vth", 0, name);
    const int fd = ::_wopen(name, _O_WRONLY | _O_BINARY);
    int faults = 0;
    if (fd <= 2) faults |= 1;                  // a file took a standard stream's number
    if (::_write(1, "x", 1) == 1) faults |= 2; // standard output is held for reading only
    if (::_write(2, "x", 1) != 1) faults |= 4;
    if (fd >= 0) ::_close(fd);
    ::DeleteFileW(name);
    return faults;
}

int Stop() {
    const int fd = Platform::CatchStopSignals();
    if (fd < 0) return 2;
    if (Platform::TakeCaughtSignal(fd) != 0) return 3;
    Say("ready");
    // Waited for as an event loop would: the socket turns readable.
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(SOCKET(fd), &readable);
    timeval wait{60, 0};
    if (::select(0, &readable, nullptr, nullptr, &wait) != 1) {
        Say("none");
        return 1;
    }
    Say("caught " + std::to_string(Platform::TakeCaughtSignal(fd)));
    return 0;
}

int Spawn(const std::string& child) {
    Platform::TCapturedProcess process;
    if (!Platform::StartCaptured({child, "sleep", "600000"}, std::string(), process)) {
        Say("failed " + std::to_string(errno));
        return 1;
    }
    Say(std::to_string(process.Id));
    ::Sleep(INFINITE);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 100;
    const std::wstring mode = argv[1];
    if (mode == L"args") {
        for (int i = 2; i < argc; ++i)
            Say(Hex(Utf8(argv[i])));
        return 0;
    }
    if (mode == L"print" && argc == 5) {
        Write(STD_OUTPUT_HANDLE, Utf8(argv[2]));
        Write(STD_ERROR_HANDLE, Utf8(argv[3]));
        ::ExitProcess(UINT(std::wcstoul(argv[4], nullptr, 0)));
    }
    if (mode == L"sleep" && argc == 3) {
        ::Sleep(DWORD(std::wcstoul(argv[2], nullptr, 10)));
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t folder[32768];
        const DWORD size = ::GetCurrentDirectoryW(32768, folder);
        Say(Utf8(std::wstring(folder, size).c_str()));
        return 0;
    }
    if (mode == L"self") {
        Say(Platform::ExecutablePath());
        return 0;
    }
    if (mode == L"stdin") {
        std::string bytes;
        const int error = Platform::ReadAll(0, bytes);
        Say("read " + std::to_string(bytes.size()) + " error " + std::to_string(error));
        return 0;
    }
    if (mode == L"burst" && argc == 3) {
        Write(STD_OUTPUT_HANDLE, std::string(std::wcstoul(argv[2], nullptr, 10), 'x'));
        ::Sleep(600000);
        return 0;
    }
    if (mode == L"idle") {
        ::SetPriorityClass(::GetCurrentProcess(), IDLE_PRIORITY_CLASS);
        Say("ready");
        ::Sleep(600000);
        return 0;
    }
    if (mode == L"spawn" && argc == 3) return Spawn(Utf8(argv[2]));
    if (mode == L"stop") return Stop();
    if (mode == L"held") return Held();
    return 100;
}
