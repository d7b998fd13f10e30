#include "BatchOutcome.h"

#include "TextOps.h"

#include <csignal>

namespace {

constexpr size_t kNamesShown = 8;

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The signals that end a program from outside (a kill, a closed terminal, the system's memory killer),
// rather than a fault of the program itself.
bool EndedFromOutside(const std::string& endText) {
    for (const int signal : {SIGHUP, SIGINT, SIGKILL, SIGTERM})
        if (endText == "signal " + std::to_string(signal)) return true;
    return false;
}

bool Crashed(const std::string& endText) {
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP})
        if (endText == "signal " + std::to_string(signal)) return true;
    return false;
}

} // namespace

TFileResult ResultOfRun(const std::string& path, const TEncoderRun& run) {
    TFileResult result{path, TFileOutcome::Failed, std::string()};
    if (run.Started && run.EndText.empty()) {
        result.Outcome = TFileOutcome::Done;
    } else if (run.StopRequested) {
        result.Outcome = TFileOutcome::Stopped;
    } else if (!run.Refusal.empty()) {
        result.Reason = run.Refusal;
    } else if (run.CommandLineEmpty) {
        result.Reason = "no encoder command line could be made for it";
    } else if (!run.Started) {
        result.Reason = "the encoder could not be started";
    } else if (EndedFromOutside(run.EndText)) {
        // What the encoder said last was no reason: it was cut short by someone else.
        result.Reason = "the encoder was ended by a signal from outside (" + run.EndText + ")";
    } else {
        const std::string how = Crashed(run.EndText) ? "the encoder crashed (" + run.EndText + ")"
                                                     : "the encoder ended with " + run.EndText;
        result.Reason = run.Message.empty() ? how : run.Message + " (" + run.EndText + ")";
    }
    return result;
}

std::string EncoderErrorLogLine(const std::string& path, const TEncoderRun& run) {
    const std::string line = "Encoder error. ->" + path + " (" + run.EndText + ")";
    return run.Message.empty() ? line : line + ": " + run.Message;
}

std::string OutcomeText(const TFileResult& result) {
    switch (result.Outcome) {
    case TFileOutcome::Done:
        return "Converted.";
    case TFileOutcome::Stopped:
        return "Stopped.";
    case TFileOutcome::NotReached:
        return "Not converted.";
    case TFileOutcome::Failed:
        break;
    }
    return "Failed: " + result.Reason;
}

TBatchNotice BatchNotice(const TBatchReport& report) {
    size_t done = 0, notConverted = 0;
    std::vector<std::string> failed;
    for (const TFileResult& r : report.Files) {
        if (r.Outcome == TFileOutcome::Done) ++done;
        if (r.Outcome == TFileOutcome::Stopped || r.Outcome == TFileOutcome::NotReached) ++notConverted;
        if (r.Outcome == TFileOutcome::Failed) failed.push_back(FileNamePart(r.Path));
    }
    TBatchNotice notice;
    notice.Summary = report.StopRequested ? "Conversion stopped"
                     : failed.empty()     ? "Conversion finished"
                                          : "Conversion finished with errors";
    notice.Body = Plural(done, "file", "files") + " converted, " + std::to_string(failed.size()) + " failed";
    // A stop leaves files behind that the user may want to convert later: say how many.
    if (report.StopRequested) notice.Body += ", " + std::to_string(notConverted) + " not converted";
    notice.Body += ".";
    if (!failed.empty()) {
        notice.Body += "\nFailed:";
        // A long list would outgrow any notification: the first few names, then how many more.
        const size_t shown = failed.size() > kNamesShown + 1 ? kNamesShown : failed.size();
        for (size_t i = 0; i < shown; ++i)
            notice.Body += "\n" + failed[i];
        if (shown < failed.size()) notice.Body += "\nand " + std::to_string(failed.size() - shown) + " more";
    }
    return notice;
}
