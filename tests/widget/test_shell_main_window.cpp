// The finished main window: skin and outline, size and place, moving it, its start values and the
// buttons that open things outside the program.
#include "AppObjects.h"
#include "FlashForm.h"
#include "RzBmpButton.h"
#include "RzFormShape.h"
#include "ShellActions.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "Unit_Option.h"
#include "modal_answerer.h"
#include "shell_app_folder.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Notes what the window asks to open instead of starting a browser or a mail program.
class OpenedDocuments {
  public:
    // Swaps the shared open-document hook for a recorder and keeps the previous hook, so the
    // destructor can put it back; the lambda captures this, so the object must outlive the time
    // its hook is installed.
    OpenedDocuments() {
        Saved = OpenDocumentFunc();
        OpenDocumentFunc() = [this](const QUrl& url) {
            // Each URL is stored as text in the order asked, and true is returned so the caller
            // sees the open as done.
            Opened.push_back(url.toString().toStdString());
            return true;
        };
    }
    // Puts back the hook found at construction; nested recorders restore correctly because C++
    // destroys locals in reverse order.
    ~OpenedDocuments() { OpenDocumentFunc() = Saved; }
    std::vector<std::string> Opened;

  private:
    TOpenDocumentFunc Saved;
};

} // namespace

TEST(MainWindowShell, IsAFramelessSkinnedWindowOfTheGivenSizeCentredOnFirstShow) {
    ShellAppFolder folder;
    TFrmMainForm form;
    form.show();
    // Events run once after show so the first-show placement and the mask are in place before
    // anything is measured.
    QApplication::processEvents();
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.size(), QSize(719, 511));
    EXPECT_EQ(form.windowTitle().toStdString(), "Vantorel");
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // A distance of at most 2 allows one pixel of rounding on each axis when the odd sizes 719 and
    // 511 are halved.
    EXPECT_LE((form.geometry().center() - screenCentre).manhattanLength(), 2);

    // The outline follows the skin: its rounded corners are outside, its body inside.
    ASSERT_NE(form.rzfrmshpfrmConverter, nullptr);
    // The outline is taken from this picture, so the mask checks below mean nothing without it.
    EXPECT_FALSE(form.rzfrmshpfrmConverter->Picture().isNull()) << "skin picture missing";
    const QRegion outline = form.mask();
    EXPECT_FALSE(outline.isEmpty());
    // 718 and 510 are the last column and row of a 719 by 511 window, so these four points are its
    // extreme corners, which rounded corners cut away.
    for (QPoint corner : {QPoint(0, 0), QPoint(718, 0), QPoint(0, 510), QPoint(718, 510)})
        EXPECT_FALSE(outline.contains(corner)) << corner.x() << "," << corner.y();
    // 359,255 is about the middle; the other three lie on the top, left and right edges away from
    // the corners, so the body must reach the edges there.
    for (QPoint inside : {QPoint(359, 255), QPoint(12, 0), QPoint(0, 255), QPoint(718, 255)})
        EXPECT_TRUE(outline.contains(inside)) << inside.x() << "," << inside.y();

    // Never smaller than the minimum, however it is asked.
    form.resize(500, 300);
    QApplication::processEvents();
    // The minimum width 686 is below the shown width 719, so only lower bounds are checked; 500 by
    // 300 asks for less than both.
    EXPECT_GE(form.width(), 686);
    EXPECT_GE(form.height(), 511);
}

TEST(MainWindowShell, EveryPictureButtonHasItsPicturesAtItsOwnSize) {
    ShellAppFolder folder;
    TFrmMainForm form;
    const auto buttons = form.findChildren<TRzBmpButton*>();
    // findChildren searches recursively by default, so buttons inside nested panels are counted
    // too.
    EXPECT_EQ(buttons.size(), 15);
    // A size hint equal to the size means the button was sized to its picture; any other size is
    // reported as a missing picture.
    for (TRzBmpButton* button : buttons)
        EXPECT_EQ(button->sizeHint(), button->size())
            << button->objectName().toStdString() << " has no picture";
    // The Options button also has a picture for its disabled state.
    form.btnOptions->setEnabled(false);
    // The button is rendered in each state; differing images show that the disabled state draws a
    // picture of its own.
    const QImage disabled = form.btnOptions->grab().toImage();
    form.btnOptions->setEnabled(true);
    EXPECT_NE(disabled, form.btnOptions->grab().toImage());
}

TEST(MainWindowShell, StartsWithTheOutputFolderInTheHomeFolder) {
    TFrmMainForm form;
    EXPECT_EQ(form.edtOutputFolder->text(), QDir::homePath() + "/vantorel");
    // The start value must not depend on the current folder of the test run.
    EXPECT_TRUE(QDir::isAbsolutePath(form.edtOutputFolder->text()));
    // Typing into the field changes nothing.
    form.show();
    // The window must be shown and the field focused for key clicks to reach it; the unchanged
    // text then shows that typing is refused.
    form.edtOutputFolder->setFocus();
    QTest::keyClicks(form.edtOutputFolder, "abc");
    EXPECT_EQ(form.edtOutputFolder->text(), QDir::homePath() + "/vantorel");
    form.close();
}

