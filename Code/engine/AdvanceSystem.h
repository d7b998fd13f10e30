// TAdvanceSystem: runs the encoder once with its console output captured, chunk by chunk.
#pragma once

#include "EncoderMessage.h"
#include "EncoderRunner.h"
#include "Platform.h"

#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

// Receives one chunk of the encoder's output: at most 1023 bytes, as written, cut at a zero byte.
using OutputCallback = std::function<void(const std::string& chunk)>;

class TAdvanceSystem : public TEncoderRunner {
  public:
    TAdvanceSystem();
    ~TAdvanceSystem() override;

    // There is no Windows NT family here.
    bool IsWindowsNT() const { return false; }

    // Starts the command line (split into arguments, no shell) in the application folder. Its output
    // reaches the callbacks from the event loop, pass by pass, until it has ended; nothing here waits.
    // False when a pipe or the start failed, and then no callback follows.
    bool Start(const std::string& commandLine, const std::string& ownProgram,
               TRunCallbacks callbacks) override;
    void End(bool force) override;

    // As Start, but returns only when the run has ended. True when it started and ended; false when a
    // pipe or the start failed, and then the callback is never called. The batch never waits like this.
    bool RunCaptured(const std::string& commandLine, const OutputCallback& callback);

    // The path of our own encoder: a command line that begins with it runs exactly this file.
    std::string OwnProgram;
    // The windows' pace: the encoder runs below them, and after each chunk the runner lets them work for
    // a while before it reads again. A batch without windows turns both off: the encoder runs as any
    // program the user starts, its output is read as it comes and its end is noticed at once.
    bool BelowWindows = true;
    bool PausedAfterChunk = true;

    // How the last run ended, for the log: "exit status 1", "signal 15"; empty after a clean end.
    std::string FailureText() const { return Failure; }
    // The encoder's own message of the last run: its error line, else its last message line.
    std::string MessageText() const { return Output.Message(); }
    // Passes made by the last run; a pass that finds nothing waits on the pipe instead of spinning.
    int PassCount() const { return Passes; }
    bool IsRunning() const { return Running; }

  private:
    void Pass();
    void WaitForOutput(int milliseconds);
    void Finish(const std::string& failure);

    Platform::TCapturedProcess Process;
    std::unique_ptr<QSocketNotifier> Notifier;
    std::unique_ptr<QSocketNotifier> EndNotifier;
    QTimer Timer;
    TRunCallbacks Callbacks;
    TOutputTail Output;
    std::string Chunk;
    std::string Failure;
    bool Running = false;
    bool Ended = false;
    int Passes = 0;
    // Shared with the callbacks' callers, so that a runner deleted inside a callback is not touched again.
    std::shared_ptr<bool> Alive = std::make_shared<bool>(true);
};

// Processes the pending events of every window.
void ProcessMessages();
// A pause of the given length during which the windows keep painting and taking clicks.
void PauseProcessingEvents(int milliseconds);
