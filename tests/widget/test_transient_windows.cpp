// Every dialog and the progress window are transient for the main window, so that a compositor (Wayland)
// opens them over it instead of wherever it likes.
#include "Application.h"
#include "OptionBoxes.h"
#include "Unit_CommonLib.h"
#include "Unit_CommonLib_Folder.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"
#include "modal_answerer.h"
#include "shell_app_folder.h"

#include <QApplication>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QWindow* TransientParentOf(QWidget* window) {
    return window && window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
}

// Which window is active, set the way the tests need it; Qt 6.8 deprecates the call for programs.
void MakeActive(QWidget* window) {
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

} // namespace

TEST(TransientWindows, EveryDialogAndTheProgressWindowAreTransientForTheMainWindow) {
    ShellAppFolder folder;
    TFrmMainForm form;
    form.show();
    QApplication::processEvents();
    QWindow* main = form.windowHandle();
    ASSERT_NE(main, nullptr);

    // Modal ones: each opened while no window is active, as on a desktop whose focus is elsewhere.
    const std::pair<const char*, std::function<void()>> modal[] = {
        {"message box", [] { CommonLib->ShowMessageBox("Please add media files.", 1); }},
        {"error report", [] { ShowErrorReport(std::runtime_error("disk full")); }},
        {"profile name input box", [] { InputProfileName(nullptr, "Profile 1"); }},
        {"folder dialog", [] { BrowseForFolderFunc()("Select the output folder"); }},
        {"About box", [&form] { form.ActSysAboutExecute(); }},
    };
    for (const auto& [what, open] : modal) {
        MakeActive(nullptr);
        std::vector<QWindow*> parents;
        {
            ModalAnswerer<> answer(
                [&parents](QDialog* dialog) { parents.push_back(TransientParentOf(dialog)); });
            open();
        }
        ASSERT_EQ(parents.size(), 1u) << what;
        EXPECT_EQ(parents[0], main) << what;
    }

    EnsureOptionForm()->ShowOrRaise();
    QApplication::processEvents();
    EXPECT_EQ(TransientParentOf(EnsureOptionForm()), main) << "Options";
    EnsureOptionForm()->hide();

    form.PrepareProgressWindow();
    frmConverting->ShowForFile();
    QApplication::processEvents();
    EXPECT_EQ(TransientParentOf(frmConverting), main) << "progress window";
    // A question asked over the progress window stays over it.
    std::vector<QWindow*> parents;
    {
        ModalAnswerer<> answer([&parents](QDialog* dialog) { parents.push_back(TransientParentOf(dialog)); });
        frmConverting->activateWindow();
        MakeActive(frmConverting);
        AskYesNo("Are you sure you want to stop?");
    }
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents[0], frmConverting->windowHandle());
    frmConverting->hide();
    form.setEnabled(true);
    delete frmConverting;
}
