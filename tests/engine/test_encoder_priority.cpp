// The encoder runs below the application: a higher nice value and the lowest best-effort I/O level.
#include "AdvanceSystem.h"
#include "Platform.h"
#include "engine_support.h"

#include <gtest/gtest.h>

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

using namespace engine_test;

namespace {

// Defaults no real reading yields: nice runs from -20 to 19, and -1 marks an I/O class or level
// that could not be read, so a failed read shows as a mismatch instead of a pass.
struct Priority {
    int Nice = -100;
    int IoClass = -1;
    int IoLevel = -1;
};

// Read the way a user's tools read it: the nice field of /proc/<id>/stat, and ioprio_get.
Priority PriorityOf(pid_t thread) {
    Priority p;
    const std::string stat = ReadFile("/proc/" + std::to_string(thread) + "/stat");
    // The command name in parentheses may itself contain blanks or ')', so the fields are read
    // after the last ')'; close + 2 skips it and the blank, landing on the state field.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return p;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // State is field 3, nice field 19.
    for (int i = 3; i <= 19 && fields >> field; ++i)
        if (i == 19) p.Nice = std::stoi(field);
    // ioprio_get is called through syscall; a negative result leaves both I/O fields at -1.
    const long io = ::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, thread);
    if (io >= 0) {
        p.IoClass = int(IOPRIO_PRIO_CLASS(io));
        p.IoLevel = int(IOPRIO_PRIO_DATA(io));
    }
    return p;
}

std::string CommandName(pid_t pid) {
    std::string name = ReadFile("/proc/" + std::to_string(pid) + "/comm");
    // The comm file ends with a newline, which is removed so the name can be compared with
    // "sleep".
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

int OwnNice() {
    return ::getpriority(PRIO_PROCESS, 0);
}

} // namespace

TEST(EncoderPriority, TheStartedEncoderRunsNicerAndAtTheLowestBestEffortIoLevel) {
    Priority seen;
    pid_t child = 0;
    TAdvanceSystem runner;
    // The stub prints its id and then hangs; the priority is read while it is alive and it is then
    // killed, so RunCaptured can return.
    const bool ok = runner.RunCaptured(StubPath() + " pid hang", [&](const std::string& chunk) {
        if (!chunk.starts_with("pid=")) return;
        child = pid_t(std::atoi(chunk.c_str() + 4));
        seen = PriorityOf(child);
        ::kill(child, SIGKILL);
    });
    ASSERT_TRUE(ok);
    ASSERT_GT(child, 0);
    // Ten steps nicer than the test, capped at 19: a test at nice 0 expects 10, and one at 12
    // expects 19.
    EXPECT_EQ(seen.Nice, std::min(OwnNice() + 10, 19));
    EXPECT_EQ(seen.IoClass, IOPRIO_CLASS_BE);
    EXPECT_EQ(seen.IoLevel, 7);
    // The application itself keeps its own priority.
    EXPECT_EQ(PriorityOf(::getpid()).Nice, OwnNice());
}

TEST(EncoderPriority, AProgramAlreadyLowerIsNeverRaised) {
    // The suite may itself run under nice: every value counts from the test's own.
    const int own = OwnNice();
    // For example, with own 0 the nice 15 case expects 15, not 10: a program already nicer than
    // own + 10 keeps its value.
    const auto below = [own](int steps) { return std::min(own + steps, 19); };
    const struct {
        const char* what;
        std::vector<std::string> argv;
        int nice, ioClass, ioLevel;
    } cases[] = {
        {"plain", {"/bin/sleep", "30"}, below(10), IOPRIO_CLASS_BE, 7},
        {"nice 15", {"/usr/bin/nice", "-n", "15", "/bin/sleep", "30"}, below(15), IOPRIO_CLASS_BE, 7},
        {"nice 19", {"/usr/bin/nice", "-n", "19", "/bin/sleep", "30"}, below(19), IOPRIO_CLASS_BE, 7},
        {"idle I/O", {"/usr/bin/ionice", "-c", "3", "/bin/sleep", "30"}, below(10), IOPRIO_CLASS_IDLE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = StartProgram(c.argv);
        ASSERT_GT(pid, 0);
        // Only once the wrapper has set its own priority and started the sleeper.
        for (int i = 0; i < 6000 && CommandName(pid) != "sleep"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(CommandName(pid), "sleep");
        EXPECT_TRUE(Platform::LowerPriority(pid));
        const Priority p = PriorityOf(pid);
        EXPECT_EQ(p.Nice, c.nice);
        EXPECT_EQ(p.IoClass, c.ioClass);
        // For the idle class only the class is compared, since its level is marked -1 as
        // unchecked.
        if (c.ioLevel >= 0) {
            EXPECT_EQ(p.IoLevel, c.ioLevel);
        }
        ::kill(pid, SIGKILL);
        WaitForProgram(pid);
    }
}

TEST(EncoderPriority, EveryThreadOfAProgramIsLowered) {
    // A program that has started threads of its own before its priority is lowered.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    // Child: three detached threads and the main thread pause forever, giving four threads until
    // the parent kills them.
    if (pid == 0) {
        ::close(ready[0]);
        for (int i = 0; i < 3; ++i)
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ASSERT_GT(pid, 0);
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    EXPECT_TRUE(Platform::LowerPriority(pid));
    std::vector<pid_t> threads;
    // Each entry of /proc/<pid>/task is one thread id: the main thread plus the three started
    // ones.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task"))
        threads.push_back(pid_t(std::stol(entry.path().filename().string())));
    EXPECT_EQ(threads.size(), 4u);
    for (const pid_t thread : threads) {
        const Priority p = PriorityOf(thread);
        EXPECT_EQ(p.Nice, std::min(OwnNice() + 10, 19)) << "thread " << thread;
        EXPECT_EQ(p.IoClass, IOPRIO_CLASS_BE) << "thread " << thread;
        EXPECT_EQ(p.IoLevel, 7) << "thread " << thread;
    }
    ::kill(pid, SIGKILL);
    WaitForProgram(pid);
}
