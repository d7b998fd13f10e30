#include "EvcReport.h"

#include "ProgressLine.h"

#include <cctype>
#include <cstdio>

namespace evc {

std::string FormatProgressLine(const Progress& p) {
    const double seconds = p.seconds < 0 ? 0 : p.seconds;
    const double kbits = seconds > 0 ? static_cast<double>(p.bytes) * 8.0 / 1000.0 / seconds : 0.0;
    const int kb = static_cast<int>((p.bytes + 1023) / 1024);
    const double speed = p.elapsed > 0 ? seconds / p.elapsed : 0.0;
    if (p.video) return ProgressLine::Video(static_cast<int>(p.frames), p.quality, kb, seconds, kbits, speed);
    return ProgressLine::Audio(kb, seconds, kbits, speed);
}

std::string FormatSummaryLine(const Progress& p) {
    char buf[256];
    const double seconds = p.seconds < 0 ? 0 : p.seconds;
    if (p.video) {
        std::snprintf(buf, sizeof buf, "done: %lld frames, %.2f s, %.1f kB, in %.1f s\n",
                      static_cast<long long>(p.frames), seconds, static_cast<double>(p.bytes) / 1024.0,
                      p.elapsed);
    } else {
        std::snprintf(buf, sizeof buf, "done: %.2f s, %.1f kB, in %.1f s\n", seconds,
                      static_cast<double>(p.bytes) / 1024.0, p.elapsed);
    }
    return buf;
}

namespace {

// Where the name begins: just past the folder's last separator (or a drive), 0 when there is no folder.
size_t NameStart(const std::string& path, PathRules rules) {
    const bool windows = rules == PathRules::Windows;
    const auto slash = path.find_last_of(windows ? "/\\" : "/");
    if (slash != std::string::npos) return slash + 1;
    if (windows && path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return 2;
    return 0;
}

} // namespace

std::string FolderOf(const std::string& path, PathRules rules) {
    const size_t start = NameStart(path, rules);
    if (start == 0) return ".";
    // A root keeps what makes it one: "/", and on Windows "C:\" and "C:", the drive's current folder.
    const bool drive = rules == PathRules::Windows && path.size() >= 2 && path[1] == ':';
    if (start == 1 || (drive && start <= 3)) return path.substr(0, start);
    return path.substr(0, start - 1);
}

std::string FileNameOf(const std::string& path, PathRules rules) {
    return path.substr(NameStart(path, rules));
}

std::string TemporaryNameFor(const std::string& outputPath, uint64_t tag, PathRules rules) {
    const size_t start = NameStart(outputPath, rules);
    const std::string folder = outputPath.substr(0, start);
    std::string name = outputPath.substr(start);
    // Keep the whole name within the usual 255-byte limit. Windows names are UTF-16, so a cut there falls
    // between characters, never inside one's bytes.
    if (name.size() > 200) {
        size_t keep = 200;
        while (rules == PathRules::Windows && keep > 0 &&
               (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tag));
    return folder + "." + name + ".evc-" + hex + ".part";
}

// ".NAME.evc-" 16 hex digits ".part".
bool IsTemporaryName(const std::string& name) {
    const std::string tail = ".part";
    const size_t tagAt = name.size() >= 27 ? name.size() - 21 : 0;
    if (name.size() < 28 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    if (name.compare(tagAt - 5, 5, ".evc-") != 0) return false;
    for (size_t i = tagAt; i < tagAt + 16; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

} // namespace evc
