#include "ConsoleBatch.h"

#include "ConsoleReport.h"
#include "DataFolders.h"
#include "IniFiles32.h"
#include "MediaProbe.h"
#include "Platform.h"
#include "ProgramArguments.h"
#include "Unit_AppFunc.h"
#include "Unit_Convert.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int kUsageError = 2;

void PrintLine(std::FILE* stream, const std::string& line) {
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

// The saved profiles, in the order the window lists them after the five qualities.
[[maybe_unused]] TStringList SavedProfileNames() {
    const TIniFile32 profiles(DataFoldersFor(TAppFunc().GetAppDir()).Config + "UserProfileInfo.ini");
    TStringList names;
    profiles.ReadSections(&names);
    return names;
}

} // namespace

int RunWithoutWindow(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel"));
    const TProgramArguments arguments = ParseProgramArguments(TStringList(argv + 1, argv + argc));
    if (!arguments.Error.empty()) {
        PrintLine(stderr, arguments.Error);
        return kUsageError;
    }
    if (arguments.Mode == TProgramMode::Help) {
        std::fputs(ProgramHelpText().c_str(), stdout);
        return 0;
    }
    if (arguments.Mode == TProgramMode::Version) {
        PrintLine(stdout, std::string("vantorel ") + VANTOREL_VERSION);
        return 0;
    }
    PrintLine(stderr, "vantorel: converting without a window is not ready yet");
    return 1;
}
