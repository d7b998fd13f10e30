// Processes: finding and stopping the encoder; privileges and memory.
#include "AdvanceSystem.h"
#include "Platform.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// A process is known by its id and start time, so that a reused id is a new process.
using TProcessKey = std::pair<uint32_t, uint64_t>;

constexpr int kStopPollMs = 100;
constexpr auto kBetweenAttempts = std::chrono::milliseconds(2000);

// The stop under way for each of our processes: when it was first asked to end and when last signalled.
struct TStopState {
    Clock::time_point FirstAsked, LastAsked;
};
std::map<TProcessKey, TStopState> g_stopping;
// Processes a stop could not end: from then on they are not ours to wait for or signal.
std::set<TProcessKey> g_givenUp;

TProcessKey KeyOf(const Platform::TProcessInfo& process) {
    return {process.Id, process.StartTime};
}

// The kernel keeps only the first 15 characters of a program's name.
bool NameMatches(const Platform::TProcessInfo& process, const std::string& name) {
    if (name.empty()) return false;
    if (SameAsciiTextIgnoringCase(FileNamePart(process.ExePath), name)) return true;
    if (SameAsciiTextIgnoringCase(process.Name, name)) return true;
    if (SameAsciiTextIgnoringCase(process.ExePath, name)) return true;
    return name.size() > 15 && SameAsciiTextIgnoringCase(process.Name, name.substr(0, 15));
}

// Our own running processes with that name that a stop has not given up on, in the order listed.
std::vector<Platform::TProcessInfo> OurProcesses(const std::string& name) {
    std::vector<Platform::TProcessInfo> ours;
    for (Platform::TProcessInfo& process : Platform::ListProcesses())
        if (Platform::IsOwnChild(process) && NameMatches(process, name) &&
            !g_givenUp.contains(KeyOf(process)))
            ours.push_back(std::move(process));
    return ours;
}

uint32_t LastMatchingId(const std::string& name) {
    const std::vector<Platform::TProcessInfo> ours = OurProcesses(name);
    return ours.empty() ? 0 : ours.back().Id;
}

} // namespace

bool StopGaveUpOn(uint32_t processId) {
    return std::any_of(g_givenUp.begin(), g_givenUp.end(),
                       [&](const TProcessKey& key) { return key.first == processId; });
}

uint32_t TSysFunc::IsProcessRunning(const std::string& processName) const {
    return LastMatchingId(processName);
}

uint32_t TCommonLib::FindProcessId(const std::string& name) {
    const uint32_t id = LastMatchingId(name);
    if (id == 0) TAppFunc().WriteLog("Get Process id error.");
    return id;
}

bool TCommonLib::KillProcessesByName(const std::string& name) {
    EnableDebugPrivilege();
    const Clock::time_point now = Clock::now();
    bool succeeded = false;
    for (const Platform::TProcessInfo& process : OurProcesses(name)) {
        const auto [state, isNew] = g_stopping.try_emplace(KeyOf(process), TStopState{now, now});
        // Asked first, so that the encoder can tidy up; ended by force when still there after a while.
        Platform::TEndRequest request = Platform::TEndRequest::Ask;
        if (!isNew) {
            if (now - state->second.LastAsked < kBetweenAttempts) {
                succeeded = true; // asked already, and still within its time to end
                continue;
            }
            request = Platform::TEndRequest::Force;
            state->second.LastAsked = now;
        }
        succeeded = EndProcess ? EndProcess(process, request) : Platform::EndProcess(process, request);
    }
    // Forget the processes that have gone.
    std::set<TProcessKey> alive;
    for (const Platform::TProcessInfo& process : Platform::ListProcesses())
        if (Platform::IsOwnChild(process)) alive.insert(KeyOf(process));
    std::erase_if(g_stopping, [&](const auto& entry) { return !alive.contains(entry.first); });
    std::erase_if(g_givenUp, [&](const TProcessKey& key) { return !alive.contains(key); });
    if (!succeeded) TAppFunc().WriteLog("Terminate process error.");
    return succeeded;
}

void TCommonLib::StopEncoder(const std::string& path) {
    for (const std::string& name : {FileNamePart(path), EncoderName}) {
        while (FindProcessId(name) != 0) {
            // A process that cannot be ended must not hold the program here for ever: past its time it is
            // given up on, once, and the search then goes on without it.
            const Clock::time_point now = Clock::now();
            for (const Platform::TProcessInfo& process : OurProcesses(name)) {
                const auto state = g_stopping.find(KeyOf(process));
                if (state == g_stopping.end() ||
                    now - state->second.FirstAsked < std::chrono::milliseconds(StopTimeoutMs))
                    continue;
                g_givenUp.insert(KeyOf(process));
                TAppFunc().WriteLog("Stop encoder error. ->" + name + " (process id " +
                                    std::to_string(process.Id) + ") could not be ended in " +
                                    std::to_string(StopTimeoutMs / 1000) + " seconds.");
            }
            if (LastMatchingId(name) == 0) continue;
            KillProcessesByName(name);
            PauseProcessingEvents(kStopPollMs);
            ProcessMessages();
        }
    }
}

bool TCommonLib::EnablePrivilege(int, const std::string&, bool) {
    return true;
}

bool TCommonLib::EnableDebugPrivilege() {
    return EnablePrivilege(0, "SeDebugPrivilege", true);
}

void TCommonLib::EnableShutdownPrivilege() {
    EnablePrivilege(0, "SeShutdownPrivilege", true);
}

void TCommonLib::TrimWorkingSet() {
    Platform::TrimMemory();
}
