// The preview player: loading and playing rows, the position tick, and the trim handles that set the cut.
#include "SourceFixtures.h"

#include "MediaGraph.h"
#include "ScreenKeeper.h"
#include "TrimBar.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using namespace fixtures;

namespace {

// The graph's position counts 10000 units to a millisecond, so the division gives milliseconds: a
// position of 25000000 reads as 2500.
int64_t PositionMs(const TFrmMainForm& form) {
    return form.FilterGraph->GetCurrentPosition() / 10000;
}

// A seek may land after the call returns, so this polls for up to 5000 ms until the position is
// within 400 ms of the target either way. A seek to 2500 passes anywhere from 2101 to 2899.
void SeekAndSettle(TFrmMainForm& form, int64_t milliseconds) {
    form.Preview->SeekToMs(milliseconds);
    QTRY_VERIFY_WITH_TIMEOUT(std::llabs(PositionMs(form) - milliseconds) < 400, 5000);
}

// Counts non-overlapping matches, because each search resumes just past the previous match. So
// "aa" occurs twice in "aaaaa", not four times.
int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

// Adds to the source-window fixture one check of the unloaded state. It is used after a stop,
// after the end of a file, and after a row click that stops playback.
class PreviewPlayerTest : public SourceWindowTest {
  protected:
    // Checks every piece of the unloaded state: no file, no playback, an inactive graph, the logo
    // back in view, a zeroed clock and progress bar, and a stopped tick.
    void ExpectEmpty() {
        EXPECT_TRUE(Form->Preview->PlayingFile.empty());
        EXPECT_FALSE(Form->Preview->IsPlaying);
        EXPECT_FALSE(Form->FilterGraph->GetActive());
        EXPECT_TRUE(Form->panLogo->isVisibleTo(Form.get()));
        EXPECT_EQ(Form->pnlCurTime->text(), QStringLiteral("00:00:00"));
        EXPECT_EQ(Form->pbPlayState->value(), 0);
        EXPECT_FALSE(Form->dstrckbrMainform->IsTicking());
    }
};

TEST_F(PreviewPlayerTest, DoubleClickPlaysTheRowThenPausesItAndPlayResumes) {
    const std::string video = Clip("play5.mp4", 5);
    AddRow(video, "00:00:05");
    AddRow("/v/other.avi");
    List->Row(0)->setSelected(true);

    // Double-clicking the selected row loads and plays it, and TrimDuration is set from the row's
    // 5-second length.
    Form->dxTreeSourceFileInfoDblClick();
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    EXPECT_TRUE(Form->Preview->IsPlaying);
    EXPECT_FALSE(Form->panLogo->isVisibleTo(Form.get()));
    EXPECT_TRUE(Form->dstrckbrMainform->IsTicking());
    EXPECT_EQ(TrimDuration, 5);

    // A second double-click pauses. A third leaves it paused rather than toggling back, and the
    // logo stays hidden because the file stays loaded.
    Form->dxTreeSourceFileInfoDblClick();
    EXPECT_FALSE(Form->Preview->IsPlaying);
    Form->dxTreeSourceFileInfoDblClick();
    EXPECT_FALSE(Form->Preview->IsPlaying);
    EXPECT_FALSE(Form->panLogo->isVisibleTo(Form.get()));
    Form->btnPlayClick();
    EXPECT_TRUE(Form->Preview->IsPlaying);
    Form->btnPauseClick();
    EXPECT_FALSE(Form->Preview->IsPlaying);

    // RzBmpButton1Click stops and unloads the file. A run without errors leaves no error line in
    // the log.
    Form->RzBmpButton1Click();
    ExpectEmpty();
    EXPECT_EQ(Log().find("Playing Video error."), std::string::npos);
}

TEST_F(PreviewPlayerTest, PlayWithNothingLoadedPlaysTheLastSelectedRowOrNothing) {
    // With no rows, Play has nothing to load and leaves the unloaded state as it was.
    Form->btnPlayClick();
    ExpectEmpty();
    const std::string first = Clip("play-first.mp4", 3);
    const std::string second = Clip("play-second.mp4", 3);
    AddRow(first, "00:00:03");
    AddRow(second, "00:00:03");
    // Both rows end up selected, row 1 first. Play still takes row 1, the later row in the list,
    // not the row selected last in time.
    List->Row(1)->setSelected(true);
    List->Row(0)->setSelected(true);
    Form->btnPlayClick();
    EXPECT_EQ(Form->Preview->PlayingFile, second);
    EXPECT_TRUE(Form->Preview->IsPlaying);
}

TEST_F(PreviewPlayerTest, AFileThatDoesNotLoadFullyIsLoggedAndNotPlayed) {
    struct Case {
        const char* what;
        std::string path;
        bool keepsPath;
    } cases[] = {
        {"not a video", WriteFile("player-text.avi", "plain text\n"), false},
        {"missing", MediaPath("player-missing.mp4"), false},
        {"video without a decoder", UndecodableVideoAvi("player-partial.avi", true), true},
        {"audio without a decoder", UndecodableAudioAvi("player-no-audio.avi"), true},
    };
    // Each case adds exactly one error line. The search includes the leading separator and the
    // CRLF ending, so only whole log lines are counted.
    int logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form->Preview->OpenAndPlay(c.path);
        EXPECT_EQ(Occurrences(Log(), "|Playing Video error.\r\n"), ++logged);
        // The unreadable and missing files clear the path; the two files that open but lack a
        // decoder keep it.
        EXPECT_EQ(Form->Preview->PlayingFile, c.keepsPath ? c.path : "");
        EXPECT_FALSE(Form->Preview->IsPlaying);
        EXPECT_TRUE(Form->panLogo->isVisibleTo(Form.get()));
        // The graph stays active and empty.
        EXPECT_TRUE(Form->FilterGraph->GetActive());
        EXPECT_FALSE(Form->FilterGraph->HasFile());
    }
    // The path of the partial load stays, so Play runs the empty graph.
    Form->btnPlayClick();
    EXPECT_TRUE(Form->Preview->IsPlaying);
    Form->RzBmpButton1Click();
    ExpectEmpty();
}

