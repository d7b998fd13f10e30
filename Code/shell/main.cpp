// The program entry: the application with its title and look, the three windows, the message loop; or,
// asked to convert (or for help) on the command line, the batch without any window.
#include "SkinPictures.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

#include "Application.h"
#include "ConsoleBatch.h"
#include "Platform.h"
#include "ProgramArguments.h"
#include "ShellActions.h"

#include <QDir>
#include <QIcon>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// While the application object is made, the toolkit's own messages wait here: a display that cannot be
// reached makes it end the program with a fatal message of its own (and a core), and one line of ours says
// what is wrong instead. When a display is found, what waited is told after all.
QtMessageHandler g_toolkitHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> g_heldMessages;
std::string g_noDisplayLine;

void HoldToolkitMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        g_heldMessages.emplace_back(type, message);
        return;
    }
    // A display that is named but cannot be used is no missing display: say what the toolkit found.
    const char* named = std::getenv("WAYLAND_DISPLAY");
    if (!named || !*named) named = std::getenv("DISPLAY");
    if (named && *named) {
        // The toolkit's first word on it names the cause; its last only gives up.
        const QString why =
            (g_heldMessages.empty() ? message : g_heldMessages.front().second).section('\n', 0, 0);
        std::fprintf(stderr, "vantorel: the display %s cannot be used: %s\n", named, qPrintable(why));
    } else
        std::fprintf(stderr, "%s\n", g_noDisplayLine.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

void TellHeldMessages() {
    qInstallMessageHandler(g_toolkitHandler);
    for (const auto& [type, message] : g_heldMessages)
        qt_message_output(type, QMessageLogContext(), message);
    g_heldMessages.clear();
}

} // namespace

int main(int argc, char* argv[]) {
    Platform::HoldStandardStreams();
    // Decided before any application object exists: the batch without a window needs no display.
    const TStringList given(argv + 1, argv + argc);
    if (WantsNoWindow(given)) return RunWithoutWindow(argc, argv);
    // A mistake of ours is told before the display is asked for, so it reads the same without one.
    const TProgramArguments early = ParseProgramArguments(given);
    if (!early.Error.empty() && !early.UnknownOption) {
        std::fprintf(stderr, "%s\n", early.Error.c_str());
        return 2;
    }

    // Before Qt's accessibility bridge first looks for the session bus.
    Platform::KeepWithoutSessionBus();

    // Only the video area needs a window of its own; its neighbours stay ordinary widgets.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // Without a display, an option the toolkit does not know either is ours to name.
    g_noDisplayLine =
        early.UnknownOption ? early.Error : "vantorel: no display; use --convert to convert without one";
    g_toolkitHandler = qInstallMessageHandler(HoldToolkitMessage);
    TVantorelApplication app(argc, argv);
    TellHeldMessages();
    // The toolkit has taken its own options out of argv by now; what is left are ours, as the bytes they
    // are (a file name need not be UTF-8, and a decoded one would name another file).
    const TStringList words(argv + 1, argv + argc);
    const TProgramArguments arguments = ParseProgramArguments(words);
    if (!arguments.Error.empty()) {
        std::fprintf(stderr, "%s\n", arguments.Error.c_str());
        return 2;
    }
    ApplyVantorelLook(app);
    SayLogTroubleOnTheDesktop();
    QApplication::setWindowIcon(QIcon(SkinPicturePath(QStringLiteral("vantorel"))));

    const std::string here = CurrentFolder();
    for (const std::string& file : arguments.Files) {
        const std::string full = FullPathFromHere(file, here);
        TFrmMainForm::StartupFiles.push_back(full.empty() ? file : full);
    }
    TFrmMainForm::StartupChecks = true;
    TFrmMainForm::StartupSplash = true;
    TFrmMainForm::KeepSourceList = true;
    TFrmMainForm::EndApplication = [] { QCoreApplication::quit(); };
    TFrmMainForm mainForm;
    // A missing companion library has been reported: end without showing anything more.
    if (mainForm.TerminateRequested) return 1;
    // The progress window and the Options dialog live hidden until they are asked for.
    TfrmConverting convertingForm;
    TfrmOption optionForm;
    mainForm.show();
    return app.exec();
}
