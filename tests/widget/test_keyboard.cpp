// The main and progress windows driven from the keyboard alone: the tab order, the visible focus on the
// picture buttons, and each shortcut.
#include "AppObjects.h"
#include "RzBmpButton.h"
#include "ShellActions.h"
#include "SourceFixtures.h"
#include "TrimBar.h"
#include "Unit_Converting.h"
#include "Unit_Option.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <functional>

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

    // A trim handle as a screen reader meets it.
    QAccessibleInterface* Handle(int handle) const {
        return QAccessible::queryAccessibleInterface(Form->Panel1->Handle(handle));
    }
    int HandleValue(int handle) const { return Handle(handle)->valueInterface()->currentValue().toInt(); }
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
                                            f.Panel1->Splitter1,
                                            f.Panel1->Splitter2,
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
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    EXPECT_TRUE(Form->Preview->IsPlaying);
    EXPECT_EQ(TrimDuration, 5);
    // Enter on the row that plays lets it play on.
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(Form->Preview->IsPlaying);

    Press(Qt::Key_Space);
    EXPECT_FALSE(Form->Preview->IsPlaying);
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    Press(Qt::Key_Space);
    EXPECT_TRUE(Form->Preview->IsPlaying);
    // Space changes no selection.
    EXPECT_EQ(List->SelectedRows(), std::vector<QTreeWidgetItem*>{List->Row(1)});

    // With nothing loaded Space plays the selected row.
    Form->RzBmpButton1Click();
    ASSERT_TRUE(Form->Preview->PlayingFile.empty());
    Press(Qt::Key_Space);
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    EXPECT_TRUE(Form->Preview->IsPlaying);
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

TEST_F(Keyboard, TheTrimHandlesTakeTheKeyboardAndMarkThePartAsADragThereWould) {
    const std::string file = "/v/hundred.avi";
    AddRow(file, "00:01:40", "00:00:00", "00:01:40");
    List->Row(0)->setSelected(true);
    Form->actDxTreeListOnClickExecute();
    ASSERT_EQ(TrimDuration, 100);

    // Tab reaches the start handle after the header, then the end handle; the focused one looks focused.
    const QImage unfocused = Form->Panel1->Splitter1->grab().toImage();
    Form->btnAbout->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form->Panel1->Splitter1);
    EXPECT_NE(Form->Panel1->Splitter1->grab().toImage(), unfocused);

    // A pixel stands for 121/260 of a percent: a second's step goes to the first position of the next second.
    struct Step {
        int handle;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *start, *end, *cut;
    } steps[] = {
        {1, Qt::Key_Right, Qt::NoModifier, "00:00:01", "00:01:40", "00:01:39"},
        {1, Qt::Key_Right, Qt::ShiftModifier, "00:00:11", "00:01:40", "00:01:29"},
        {1, Qt::Key_Left, Qt::NoModifier, "00:00:10", "00:01:40", "00:01:30"},
        {2, Qt::Key_Left, Qt::NoModifier, "00:00:10", "00:01:39", "00:01:29"},
        {2, Qt::Key_Left, Qt::ShiftModifier, "00:00:10", "00:01:29", "00:01:19"},
        // The end handle goes no further left than the start handle lets it, and a cut keeps a second.
        {2, Qt::Key_Home, Qt::NoModifier, "00:00:10", "00:00:11", "00:00:01"},
        {2, Qt::Key_End, Qt::NoModifier, "00:00:10", "00:01:40", "00:01:30"},
        {1, Qt::Key_Home, Qt::NoModifier, "00:00:00", "00:01:40", "00:01:40"},
        {1, Qt::Key_Left, Qt::NoModifier, "00:00:00", "00:01:40", "00:01:40"},
        {1, Qt::Key_End, Qt::NoModifier, "00:01:39", "00:01:40", "00:00:01"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.handle == 1 ? "start " : "end ") +
                     QKeySequence(step.key).toString().toStdString());
        Form->Panel1->Handle(step.handle)->setFocus(Qt::TabFocusReason);
        Press(step.key, step.modifiers);
        EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), step.start);
        EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), step.end);
        EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), step.cut);
    }
    // What the encoder is told: the same cut, and for an end at the file's end one second more, which
    // reaches the last frame of a file whose exact length the row does not know.
    EXPECT_EQ(CustomProc->GetRowStartText(file), "00:01:39");
    EXPECT_EQ(CustomProc->GetRowCutSecondsText(file), "2");
    EXPECT_EQ(StopAtTime, "00:01:40");
}

