// The progress line: evc writes it, the progress window reads it. Both sides take its shape from here.
//
// The encoded time in seconds (with a fraction after a ".") follows the 4th "=" of a chunk for video
// output and the 2nd "=" for audio output, up to the next "=". Nothing with an "=" may stand before it.
#pragma once

#include <cstdio>
#include <string>

namespace ProgressLine {

// The "=" fields of a chunk, counted from 0 after splitting at every "=": the one holding the time, and
// how many fields a chunk needs for it to count.
constexpr int VideoTimeField = 4;
constexpr int VideoFieldsNeeded = 5;
constexpr int AudioTimeField = 2;
constexpr int AudioFieldsNeeded = 4;
// A time whose whole seconds read this is the encoder's "not known yet" and is ignored.
constexpr const char* UnknownSeconds = "10000000000";

// One line ending in "\r". kilobytes is the output written so far, rounded up; kbits the bitrate.
inline std::string Video(int frames, double quality, int kilobytes, double seconds, double kbits, double speed) {
    char line[256];
    std::snprintf(line, sizeof line, "frame=%5d q=%.1f size=%8dkB time=%.1f bitrate=%6.1fkbits/s speed=%.2fx\r",
                  frames, quality, kilobytes, seconds, kbits, speed);
    return line;
}

// The time once more after the bitrate: a RealMedia run of an audio-only input is read by the video rule,
// which takes the text after the 4th "=", and finds the time there too.
inline std::string Audio(int kilobytes, double seconds, double kbits, double speed) {
    char line[256];
    std::snprintf(line, sizeof line, "size=%8dkB time=%.1f bitrate=%6.1fkbits/s time=%.1f speed=%.2fx\r",
                  kilobytes, seconds, kbits, seconds, speed);
    return line;
}

} // namespace ProgressLine
