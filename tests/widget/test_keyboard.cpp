// The main and progress windows driven from the keyboard alone: the tab order, the visible focus on the
// picture buttons, and each shortcut.
#include "AppObjects.h"
#include "RzBmpButton.h"
#include "ShellActions.h"
#include "SourceFixtures.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

using namespace fixtures;

namespace {

class Keyboard : public SourceWindowTest {
  protected:
    void SetUp() override {
        SourceWindowTest::SetUp();
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    // Presses keys where the focus is, as a user would.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) target = Form.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

} // namespace

TEST_F(Keyboard, TabVisitsEveryControlInTheOrderTheEyeReadsIt) {
    TFrmMainForm& f = *Form;
    const std::vector<QWidget*> expected = {f.btnWindowMinimize,
                                            f.btnWindowClose,
                                            f.btnHomePage,
                                            f.btnEMail,
                                            f.btnHelp,
                                            f.btnAbout,
                                            f.btnPlay,
                                            f.btnPause,
                                            f.RzBmpButton1,
                                            f.cbbOutputFiletype,
                                            f.cbbProfile,
                                            f.edtOutputFolder,
                                            f.btnSelectOutputFolder,
                                            f.chkShutdown,
                                            f.btnOptions,
                                            f.chkShowOutputDirectory,
                                            f.dxTreeSourceFileInfo,
                                            f.btnOpenFile,
                                            f.btnRemoveFile,
                                            f.btnClearFile,
                                            f.btnConvert};
    f.btnConvert->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited;
    for (size_t i = 0; i < expected.size(); ++i) {
        Press(Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);
    // A click does not take the focus from the list: only Tab reaches a picture button.
    EXPECT_EQ(f.btnConvert->focusPolicy(), Qt::TabFocus);
}

TEST_F(Keyboard, AFocusedPictureButtonLooksFocusedAndSpaceOrEnterPressesIt) {
    AddRow("/v/a.avi");
    AddRow("/v/b.avi");
    List->Row(0)->setSelected(true);
    TRzBmpButton* remove = Form->btnRemoveFile;
    Form->dxTreeSourceFileInfo->setFocus();
    const QImage plain = remove->grab().toImage();
    remove->setFocus(Qt::TabFocusReason);
    const QImage focused = remove->grab().toImage();
    EXPECT_NE(plain, focused) << "the focus must show";
    Form->dxTreeSourceFileInfo->setFocus();
    EXPECT_EQ(remove->grab().toImage(), plain);

    remove->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Space);
    EXPECT_EQ(List->RowCount(), 1);
    // Enter clicks after a short press animation.
    Form->btnClearFile->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Return);
    QTRY_COMPARE(List->RowCount(), 0);
}

TEST_F(Keyboard, ShortcutsAddConvertRemoveAndOpenTheHelpAndTheTooltipsNameThem) {
    // Ctrl+O: the Add Files dialog, from wherever the focus is.
    Form->cbbProfile->setFocus();
    {
        ModalAnswerer<> cancel([](QDialog* dialog) {
            EXPECT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
            dialog->reject();
        });
        Press(Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(cancel.Seen.size(), 1u);
    }
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));

    // Delete removes the selected rows also when the focus is not in the list.
    AddRow("/v/a.avi");
    AddRow("/v/b.avi");
    List->Row(1)->setSelected(true);
    Form->btnConvert->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Delete);
    ASSERT_EQ(List->RowCount(), 1);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colFileName), "/v/a.avi");
    List->Row(0)->setSelected(true);
    List->setFocus();
    Press(Qt::Key_Delete);
    EXPECT_EQ(List->RowCount(), 0);

    // Ctrl+Return converts: with nothing listed that is the warning.
    {
        ModalAnswerer<> answer;
        Press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(answer.Seen.Texts(),
                  std::vector<std::string>{"Please add media files you want to convert into the list."});
    }

    // F1 opens the help page.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    std::vector<std::string> opened;
    const TOpenDocumentFunc saved = OpenDocumentFunc();
    OpenDocumentFunc() = [&](const QUrl& url) {
        opened.push_back(url.fileName().toStdString());
        return true;
    };
    Press(Qt::Key_F1);
    OpenDocumentFunc() = saved;
    EXPECT_EQ(opened, std::vector<std::string>{"Help.html"});

    const struct {
        TRzBmpButton* button;
        const char* tip;
    } tips[] = {{Form->btnOpenFile, "Add files (Ctrl+O)"},
                {Form->btnRemoveFile, "Remove the selected files (Delete)"},
                {Form->btnConvert, "Convert (Ctrl+Return)"},
                {Form->btnHelp, "Help (F1)"},
                {Form->btnPlay, "Play (Space or Enter in the list)"},
                {Form->btnPause, "Pause (Space in the list)"}};
    for (const auto& t : tips)
        EXPECT_EQ(t.button->toolTip().toStdString(), t.tip);
}

