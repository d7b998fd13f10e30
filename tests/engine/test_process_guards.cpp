// What keeps the process utilities and the runner to our own live encoders: an ended child that is not yet
// collected, a process id taken over by another process, a stop by the encoder's full path, and a program
// that writes without end. And what keeps the program from having a session bus started for it.
#include "AdvanceSystem.h"
#include "Platform.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"
#include "engine_support.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace engine_test;

namespace {

// The listing of one process, as the utilities see it.
std::optional<Platform::TProcessInfo> Listed(pid_t pid) {
    for (const Platform::TProcessInfo& process : Platform::ListProcesses())
        if (process.Id == uint32_t(pid)) return process;
    return std::nullopt;
}

char StateOf(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

class ProcessGuards : public ::testing::Test {
  protected:
    // Starts the stand-in and, when it is to hang, waits until it has done every step before: a signal sent
    // earlier would find it without its handler.
    pid_t Start(const std::string& folder, const std::string& name, std::vector<std::string> script) {
        std::filesystem::create_directories(folder);
        const std::string path = InstallStub(folder, name);
        const std::string ready = folder + name + "." + std::to_string(++Started) + ".ready";
        const bool hangs = !script.empty() && script.back() == "hang";
        if (hangs) script.insert(script.end() - 1, "ready:" + ready);
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), script.begin(), script.end());
        const pid_t pid = StartProgram(argv);
        Children.Add(pid);
        for (int i = 0; hangs && i < 500 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }

    TempAppFolder App;
    TCommonLib Lib;
    TStartedPrograms Children;
    int Started = 0;
};

} // namespace

TEST_F(ProcessGuards, AnEncoderThatHasEndedButIsNotYetCollectedIsNotRunning) {
    const std::string name = UniqueProcessName("vtzomb");
    Lib.EncoderName = name;
    const pid_t pid = Start(App.Path, name, {"exit:0"});
    for (int i = 0; i < 500 && StateOf(pid) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(StateOf(pid), 'Z') << "the stand-in did not end";

    // The batch would wait for ever on a process no signal can end.
    EXPECT_FALSE(Listed(pid).has_value());
    EXPECT_EQ(TSysFunc().IsProcessRunning(name), 0u);
    EXPECT_EQ(Lib.FindProcessId(name), 0u);
    WaitForProgram(pid);
}

TEST_F(ProcessGuards, AListedProcessWhoseIdWasTakenOverIsNotSignalled) {
    const std::string name = UniqueProcessName("vtreuse");
    const pid_t pid = Start(App.Path, name, {"hang"});
    std::optional<Platform::TProcessInfo> listed;
    for (int i = 0; i < 500 && !(listed = Listed(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(listed.has_value());

    // The same id with another start time is another process: the one listed earlier has gone.
    Platform::TProcessInfo earlier = *listed;
    earlier.StartTime += 1;
    EXPECT_FALSE(Platform::EndProcess(earlier, Platform::TEndRequest::Force));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(IsAlive(pid)) << "a process that was never listed was signalled";

    EXPECT_TRUE(Platform::EndProcess(*listed, Platform::TEndRequest::Force));
    const int status = WaitForProgram(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(ProcessGuards, KillingByTheFullProgramPathEndsThatProgramOnly) {
    const std::string name = UniqueProcessName("vtpath");
    const std::string ours = App.Path + "app/", elsewhere = App.Path + "other/";
    const pid_t target = Start(ours, name, {"on-term", "hang"});
    const pid_t twin = Start(elsewhere, name, {"on-term", "hang"});
    for (int i = 0; i < 500 && !(Listed(target) && Listed(twin) && !Listed(target)->ExePath.empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_TRUE(Lib.KillProcessesByName(ours + name));
    const int status = WaitForProgram(target);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << "not ended through SIGTERM";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(IsAlive(twin)) << "the same program name in another folder was signalled";
    EXPECT_EQ(App.Log().find("Terminate process error."), std::string::npos);

    // A path that names no running program signals nothing and says so.
    EXPECT_FALSE(Lib.KillProcessesByName(App.Path + "nowhere/" + name));
    EXPECT_TRUE(IsAlive(twin));
    EXPECT_EQ(CountLogLines(App.Log(), "Terminate process error."), 1);
}

// A program that never stops writing: its output is passed on chunk by chunk, the windows keep taking
// events meanwhile, and the run ends as soon as the program has.
TEST(RunnerAgainstAnEndlessWriter, PassesChunksKeepsEventsFlowingAndEndsWithTheProgram) {
    TempAppFolder app;
    TAdvanceSystem runner;
    std::atomic<pid_t> writer{0};
    int chunks = 0, ticks = 0;
    bool chunkOfY = true;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);

    // Should the run never hand a chunk back, the writer is ended from here and the test fails.
    std::atomic<bool> done{false}, rescued{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done && writer != 0) {
            rescued = true;
            ::kill(writer, SIGKILL);
        }
    });
    const bool ran = runner.RunCaptured("/usr/bin/yes", [&](const std::string& chunk) {
        ++chunks;
        chunkOfY = chunkOfY && !chunk.empty() && chunk.find_first_not_of("y\n") == std::string::npos;
        if (writer == 0) {
            for (const Platform::TProcessInfo& process : Platform::ListProcesses())
                if (Platform::IsOwnChild(process) && process.Name == "yes") writer = pid_t(process.Id);
        }
        if (chunks == 3 && writer != 0) ::kill(writer, SIGTERM);
    });
    done = true;
    watchdog.join();

    EXPECT_TRUE(ran);
    EXPECT_FALSE(rescued) << "the run held on to an endless writer";
    EXPECT_GE(chunks, 3);
    EXPECT_LE(chunks, 4) << "the run went on reading after the writer had ended";
    EXPECT_TRUE(chunkOfY);
    // Each chunk is followed by half a second in which the windows paint and take clicks.
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(runner.FailureText(), "signal 15");
}

// Without a session bus nothing may connect to one: a connection attempt would launch a daemon that
// outlives the program. The end-to-end test checks that on a real display.
TEST(SessionBus, OnlyAnAddressOrTheRuntimeSocketCountsAndWithoutOneNoneIsNamed) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> address = saved("DBUS_SESSION_BUS_ADDRESS"),
                                     runtime = saved("XDG_RUNTIME_DIR");
    TempAppFolder folder;
    ::setenv("XDG_RUNTIME_DIR", folder.Path.c_str(), 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_FALSE(Platform::HasSessionBus());
    Platform::KeepWithoutSessionBus();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    EXPECT_FALSE(Platform::HasSessionBus());

    // A bus the session names, or the socket in the runtime folder, is left as it is.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", 1);
    Platform::KeepWithoutSessionBus();
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/user/1000/bus");
    EXPECT_TRUE(Platform::HasSessionBus());
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string path = folder.Path + "bus";
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    EXPECT_TRUE(Platform::HasSessionBus());
    Platform::KeepWithoutSessionBus();
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    ::close(socket);

    for (const auto& [name, value] :
         {std::pair{"DBUS_SESSION_BUS_ADDRESS", address}, std::pair{"XDG_RUNTIME_DIR", runtime}}) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}
