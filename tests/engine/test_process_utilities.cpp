// Finding and stopping encoder processes, with stand-ins under names no other program carries.
#include "Platform.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"
#include "engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace engine_test;

namespace {

class ProcessUtilities : public ::testing::Test {
  protected:
    void SetUp() override {
        Lib.EncoderName = UniqueProcessName("vtnone");
        Lib.StopTimeoutMs = 10000;
    }

    // Starts the stand-in under the given name and waits until it has done every step before "hang".
    pid_t Start(const std::string& name, std::vector<std::string> script, int uid = -1) {
        const std::string path = InstallStub(App.Path, name);
        const std::string ready = App.Path + name + "." + std::to_string(++Started) + ".ready";
        script.insert(script.end() - 1, "ready:" + ready);
        std::vector<std::string> argv{path};
        argv.insert(argv.end(), script.begin(), script.end());
        const pid_t pid = StartProgram(argv, uid);
        Children.Add(pid);
        for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return pid;
    }

    TempAppFolder App;
    TCommonLib Lib;
    int Started = 0;
    TStartedPrograms Children;
};

} // namespace

TEST_F(ProcessUtilities, FindsARunningProcessByProgramNameIgnoringCase) {
    const std::string name = UniqueProcessName("vtfind");
    const std::string longName = UniqueProcessName("vt_long_program_name_");
    const pid_t pid = Start(name, {"hang"});
    const pid_t longPid = Start(longName, {"hang"});

    EXPECT_EQ(TSysFunc().IsProcessRunning(name), uint32_t(pid));
    std::string upper = name;
    for (char& c : upper)
        c = char(std::toupper(c));
    EXPECT_EQ(TSysFunc().IsProcessRunning(upper), uint32_t(pid));
    // A name longer than the kernel keeps is found through the program file.
    EXPECT_EQ(TSysFunc().IsProcessRunning(longName), uint32_t(longPid));
    EXPECT_EQ(Lib.FindProcessId(name), uint32_t(pid));
    EXPECT_EQ(TSysFunc().IsProcessRunning(name + "x"), 0u);
    EXPECT_EQ(CountLogLines(App.Log(), "Get Process id error."), 0);
    EXPECT_EQ(Lib.FindProcessId(name + "x"), 0u);
    EXPECT_EQ(CountLogLines(App.Log(), "Get Process id error."), 1);

    ::kill(pid, SIGKILL);
    ::kill(longPid, SIGKILL);
    WaitForProgram(pid);
    WaitForProgram(longPid);
    EXPECT_EQ(TSysFunc().IsProcessRunning(name), 0u);
}

TEST_F(ProcessUtilities, StopEncoderAsksEveryCopyToEndAndLogsTwoSearchesThatFoundNothing) {
    const std::string name = UniqueProcessName("vtstop");
    Lib.EncoderName = name;
    const pid_t first = Start(name, {"on-term", "hang"});
    const pid_t second = Start(name, {"on-term", "hang"});

    Lib.StopEncoder(App.Path + name);

    // SIGTERM first, so that the encoder can tidy up: both ended through their handler.
    const int firstStatus = WaitForProgram(first), secondStatus = WaitForProgram(second);
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 143);
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 143);
    const std::string log = App.Log();
    EXPECT_EQ(CountLogLines(log, "Get Process id error."), 2);
    EXPECT_TRUE(log.ends_with("|Get Process id error.\r\n"));
}

TEST_F(ProcessUtilities, StopEncoderWithNothingRunningOnlyLogsTheTwoSearches) {
    Lib.StopEncoder(App.Path + UniqueProcessName("vtgone"));
    const std::string log = App.Log();
    EXPECT_EQ(CountLogLines(log, "Get Process id error."), 2);
    EXPECT_EQ(log.find("Terminate process error."), std::string::npos);
}

