// evc: converts one media file into RealMedia or MP3 for Vantorel, or by hand.
#include "EvcMedia.h"
#include "EvcOptions.h"
#include "EvcStop.h"
#include "EvcTranscode.h"

#include <cstdio>
#include <fcntl.h>
#include <new>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Started with a standard stream closed, the first file opened would take its number and receive the
// progress text: each of the three is held open on /dev/null first.
void HoldStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        const int devNull = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (devNull >= 0 && devNull != fd) {
            dup2(devNull, fd);
            close(devNull);
        }
    }
}

int Fail(int code, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "evc: error: %s\n", message.c_str());
    std::fflush(stderr);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    HoldStandardStreams();
    evc::InstallStopHandler();
    evc::AvoidGatherInstructions();
    // Nothing is ever read from standard input; the application's pipe there stays untouched.
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull > STDERR_FILENO) {
        dup2(devNull, STDIN_FILENO);
        close(devNull);
    }

    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        const evc::ParseResult parsed = evc::ParseCommandLine(args);
        if (parsed.status == evc::ParseResult::Status::Help) {
            std::fputs(evc::UsageText().c_str(), stdout);
            std::fflush(stdout);
            return evc::kExitDone;
        }
        // One line, so that whoever shows the last line shows the reason.
        if (parsed.status == evc::ParseResult::Status::Error)
            return Fail(evc::kExitUsage, parsed.error + " (see evc --help)");
        evc::SetLibraryMessages(parsed.options.verbose);
        return evc::Transcode(parsed.options);
    } catch (const std::bad_alloc&) {
        return Fail(evc::kExitEncode, "not enough memory to go on");
    } catch (const std::system_error& e) {
        return Fail(evc::kExitEncode, "not enough memory or threads: " + e.code().message());
    }
}
