// How each file of a batch ended, and what the end of a batch tells the user.
#pragma once

#include "FileOutcome.h"

#include <string>
#include <vector>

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
    std::string Message;           // the encoder's own message: its error line, else its last message line
    std::string Refusal;           // why the file was never handed to the encoder
};

// The file's result; a clean end counts as done even when Stop came right after it.
TFileResult ResultOfRun(const std::string& path, const TEncoderRun& run);

// The log line of an encoder that ended badly, with its own message.
std::string EncoderErrorLogLine(const std::string& path, const TEncoderRun& run);

// The line beside a row's mark: "Converted.", "Stopped.", "Not converted." or "Failed: <reason>".
std::string OutcomeText(const TFileResult& result);

// The desktop notification at the end of a batch: counts, and the names of the files that failed.
struct TBatchNotice {
    std::string Summary;
    std::string Body;
};
// The account of a whole batch.
struct TBatchReport {
    std::vector<TFileResult> Files; // every file handed in, in order; those never taken are NotReached
    bool StopRequested = false;     // a stop was asked for
    bool EndedByError = false;      // an error (a spoilt profile) broke the batch off
};
// After a stop the notice says so and counts the files that were not converted.
TBatchNotice BatchNotice(const TBatchReport& report);