TEST_F(PreviewPlayerTest, TickShowsThePositionAndPausesAtTheStopTimeBackAtTheBeginning) {
    const std::string video = Clip("tick5.mp4", 5);
    Form->Preview->OpenAndPlay(video);
    ASSERT_TRUE(Form->Preview->IsPlaying);
    Form->Preview->PauseVideo();
    // StopAtTime is set while the file is paused, so the first tick only reports the position.
    StopAtTime = "00:00:03";

    // 2500 ms shows as whole seconds, truncated to 00:00:02. The bar runs over the file's 5
    // seconds and stands at 2.
    SeekAndSettle(*Form, 2500);
    Form->dstrckbrMainform->Tick();
    EXPECT_EQ(Form->pnlCurTime->text(), QStringLiteral("00:00:02"));
    EXPECT_EQ(Form->pbPlayState->maximum(), 5);
    EXPECT_EQ(Form->pbPlayState->value(), 2);

    // 3400 ms lies past the 3-second stop, so the first tick after resuming triggers the stop.
    SeekAndSettle(*Form, 3400);
    Form->Preview->PlayVideo();
    Form->dstrckbrMainform->Tick();
    // The display keeps the stop time; playback is paused at the very beginning.
    EXPECT_EQ(Form->pnlCurTime->text(), QStringLiteral("00:00:03"));
    EXPECT_FALSE(Form->Preview->IsPlaying);
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    // The return to the start is itself a seek, so it is polled for, with 300 ms of slack.
    QTRY_VERIFY_WITH_TIMEOUT(PositionMs(*Form) < 300, 5000);

    // The stop time holds for another file too.
    const std::string other = Clip("tick-other.mp4", 5);
    // Loading another file does not reset StopAtTime.
    Form->Preview->OpenAndPlay(other);
    Form->Preview->PauseVideo();
    SeekAndSettle(*Form, 3200);
    Form->Preview->PlayVideo();
    Form->dstrckbrMainform->Tick();
    EXPECT_FALSE(Form->Preview->IsPlaying);
}

