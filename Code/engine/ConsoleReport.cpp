#include "ConsoleReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace {

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string OutcomeWord(TFileOutcome outcome) {
    switch (outcome) {
    case TFileOutcome::Done:
        return "converted";
    case TFileOutcome::Failed:
        return "failed";
    case TFileOutcome::Stopped:
        return "stopped";
    case TFileOutcome::NotReached:
        break;
    }
    return "not reached";
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// Control characters in a file name would move the cursor or ring the bell; they are shown as "?".
std::string Printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return shown;
}

// How many terminal columns a UTF-8 text takes, counting each character as one.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

// The first `columns` characters of a UTF-8 text, never half of one.
std::string FirstColumns(const std::string& text, size_t columns) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == columns)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

std::string FileEndLine(const TConsoleFileEnd& end) {
    // An empty name is shown as the two quotes that gave it, not as nothing.
    std::string line = "vantorel: " + (end.Source.empty() ? std::string("\"\"") : Printable(end.Source));
    switch (end.Outcome) {
    case TFileOutcome::Done:
        return line + " -> " + Printable(end.Output) + ": converted in " + SecondsText(end.Seconds);
    case TFileOutcome::Failed:
        return line + ": failed: " + Printable(end.Reason);
    case TFileOutcome::Stopped:
        return line + ": stopped";
    case TFileOutcome::NotReached:
        break;
    }
    return line + ": not reached";
}

std::string FileEndJson(const TConsoleFileEnd& end) {
    // A file name is bytes, not always UTF-8: such a name is written in by hand, see JsonNameText.
    const bool sourceBytes = !IsUtf8(end.Source), outputBytes = !IsUtf8(end.Output);
    const QString sourceMark = QStringLiteral("\x01source\x01"),
                  outputMark = QStringLiteral("\x01output\x01");
    QJsonObject object;
    object.insert(QStringLiteral("source"), sourceBytes ? sourceMark : QString::fromStdString(end.Source));
    object.insert(QStringLiteral("output"), outputBytes ? outputMark : QString::fromStdString(end.Output));
    object.insert(QStringLiteral("outcome"), QString::fromStdString(OutcomeWord(end.Outcome)));
    object.insert(QStringLiteral("reason"), QString::fromStdString(end.Reason));
    object.insert(QStringLiteral("seconds"), std::round(end.Seconds * 1000.0) / 1000.0);
    std::string json = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    const auto put = [&json](const std::string& mark, const std::string& name) {
        const size_t at = json.find(mark);
        if (at != std::string::npos) json.replace(at, mark.size(), JsonNameText(name));
    };
    if (sourceBytes) put("\"\\u0001source\\u0001\"", end.Source);
    if (outputBytes) put("\"\\u0001output\\u0001\"", end.Output);
    return json;
}

std::string SummaryLine(const std::vector<TConsoleFileEnd>& ends) {
    size_t counts[4] = {0, 0, 0, 0};
    for (const TConsoleFileEnd& end : ends)
        ++counts[static_cast<int>(end.Outcome)];
    std::string line;
    for (int i = 0; i < 4; ++i) {
        // Converted and failed are always told; the others only when they happened.
        if (counts[i] == 0 && i >= 2) continue;
        line += (line.empty() ? "" : ", ") + std::to_string(counts[i]) + " " +
                OutcomeWord(static_cast<TFileOutcome>(i));
    }
    return "vantorel: " + line;
}

std::string LiveLine(int fileNumber, int fileCount, const std::string& source, int percent,
                     const std::string& timeLeft, int width) {
    std::string tail = "  " + std::to_string(percent) + "%";
    if (!timeLeft.empty()) tail += "  " + timeLeft;
    const std::string head = "[" + std::to_string(fileNumber) + "/" + std::to_string(fileCount) + "] ";
    std::string name = Printable(FileNameOf(source));
    // The name gives way first, so that the percent and the time left always show.
    const size_t room = width > 0 ? size_t(width) - 1 : 79;
    const size_t fixed = Columns(head) + Columns(tail);
    if (fixed + Columns(name) > room) {
        const size_t keep = room > fixed + 1 ? room - fixed - 1 : 0;
        name = FirstColumns(name, keep) + "~";
    }
    return "\r\033[K" + FirstColumns(head + name + tail, room);
}

std::string LiveLineClear() {
    return "\r\033[K";
}

int BatchExitStatus(const std::vector<TConsoleFileEnd>& ends, bool interrupted) {
    if (interrupted) return 130;
    for (const TConsoleFileEnd& end : ends)
        if (end.Outcome != TFileOutcome::Done) return 1;
    return 0;
}
