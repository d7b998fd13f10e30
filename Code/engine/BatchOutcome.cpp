#include "BatchOutcome.h"

#include "EncoderMessage.h"

namespace {

constexpr size_t kNamesShown = 8;

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TFileResult ResultOfRun(const std::string& path, const TEncoderRun& run) {
    TFileResult result{path, TFileOutcome::Failed, std::string()};
    if (run.Started && run.EndText.empty()) {
        result.Outcome = TFileOutcome::Done;
    } else if (run.StopRequested) {
        result.Outcome = TFileOutcome::Stopped;
    } else if (run.CommandLineEmpty) {
        result.Reason = "no encoder command line could be made for it";
    } else if (!run.Started) {
        result.Reason = "the encoder could not be started";
    } else {
        const std::string message = EncoderLastMessageLine(run.Output);
        result.Reason = message.empty() ? "the encoder ended with " + run.EndText
                                        : message + " (" + run.EndText + ")";
    }
    return result;
}

std::string OutcomeText(const TFileResult& result) {
    switch (result.Outcome) {
    case TFileOutcome::Done: return "Converted.";
    case TFileOutcome::Stopped: return "Stopped.";
    case TFileOutcome::Failed: break;
    }
    return "Failed: " + result.Reason;
}

TBatchNotice BatchNotice(const std::vector<TFileResult>& results) {
    size_t done = 0, stopped = 0;
    std::vector<std::string> failed;
    for (const TFileResult& r : results) {
        if (r.Outcome == TFileOutcome::Done) ++done;
        if (r.Outcome == TFileOutcome::Stopped) ++stopped;
        if (r.Outcome == TFileOutcome::Failed) failed.push_back(FileNameOf(r.Path));
    }
    TBatchNotice notice;
    notice.Summary = stopped ? "Conversion stopped" : failed.empty() ? "Conversion finished"
                                                                     : "Conversion finished with errors";
    notice.Body = Plural(done, "file", "files") + " converted, " + std::to_string(failed.size()) + " failed.";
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
