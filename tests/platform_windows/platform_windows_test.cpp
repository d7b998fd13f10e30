// The Windows platform layer against real children (platform_child.exe beside this program): captured
// output, how a program ended, the command line's quoting, the working folder, the job that ends a program
// with the one that started it, the process list and its guards against a reused id, priorities, the
// console's stop requests, files and descriptors. Built with mingw and run under Wine by run.sh; GoogleTest
// has no Windows build here, so the cases are plain functions and each failed expectation is printed.
#include "Platform.h"

#include <winsock2.h>

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both counters run over the whole program: main compares g_failures before and after each case to
// decide whether that case failed, and g_skips only feeds the closing summary line.
int g_failures = 0, g_skips = 0;
// Atomic because the watchdog thread started in main reads it to name the case that hung, while
// the main thread rewrites it before each case.
std::atomic<const char*> g_case{""};

// Each failure is flushed at once, so it is already printed when the watchdog ends the process
// with ExitProcess and the C runtime buffers are never flushed.
void Expect(bool ok, const std::string& what) {
    if (ok) return;
    ++g_failures;
    std::printf("  FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

// Strings and C strings are shown in quotes and everything else goes through std::to_string, so
// only arithmetic types and types convertible to std::string can be compared; a bool is shown as 0
// or 1.
template <typename T> std::string Shown(const T& value) {
    if constexpr (std::is_convertible_v<T, std::string>)
        return "\"" + std::string(value) + "\"";
    else
        return std::to_string(value);
}

// The message is built even when the values match, which costs only time; the comparison uses the
// operator== of the two types as given.
template <typename A, typename B>
void ExpectEqual(const A& actual, const B& expected, const std::string& what) {
    Expect(actual == expected, what + ": got " + Shown(actual) + ", expected " + Shown(expected));
}

// Marks something the environment could not show, such as no console or no deep folder; it is not
// counted as a failure, so the run can still end with 0.
void Skip(const std::string& why) {
    ++g_skips;
    std::printf("  NOT SHOWN: %s\n", why.c_str());
    std::fflush(stdout);
}

// GetConsoleProcessList returns 0 only when no console is attached; otherwise it returns the full
// count even when that exceeds the one-entry buffer, so one entry is enough for the test.
bool HasConsole() {
    DWORD one = 0;
    return ::GetConsoleProcessList(&one, 1) != 0;
}

// The explicit length keeps the terminator out of the result; an empty text gives size 0 and an
// empty wstring.
std::wstring Wide(const std::string& text) {
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

// Keeps the trailing '/', so names can be appended directly; with no '/' at all, rfind gives npos,
// npos + 1 wraps to 0, and the result is empty.
std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/') + 1);
}

// Ordinal comparison with case ignored, because the paths and names the platform reports may
// differ from the expected ones only in letter case.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return ::CompareStringOrdinal(Wide(a).c_str(), -1, Wide(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Computed once on first use; every helper path below hangs off the folder this program's file
// lies in.
const std::string& Here() {
    static const std::string folder = Folder(Platform::ExecutablePath());
    return folder;
}

std::string Child() {
    return Here() + "platform_child.exe";
}

std::string Work() {
    return Here() + "work/";
}

// A folder that already exists counts as made; only the last component is created, so parents must
// exist first.
bool MakeFolder(const std::string& path) {
    return ::CreateDirectoryW(Wide(path).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// FALSE lets the copy overwrite a file left by an earlier run.
bool CopyChild(const std::string& to) {
    return ::CopyFileW(Wide(Child()).c_str(), Wide(to).c_str(), FALSE) != 0;
}

// CREATE_ALWAYS truncates an existing file; the write counts as done only when every byte went out
// in the single WriteFile call.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD wrote = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &wrote, nullptr) && wrote == bytes.size();
    ::CloseHandle(file);
    return ok;
}

// One read of at most 64 KiB, so a larger file comes back cut short; a file that cannot be opened
// gives a marker text that no expectation in this file equals.
std::string ReadFileBytes(const std::string& path) {
    const HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    ::CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

// Takes what is waiting, the way the runner does: never more than was reported.
void Drain(Platform::TCapturedProcess& process, std::string& output) {
    char buffer[1023];
    while (Platform::BytesWaiting(process) > 0) {
        const long n = Platform::ReadOutput(process, buffer, sizeof buffer);
        if (n <= 0) break;
        output.append(buffer, size_t(n));
    }
}

// Reads until the output holds `text` or the program has ended.
bool ReadUntil(Platform::TCapturedProcess& process, std::string& output, const std::string& text) {
    // 3000 rounds of 10 ms bound the wait to about 30 seconds, below the watchdog's two minutes.
    for (int i = 0; i < 3000; ++i) {
        Drain(process, output);
        if (output.find(text) != std::string::npos) return true;
        // Output can arrive between the drain and the end, so after the end is collected the pipe
        // is drained once more before the final check.
        if (Platform::CollectEnd(process)) {
            Drain(process, output);
            return output.find(text) != std::string::npos;
        }
        ::Sleep(10);
    }
    return false;
}

// Error holds errno from a failed start, and 0 otherwise; EndText is the platform's account of the
// end: empty for exit code 0, for example "exit status 1", or "signal 11" for an access violation.
struct TRun {
    bool Started = false;
    int Error = 0;
    std::string Output, EndText;
};

// Runs a program to its end with its output captured.
TRun Run(const std::vector<std::string>& argv, const std::string& folder = std::string()) {
    // Draining while the child runs keeps a child that writes more than a pipe holds from blocking
    // on a full pipe; the drain after CollectEnd picks up what was written last.
    TRun run;
    Platform::TCapturedProcess process;
    run.Started = Platform::StartCaptured(argv, folder, process);
    // errno is read right after the call, before any other call can change it.
    run.Error = run.Started ? 0 : errno;
    // Nothing was opened on a failed start, so there is nothing to close.
    if (!run.Started) return run;
    while (!Platform::CollectEnd(process)) {
        Drain(process, run.Output);
        ::Sleep(10);
    }
    Drain(process, run.Output);
    run.EndText = process.EndText;
    Platform::CloseCaptured(process);
    return run;
}

// A linear search over a fresh snapshot, so each call sees the process list as it stands at that
// moment; nullopt means the id is not listed.
std::optional<Platform::TProcessInfo> Listed(uint32_t id) {
    for (const Platform::TProcessInfo& process : Platform::ListProcesses())
        if (process.Id == id) return process;
    return std::nullopt;
}

// Any failure to open the process, not only one that is already gone, counts as ended.
bool EndsWithin(DWORD id, DWORD milliseconds) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
    if (!process) return true; // gone already
    const bool ended = ::WaitForSingleObject(process, milliseconds) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// A zero timeout asks without waiting: WAIT_TIMEOUT means the process object is not yet signalled.
bool StillRunning(HANDLE process) {
    return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

// A started child that is ended by force whatever the case did with it.
struct TSleeper {
    // Filled by StartCaptured; a Handle left null marks a start that failed, or one already
    // cleaned up.
    Platform::TCapturedProcess Process;
    bool Started = false;
    // The default argument sleeps 600000 ms, ten minutes, long enough to outlast any case, so
    // every end it meets comes from the case or from the destructor.
    explicit TSleeper(const std::vector<std::string>& argv = {Child(), "sleep", "600000"}) {
        Started = Platform::StartCaptured(argv, std::string(), Process);
    }
    // Terminating first guarantees the child is gone before its descriptors and handle are closed,
    // even when the case returned early after a failed expectation.
    ~TSleeper() {
        if (Process.Handle) ::TerminateProcess(Process.Handle, 1);
        Platform::CloseCaptured(Process);
    }
};

// ---- Cases ----------------------------------------------------------------------------------------------

void OutputIsReadWholeAndTheEndIsTold() {
    // Out and Err are what the child prints on its two streams, Code is its exit code as text
    // (wcstoul with base 0 takes the 0x form), and EndText is what the platform should report.
    struct TCase {
        const char *Out, *Err, *Code, *EndText;
    };
    // Crashes read as the signal the runtime gives that fault, so that the batch tells them as crashes.
    const TCase cases[] = {
        {"out\nput\n", "error é\n", "0", ""},
        {"", "", "1", "exit status 1"},
        {"", "", "255", "exit status 255"},
        {"", "", "0xC0000005", "signal 11"},              // access violation
        {"", "", "0xC0000094", "signal 8"},               // integer divide by zero
        {"", "", "0xC000001D", "signal 4"},               // illegal instruction
        {"", "", "0xC0000409", "signal 22"},              // fail-fast, the newer runtime's abort
        {"", "", "0xC000013A", "signal 2"},               // ended by Ctrl+C or Ctrl+Break
        {"", "", "0xC0000135", "exit status 0xC0000135"}, // a library not found
    };
    // Output and errors share one captured pipe, so the expected text is Out followed by Err, in
    // that order, because the child writes them one after the other before it exits.
    for (const TCase& c : cases) {
        const TRun run = Run({Child(), "print", c.Out, c.Err, c.Code});
        Expect(run.Started, std::string("started for code ") + c.Code);
        ExpectEqual(run.Output, std::string(c.Out) + c.Err, std::string("output for code ") + c.Code);
        ExpectEqual(run.EndText, std::string(c.EndText), std::string("end text for code ") + c.Code);
    }
}

void ArgumentsArriveAsGiven() {
    // Each entry exercises a rule of Windows command-line quoting: empty arguments, blanks, tabs,
    // quotes, and runs of backslashes before a quote or at the end, plus non-ASCII text that must
    // survive as UTF-8.
    const std::vector<std::string> arguments = {
        "plain",
        "with space",
        "",
        "tab\there",
        "quote\"inside",
        "\"",
        "trailing backslash\\",
        "trailing\\\\",
        "back\\slash",
        "\\\\server\\share\\",
        "back\\\"quote",
        "two \\\\\"quotes\"",
        "C:\\Program Files\\",
        "日本語",
        "é",
        "mixed 日本 é \"x\" \\",
        "  ",
    };
    std::string expected;
    // The same hex coding the child applies to each argument, two lowercase digits per byte and
    // one line per argument, so the whole output can be compared as one string.
    static const char digits[] = "0123456789abcdef";
    for (const std::string& argument : arguments) {
        for (const unsigned char c : argument)
            expected += {digits[c >> 4], digits[c & 15]};
        expected += "\n";
    }
    std::vector<std::string> argv = {Child(), "args"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    TRun run = Run(argv);
    Expect(run.Started, "started with the argument table");
    ExpectEqual(run.Output, expected, "arguments as the child's runtime split them");

    // The program's own path, with a blank and letters beyond ASCII in it.
    const std::string folder = Work() + "dir with space é 日本/";
    // The copy's path holds a blank and non-ASCII letters, so the program's own name must also be
    // quoted and encoded correctly.
    Expect(MakeFolder(folder) && CopyChild(folder + "child ü.exe"), "copied the child to " + folder);
    run = Run({folder + "child ü.exe", "args", "x y"});
    Expect(run.Started, "started from a path with blanks and non-ASCII letters");
    // "x y" as hex: 'x' is 0x78, the blank 0x20 and 'y' 0x79.
    ExpectEqual(run.Output, std::string("782079\n"), "argument after such a program path");
}

void RunsInTheGivenFolder() {
    // No trailing slash, so the child's report can be compared with it directly.
    const std::string folder = Work() + "folder 日本 é";
    Expect(MakeFolder(folder) && CopyChild(folder + "/relative.exe"), "copied the child to " + folder);
    TRun run = Run({Child(), "cwd"}, folder);
    Expect(run.Started, "started in " + folder);
    // Only the first line is kept, and the child's backslashes are turned into '/' before the
    // comparison.
    std::string told = run.Output.substr(0, run.Output.find('\n'));
    for (char& c : told)
        if (c == '\\') c = '/';
    Expect(SameIgnoringCase(told, folder),
           "working folder: got \"" + told + "\", expected \"" + folder + "\"");

    // A drive's root, as a folder path stripped of its last '/' gives it, while this program works in
    // another folder of that drive.
    wchar_t own[MAX_PATH];
    // Saved so that this program's own working folder is put back whatever the platform does with
    // "C:".
    const DWORD ownSize = ::GetCurrentDirectoryW(MAX_PATH, own);
    // With this program inside C:\windows, a bare "C:" taken as drive-relative would resolve to
    // that folder; the expectation asks the platform to take it as the drive's root.
    Expect(::SetCurrentDirectoryW(L"C:\\windows"), "changed into C:\\windows");
    run = Run({Child(), "cwd"}, "C:");
    ::SetCurrentDirectoryW(std::wstring(own, ownSize).c_str());
    // The child prints the folder as Windows gives it, with a backslash, and this expectation is
    // checked only after the folder has been restored.
    ExpectEqual(run.Output, std::string("C:\\\n"), "working folder of a drive's root");

    // As after a change of folder on Linux, a relative program name starts from the given folder.
    run = Run({"relative.exe", "args", "r"}, folder);
    Expect(run.Started, "a relative program name found in the working folder");
    ExpectEqual(run.Output, std::string("72\n"), "output of the relatively named program");
}

void StartFailuresCloseEverything() {
    const std::string text = Work() + "text.exe";
    // A file with a program's extension but text inside, which the system refuses to load as a
    // program.
    Expect(WriteFileBytes(text, "not a program\r\n"), "wrote " + text);
    struct TCase {
        const char* What;
        std::vector<std::string> Argv;
        std::string Folder;
        int Error;
    };
    // Each case states the errno the platform must set; a missing program and a missing working
    // folder both report ENOENT.
    const TCase cases[] = {
        {"no arguments", {}, "", ENOENT},
        {"an empty program name", {""}, "", ENOENT},
        {"a missing program", {Work() + "missing.exe"}, "", ENOENT},
        {"a missing working folder", {Child(), "cwd"}, Work() + "no such folder", ENOENT},
        {"a file that is no program", {text}, "", ENOEXEC},
    };
    for (const TCase& c : cases) {
        Platform::TCapturedProcess process;
        // Reset first, so a value left by an earlier call cannot pass for the one the platform
        // sets.
        errno = 0;
        const bool started = Platform::StartCaptured(c.Argv, c.Folder, process);
        const int error = errno;
        Expect(!started, std::string("refused: ") + c.What);
        ExpectEqual(error, c.Error, std::string("errno for ") + c.What);
        // After a refused start every descriptor must be negative and the handle null; otherwise
        // each failure would leave pipes open.
        Expect(process.OutputFd < 0 && process.ChildOutputFd < 0 && process.ChildInputFd < 0 &&
                   process.InputFd < 0 && process.Handle == nullptr,
               std::string("nothing left open after ") + c.What);
        // Reached only if a case unexpectedly started, so the child's pipes are not left open.
        if (started) Platform::CloseCaptured(process);
    }
}

void SpawnTakesTheGivenDescriptors() {
    const std::string path = Work() + "spawned.txt";
    // NUL gives the child an input that is at its end at once.
    const int input = ::_wopen(L"NUL", _O_RDONLY | _O_BINARY);
    const int output = ::_wopen(Wide(path).c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    pid_t pid = 0;
    Expect(
        Platform::SpawnProcess({Child(), "print", "to the file", " and on", "0"}, Work(), input, output, pid),
        "spawned");
    // pid is converted to a Windows process id to wait on; the file is read only after the child
    // has ended and both descriptors are closed.
    Expect(EndsWithin(DWORD(pid), 20000), "the spawned program ended");
    ::_close(input), ::_close(output);
    // Both of the child's streams went to the one output descriptor, so the two texts arrive
    // joined, standard output first.
    ExpectEqual(ReadFileBytes(path), std::string("to the file and on"), "what it wrote");

    errno = 0;
    // -1 as the input descriptor must be refused with EBADF before anything is started.
    Expect(!Platform::SpawnProcess({Child(), "sleep", "0"}, Work(), -1, 1, pid),
           "a closed descriptor refused");
    ExpectEqual(errno, EBADF, "errno for a closed descriptor");
}

void StandardInputIsEmpty() {
    // A program reading its input would otherwise wait for ever for a line nobody writes.
    const TRun run = Run({Child(), "stdin"});
    ExpectEqual(run.Output, std::string("read 0 error 0\n"), "the child's standard input");
}

void AReadNeverWaitsOnceBytesWereReported() {
    // Exactly two blocks: the runner's third read comes to an empty pipe while the program still runs.
    TSleeper writer({Child(), "burst", "2046"});
    Expect(writer.Started, "started the writer");
    int waiting = 0;
    // Waits up to about 30 seconds for all 2046 bytes to be reported, since the writer may still
    // be writing when the first counts are taken.
    for (int i = 0; i < 3000 && (waiting = Platform::BytesWaiting(writer.Process)) < 2046; ++i)
        ::Sleep(10);
    ExpectEqual(waiting, 2046, "bytes waiting");
    char buffer[1023];
    std::vector<long> reads;
    // The child keeps running after its write, so the third read meets an empty pipe that is still
    // open; a blocking read would hang there until the watchdog fires.
    for (int i = 0; i < 3; ++i)
        reads.push_back(Platform::ReadOutput(writer.Process, buffer, sizeof buffer));
    ExpectEqual(reads[0], 1023L, "first read");
    ExpectEqual(reads[1], 1023L, "second read");
    Expect(reads[2] <= 0, "the read of an empty pipe returned at once, with nothing");
    ExpectEqual(Platform::BytesWaiting(writer.Process), 0, "bytes waiting after the reads");
}

void AForcedEndIsToldAndEndsOnce() {
    TSleeper sleeper;
    Expect(sleeper.Started, "started the sleeper");
    // A sleeping child has no end to collect yet, so CollectEnd must return false.
    Expect(!Platform::CollectEnd(sleeper.Process), "running");
    Expect(Platform::EndCaptured(sleeper.Process, Platform::TEndRequest::Force), "ended by force");
    // The forced end need not be collected at once; up to about 30 seconds are allowed.
    for (int i = 0; i < 3000 && !Platform::CollectEnd(sleeper.Process); ++i)
        ::Sleep(10);
    Expect(sleeper.Process.Ended, "its end collected");
    // A forced end makes the child exit with code 1, which is reported as a plain exit status and
    // not as a signal.
    ExpectEqual(sleeper.Process.EndText, std::string("exit status 1"), "a forced end");
    // Once the end was collected, another request must be refused, even though TSleeper still
    // holds the handle.
    Expect(!Platform::EndCaptured(sleeper.Process, Platform::TEndRequest::Force), "no second end");
}

void TheListShowsOurChildAndOnlyLiveOnes() {
    TSleeper sleeper;
    Expect(sleeper.Started, "started the sleeper");
    const std::optional<Platform::TProcessInfo> child = Listed(uint32_t(sleeper.Process.Id));
    Expect(child.has_value(), "the child is listed");
    if (child) {
        ExpectEqual(child->ParentId, uint32_t(::GetCurrentProcessId()), "the child's parent");
        Expect(Platform::IsOwnChild(*child), "the child is ours");
        Expect(Platform::IsOwnProcess(*child), "the child belongs to our user");
        Expect(SameIgnoringCase(child->Name, "platform_child.exe"), "the child's name: " + child->Name);
        Expect(SameIgnoringCase(child->ExePath, Child()), "the child's file: " + child->ExePath);
        // A start time of 0 would make the child fail the IsOwnChild check, which treats 0 as
        // unknown.
        Expect(child->StartTime != 0, "the child's start time");
    }
    const std::optional<Platform::TProcessInfo> self = Listed(::GetCurrentProcessId());
    // This program's own entry is ours but not our child, because its parent is another process.
    Expect(self && Platform::IsOwnProcess(*self) && !Platform::IsOwnChild(*self),
           "this program is ours, no child");

    // Ended but still held by our handle: no request can end it any more, so it is not listed.
    ::TerminateProcess(sleeper.Process.Handle, 1);
    ::WaitForSingleObject(sleeper.Process.Handle, 10000);
    Expect(!Listed(uint32_t(sleeper.Process.Id)).has_value(), "an ended child still held is not listed");
}

void OnlyAProcessStartedAfterUsIsOurChild() {
    const std::optional<Platform::TProcessInfo> self = Listed(::GetCurrentProcessId());
    Expect(self.has_value() && self->StartTime != 0, "this program's start time");
    // Without our own entry there is no start time to build the cases from.
    if (!self) return;
    struct TCase {
        const char* What;
        uint32_t Parent;
        uint64_t Start;
        bool Ours;
    };
    const uint32_t us = ::GetCurrentProcessId();
    // A process counts as our child only when its parent id is ours and its start time is known
    // and not earlier than ours; a child that started before us had an earlier process with our id
    // as its parent.
    const TCase cases[] = {
        {"started after us", us, self->StartTime + 10000000, true},
        {"started with us", us, self->StartTime, true},
        {"started before us: an earlier holder of our id was its parent", us, self->StartTime - 1, false},
        {"start time unknown", us, 0, false},
        {"another parent", us + 4, self->StartTime + 1, false},
    };
    for (const TCase& c : cases) {
        Platform::TProcessInfo info;
        // The Id is arbitrary, since only the parent and the start time decide the result.
        info.Id = 12345, info.ParentId = c.Parent, info.StartTime = c.Start;
        ExpectEqual(Platform::IsOwnChild(info), c.Ours, c.What);
    }
}

void EndProcessRefusesAnIdThatNamesAnotherProcess() {
    TSleeper sleeper;
    std::optional<Platform::TProcessInfo> listed = Listed(uint32_t(sleeper.Process.Id));
    Expect(listed.has_value(), "the child is listed");
    if (!listed) return;
    Platform::TProcessInfo earlier = *listed;
    // An info whose start time is just earlier than the real process's stands for an earlier
    // holder of the same id, so the end must be refused.
    earlier.StartTime -= 1;
    Expect(!Platform::EndProcess(earlier, Platform::TEndRequest::Force), "an earlier process with the id");
    Platform::TProcessInfo stranger = *listed;
    stranger.ParentId = 0;
    // Ctrl+Break may only name a group we started: any other id would reach the whole console.
    Expect(!Platform::EndProcess(stranger, Platform::TEndRequest::Ask), "asked to end one that is not ours");
    Platform::TProcessInfo self;
    self.Id = ::GetCurrentProcessId();
    // An info carrying only this program's id; the platform must never end the program that calls
    // it.
    Expect(!Platform::EndProcess(self, Platform::TEndRequest::Force), "this program itself");
    ::Sleep(100);
    Expect(StillRunning(sleeper.Process.Handle), "the child still runs after the refusals");

    Expect(Platform::EndProcess(*listed, Platform::TEndRequest::Force), "the listed child, by force");
    Expect(EndsWithin(listed->Id, 10000), "the child ended");
    // The child has ended, so the same info now names nothing that runs and must be refused.
    Expect(!Platform::EndProcess(*listed, Platform::TEndRequest::Force), "an ended child");
}

void TheJobEndsAChildWithItsParent() {
    // The parent is the helper, which starts a sleeper through the platform layer; killed as nothing can
    // clean up, it takes the sleeper with it.
    Platform::TCapturedProcess parent;
    Expect(Platform::StartCaptured({Child(), "spawn", Child()}, std::string(), parent), "started the parent");
    std::string output;
    Expect(ReadUntil(parent, output, "\n"), "the parent said its child's id");
    // strtoul stops at the newline; an id of 0 means the first line held no number.
    const DWORD child = DWORD(std::strtoul(output.c_str(), nullptr, 10));
    Expect(child != 0, "the child's id: " + output);
    const std::optional<Platform::TProcessInfo> listed = Listed(child);
    Expect(listed && listed->ParentId == uint32_t(parent.Id), "the grandchild is listed with its parent");
    Expect(listed && !Platform::IsOwnChild(*listed), "the grandchild is not our child");
    ::TerminateProcess(parent.Handle, 9);
    const bool ended = child != 0 && EndsWithin(child, 20000);
    Expect(ended, "the parent's child ended with it");
    // If the job failed, the grandchild is ended here so that it does not outlive the test.
    if (!ended && child != 0) {
        if (const HANDLE left = ::OpenProcess(PROCESS_TERMINATE, FALSE, child)) {
            ::TerminateProcess(left, 1);
            ::CloseHandle(left);
        }
    }
    Platform::CloseCaptured(parent);
}

void PriorityGoesDownNeverUp() {
    const DWORD own = ::GetPriorityClass(::GetCurrentProcess());
    // The expected classes assume a normal starting class, so any other class skips the case.
    if (own != NORMAL_PRIORITY_CLASS) {
        Skip("this program does not run at the normal class");
        return;
    }
    TSleeper sleeper;
    // A child at the normal class is set one step down, to below normal.
    Expect(Platform::LowerPriority(sleeper.Process.Id), "lowered");
    ExpectEqual(::GetPriorityClass(sleeper.Process.Handle), DWORD(BELOW_NORMAL_PRIORITY_CLASS),
                "the child's class");

    TSleeper idle({Child(), "idle"});
    std::string output;
    Expect(ReadUntil(idle.Process, output, "ready"), "the idle child is ready");
    // Lowering must succeed without raising a child already at the idle class, which is below
    // below-normal.
    Expect(Platform::LowerPriority(idle.Process.Id), "lowering an idle child");
    ExpectEqual(::GetPriorityClass(idle.Process.Handle), DWORD(IDLE_PRIORITY_CLASS), "an idle child's class");
}

void StopRequestsArriveOnTheSocket() {
    const int fd = Platform::CatchStopSignals();
    Expect(fd >= 0, "caught");
    // A second call must return the same socket, not open another one.
    ExpectEqual(Platform::CatchStopSignals(), fd, "the same socket when asked again");
    // TakeCaughtSignal returns 0 at once when nothing was caught, instead of waiting.
    ExpectEqual(Platform::TakeCaughtSignal(fd), 0, "nothing caught yet, and no wait for it");

    // Asked politely, the child (which catches the stop signals too) is told Ctrl+Break, its SIGTERM.
    {
        TSleeper stopper({Child(), "stop"});
        std::string output;
        Expect(ReadUntil(stopper.Process, output, "ready"), "the child catches the stop signals: " + output);
        // Ask sends Ctrl+Break to the child's group, which the child's platform layer reports as
        // 15, its SIGTERM; 2 means Ctrl+C arrived instead.
        const bool asked = Platform::EndCaptured(stopper.Process, Platform::TEndRequest::Ask);
        if (!asked) {
            Skip("no console control event could be sent to the child");
        } else {
            ReadUntil(stopper.Process, output, "caught");
            if (output.find("caught 2") != std::string::npos)
                Skip("Ctrl+Break itself: the system refused it, and Ctrl+C was sent instead");
            else
                Expect(output.find("caught 15") != std::string::npos, "the child's report: " + output);
        }
        ::Sleep(200);
        // After 200 ms our own socket must still hold nothing, because the request went to the
        // child's group only.
        ExpectEqual(Platform::TakeCaughtSignal(fd), 0, "the child's stop request did not reach this program");
    }

    // The user's Ctrl+C on our console reaches this program on the socket, which turns readable for an event
    // loop, and does not end it.
    if (!HasConsole()) {
        Skip("Ctrl+C from the console: this program runs without one");
    } else {
        // Group 0 means every process on this console, this program included; the handler must
        // report it and keep the program running.
        Expect(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0), "Ctrl+C sent to the console");
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(SOCKET(fd), &readable);
        timeval wait{20, 0};
        // The first argument of select is ignored by Winsock; 1 means the socket became readable
        // within 20 seconds.
        ExpectEqual(::select(0, &readable, nullptr, nullptr, &wait), 1, "the socket readable");
        ExpectEqual(Platform::TakeCaughtSignal(fd), SIGINT, "the signal taken");
        // A second take must find nothing, so a single Ctrl+C is reported once.
        ExpectEqual(Platform::TakeCaughtSignal(fd), 0, "one signal for one Ctrl+C");
    }
    // Released at the end so that later cases run with the default console handling.
    Platform::ReleaseStopSignals();
}

void ProgramPathsUseSlashes() {
    const std::string self = Platform::ExecutablePath();
    Expect(self.ends_with("/platform_windows_test.exe") && self.find('\\') == std::string::npos,
           "this program's path: " + self);
    const std::string folder = Work() + "own path 日本/";
    Expect(MakeFolder(folder) && CopyChild(folder + "self é.exe"), "copied the child to " + folder);
    TRun run = Run({folder + "self é.exe", "self"});
    ExpectEqual(run.Output, folder + "self é.exe\n", "the child's own path");

    // Deeper than the old limit of 260 characters.
    std::string deep = Work();
    // Each segment is 19 characters, so the loop stops at the first length of 300 or more, past
    // the 260-character limit.
    while (deep.size() < 300)
        deep += "deeper folder name/";
    const auto longPath = [](const std::string& path) {
        std::wstring wide = L"\\\\?\\" + Wide(path);
        for (wchar_t& c : wide)
            if (c == L'/') c = L'\\';
        return wide;
    };
    bool made = true;
    // Creates one folder per segment past Work(), from the shortest prefix to the longest; each
    // substr ends before its '/', and the loop stops at the first failure.
    for (size_t at = deep.find('/', Work().size()); made && at != std::string::npos;
         at = deep.find('/', at + 1))
        made = ::CreateDirectoryW(longPath(deep.substr(0, at)).c_str(), nullptr) ||
               ::GetLastError() == ERROR_ALREADY_EXISTS;
    const std::wstring target = longPath(deep + "self.exe");
    if (!made || !::CopyFileW(Wide(Child()).c_str(), target.c_str(), FALSE)) {
        Skip("no folder deeper than 260 characters could be made");
        return;
    }
    // Checked through the platform's own path handling, with the plain slash path and no prefix.
    Expect(Platform::IsExecutableFile(deep + "self.exe"),
           "a program deeper than 260 characters is executable");
    run = Run({deep + "self.exe", "self"});
    if (!run.Started)
        Skip("a program deeper than 260 characters could not be started (errno " + std::to_string(run.Error) +
             ")");
    else
        ExpectEqual(run.Output, deep + "self.exe\n", "the deep child's own path");
}

void OnlyProgramFilesAreExecutable() {
    const std::string folder = Work() + "exec 日本/";
    // folder.exe is made as a folder, so a name alone must not make a path executable.
    Expect(MakeFolder(folder) && MakeFolder(folder + "folder.exe") && CopyChild(folder + "copy.exe") &&
               WriteFileBytes(folder + "script.bat", "@echo off\r\n") &&
               WriteFileBytes(folder + "notes.txt", "text\r\n"),
           "made the files of " + folder);
    struct TCase {
        std::string Path;
        bool Executable;
    };
    // A different letter case still names the copy; a folder, a batch file, a text file, a missing
    // file, a device name and an empty path are all refused.
    const TCase cases[] = {
        {Child(), true},
        {folder + "copy.exe", true},
        {folder + "COPY.EXE", true},
        {folder + "folder.exe", false},
        {folder + "script.bat", false},
        {folder + "notes.txt", false},
        {folder + "missing.exe", false},
        {folder + "NUL.exe", false},
        {"", false},
    };
    for (const TCase& c : cases)
        ExpectEqual(Platform::IsExecutableFile(c.Path), c.Executable, "executable: " + c.Path);
}

void FilesTakeBytesAsTheyAre() {
    // A text-mode descriptor would write "\r\n" for "\n" and stop reading at Ctrl+Z.
    const std::string path = Work() + "bytes é.bin";
    // The 22 counted bytes include the literal's closing NUL, so the string ends in two NULs, one
    // after "three" and one after "four".
    const std::string bytes("one\ntwo\r\n\x1a three\0four", 22);
    // Opened in text mode on purpose: WriteAll must still put the bytes down unchanged.
    int fd = ::_wopen(Wide(path).c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_TEXT, 0600);
    Expect(fd >= 0, "opened " + path);
    ExpectEqual(Platform::WriteAll(fd, bytes.data(), bytes.size()), 0, "written");
    // At a given place, as pwrite: the descriptor's own position stays after what it wrote last.
    ExpectEqual(Platform::WriteAll(fd, "ON", 2, 0), 0, "written at the start");
    ExpectEqual(Platform::WriteAll(fd, "!", 1), 0, "written at the end");
    // _setmode returns the mode it replaces, so getting _O_TEXT back shows that WriteAll left the
    // descriptor in text mode.
    ExpectEqual(::_setmode(fd, _O_TEXT), int(_O_TEXT), "the descriptor's own mode kept");
    ::_close(fd);
    // Expected: the original bytes with their first two replaced by "ON" and a "!" appended, 23
    // bytes in all.
    const std::string expected = "ON" + bytes.substr(2) + "!";
    ExpectEqual(ReadFileBytes(path), expected, "the file's bytes");

    fd = ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_TEXT);
    std::string read;
    // Read through a text-mode descriptor, the Ctrl+Z and the "\r\n" must come back unchanged.
    ExpectEqual(Platform::ReadAll(fd, read), 0, "read to the end");
    ExpectEqual(read, expected, "the bytes read");
    ::_close(fd);
    fd = ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
    read.clear();
    // A limit of 10 below the file's 23 bytes must give EFBIG.
    ExpectEqual(Platform::ReadAll(fd, read, 10), EFBIG, "a limit below the file's size");
    ::_close(fd);
}

void NoTerminalWithoutAConsole() {
    const int file = ::_wopen(Wide(Work() + "plain.txt").c_str(), _O_CREAT | _O_WRONLY | _O_BINARY, 0600);
    const int nul = ::_wopen(L"NUL", _O_WRONLY | _O_BINARY);
    Expect(!Platform::IsTerminal(file), "a file is no terminal");
    Expect(!Platform::IsTerminal(nul), "NUL is no terminal");
    // A descriptor that is no terminal reports a width of 80 columns.
    ExpectEqual(Platform::TerminalColumns(file), 80, "columns of a file");
    ::_close(file), ::_close(nul);
}

void ClosedStandardStreamsAreHeld() {
    // The child ends with a bit mask of faults, so an empty end text means exit code 0; "exit
    // status 6", for example, would mean output writable and error not writable.
    const TRun run = Run({Child(), "held"});
    ExpectEqual(run.EndText, std::string(),
                "faults (1 a file took a stream's number, 2 output writable, "
                "4 error not writable)");
}

void OpenFolderOpensOnlyFolders() {
    // Opening a program file would run it, so it must be refused.
    Expect(!Platform::OpenFolder(Child()), "a program file is not opened (it would run)");
    Expect(!Platform::OpenFolder(Work() + "no such folder"), "a missing folder");
    // Taken before Explorer starts, so that processes started later can be told apart by their
    // start time.
    const std::optional<Platform::TProcessInfo> self = Listed(::GetCurrentProcessId());
    if (!Platform::OpenFolder(Work())) {
        Skip("Explorer could not be started for a folder");
        return;
    }
    // What it opened is closed again.
    ::Sleep(2000);
    // Only Explorer or Winefile processes started after this program are ended, so processes that
    // were running before the case are left alone.
    for (const Platform::TProcessInfo& process : Platform::ListProcesses())
        if (self && process.StartTime > self->StartTime && process.Id != ::GetCurrentProcessId() &&
            (SameIgnoringCase(process.Name, "explorer.exe") ||
             SameIgnoringCase(process.Name, "winefile.exe")))
            Platform::EndProcess(process, Platform::TEndRequest::Force);
}

} // namespace

int main() {
    // Run in this order, each case reading the counters before and after; a case builds its own
    // files under Work().
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"OutputIsReadWholeAndTheEndIsTold", OutputIsReadWholeAndTheEndIsTold},
        {"ArgumentsArriveAsGiven", ArgumentsArriveAsGiven},
        {"RunsInTheGivenFolder", RunsInTheGivenFolder},
        {"StartFailuresCloseEverything", StartFailuresCloseEverything},
        {"SpawnTakesTheGivenDescriptors", SpawnTakesTheGivenDescriptors},
        {"StandardInputIsEmpty", StandardInputIsEmpty},
        {"AReadNeverWaitsOnceBytesWereReported", AReadNeverWaitsOnceBytesWereReported},
        {"AForcedEndIsToldAndEndsOnce", AForcedEndIsToldAndEndsOnce},
        {"TheListShowsOurChildAndOnlyLiveOnes", TheListShowsOurChildAndOnlyLiveOnes},
        {"OnlyAProcessStartedAfterUsIsOurChild", OnlyAProcessStartedAfterUsIsOurChild},
        {"EndProcessRefusesAnIdThatNamesAnotherProcess", EndProcessRefusesAnIdThatNamesAnotherProcess},
        {"TheJobEndsAChildWithItsParent", TheJobEndsAChildWithItsParent},
        {"PriorityGoesDownNeverUp", PriorityGoesDownNeverUp},
        {"StopRequestsArriveOnTheSocket", StopRequestsArriveOnTheSocket},
        {"ProgramPathsUseSlashes", ProgramPathsUseSlashes},
        {"OnlyProgramFilesAreExecutable", OnlyProgramFilesAreExecutable},
        {"FilesTakeBytesAsTheyAre", FilesTakeBytesAsTheyAre},
        {"NoTerminalWithoutAConsole", NoTerminalWithoutAConsole},
        {"ClosedStandardStreamsAreHeld", ClosedStandardStreamsAreHeld},
        {"OpenFolderOpensOnlyFolders", OpenFolderOpensOnlyFolders},
    };
    // A case that hangs (a read that waits, a child that never ends) fails instead of holding the run.
    static std::atomic<ULONGLONG> caseStarted{::GetTickCount64()};
    // Detached, so it never blocks the program's exit; after 120 seconds without a reset it names
    // the case and exits with code 2, which tells a hang apart from failures.
    std::thread([] {
        while (::GetTickCount64() - caseStarted < 120000)
            ::Sleep(1000);
        std::printf("HUNG in %s\n", g_case.load());
        std::fflush(stdout);
        ::ExitProcess(2);
    }).detach();
    // Every case makes its folders and files inside this one, and MakeFolder creates only the last
    // component of a path.
    MakeFolder(Work());
    std::printf("Running %s a console\n", HasConsole() ? "with" : "without");
    int failedCases = 0;
    for (const auto& [name, test] : cases) {
        g_case = name;
        caseStarted = ::GetTickCount64();
        std::printf("[ RUN  ] %s\n", name);
        std::fflush(stdout);
        const int before = g_failures;
        test();
        // The comparison adds 1 when the case had at least one new failure, however many it had.
        failedCases += g_failures > before;
        std::printf("[ %s ] %s\n", g_failures > before ? "FAIL" : " OK ", name);
        std::fflush(stdout);
    }
    std::printf("%d of %zu cases failed; %d things not shown\n", failedCases, std::size(cases), g_skips);
    // Exits with 0 only when no case failed; skipped items alone do not fail the run.
    return failedCases == 0 ? 0 : 1;
}