TEST_F(Keyboard, IAndOMarkTheStartAndTheEndWhereThePreviewPlays) {
    const std::string video = Clip("keys-mark5.mp4", 5);
    AddRow(video, "00:00:05", "00:00:00", "00:00:05");
    List->Row(0)->setSelected(true);
    List->SetFocusedRow(List->Row(0));
    List->setFocus();
    // Nothing plays yet: there is no position to mark.
    Press(Qt::Key_I);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:00");

    Press(Qt::Key_Return);
    ASSERT_EQ(Form->Preview->PlayingFile, video);
    Press(Qt::Key_Space);
    const auto seek = [this](int64_t ms) {
        Form->Preview->SeekToMs(ms);
        QTRY_VERIFY_WITH_TIMEOUT(Form->Preview->PositionSeconds() == ms / 1000, 5000);
    };
    seek(3300);
    Press(Qt::Key_I);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:03");
    seek(4300);
    Press(Qt::Key_O);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:04");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colCutTime), "00:00:01");
    EXPECT_EQ(StopAtTime, "00:00:04");
    // Letters typed into a text field stay text.
    EXPECT_EQ(List->SelectedRows().size(), 1u);
    Form->RzBmpButton1Click();
}

TEST_F(Keyboard, TheFocusedRowIsFramedWhileTheListHasTheFocus) {
    AddRow("/v/a.avi");
    AddRow("/v/b.avi");
    List->Row(1)->setSelected(true);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected row" : "row not selected");
        List->Row(0)->setSelected(selected);
        List->SetFocusedRow(List->Row(0));
        Form->btnConvert->setFocus(Qt::TabFocusReason);
        const QImage elsewhere = List->viewport()->grab().toImage();
        List->setFocus(Qt::TabFocusReason);
        const QImage here = List->viewport()->grab().toImage();
        const QRect row = List->visualItemRect(List->Row(0));
        EXPECT_NE(here.copy(row), elsewhere.copy(row));
        // Only the focused row changes.
        const QRect other = List->visualItemRect(List->Row(1));
        EXPECT_EQ(here.copy(other), elsewhere.copy(other));
    }
}

TEST_F(Keyboard, EveryWayOfChoosingARowTakesItIntoTheTrimBar) {
    const std::string twelve = Clip("choose12.mp4", 12);
    const auto table = [this] { return QAccessible::queryAccessibleInterface(List)->tableInterface(); };
    // Each makes the second row the selected one, starting from the list as the program opens with it.
    const struct {
        const char* what;
        std::function<void()> choose;
    } ways[] = {
        {"Down from the framed row at start",
         [&] {
             List->setFocus();
             List->SetFocusedRow(List->Row(0));
             Press(Qt::Key_Down);
         }},
        {"Down from the row that plays, paused",
         [&] {
             List->setFocus();
             List->SetFocusedRow(List->Row(0));
             List->Row(0)->setSelected(true);
             Press(Qt::Key_Return);
             ASSERT_EQ(Form->Preview->PlayingFile, twelve);
             Press(Qt::Key_Space);
             Press(Qt::Key_Down);
         }},
        {"a screen reader's selection",
         [&] {
             List->Row(0)->setSelected(true);
             Form->actDxTreeListOnClickExecute();
             table()->unselectRow(0);
             table()->selectRow(1);
         }},
        {"a click",
         [&] {
             QTest::mouseClick(List->viewport(), Qt::LeftButton, Qt::NoModifier,
                               List->visualItemRect(List->Row(1)).center());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        List->clear();
        AddRow(twelve, "00:00:12");
        AddRow("/v/nine.avi", "00:00:09", "00:00:02", "00:00:07");
        way.choose();
        ASSERT_EQ(List->SelectedRows(), std::vector<QTreeWidgetItem*>{List->Row(1)});

        // The handles read the chosen row's part, against its length.
        EXPECT_EQ(Handle(2)->valueInterface()->maximumValue().toInt(), 9);
        EXPECT_EQ(HandleValue(1), 2);
        EXPECT_EQ(HandleValue(2), 7);
        EXPECT_EQ(Handle(1)->text(QAccessible::Description).toStdString(), "00:00:02");

        // The keys and a screen reader's value move that row's part, and the handles say what it now is.
        Form->Panel1->Splitter2->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_Left);
        EXPECT_EQ(CellOf(1, TSourceTreeList::colEndTime), "00:00:06");
        EXPECT_EQ(HandleValue(2), 6);
        Handle(1)->valueInterface()->setCurrentValue(4);
        EXPECT_EQ(CellOf(1, TSourceTreeList::colStartTime), "00:00:04");
        EXPECT_EQ(CellOf(1, TSourceTreeList::colCutTime), "00:00:02");
        EXPECT_EQ(HandleValue(1), 4);
        // The row left keeps its whole file.
        EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:00");
        EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:00:12");
        Form->RzBmpButton1Click();
    }
}

TEST_F(Keyboard, WithNoRowChosenTheHandlesSaySoAndMoveNothing) {
    AddRow("/v/hundred.avi", "00:01:40", "00:00:20", "00:01:20");
    for (const bool chosenBefore : {false, true}) {
        SCOPED_TRACE(chosenBefore ? "a row chosen, then let go of with Ctrl+Space" : "no row chosen yet");
        if (chosenBefore) {
            List->setFocus();
            List->SetFocusedRow(List->Row(0));
            List->Row(0)->setSelected(true);
            Press(Qt::Key_Space, Qt::ControlModifier);
            ASSERT_FALSE(List->HasSelection());
        }
        for (const int handle : {1, 2}) {
            Form->Panel1->Handle(handle)->setFocus(Qt::TabFocusReason);
            const int x = Form->Panel1->HandleX(handle);
            for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Home, Qt::Key_End}) {
                Press(key);
                EXPECT_EQ(Form->Panel1->HandleX(handle), x) << QKeySequence(key).toString().toStdString();
            }
            Handle(handle)->valueInterface()->setCurrentValue(50);
            EXPECT_EQ(Form->Panel1->HandleX(handle), x);
            EXPECT_EQ(Handle(handle)->text(QAccessible::Description).toStdString(),
                      "No file chosen in the list");
        }
        EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:20");
        EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:01:20");
    }
}

