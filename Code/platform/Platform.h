// What the program needs from the operating system, as plain functions: starting a program with its
// output captured, the process list, ending processes, opening a folder, powering off and trimming memory.
// One implementation file per platform (linux/Platform_linux.cpp, windows/Platform_windows.cpp); CMake
// compiles only the one for the platform being built. README.md lists what a platform provides.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Platform {

// One running process. Zombies and kernel threads are not listed: they cannot be ended by a signal.
struct TProcessInfo {
    uint32_t Id = 0;
    uint32_t ParentId = 0;
    uint32_t Uid = 0;       // real user id (Windows: the last part of the owner's SID)
    uint64_t StartTime = 0; // clock ticks after boot; tells a process from a later one with the same id
                            // (Windows: its creation time in 100 ns steps; 0 when unreadable)
    std::string Name;       // the short name the kernel keeps (at most 15 characters; Windows: "evc.exe")
    std::string ExePath;    // the program file, when readable; empty otherwise
#ifdef _WIN32
    // The owner's whole SID ("S-1-5-21-..."), which alone tells a user; empty when unreadable.
    std::string UserSid;
#endif
};

std::vector<TProcessInfo> ListProcesses();
// True when the process belongs to the user running this program.
bool IsOwnProcess(const TProcessInfo& process);
// True when this program started the process (it is one of our children).
bool IsOwnChild(const TProcessInfo& process);
// Asking a process to end lets it tidy up (the encoder removes its temporary file); ending it by force
// does not wait for it. False when the process is gone (or its id now names another) or may not be ended.
enum class TEndRequest { Ask, Force };
bool EndProcess(const TProcessInfo& process, TEndRequest request);

// The running program's own file.
std::string ExecutablePath();

// A regular file this user may execute.
bool IsExecutableFile(const std::string& path);

// Starts argv[0] with the given working folder; standard input from stdinFd, standard output and error
// into outputFd. No shell is involved. The program is asked to end (SIGTERM) when this one ends, however
// it ends. False (with errno kept) when the program cannot be started.
bool SpawnProcess(const std::vector<std::string>& argv, const std::string& workingFolder, int stdinFd,
                  int outputFd, pid_t& pid);

// A started program whose standard output and error go into one pipe that this program reads. Our own
// copies of the program's pipe ends stay open until the end, so its end is told by its exit, never by the
// end of the pipe; nothing is ever written to its standard input.
struct TCapturedProcess {
    pid_t Id = -1;
    int OutputFd = -1; // the read end, non-blocking
    int InputFd = -1;  // the write end of its standard input
    int ChildInputFd = -1, ChildOutputFd = -1;
    int EndFd = -1; // readable once the program has ended; -1 where the system cannot tell it so
    bool Ended = false;
    std::string EndText; // after the end: "exit status 1", "signal 15"; empty after a clean end
#ifdef _WIN32
    // The process itself: tells its end and exit code, and keeps its id from passing to another process
    // until CloseCaptured. The descriptors above are the C runtime's, over the pipe's and NUL's handles.
    void* Handle = nullptr;
#endif
};

// Starts argv[0] in the working folder with its output captured. False (with errno kept, every pipe
// closed) when a pipe or the start failed.
bool StartCaptured(const std::vector<std::string>& argv, const std::string& workingFolder,
                   TCapturedProcess& process);
// The bytes waiting in the pipe, without taking them and without blocking.
int BytesWaiting(const TCapturedProcess& process);
// Reads up to size bytes; 0 or less when nothing could be read.
long ReadOutput(TCapturedProcess& process, char* buffer, size_t size);
// Collects the program's end without waiting; true once it has ended (EndText then says how).
bool CollectEnd(TCapturedProcess& process);
// Asks the started program to end, or ends it by force; false when it has ended already.
bool EndCaptured(const TCapturedProcess& process, TEndRequest request);
// Closes every pipe end; the program itself is left alone.
void CloseCaptured(TCapturedProcess& process);

// Puts a started program below this one, so that the windows keep answering while it works: ten steps
// nicer (at most 19) and the lowest best-effort I/O level, for each of its threads. A program already
// lower keeps its priority; an idle I/O class stays idle. False when the system refused a change.
bool LowerPriority(pid_t pid);

// Opening a folder in the desktop's file manager and powering the machine off each go through one
// replaceable function, so that tests never open a window or switch a machine off.
using TOpenFolderHandler = std::function<bool(const std::string& folder)>;
using TPowerOffHandler = std::function<bool()>;
// Installs a handler; an empty one puts the real one back. Returns the one it replaces.
TOpenFolderHandler SetOpenFolderHandler(TOpenFolderHandler handler);
TPowerOffHandler SetPowerOffHandler(TPowerOffHandler handler);
bool OpenFolder(const std::string& folder);
bool PowerOff();

// Hands freed heap memory back to the system.
void TrimMemory();

// True when this session has a message bus: its address is given, or the user's runtime folder holds its
// socket.
bool HasSessionBus();
// Without a session bus, names none for this program and the programs it starts, so that nothing launches
// a bus daemon on its behalf (one that would outlive it); a notification then simply is not shown.
void KeepWithoutSessionBus();

// Ctrl+C (SIGINT), SIGTERM and a closed terminal (SIGHUP) turned into bytes on a pipe that an event loop
// can watch, so that a batch without a window stops its encoder as Stop does rather than dying with the
// encoder still at work. A reader of its report that goes away (a closed pipe) no longer ends the program
// either: the write just fails. Returns the pipe's read end (non-blocking), or -1 when the signals could
// not be caught. On Windows the console's Ctrl+C (SIGINT), Ctrl+Break and closing (SIGTERM) arrive on a
// connected socket instead, since only a socket is what an event loop there can watch.
int CatchStopSignals();
// The next caught signal waiting on that pipe; 0 when none is waiting.
int TakeCaughtSignal(int fd);
// Puts the default handling of those two signals back (the pipe stays).
void ReleaseStopSignals();

// Writes all the bytes, going on after an interrupted call; with at >= 0 from that position of the file
// rather than its current one. 0 when all are written, else the error (ENOSPC when a write takes none).
int WriteAll(int fd, const char* data, size_t size, long long at = -1);
// Reads to the end, going on after an interrupted call, and appends what it read to bytes. 0 at the end,
// else the error (EFBIG once bytes would hold more than maxBytes).
int ReadAll(int fd, std::string& bytes, size_t maxBytes = std::string::npos);

// Started with a standard stream closed, the first pipe or file opened would take its number (and the
// report written there would land in it): each closed one is held open on /dev/null first. A closed
// standard output is held for reading only, so that a report written to it fails as it would have.
void HoldStandardStreams();

// Whether the descriptor is a terminal, and how many columns it has (80 when it does not say).
bool IsTerminal(int fd);
int TerminalColumns(int fd);

} // namespace Platform