TEST(MainWindowShell, DraggingTheBackgroundOrTheTitleMovesItButHoveringDoesNot) {
    ShellAppFolder folder;
    TFrmMainForm form;
    form.show();
    QApplication::processEvents();
    struct Case {
        const char* what;
        // Plain function pointers work here because none of the lambdas captures anything.
        QWidget* (*source)(TFrmMainForm&);
        bool press;
        bool moves;
    } cases[] = {
        {"background", [](TFrmMainForm& f) -> QWidget* { return f.rzfrmshpfrmConverter; }, true, true},
        {"title line", [](TFrmMainForm& f) -> QWidget* { return f.lblTitle; }, true, true},
        {"title line, no button", [](TFrmMainForm& f) -> QWidget* { return f.lblTitle; }, false, false},
    };
    for (const Case& c : cases) {
        QWidget* source = c.source(form);
        const QPoint start = form.pos();
        // Both grip points lie inside their widgets: near the title's top left, and low on the
        // skin.
        const QPoint grip = source == form.lblTitle ? QPoint(20, 10) : QPoint(300, 480);
        if (c.press) QTest::mousePress(source, Qt::LeftButton, {}, grip);
        // The move is built by hand so its held buttons can say whether the left button is down;
        // with no button down it is only a hover.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)),
                         QPointF(source->mapToGlobal(grip + QPoint(40, 25))), Qt::NoButton,
                         c.press ? Qt::LeftButton : Qt::NoButton, {});
        // Once the skin follows the mouse it has the grab; moves go to it.
        QApplication::sendEvent(
            form.rzfrmshpfrmConverter->IsFollowingMouse() ? form.rzfrmshpfrmConverter : source, &move);
        // The release goes to the skin, which holds the grab after a press, so that following
        // ends.
        if (c.press)
            QTest::mouseRelease(form.rzfrmshpfrmConverter, Qt::LeftButton, {}, grip + QPoint(40, 25));
        QApplication::processEvents();
        if (c.moves)
            EXPECT_NE(form.pos(), start) << c.what;
        else
            EXPECT_EQ(form.pos(), start) << c.what;
        // Every case must end with following stopped, or the next case would start from a stale
        // grip.
        EXPECT_FALSE(form.rzfrmshpfrmConverter->IsFollowingMouse()) << c.what;
    }
    form.close();
}

TEST(MainWindowShell, HeaderButtonsOpenHelpHomePageAndMail) {
    ShellAppFolder folder;
    // The shared objects must exist before the case table is built, because the second case reads
    // CommonLib->ExeFolder for its expected path.
    CreateAppObjects();
    TFrmMainForm form;
    struct Case {
        const char* what;
        // Filled positionally: the shown cases set only the eighth, fifth or sixth field, and
        // empty braces leave every field empty.
        RecSoftInfo info;
        // A pointer to member lets one loop click a different button of the same form in each
        // case.
        TRzBmpButton* TFrmMainForm::*button;
        std::string opened;
    } cases[] = {
        {"help",
         {"", "", "", "", "", "", "", "/opt/vantorel/"},
         &TFrmMainForm::btnHelp,
         "file:///opt/vantorel/Help.html"},
        {"help before the splash has run",
         {},
         &TFrmMainForm::btnHelp,
         "file://" + CommonLib->ExeFolder + "Help.html"},
        {"home page",
         {"", "", "", "", "https://vantorel.example/", "", "", ""},
         &TFrmMainForm::btnHomePage,
         "https://vantorel.example/"},
        {"e-mail",
         {"", "", "", "", "", "support@vantorel.example", "", ""},
         &TFrmMainForm::btnEMail,
         "mailto:support@vantorel.example"},
        {"e-mail without address", {}, &TFrmMainForm::btnEMail, "mailto:"},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case starts with an empty list, and its destructor restores the
        // hook at the end of each pass.
        OpenedDocuments documents;
        // The global is set before the click, so each button reads this case's values.
        SoftInfo = c.info;
        ModalAnswerer<> watcher;
        QTest::mouseClick(form.*c.button, Qt::LeftButton);
        ASSERT_EQ(documents.Opened.size(), 1u) << c.what;
        EXPECT_EQ(documents.Opened[0], c.opened) << c.what;
        // No box appears even for an empty address; the second help case opens its file under the
        // program's folder instead.
        EXPECT_TRUE(watcher.Seen.empty()) << "nothing to report: " << c.what;
    }
}

TEST(MainWindowShell, ClosesWithoutAskingAnythingAndEndsTheProgramWhateverIsOpen) {
    for (const bool optionsOpen : {false, true}) {
        SCOPED_TRACE(optionsOpen ? "Options dialog open" : "alone");
        TFrmMainForm form;
        // The dialog is a separate object; the assertion below shows that the Options button opens
        // this very one.
        TfrmOption options;
        int ended = 0;
        // The static hook counts calls instead of ending the test program.
        TFrmMainForm::EndApplication = [&] { ++ended; };
        form.show();
        if (optionsOpen) QTest::mouseClick(form.btnOptions, Qt::LeftButton);
        ASSERT_EQ(options.isVisible(), optionsOpen);
        ModalAnswerer<> watcher;
        QTest::mouseClick(form.btnWindowClose, Qt::LeftButton);
        QApplication::processEvents();
        // Cleared before the next pass, because the lambda holds `ended` by reference and `ended`
        // goes out of scope with this pass.
        TFrmMainForm::EndApplication = nullptr;
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(options.isVisible());
        EXPECT_EQ(ended, 1);
        EXPECT_TRUE(watcher.Seen.empty());
    }
}