TEST_F(PreviewPlayerTest, TheEndOfTheFileStopsThePreview) {
    const std::string video = Clip("end2.mp4", 2);
    Form->Preview->OpenAndPlay(video);
    ASSERT_TRUE(Form->Preview->IsPlaying);
    // Played to the end by the real tick.
    QTRY_VERIFY_WITH_TIMEOUT(Form->Preview->PlayingFile.empty(), 8000);
    ExpectEmpty();
}

TEST_F(PreviewPlayerTest, TheScreenStaysOnWhileAFilePlaysAndOnlyThen) {
    std::vector<bool> wishes;
    // The handler records every keep-awake request in order: true to hold the screen on, false to
    // release it.
    SetScreenKeepingHandler([&](bool hold) { wishes.push_back(hold); });
    const std::string video = Clip("keep2.mp4", 2);
    AddRow(video, "00:00:02");
    List->Row(0)->setSelected(true);

    Form->dxTreeSourceFileInfoDblClick(); // plays
    Form->btnPauseClick();
    Form->btnPlayClick();
    Form->RzBmpButton1Click(); // stop
    // Play, pause, resume and stop each send one request, with the double-click counting as the
    // first play.
    EXPECT_EQ(wishes, (std::vector<bool>{true, false, true, false}));

    // Played to its end, the file lets the screen blank again.
    wishes.clear();
    Form->Preview->OpenAndPlay(video);
    QTRY_VERIFY_WITH_TIMEOUT(Form->Preview->PlayingFile.empty(), 8000);
    EXPECT_EQ(wishes, (std::vector<bool>{true, false}));

    // So does a window that closes while it plays.
    wishes.clear();
    Form->Preview->OpenAndPlay(video);
    Form->close();
    EXPECT_EQ(wishes, (std::vector<bool>{true, false}));
    // The lambda holds a reference to the local vector, so the handler is cleared before the
    // vector goes out of scope.
    SetScreenKeepingHandler({});
}

TEST_F(PreviewPlayerTest, RowClickPlacesTheHandlesWithoutChangingRowsOrSeeking) {
    AddRow("/v/a.avi", "00:02:00", "00:00:30", "00:01:30");
    List->Row(0)->setSelected(true);
    QSignalSpy starts(Form->Panel1, &TTrimBar::Splitter1Moved);
    QSignalSpy ends(Form->Panel1, &TTrimBar::Splitter2Moved);

    // A row click places the handles by setting panel widths directly. This emits neither moved
    // signal, so the row's times stay as they were.
    Form->actDxTreeListOnClickExecute();
    // The expected widths are 1 pixel plus the trimmed share of 216 pixels. The 30 s of 120 s
    // before the start give 54 + 1 = 55 on the left, and the 30 s after the end give 55 on the
    // right.
    EXPECT_EQ(Form->Panel1->Panel2Width(), 55);
    EXPECT_EQ(Form->Panel1->Panel3Width(), 55);
    EXPECT_EQ(TrimDuration, 120);
    // The row click also arms seeking on later start-handle drags.
    EXPECT_TRUE(SeekOnStartMove);
    EXPECT_EQ(starts.count() + ends.count(), 0);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:30");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:01:30");
}

