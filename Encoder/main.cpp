// evc: converts one media file into RealMedia or MP3 for Vantorel, or by hand.
#include "EvcMedia.h"
#include "EvcOptions.h"
#include "EvcStop.h"
#include "EvcSystem.h"
#include "EvcTranscode.h"

#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Standard output is flushed first, so the error line follows anything already printed. The code
// is returned, so a caller can write `return Fail(...)`.
int Fail(int code, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "evc: error: %s\n", message.c_str());
    std::fflush(stderr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    evc::sys::HoldStandardStreams();
    evc::InstallStopHandler();
    evc::AvoidGatherInstructions();
    evc::sys::IgnoreStandardInput();

    try {
        const std::vector<std::string> args = evc::sys::Arguments(argc, argv);
        const evc::ParseResult parsed = evc::ParseCommandLine(args);
        // Help goes to standard output and counts as a finished run, not as a usage error.
        if (parsed.status == evc::ParseResult::Status::Help) {
            std::fputs(evc::UsageText().c_str(), stdout);
            std::fflush(stdout);
            return evc::kExitDone;
        }
        // One line, so that whoever shows the last line shows the reason.
        if (parsed.status == evc::ParseResult::Status::Error)
            return Fail(evc::kExitUsage, parsed.error + " (see evc --help)");
        evc::SetLibraryMessages(parsed.options.verbose);
        // After a successful parse, the exit code is whatever Transcode returns.
        return evc::Transcode(parsed.options);
    } catch (const std::bad_alloc&) {
        // Only allocation and system errors are caught here, and both map to the encode exit code
        // with one line on standard error.
        return Fail(evc::kExitEncode, "not enough memory to go on");
    } catch (const std::system_error& e) {
        return Fail(evc::kExitEncode, "not enough memory or threads: " + e.code().message());
    }
}
