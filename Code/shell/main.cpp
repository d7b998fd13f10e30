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

#include <QDir>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[]) {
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
    TVantorelApplication app(argc, argv);
    // The toolkit has taken its own options out by now; what is left are ours.
    TStringList words;
    for (const QString& word : app.arguments().mid(1))
        words.push_back(word.toStdString());
    const TProgramArguments arguments = ParseProgramArguments(words);
    if (!arguments.Error.empty()) {
        std::fprintf(stderr, "%s\n", arguments.Error.c_str());
        return 2;
    }
    ApplyVantorelLook(app);
    QApplication::setWindowIcon(QIcon(SkinPicturePath(QStringLiteral("vantorel"))));

    const std::string here = QDir::currentPath().toStdString();
    for (const std::string& file : arguments.Files)
        TFrmMainForm::StartupFiles.push_back(FullPathFromHere(file, here));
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