TEST_F(Keyboard, EnterAndSpaceActOnTheFramedRowThoughItIsNotSelected) {
    const std::string video = Clip("keys-framed5.mp4", 5);
    AddRow("/v/other.avi");
    AddRow(video, "00:00:05");
    List->setFocus();

    // Space on a framed row that is not selected selects it, as in any list, and plays nothing.
    List->SetFocusedRow(List->Row(1));
    Press(Qt::Key_Space);
    EXPECT_TRUE(List->Row(1)->isSelected());
    EXPECT_TRUE(Form->Preview->PlayingFile.empty());

    // Enter plays the framed row; it becomes the selected row, the one the trim bar holds.
    List->clearSelection();
    List->Row(0)->setSelected(true);
    List->SetFocusedRow(List->Row(1));
    Press(Qt::Key_Return);
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    EXPECT_TRUE(Form->Preview->IsPlaying);
    EXPECT_EQ(List->SelectedRows(), std::vector<QTreeWidgetItem*>{List->Row(1)});
    EXPECT_EQ(Handle(2)->valueInterface()->maximumValue().toInt(), 5);
    Form->RzBmpButton1Click();
}

// The window as the command line opens it: the keyboard starts in the list once the files are in, and
// comes back there after the box that names the files left out.
TEST_F(SourceWindowTest, TheKeyboardStartsInTheListWhenTheCommandLineNamesFiles) {
    const std::string clip = Clip("start-with3.mp4", 3);
    const struct {
        const char* what;
        std::vector<std::string> files;
        size_t boxes;
    } cases[] = {
        {"every file added", {clip}, 0},
        {"one left out", {clip, MediaPath("start-missing.mp4")}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form.reset();
        Form = std::make_unique<TFrmMainForm>();
        List = Form->dxTreeSourceFileInfo;
        TFrmMainForm::StartupFiles = c.files;
        ModalAnswerer<QMessageBox> boxes(std::vector<QMessageBox::StandardButton>{QMessageBox::Ok});
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return List->RowCount() == 1 && boxes.Seen.size() == c.boxes; }));
        // Where the keyboard is once the window has settled, the box closed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }));
        QTest::qWait(200);
        EXPECT_EQ(Form->focusWidget(), static_cast<QWidget*>(List));
        // The first row framed, so that the keys have a row to start from; nothing chosen yet.
        EXPECT_EQ(List->FocusedRow(), List->Row(0));
        EXPECT_FALSE(List->HasSelection());
    }
}
