// The progress window: its layout, the reset on show, the refresh through OnEncoderOutput, and both ways
// of stopping.
#include "AppObjects.h"
#include "ElidedLabel.h"
#include "RzBmpButton.h"
#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"
#include "Unit_Convert.h"
#include "Unit_Converting.h"
#include "desktop_guard.h"
#include "engine_support.h"
#include "modal_answerer.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace engine_test;

namespace {

// Every test starts at row 1 of a three-row batch, with a 90-second cut and no output seen. The
// encoder gets a process name of its own for this run, and Stop's process searches log their
// misses.
class ProgressWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        CreateAppObjects();
        CommonLib->EncoderName = UniqueProcessName("vtnone");
        CommonLib->ConvertParams = {};
        CommonLib->ConvertParams.EncoderPath = App.Path + CommonLib->EncoderName;
        CommonLib->ConvertParams.SourceFile = "/clips/Beach Trip.avi";
        CommonLib->ConvertParams.CodecArg = " -vcodec rv20";
        CustomProc->CurrentRow = 1;
        CustomProc->RowCount = 3;
        CustomProc->OutputChunkCount = 0;
        CustomProc->CutSecondsText = "90";
        CustomProc->StopRequested = false;
        // Three items in the source list match RowCount.
        for (int i = 0; i < 3; ++i)
            Main.dxTreeSourceFileInfo->addTopLevelItem(new QTreeWidgetItem);
        // The main form is disabled, as during a batch; a confirmed stop enables it again.
        Main.setEnabled(false);
    }

    // Returns the counter label's text as std::string for direct comparison.
    std::string Count() const { return Window.lblPersent->text().toStdString(); }

    // What `text` puts on the label's picture: the pixels that differ from the label without text.
    struct Ink {
        int Pixels = 0, Rows = 0;
    };
    // Grabs the label once blank and once with the text, then counts the pixels that differ and
    // the pixel rows holding any difference. The old text is put back, so the label reads the same
    // afterwards. Two labels of one font that draw equal ink show the text equally uncut.
    static Ink InkOf(TElidedLabel* label, const QString& text) {
        const QString before = label->text();
        label->setText(QString());
        const QImage blank = label->grab().toImage();
        label->setText(text);
        const QImage written = label->grab().toImage();
        label->setText(before);
        Ink ink;
        for (int y = 0; y < written.height(); ++y) {
            int row = 0;
            for (int x = 0; x < written.width(); ++x)
                if (written.pixel(x, y) != blank.pixel(x, y)) ++row;
            ink.Pixels += row;
            if (row > 0) ++ink.Rows;
        }
        return ink;
    }

    // Members are built in declaration order and torn down in reverse, so the temporary folder
    // exists before both windows and outlives them.
    TempAppFolder App;
    TFrmMainForm Main;
    TfrmConverting Window;
};

} // namespace

TEST_F(ProgressWindow, IsAFramelessWindowWithItsControlsInPlace) {
    // The height of 222 is the 205-pixel skin area plus the 17-pixel status bar beneath it.
    EXPECT_EQ(Window.size(), QSize(435, 222));
    EXPECT_TRUE(Window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Window.windowTitle(), "Converting");
    EXPECT_EQ(frmConverting, &Window);
    // Lists each control's expected geometry; a failure names the control's class.
    const struct {
        QWidget* widget;
        QRect place;
    } places[] = {
        {Window.rzfrmshpConvertting, {0, 0, 435, 205}}, {Window.lblInfo, {24, 45, 185, 20}},
        {Window.lblCurFileName, {192, 64, 217, 13}},    {Window.pbTotal, {88, 88, 321, 17}},
        {Window.ProgressBar1, {88, 112, 321, 17}},      {Window.btnStop, {296, 144, 108, 38}},
        {Window.statState, {0, 205, 435, 17}},
    };
    for (const auto& p : places)
        EXPECT_EQ(p.widget->geometry(), p.place) << p.widget->metaObject()->className();
    EXPECT_EQ(Window.lblInfo->text(), "Please wait . . .");
    EXPECT_TRUE(Window.lblInfo->font().bold());
    EXPECT_EQ(Window.lblCurConvertFileL->text(), "Current Convert File:");
    EXPECT_EQ(Window.lblCurConvertFileL->pos(), QPoint(88, 65));
    EXPECT_EQ(Window.lblTotalFilr->text(), "Total File:");
    EXPECT_EQ(Window.lblCurprog->text(), "Current File:");
    EXPECT_EQ(Window.lblPersent->pos(), QPoint(88, 144));
    // Whatever the font, no caption runs into the control beside it.
    EXPECT_LT(Window.lblCurConvertFileL->geometry().right(), Window.lblCurFileName->x());
    EXPECT_LT(Window.lblTotalFilr->geometry().right(), Window.pbTotal->x());
    EXPECT_LT(Window.lblCurprog->geometry().right(), Window.ProgressBar1->x());
}

