// One encoder run as the batch sees it: started with a line, chunks of output, then its end.
#pragma once

#include <functional>
#include <string>

// What one encoder run tells the batch.
struct TRunCallbacks {
    std::function<void(const std::string& chunk)> Chunk;
    // The run is over: "exit status 1", "signal 15", "not ended" or empty after a clean end; and the
    // encoder's own message for a failure (its error line, else its last message line), possibly empty.
    std::function<void(const std::string& endText, const std::string& message)> Ended;
};

// Runs the encoder once. The platform's captured process is the real one; tests hand in a fake.
class TEncoderRunner {
  public:
    virtual ~TEncoderRunner() = default;
    // Starts the line (ownProgram: our encoder's path, run exactly when the line begins with it). Chunks
    // and then the end reach the callbacks later, from the event loop. False when it could not start;
    // then no callback follows.
    virtual bool Start(const std::string& commandLine, const std::string& ownProgram, TRunCallbacks callbacks) = 0;
    // Asks the running encoder to end (force: ends it at once); its end then reaches the callbacks.
    virtual void End(bool force) { (void)force; }
};
