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

} // namespace

std::string EncoderLastMessageLine(const std::string& output) {
    std::vector<std::string> lines, errors;
    size_t start = 0;
    for (size_t i = 0; i <= output.size(); ++i) {
        if (i < output.size() && output[i] != '\n' && output[i] != '\r') continue;
        std::string line = Trimmed(output.substr(start, i - start));
        start = i + 1;
        if (line.empty() || IsProgressLine(line)) continue;
        const size_t at = line.find("error:");
        if (at == std::string::npos) {
            lines.push_back(std::move(line));
            continue;
        }
        // "error:" with nothing after it says nothing.
        std::string message = Trimmed(line.substr(at + 6));
        if (!message.empty()) errors.push_back(std::move(message));
    }
    // A usage text or a summary may follow the error itself: the error line wins.
    if (!errors.empty()) return Shortened(errors.back());
    return lines.empty() ? std::string() : Shortened(lines.back());
}

void TOutputTail::Add(const std::string& chunk) {
    Tail += chunk;
    if (Tail.size() > kTailBytes) Tail.erase(0, Tail.size() - kTailBytes);
}