TEST_F(PreviewPlayerTest, RowClickMovesAHandleOnlyForADifferenceThatShows) {
    struct Case {
        int panel2Before, panel3Before;
        const char* start;
        const char* end;
        int panel2After, panel3After;
    } cases[] = {
        {54, 53, "00:00:30", "00:01:30", 54, 53}, // 1 and 2 pixels off: left alone
        {53, 52, "00:00:30", "00:01:30", 55, 55}, // 2 and 3 pixels off: moved
        {1, 1, "00:00:00", "00:02:00", 1, 1},     // the whole file
        {1, 1, "00:02:00", "00:02:00", 216, 1},   // start at the end: the middle keeps a pixel
        {100, 100, "00:00:00", "00:02:00", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        // Clearing the list keeps each case's row at index 0 and alone in the list.
        List->clear();
        AddRow("/v/a.avi", "00:02:00", c.start, c.end);
        List->Row(0)->setSelected(true);
        // The preset widths stand for where the handles sat before the click. Each is compared
        // with the width the row's times call for, which is 55 for both handles in the first two
        // cases.
        Form->Panel1->SetPanelWidths(c.panel2Before, c.panel3Before);
        Form->actDxTreeListOnClickExecute();
        EXPECT_EQ(Form->Panel1->Panel2Width(), c.panel2After);
        EXPECT_EQ(Form->Panel1->Panel3Width(), c.panel3After);
        // Every case keeps at least a pixel between the handles. With the start at the end, 217 is
        // wanted for the left panel but 216 is given.
        EXPECT_GE(Form->Panel1->Panel4Width(), 1);
    }
}

TEST_F(PreviewPlayerTest, ClickingTheRowThatPlaysChangesNothingAndAnotherRowStopsIt) {
    const std::string video = Clip("click-playing.mp4", 5);
    AddRow(video, "00:00:05");
    AddRow("/v/b.avi", "00:02:00", "00:00:30", "00:01:30");
    Form->Preview->OpenAndPlay(video);
    List->Row(0)->setSelected(true);
    // Odd widths show whether the click repositions anything.
    Form->Panel1->SetPanelWidths(10, 10);
    // The row already playing is left as it is: still playing, with the handles unmoved.
    Form->actDxTreeListOnClickExecute();
    EXPECT_EQ(Form->Preview->PlayingFile, video);
    EXPECT_EQ(Form->Panel1->Panel2Width(), 10);

    List->Row(0)->setSelected(false);
    List->Row(1)->setSelected(true);
    // A different row stops and unloads the playing file, then places handles for its 30 s to 90 s
    // of 120 s at 55 each.
    Form->actDxTreeListOnClickExecute();
    ExpectEmpty();
    EXPECT_EQ(Form->Panel1->Panel2Width(), 55);
}

TEST_F(PreviewPlayerTest, HandlePositionsBecomeStartAndEndOfTheSelectedRows) {
    AddRow("/v/a.avi", "00:03:20");
    AddRow("/v/b.avi", "00:03:20");
    List->Row(0)->setSelected(true);
    struct Case {
        int32_t duration;
        int handle; // 1 start, 2 end
        int x;      // wanted left edge of the handle
        int edge;   // where it ends up
        const char* cell;
        const char* stopAt; // the end handle's own time, also where the row's end had to stay clear
    } cases[] = {
        {200, 1, 110, 110, "00:01:40", ""},
        {200, 1, 2, 2, "00:00:00", ""},
        // A start at the far end stops a second before the row's end.
        {200, 1, 500, 217, "00:03:19", ""},
        {200, 1, -40, 2, "00:00:00", ""},
        {0, 1, 110, 110, "00:00:00", ""},
        // An end at the very start stays a second after the row's start.
        {200, 2, 23, 23, "00:00:01", "00:00:00"},
        {200, 2, 238, 238, "00:03:20", "00:03:20"},
        {200, 2, 130, 130, "00:01:40", "00:01:40"},
        {0, 2, 130, 130, "00:00:01", "00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " handle " + std::to_string(c.handle) + " to " +
                     std::to_string(c.x));
        // TrimDuration is set directly, and the handles map onto it rather than onto the row's
        // 00:03:20, as the zero-duration cases show.
        TrimDuration = c.duration;
        // The other handle out of the way, this one somewhere else.
        if (c.handle == 1)
            Form->Panel1->SetPanelWidths(50, 1);
        else
            Form->Panel1->SetPanelWidths(1, 50);
        // The start edge maps 2 to 218 onto 0 to the duration: x = 110 gives 108 of 216, half of
        // 200 s, so 00:01:40. The end edge maps from 22: x = 130 gives the same 00:01:40, and x =
        // 23 gives under a second, so 0.
        if (c.handle == 1) {
            Form->Panel1->DragSplitter1To(c.x);
            EXPECT_EQ(Form->Panel1->L1(), c.edge);
            EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), c.cell);
        } else {
            Form->Panel1->DragSplitter2To(c.x);
            EXPECT_EQ(Form->Panel1->L2(), c.edge);
            EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), c.cell);
            // StopAtTime takes the end handle's own time, even when the cell is pushed a second
            // later to stay after the start.
            EXPECT_EQ(StopAtTime, c.stopAt);
        }
        // Only the selected row 0 changes; row 1 keeps its full span.
        EXPECT_EQ(CellOf(1, TSourceTreeList::colStartTime), "00:00:00");
        EXPECT_EQ(CellOf(1, TSourceTreeList::colEndTime), "00:03:20");
    }
}