TEST_F(ProcessUtilities, ProcessThatIgnoresTheRequestIsKilledAfterTwoSeconds) {
    const std::string name = UniqueProcessName("vtdeaf");
    const pid_t pid = Start(name, {"ignore-term", "hang"});
    // What happened, in order: each signal and whether the process was still there when it was sent.
    std::vector<std::string> events;
    Lib.EndProcess = [&](const Platform::TProcessInfo& process, Platform::TEndRequest request) {
        events.push_back(std::string(request == Platform::TEndRequest::Ask ? "TERM" : "KILL") +
                         (IsAlive(pid_t(process.Id)) ? " to a live process" : " to a gone one"));
        return Platform::EndProcess(process, request);
    };
    Lib.StopEncoder(name);
    Lib.EndProcess = nullptr;
    const int status = WaitForProgram(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The request first; the kill only once the request had gone unheeded.
    EXPECT_EQ(events, (std::vector<std::string>{"TERM to a live process", "KILL to a live process"}));
}

TEST_F(ProcessUtilities, AnotherProgramsProcessOfTheSameNameIsNeitherFoundNorSignalled) {
    // Another program's encoder of this user, and (when we may start one) another user's.
    std::vector<int> users{-1};
    if (::getuid() == 0) users.push_back(65534);
    // The other user runs the stand-in from here and says here that it is ready.
    std::filesystem::permissions(App.Path, std::filesystem::perms::all);
    for (const int uid : users) {
        SCOPED_TRACE(uid);
        const std::string name = UniqueProcessName("vtother");
        Lib.EncoderName = name;
        const std::string path = InstallStub(App.Path, name);
        const std::string ready = App.Path + name + ".ready";
        const pid_t pid = StartForeignProgram({path, "ready:" + ready, "hang"}, uid);
        for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(IsAlive(pid));
        const size_t logBefore = LogMessages(App.Log()).size();

        EXPECT_EQ(TSysFunc().IsProcessRunning(name), 0u);
        Lib.StopEncoder(path);

        EXPECT_TRUE(IsAlive(pid)) << "it was signalled";
        const std::vector<std::string> log = LogMessages(App.Log());
        EXPECT_EQ(std::vector<std::string>(log.begin() + long(logBefore), log.end()),
                  (std::vector<std::string>{"Get Process id error.", "Get Process id error."}));
        EndForeignProgram(pid);
    }
}

// An encoder that does not end (it takes no notice of signals, as a process stuck in the kernel) or that
// may not be signalled: a Stop, which stops by the encoder's path and then by its name, gives up on it once
// its time is over and says so once; each attempt writes at most one line.
TEST_F(ProcessUtilities, EncoderThatCannotBeEndedIsGivenUpOnceAndNoLongerWaitedFor) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "signals refused" : "signals unheeded");
        const std::string name = UniqueProcessName("vtstuck");
        Lib.EncoderName = name;
        const pid_t pid = Start(name, {"hang"});
        std::vector<Platform::TEndRequest> sent;
        Lib.EndProcess = [&](const Platform::TProcessInfo& process, Platform::TEndRequest request) {
            EXPECT_EQ(process.Id, uint32_t(pid));
            sent.push_back(request);
            return !refused;
        };
        Lib.StopTimeoutMs = 2500;
        const size_t logBefore = LogMessages(App.Log()).size();

        Lib.StopEncoder(App.Path + name);
        Lib.StopEncoder(name);

        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "still there";
        // Asked at once, ended by force two seconds later, then the time was up.
        EXPECT_EQ(sent, (std::vector<Platform::TEndRequest>{Platform::TEndRequest::Ask,
                                                            Platform::TEndRequest::Force}));
        const std::vector<std::string> log = LogMessages(App.Log());
        const std::vector<std::string> added(log.begin() + long(logBefore), log.end());
        const std::string gaveUp = "Stop encoder error. ->" + name + " (process id " + std::to_string(pid) +
                                   ") could not be ended in 2 seconds.";
        EXPECT_EQ(std::count(added.begin(), added.end(), gaveUp), 1);
        EXPECT_EQ(std::count(added.begin(), added.end(), "Terminate process error."), refused ? 2 : 0);
        EXPECT_EQ(std::count(added.begin(), added.end(), "Get Process id error."), 4);
        EXPECT_EQ(added.size(), refused ? 7u : 5u);
        // Given up on: the batch no longer waits for it.
        EXPECT_EQ(TSysFunc().IsProcessRunning(name), 0u);
        Lib.EndProcess = nullptr;
        ::kill(pid, SIGKILL);
        WaitForProgram(pid);
    }
}
