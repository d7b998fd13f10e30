// The text evc prints: progress lines as the progress window reads them, the summary, and names of files.
#pragma once

#include <cstdint>
#include <string>

namespace evc {

struct Progress {
    bool video = false; // the output has a video stream
    int64_t frames = 0; // video frames written
    double quality = 0; // quantizer of the last video frame
    int64_t bytes = 0;  // bytes written so far
    double seconds = 0; // seconds of output written, from the start of the cut
    double elapsed = 0; // wall seconds since the start; gives the speed after the bitrate
};

// One progress line ending in "\r". The encoded time must stay right after the 4th "=" (video) or the 2nd
// "=" (audio only), so nothing with an "=" may stand before it.
std::string FormatProgressLine(const Progress& p);
// The last line, ending in "\n".
std::string FormatSummaryLine(const Progress& p);

// How a path divides into its folder and its name: POSIX paths at "/", Windows paths at "/" and "\" and
// after a drive ("C:name" is in the drive's current folder). By default the rules of the system evc runs on.
enum class PathRules { Posix, Windows };
#ifdef _WIN32
constexpr PathRules kNativePaths = PathRules::Windows;
#else
constexpr PathRules kNativePaths = PathRules::Posix;
#endif

// A hidden name beside the output that no one takes for a finished file and no one can guess:
// /dir/.name.evc-TAG.part with the tag in 16 hex digits.
std::string TemporaryNameFor(const std::string& outputPath, uint64_t tag, PathRules rules = kNativePaths);
// Whether a file name (without folder) is one that TemporaryNameFor made.
bool IsTemporaryName(const std::string& name);
// The folder of a path ("." when it has none), and the name without folder.
std::string FolderOf(const std::string& path, PathRules rules = kNativePaths);
std::string FileNameOf(const std::string& path, PathRules rules = kNativePaths);

} // namespace evc
