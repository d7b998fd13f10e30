// How each file of a batch ended, and what the end of a batch tells the user.
#pragma once

#include <string>
#include <vector>

enum class TFileOutcome { Done, Failed, Stopped };

struct TFileResult {
    std::string Path;
    TFileOutcome Outcome = TFileOutcome::Done;
    std::string Reason; // for a failed file: what went wrong, in the encoder's words where it said any
};

// What one run of the encoder came to.
struct TEncoderRun {
    bool CommandLineEmpty = false; // no command line could be made for the file
    bool Started = false;          // the encoder started (and has ended)
    bool StopRequested = false;    // the user confirmed Stop during this file
    std::string EndText;           // "exit status 1", "signal 15"; empty after a clean end
    std::string Output;            // the end of what the encoder printed
};

// The file's result; a clean end counts as done even when Stop came right after it.
TFileResult ResultOfRun(const std::string& path, const TEncoderRun& run);

// The line beside a row's mark: "Converted.", "Stopped." or "Failed: <reason>".
std::string OutcomeText(const TFileResult& result);

// The desktop notification at the end of a batch: counts, and the names of the files that failed.
struct TBatchNotice {
    std::string Summary;
    std::string Body;
};
TBatchNotice BatchNotice(const std::vector<TFileResult>& results);