TEST_F(ProgressWindow, ShowingResetsTheLabelsAndBarsButNotTheStatusBar) {
    // The status text and bar values are set before show, to see which of them show resets.
    Window.SetStatusPanelText("size= 1kB time=3.0 bitrate=");
    Window.ProgressBar1->SetMax(50);
    Window.ProgressBar1->SetPosition(20);
    Window.show();
    // Show takes the file name from ConvertParams and the counter from CurrentRow and RowCount.
    EXPECT_EQ(Window.lblCurFileName->text(), "/clips/Beach Trip.avi");
    EXPECT_EQ(Count(), "Current: 1, Total: 3");
    // Both bars go back to a range of 1 at position 0.
    EXPECT_EQ(Window.ProgressBar1->Max(), 1);
    EXPECT_EQ(Window.ProgressBar1->Position(), 0);
    EXPECT_EQ(Window.pbTotal->Max(), 1);
    EXPECT_EQ(Window.pbTotal->Position(), 0);
    // Nothing clears the last chunk of the previous batch.
    EXPECT_EQ(Window.StatusPanelText(), "size= 1kB time=3.0 bitrate=");
    Window.hide();
}

TEST_F(ProgressWindow, EncoderOutputMovesTheBarsFromTheSecondChunkOn) {
    Window.show();
    const std::string chunk = "frame=  1132 q=4.5 size=     512kB time=45.28 bitrate= 419.4kbits/s    \r";
    // The first chunk only goes to the status line and raises OutputChunkCount to 1; no bar moves
    // yet.
    OnEncoderOutput(chunk);
    EXPECT_EQ(Window.StatusPanelText(), chunk);
    EXPECT_EQ(Window.ProgressBar1->Position(), 0);
    EXPECT_EQ(Count(), "Current: 1, Total: 3");
    EXPECT_EQ(CustomProc->OutputChunkCount, 1);

    OnEncoderOutput(chunk);
    // From the second chunk on, the file bar's range is the 90-second cut and its position is the
    // whole seconds of time=45.28, which is 45. The batch bar spans 100 per row, so 300 for three
    // rows. It stands at row 1 × 100 plus the file bar's share before this chunk, which was 0.
    EXPECT_EQ(Window.ProgressBar1->Max(), 90);
    EXPECT_EQ(Window.ProgressBar1->Position(), 45);
    EXPECT_EQ(Window.pbTotal->Max(), 300);
    EXPECT_EQ(Window.pbTotal->Position(), 100);
    // The counter set on refresh uses a different layout from the one set on show.
    EXPECT_EQ(Count(), "Current: 2 , Total: 3.");
    OnEncoderOutput("frame=  1200 q=4.5 size=     600kB time=48.00 bitrate= 419.4kbits/s");
    // Now the file bar's earlier 45 of 90 adds 50 to the batch bar, giving 100 + 50 = 150, while
    // the file bar moves on to 48.
    EXPECT_EQ(Window.pbTotal->Position(), 150);
    EXPECT_EQ(Window.ProgressBar1->Position(), 48);
    // The bar shows the cut length as its range, the status bar one line of the raw text.
    EXPECT_EQ(Window.ProgressBar1->maximum(), 90);
    EXPECT_EQ(Window.ProgressBar1->value(), 48);

    // A negative cut length holds the bar at an empty range; the batch goes on.
    CustomProc->CutSecondsText = "-20";
    OnEncoderOutput(chunk);
    // The wrapper keeps 0 as its range, while the widget itself keeps a range of 0 to 1.
    EXPECT_EQ(Window.ProgressBar1->Max(), 0);
    EXPECT_EQ(Window.ProgressBar1->Position(), 0);
    EXPECT_EQ(Window.ProgressBar1->minimum(), 0);
    EXPECT_EQ(Window.ProgressBar1->maximum(), 1);
    Window.hide();
}

