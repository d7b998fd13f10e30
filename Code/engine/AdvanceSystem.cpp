#include "AdvanceSystem.h"

#include "CommandLine.h"
#include "Unit_AppFunc.h"
#include "Unit_CommonLib.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>
#include <cstring>
#include <thread>

namespace {

constexpr int kBlock = 1023;
constexpr int kBufferSize = 1025;
constexpr int kPauseAfterChunkMs = 500;
constexpr int kIdleWaitMs = 100;

void NoteLowerPriorityRefused() {
    TAppFunc().WriteLog("Encoder priority not lowered: " + std::string(std::strerror(errno)));
}

} // namespace

void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void PauseProcessingEvents(int milliseconds) {
    if (milliseconds <= 0) return;
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

TAdvanceSystem::TAdvanceSystem() {
    Timer.setSingleShot(true);
    QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] { Pass(); });
}

TAdvanceSystem::~TAdvanceSystem() {
    *Alive = false;
    EndNotifier.reset();
    Notifier.reset();
    Platform::CloseCaptured(Process);
}

bool TAdvanceSystem::Start(const std::string& commandLine, const std::string& ownProgram,
                           TRunCallbacks callbacks) {
    if (Running) return false;
    Failure.clear();
    Output.Clear();
    Chunk.clear();
    Passes = 0;
    Ended = false;
    OwnProgram = ownProgram;
    std::string folder = TAppFunc().GetAppDir();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const TStringList argv = SplitCommandLineForRun(commandLine, Platform::IsExecutableFile, OwnProgram);
    if (!Platform::StartCaptured(argv, folder, Process)) return false;
    // Before it gets going: the encoder takes what the windows leave, never the other way round.
    if (BelowWindows && !Platform::LowerPriority(Process.Id)) NoteLowerPriorityRefused();
    Callbacks = std::move(callbacks);
    Running = true;
    Notifier = std::make_unique<QSocketNotifier>(Process.OutputFd, QSocketNotifier::Read);
    Notifier->setEnabled(false);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, Notifier.get(), [this] {
        Notifier->setEnabled(false);
        if (EndNotifier) EndNotifier->setEnabled(false);
        Timer.stop();
        Pass();
    });
    if (!PausedAfterChunk && Process.EndFd >= 0) {
        EndNotifier = std::make_unique<QSocketNotifier>(Process.EndFd, QSocketNotifier::Read);
        EndNotifier->setEnabled(false);
        QObject::connect(EndNotifier.get(), &QSocketNotifier::activated, EndNotifier.get(), [this] {
            EndNotifier->setEnabled(false);
            Notifier->setEnabled(false);
            Timer.stop();
            Pass();
        });
    }
    Timer.start(0);
    return true;
}

void TAdvanceSystem::End(bool force) {
    if (Running && !Ended)
        Platform::EndCaptured(Process, force ? Platform::TEndRequest::Force : Platform::TEndRequest::Ask);
}

void TAdvanceSystem::WaitForOutput(int milliseconds) {
    // Whichever comes first: output in the pipe, the encoder's end (when watched) or the end of the wait.
    Notifier->setEnabled(true);
    if (EndNotifier && !Ended) EndNotifier->setEnabled(true);
    Timer.start(milliseconds);
}

void TAdvanceSystem::Pass() {
    if (!Running) return;
    ++Passes;
    // The end is noticed at the start of a pass; that pass still reads what is waiting once.
    if (!Ended) Ended = Platform::CollectEnd(Process);
    // A stop that could not end the encoder has given up on it: the run does not wait for it either.
    if (!Ended && StopGaveUpOn(uint32_t(Process.Id))) {
        Finish("not ended");
        return;
    }
    const int waiting = Platform::BytesWaiting(Process);
    if (waiting <= 0) {
        if (Ended)
            Finish(Process.EndText);
        else
            WaitForOutput(kIdleWaitMs);
        return;
    }
    char buffer[kBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    // Only the last block of a burst is passed on; the earlier ones are stale progress, but their lines
    // still count for the encoder's message. The reads stop at the first short block, and after the bytes
    // that were waiting, so that a program that never stops writing cannot hold the windows still.
    bool got = false;
    for (int reads = waiting / kBlock + 1; reads > 0; --reads) {
        const long n = Platform::ReadOutput(Process, buffer, kBlock);
        if (n <= 0) break;
        Chunk.assign(buffer, ::strnlen(buffer, size_t(n)));
        Output.Add(std::string(buffer, size_t(n)));
        got = true;
        if (waiting <= kBlock || n < kBlock) break;
    }
    if (!got) {
        if (Ended)
            Finish(Process.EndText);
        else
            Timer.start(0);
        return;
    }
    const std::shared_ptr<bool> alive = Alive;
    if (Callbacks.Chunk) Callbacks.Chunk(Chunk);
    if (!*alive || !Running) return;
    if (Ended)
        Finish(Process.EndText);
    else
        Timer.start(PausedAfterChunk ? kPauseAfterChunkMs : 0);
}

void TAdvanceSystem::Finish(const std::string& failure) {
    Running = false;
    Timer.stop();
    EndNotifier.reset();
    Notifier.reset();
    Platform::CloseCaptured(Process);
    Failure = failure;
    if (Callbacks.Ended) Callbacks.Ended(Failure, Failure.empty() ? std::string() : Output.Message());
}

bool TAdvanceSystem::RunCaptured(const std::string& commandLine, const OutputCallback& callback) {
    QEventLoop loop;
    bool done = false;
    TRunCallbacks callbacks;
    callbacks.Chunk = callback;
    callbacks.Ended = [&](const std::string&, const std::string&) {
        done = true;
        loop.quit();
    };
    if (!Start(commandLine, OwnProgram, callbacks)) return false;
    if (!done) loop.exec();
    return true;
}
