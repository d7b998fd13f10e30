// What the batch without a window tells the terminal: one line per finished file on standard error, a live
// line while a file converts (only on a terminal), and with --json one object per file on standard output.
#pragma once

#include "BatchOutcome.h"
#include "TextOps.h"

#include <string>
#include <vector>

struct TConsoleFileEnd {
    std::string Source;
    std::string Output; // empty when no output was made
    TFileOutcome Outcome = TFileOutcome::Done;
    std::string Reason; // why a file failed
    double Seconds = 0; // how long the file took
};

// "vantorel: clip.mp4 -> /out/clip.mp3: converted in 4.2 s", "vantorel: bad.avi: failed: <reason>", …
std::string FileEndLine(const TConsoleFileEnd& end);
// {"source":…,"output":…,"outcome":"converted|failed|stopped|not reached","reason":…,"seconds":…} on one
// line.
std::string FileEndJson(const TConsoleFileEnd& end);

// "vantorel: 2 converted, 1 failed, 1 not reached" at the end of a batch.
std::string SummaryLine(const std::vector<TConsoleFileEnd>& ends);

// The live line, drawn over itself with a carriage return and cut to `width` columns:
// "[2/5] clip.mp4  42%  about 10 s left". Empty parts are left out.
std::string LiveLine(int fileNumber, int fileCount, const std::string& source, int percent,
                     const std::string& timeLeft, int width);
// Clears the live line, so that a report line can take its place.
std::string LiveLineClear();

// 130 after an interruption, 1 when any file failed or was not converted, 0 when all were converted.
int BatchExitStatus(const std::vector<TConsoleFileEnd>& ends, bool interrupted);