TEST_F(ProgressWindow, StopAsksAndOnYesEndsTheBatch) {
    Window.show();
    // Two chunks are sent, so the bars have moved before Stop.
    OnEncoderOutput("a=b=c=d=10.0 e=");
    OnEncoderOutput("a=b=c=d=20.0 e=");
    {
        // The answerer replies to each message box with the listed button and records its text,
        // title, icon and buttons.
        ModalAnswerer<> answer({QMessageBox::No});
        Window.btnStop->click();
        ASSERT_EQ(answer.Seen.size(), 1u);
        EXPECT_EQ(answer.Seen[0].Text, "Are you sure you want to stop the work ? ");
        EXPECT_EQ(answer.Seen[0].Title, "Vantorel");
        EXPECT_EQ(answer.Seen[0].Icon, QMessageBox::NoIcon);
        EXPECT_EQ(answer.Seen[0].Buttons,
                  (std::vector<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
    }
    // Answering No leaves the batch running: the window stays shown, the main form stays disabled
    // and the row is unchanged.
    EXPECT_TRUE(Window.isVisible());
    EXPECT_FALSE(Main.isEnabled());
    EXPECT_EQ(CustomProc->CurrentRow, 1);

    ModalAnswerer<> answer({QMessageBox::Yes});
    Window.btnStop->click();
    // Answering Yes ends the batch: CurrentRow jumps to RowCount, the bars and counter reset, and
    // the main form is enabled again.
    EXPECT_FALSE(Window.isVisible());
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_EQ(CustomProc->CurrentRow, 3);
    EXPECT_TRUE(CustomProc->StopRequested);
    EXPECT_EQ(Window.ProgressBar1->Position(), 0);
    EXPECT_EQ(Window.pbTotal->Max(), 0);
    EXPECT_EQ(Window.pbTotal->Position(), 0);
    EXPECT_EQ(Count(), "Current: 1, Total: ...");
    // Two stops, each with its two searches that end finding nothing.
    EXPECT_EQ(CountLogLines(App.Log(), "Get Process id error."), 4);
}

TEST_F(ProgressWindow, ClosingAsksAndHidesEitherWayButStopsOnlyOnYes) {
    Window.show();
    {
        ModalAnswerer<> answer({QMessageBox::No});
        // Close asks with its own wording, different from Stop's.
        Window.close();
        ASSERT_EQ(answer.Seen.size(), 1u);
        EXPECT_EQ(answer.Seen[0].Text, "Are you sure to stop processing ?");
    }
    // Answered No, the window hides anyway but the batch goes on: the main form stays disabled and
    // the row and stop flag are unchanged.
    EXPECT_FALSE(Window.isVisible());
    EXPECT_FALSE(Main.isEnabled());
    EXPECT_EQ(CustomProc->CurrentRow, 1);
    EXPECT_FALSE(CustomProc->StopRequested);

    Window.show();
    ModalAnswerer<> answer({QMessageBox::Yes});
    Window.close();
    EXPECT_FALSE(Window.isVisible());
    EXPECT_TRUE(Main.isEnabled());
    EXPECT_EQ(CustomProc->CurrentRow, 3);
    EXPECT_TRUE(CustomProc->StopRequested);
    // Only the Yes close ran its two searches, each ending without finding the process.
    EXPECT_EQ(CountLogLines(App.Log(), "Get Process id error."), 2);
}

TEST_F(ProgressWindow, SkinShapesTheWindowByItsTransparentColour) {
    QImage skin(435, 222, QImage::Format_RGB32);
    // An opaque fill with a triangle in the top-left corner, where x + y < 6, painted in the
    // colour the mask treats as transparent.
    skin.fill(QColor(0x26, 0x2e, 0x3a));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6 - y; ++x)
            skin.setPixel(x, y, 0xffff00ff);
    Window.SetSkin(QPixmap::fromImage(skin));
    const QRegion shape = Window.mask();
    // (0,0) and (4,1) fall inside the triangle and (6,0) just outside it; (434,204) is the skin's
    // last pixel.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(4, 1)));
    EXPECT_TRUE(shape.contains(QPoint(6, 0)));
    EXPECT_TRUE(shape.contains(QPoint(217, 100)));
    EXPECT_TRUE(shape.contains(QPoint(434, 204)));
    // The status bar below the skin is always whole.
    EXPECT_TRUE(shape.contains(QPoint(2, 215)));

    // Without a picture the drawn skin keeps the window whole but for its rounded top corners.
    Window.SetSkin(QPixmap());
    EXPECT_TRUE(Window.mask().contains(QPoint(217, 100)));
    EXPECT_FALSE(Window.mask().contains(QPoint(0, 0)));
}

TEST_F(ProgressWindow, ShowsTheBatchPercentAndTimeLeftFromARecordedRun) {
    // Two files of 100 s, their progress lines at the seconds they came.
    double now = 0;
    // The estimate reads time through this clock, so the test sets the second at which each line
    // arrives.
    Window.EstimateClock = [&now] { return now; };
    CustomProc->CurrentRow = 0;
    CustomProc->RowCount = 2;
    CustomProc->CutSecondsText = "100";
    Window.show();
    const auto line = [](int seconds) {
        return "frame=  " + std::to_string(seconds * 25) +
               " q=4.5 size=     512kB time=" + std::to_string(seconds) + ".00 bitrate= 419.4kbits/s    \r";
    };
    const struct {
        double at;
        int row;
        int encoded;
        const char* text;
    } recorded[] = {
        // The batch bar follows the current file's bar one line late, and the percent is the bar's.
        {0, 0, 0, "0% done"},
        {10, 0, 20, "0% done"},
        {20, 0, 40, "10% done, about 3 min left"},
        // The second file: its first line moves no bar.
        {60, 1, 5, "10% done, about 9 min left"},
        {80, 1, 50, "50% done, about 1 min 20 s left"},
        {90, 1, 80, "75% done, about 30 s left"},
    };
    for (const auto& r : recorded) {
        // Moving to a new row resets the chunk count and the file bar here, so the new file's
        // first line again moves no bar.
        if (r.row != CustomProc->CurrentRow) {
            CustomProc->CurrentRow = r.row;
            CustomProc->OutputChunkCount = 0;
            Window.ProgressBar1->SetPosition(0);
        }
        now = r.at;
        // At 20 s the batch bar takes the 20 of 100 the file bar held before, so 20 of 200, or
        // 10%; 20 s for 10% leaves 180 s, about 3 min. At 80 s, row 1's 100 plus a bar still at 0
        // gives 50%, and 80 s elapsed leaves 80 s. At 0% no time is given.
        OnEncoderOutput(line(r.encoded));
        EXPECT_EQ(Window.lblBatchEstimate->text().toStdString(), r.text) << r.at;
        // std::max with 1 keeps the division defined if the batch bar's range is 0.
        const int barPercent = Window.pbTotal->Position() * 100 / std::max(Window.pbTotal->Max(), 1);
        EXPECT_TRUE(Window.lblBatchEstimate->text().startsWith(QString::number(barPercent) + "% done"))
            << r.at;
    }
    // A confirmed Stop clears it; showing the window again starts afresh.
    ModalAnswerer<> yes({QMessageBox::Yes});
    // btnStop1Click runs the stop handler directly, and the answerer supplies Yes.
    Window.btnStop1Click();
    EXPECT_EQ(Window.lblBatchEstimate->text(), "");
    Window.show();
    // Show clears the estimate, so the next batch's text begins afresh.
    EXPECT_EQ(Window.lblBatchEstimate->text(), "");
    EXPECT_EQ(Window.lblBatchEstimate->geometry(), QRect(88, 162, 204, 15));
    Window.hide();
}

TEST_F(ProgressWindow, NamesReadWholeInTheFileLineAndTheStatusLine) {
    Window.show();
    auto* file = qobject_cast<TElidedLabel*>(Window.lblCurFileName);
    auto* status = Window.statState->findChild<TElidedLabel*>(QStringLiteral("StatusPanel"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(status, nullptr);
    for (TElidedLabel* label : {file, status}) {
        // The same text on a label of the same font and width with room to spare: nothing is cut there.
        TElidedLabel roomy(&Window);
        roomy.setFont(label->font());
        roomy.setPalette(label->palette());
        // The comparison label is three times as tall, so it clips nothing vertically.
        roomy.setGeometry(0, 0, label->width(), label->height() * 3);
        roomy.show();
        // The cases are a plain name, a name with ampersands and a multibyte UTF-8 name. Each must
        // draw the same ink as on the roomy label and come back whole from ShownText, meaning no
        // ellipsis.
        for (const char* name :
             {"will_vanish.mp4", "Q&A &Co.mp4", "\xe6\x97\xa5\xe6\x9c\xac_\xe8\xaa\x9e.mp4"}) {
            const QString text = QString::fromUtf8(name);
            const Ink shown = InkOf(label, text), whole = InkOf(&roomy, text);
            EXPECT_EQ(shown.Pixels, whole.Pixels) << label->objectName().toStdString() << " " << name;
            EXPECT_EQ(shown.Rows, whole.Rows) << label->objectName().toStdString() << " " << name;
            // InkOf restored the old text, so the name is set here before reading ShownText.
            label->setText(text);
            EXPECT_EQ(label->ShownText(), text);
        }
    }
    Window.hide();
}

// Each font on the machine with Chinese or Japanese letters, as the one the system falls back to (the test
// set-up installs one, so that every machine tries at least that): a name in them reads whole on the file
// line and in the status line, and the file line keeps its designed place for a Latin name.
TEST_F(ProgressWindow, ACjkNameReadsWholeWithEveryInstalledFallbackFont) {
    // Collects the families covering Japanese or Simplified Chinese. A family covering both
    // appears in both lists, hence the removal of duplicates.
    QStringList fallbacks = QFontDatabase::families(QFontDatabase::Japanese) +
                            QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    fallbacks.removeDuplicates();
    ASSERT_FALSE(fallbacks.isEmpty())
        << "no font with Chinese or Japanese letters: scripts/setup test installs one";
    Window.show();
    auto* file = qobject_cast<TElidedLabel*>(Window.lblCurFileName);
    auto* status = Window.statState->findChild<TElidedLabel*>(QStringLiteral("StatusPanel"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(status, nullptr);
    const QFont designed = Window.font();
    const std::string name = "\xe6\x97\xa5\xe6\x9c\xac_\xe8\xaa\x9e.mp4";
    for (const QString& family : fallbacks) {
        QFont font = designed;
        // The designed family comes first, so Latin letters keep it and other letters fall back to
        // the candidate family.
        font.setFamilies({designed.family(), family});
        Window.setFont(font);
        CommonLib->ConvertParams.SourceFile = "/clips/" + name;
        // The name arrives as an encoder chunk, so the status line shows it.
        OnEncoderOutput(name);
        for (TElidedLabel* label : {file, status}) {
            TElidedLabel roomy(&Window);
            roomy.setFont(label->font());
            roomy.setPalette(label->palette());
            // A fixed 60 pixels gives the comparison label height to spare over both labels.
            roomy.setGeometry(0, 0, label->width(), 60);
            roomy.show();
            const Ink shown = InkOf(label, label->text()), whole = InkOf(&roomy, label->text());
            EXPECT_EQ(shown.Pixels, whole.Pixels)
                << family.toStdString() << " " << label->objectName().toStdString();
            EXPECT_EQ(shown.Rows, whole.Rows)
                << family.toStdString() << " " << label->objectName().toStdString();
        }
    }
    // Restoring the designed font and a Latin name must put the file line back at its designed
    // geometry.
    Window.setFont(designed);
    CommonLib->ConvertParams.SourceFile = "/clips/Beach Trip.avi";
    OnEncoderOutput("frame=1");
    EXPECT_EQ(Window.lblCurFileName->geometry(), QRect(192, 64, 217, 13));
    Window.hide();
}

TEST_F(ProgressWindow, LongNamesAndEncoderLinesGiveWayOnlyWhenPainted) {
    const std::string path = "/home/user/Videos/Holidays 2026/A very long folder name indeed/clip-0042.avi";
    CommonLib->ConvertParams.SourceFile = path;
    Window.show();
    const std::string chunk =
        "frame=  1132 q=4.5 size=     512kB time=45.28 bitrate= 419.4kbits/s speed=2.31x "
        "and a great deal more that the encoder printed on the same line\r";
    // The chunk is longer than the status line can show at once.
    OnEncoderOutput(chunk);
    // The texts stay whole: the refresh reads the chunk back, the label holds the path.
    EXPECT_EQ(Window.StatusPanelText(), chunk);
    EXPECT_EQ(Window.lblCurFileName->text().toStdString(), path);
    auto* name = qobject_cast<TElidedLabel*>(Window.lblCurFileName);
    ASSERT_NE(name, nullptr);
    // ShownText is what gets painted: the path gives up text before the file name to an ellipsis
    // and keeps the file name at its end.
    const QString shownName = name->ShownText();
    EXPECT_TRUE(shownName.contains(QChar(0x2026)));
    EXPECT_TRUE(shownName.endsWith(QStringLiteral("/clip-0042.avi"))) << shownName.toStdString();
    auto* line = Window.statState->findChild<TElidedLabel*>(QStringLiteral("StatusPanel"));
    ASSERT_NE(line, nullptr);
    // The status line keeps its start and cuts its end, and what it shows fits the label's
    // contents width.
    EXPECT_TRUE(line->ShownText().startsWith(QStringLiteral("frame=  1132")));
    EXPECT_TRUE(line->ShownText().endsWith(QChar(0x2026)));
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->ShownText()), line->contentsRect().width());
    Window.hide();
}