TEST_F(Keyboard, EnterPlaysTheRowAndSpacePausesAndResumesWhileTheListHasTheFocus) {
    const std::string video = Clip("keys5.mp4", 5);
    AddRow("/v/other.avi");
    AddRow(video, "00:00:05", "00:00:01", "00:00:04");
    List->Row(1)->setSelected(true);
    List->SetFocusedRow(List->Row(1));
    List->setFocus();

    Press(Qt::Key_Return);
    EXPECT_EQ(CommonLib->PlayingFile, video);
    EXPECT_TRUE(CustomProc->IsPlaying);
    EXPECT_EQ(TrimDuration, 5);
    // Enter on the row that plays lets it play on.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(CustomProc->IsPlaying);

    Press(Qt::Key_Space);
    EXPECT_FALSE(CustomProc->IsPlaying);
    EXPECT_EQ(CommonLib->PlayingFile, video);
    Press(Qt::Key_Space);
    EXPECT_TRUE(CustomProc->IsPlaying);
    // Space changes no selection.
    EXPECT_EQ(List->SelectedRows(), std::vector<QTreeWidgetItem*>{List->Row(1)});

    // With nothing loaded Space plays the selected row.
    Form->RzBmpButton1Click();
    ASSERT_TRUE(CommonLib->PlayingFile.empty());
    Press(Qt::Key_Space);
    EXPECT_EQ(CommonLib->PlayingFile, video);
    EXPECT_TRUE(CustomProc->IsPlaying);
    Form->RzBmpButton1Click();
}

TEST_F(Keyboard, EscapeInTheProgressWindowIsStopWithItsQuestion) {
    TfrmConverting progress;
    CustomProc->RowCount = 1;
    CustomProc->CurrentRow = 0;
    CustomProc->StopRequested = false;
    AddRow("/v/a.avi");
    Form->setEnabled(false);
    progress.show();
    // The window is transient for the main window, and so counts as active while that one is: wait until
    // it is the active window itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &progress; }));
    EXPECT_EQ(progress.btnStop->toolTip().toStdString(), "Stop (Esc)");
    {
        ModalAnswerer<> no({QMessageBox::No});
        Press(Qt::Key_Escape);
        EXPECT_EQ(no.Seen.Texts(), std::vector<std::string>{"Are you sure you want to stop the work ? "});
    }
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(CustomProc->StopRequested);
    progress.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &progress; }));
    {
        ModalAnswerer<> yes({QMessageBox::Yes});
        Press(Qt::Key_Escape);
        EXPECT_EQ(yes.Seen.size(), 1u);
    }
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(CustomProc->StopRequested);
    EXPECT_TRUE(Form->isEnabled());
    CustomProc->StopRequested = false;
}

TEST_F(Keyboard, TheKeyboardStartsWhereWorkBeginsAndComesBackThereAfterABatch) {
    // An empty list: adding files is the first thing to do.
    EXPECT_EQ(QApplication::focusWidget(), Form->btnOpenFile);

    // A batch disables the window and gives it back; the keyboard then starts in the list again.
    AddRow("/v/a.avi");
    for (const bool withRows : {true, false}) {
        SCOPED_TRACE(withRows ? "rows listed" : "list emptied");
        if (!withRows) List->clear();
        Form->btnConvert->setFocus(Qt::TabFocusReason);
        Form->setEnabled(false);
        Form->setEnabled(true);
        EXPECT_EQ(QApplication::focusWidget(), withRows ? static_cast<QWidget*>(List) : Form->btnOpenFile);
    }
}
