// What an encoder said last: the line a user needs when a file failed.
#pragma once

#include <string>

// The encoder's own last message line in its output: the last "…error: <message>" line gives <message>;
// without one, the last line that is neither blank nor a progress line. Lines end at "\n" or "\r"; the
// result is trimmed, free of control characters and at most 300 bytes long. Empty when there is none.
std::string EncoderLastMessageLine(const std::string& output);

// The end of an encoder's output, kept across its chunks: enough for the last lines, never the whole run.
class TOutputTail {
  public:
    void Add(const std::string& chunk);
    const std::string& Text() const { return Tail; }
    void Clear() { Tail.clear(); }

  private:
    std::string Tail;
};
