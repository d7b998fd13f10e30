#include "EncoderMessage.h"

#include <vector>

namespace {

constexpr size_t kTailBytes = 4096;
constexpr size_t kMessageBytes = 300;

std::string Trimmed(const std::string& line) {
    std::string clean;
    clean.reserve(line.size());
    for (const char c : line)
        clean.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c);
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}

// Progress lines carry the encoded time as "time=…" among other "name=value" fields.
bool IsProgressLine(const std::string& line) {
    size_t equals = 0;
    for (const char c : line)
        equals += c == '=';
    return equals >= 2 && line.find("time=") != std::string::npos;
}

// Never cuts a UTF-8 character in two.
std::string Shortened(std::string text) {
    if (text.size() <= kMessageBytes) return text;
    size_t end = kMessageBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text + "...";
}

// The message of our encoder's error line ("evc: error: <message>"); empty for any other line.
std::string ErrorMessageOf(const std::string& line) {
    static const std::string prefix = "evc: error:";
    return line.starts_with(prefix) ? Trimmed(line.substr(prefix.size())) : std::string();
}

} // namespace

std::string EncoderLastMessageLine(const std::string& output) {
    std::string last, error;
    size_t start = 0;
    for (size_t i = 0; i <= output.size(); ++i) {
        if (i < output.size() && output[i] != '\n' && output[i] != '\r') continue;
        std::string line = Trimmed(output.substr(start, i - start));
        start = i + 1;
        if (line.empty() || IsProgressLine(line)) continue;
        if (!line.starts_with("evc: error:")) {
            last = std::move(line);
            continue;
        }
        // "error:" with nothing after it says nothing.
        if (std::string message = ErrorMessageOf(line); !message.empty()) error = std::move(message);
    }
    // A usage text or a summary may follow the error itself: the error line wins.
    return Shortened(error.empty() ? last : error);
}

void TOutputTail::Add(const std::string& chunk) {
    Tail += chunk;
    // Every whole line passes by here once, so an error line is kept however much output follows it.
    Line += chunk;
    for (size_t end; (end = Line.find_first_of("\r\n")) != std::string::npos; Line.erase(0, end + 1))
        if (std::string message = ErrorMessageOf(Trimmed(Line.substr(0, end))); !message.empty())
            LastError = std::move(message);
    if (Line.size() > kTailBytes) Line.erase(0, Line.size() - kTailBytes);
    if (Tail.size() > kTailBytes) Tail.erase(0, Tail.size() - kTailBytes);
}

std::string TOutputTail::Message() const {
    const std::string inTail = EncoderLastMessageLine(Tail);
    // The tail's own error line is the newest one; an older one counts only when the tail has none.
    if (LastError.empty() || Tail.find("evc: error:") != std::string::npos) return inTail;
    return Shortened(LastError);
}

void TOutputTail::Clear() {
    Tail.clear();
    Line.clear();
    LastError.clear();
}