TEST_F(PreviewPlayerTest, EndHandleWithNoRowSelectedChangesNothing) {
    AddRow("/v/a.avi", "00:03:20");
    TrimDuration = 200;
    StopAtTime = "00:00:07";
    // No row is selected, so neither drag writes a cell, and the end drag leaves the stop time
    // alone as well.
    Form->Panel1->SetPanel3Width(100);
    Form->Panel1->DragSplitter2To(200);
    EXPECT_EQ(StopAtTime, "00:00:07");
    EXPECT_EQ(CellOf(0, TSourceTreeList::colEndTime), "00:03:20");
    Form->Panel1->DragSplitter1To(100);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:00");
}

TEST_F(PreviewPlayerTest, MovingTheStartHandleSeeksOnlyAfterARowClick) {
    const std::string video = Clip("seek10.mp4", 10);
    AddRow(video, "00:00:10");
    List->Row(0)->setSelected(true);
    Form->dxTreeSourceFileInfoDblClick();
    Form->Preview->PauseVideo();
    // The double-click set TrimDuration to 10, so the 216 pixels cover 10 s.
    ASSERT_EQ(TrimDuration, 10);

    SeekOnStartMove = false;
    Form->Panel1->DragSplitter1To(110); // 50 percent
    // From x = 110, the edge is 108 of 216 pixels along 10 s, which is 5 s.
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:05");
    // 300 ms gives any seek time to show. With the flag cleared, the position stays near zero.
    QTest::qWait(300);
    EXPECT_LT(PositionMs(*Form), 1000);

    SeekOnStartMove = true;
    // 163 of 216 pixels is about 7.5 s, shown truncated as 00:00:07.
    Form->Panel1->DragSplitter1To(165); // 75 percent
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:07");
    // The seek goes to the whole-second time in the cell: the position must be within 400 ms of
    // 7000, which 7500 would miss.
    QTRY_VERIFY_WITH_TIMEOUT(std::llabs(PositionMs(*Form) - 7000) < 400, 5000);

    // With nothing loaded the seek fails quietly.
    Form->RzBmpButton1Click();
    // The cell still updates, while the seek on the unloaded graph has no visible effect.
    Form->Panel1->DragSplitter1To(2);
    EXPECT_EQ(CellOf(0, TSourceTreeList::colStartTime), "00:00:00");
}

TEST_F(PreviewPlayerTest, ClosingTheWindowUnloadsThePreview) {
    Form->Preview->OpenAndPlay(Clip("close.mp4", 3));
    ASSERT_TRUE(Form->FilterGraph->HasFile());
    // Closing the window deactivates the graph and drops its file.
    Form->close();
    EXPECT_FALSE(Form->FilterGraph->GetActive());
    EXPECT_FALSE(Form->FilterGraph->HasFile());
}
