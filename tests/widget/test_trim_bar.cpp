// The trim bar on its own: geometry limits, dragging, nudges and the handle pictures.
#include "PreviewState.h"
#include "TrimBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The event carries both the local point and its global mapping, and sendEvent delivers it at
// once, so each call's effect can be checked on the next line; button is the one that changes,
// held is what stays down after it.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// The bar is 260 wide by default and each handle is 20 wide, so the middle width is L2 - L1 - 20:
// 238 - 2 - 20 = 216.
TEST(TrimBar, StartsWithTheWholeFileMarkedAndKeepsEveryAreaVisible) {
    TTrimBar bar;
    bar.SetHoldsPart(true);
    EXPECT_EQ(bar.width(), 260);
    EXPECT_EQ(bar.L1(), 2);
    EXPECT_EQ(bar.L2(), 238);
    EXPECT_EQ(bar.Panel4Width(), 216);

    // The start handle stops where the middle keeps one pixel: 238 - 20 - 1 = 217.
    bar.DragSplitter1To(1000);
    EXPECT_EQ(bar.L1(), 217);
    EXPECT_EQ(bar.Panel4Width(), 1);
    // The end handle cannot pass the start either: its lowest place is L1 + 21, here 238 again.
    bar.DragSplitter2To(0);
    EXPECT_EQ(bar.L2(), 238);
    bar.DragSplitter1To(-5);
    // With the start back at its floor of 2, the end reaches 2 + 21 = 23.
    bar.DragSplitter2To(0);
    EXPECT_EQ(bar.L1(), 2);
    EXPECT_EQ(bar.L2(), 23);
    EXPECT_EQ(bar.Panel4Width(), 1);
    // The child areas follow the widths.
    EXPECT_EQ(bar.Splitter1->geometry(), QRect(2, 1, 20, 19));
    EXPECT_EQ(bar.Splitter2->geometry(), QRect(23, 1, 20, 19));
    EXPECT_EQ(bar.Panel3->geometry().right(), 258);
}

// The press grabs the handle 5 pixels inside its left edge.
TEST(TrimBar, DraggingAHandleSignalsEveryChangeOfPosition) {
    TTrimBar bar;
    bar.SetHoldsPart(true);
    bar.show();
    QSignalSpy moved(&bar, &TTrimBar::Splitter1Moved);
    SendMouse(bar.Splitter1, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    // The pointer's x on the bar; the handle moves under it.
    for (int x : {10, 14, 14, 42, 1000})
        SendMouse(bar.Splitter1, QEvent::MouseMove, QPoint(x - bar.Splitter1->x(), 5), Qt::NoButton,
                  Qt::LeftButton);
    // Each move's point is turned into the handle's own coordinates at the moment it is sent,
    // because the handle shifts between moves.
    SendMouse(bar.Splitter1, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    // The handle keeps the grabbed point under the pointer; the repeated point changes nothing.
    EXPECT_EQ(moved.count(), 4);
    EXPECT_EQ(bar.L1(), 217);
    // After the release, a move with no button held does not drag.
    SendMouse(bar.Splitter1, QEvent::MouseMove, QPoint(-300, 5), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.L1(), 217);
}

// Each nudge moves the start for a click on Panel2 or a left click on Panel4, and the end for a
// right click on Panel4 or any click on Panel3; left goes right and right goes left, so clicks on
// Panel4 narrow the middle from either side.
TEST(TrimBar, ClicksOnTheAreasNudgeTheHandles) {
    struct Case {
        const char* what;
        // Selects Panel2, Panel4 or Panel3, the order they lie in across the bar.
        int area; // 2, 4 or 3
        Qt::MouseButton button;
        Qt::KeyboardModifiers keys;
        int panel2, panel3;       // before
        // By the table the step is 5 plain or with Alt, 1 with Ctrl, 10 with Shift and 5 with
        // Ctrl+Shift.
        int l1Change, l2Change;   // after
        // An accepted nudge emits exactly one signal, for the handle it moved; a step wider than
        // the room left is refused whole, with no signal.
        int startMoves, endMoves; // signals
    } cases[] = {
        {"left on Panel2", 2, Qt::LeftButton, Qt::NoModifier, 50, 50, 5, 0, 1, 0},
        {"Ctrl+right on Panel2", 2, Qt::RightButton, Qt::ControlModifier, 50, 50, -1, 0, 1, 0},
        {"right on Panel2 narrower than the step", 2, Qt::RightButton, Qt::NoModifier, 5, 50, 0, 0, 0, 0},
        {"left on Panel4", 4, Qt::LeftButton, Qt::AltModifier, 50, 50, 5, 0, 1, 0},
        {"right on Panel4", 4, Qt::RightButton, Qt::ShiftModifier, 50, 50, 0, -10, 0, 1},
        {"left on a narrow Panel4", 4, Qt::LeftButton, Qt::NoModifier, 110, 103, 0, 0, 0, 0},
        {"Shift+left on Panel3", 3, Qt::LeftButton, Qt::ShiftModifier, 50, 50, 0, 10, 0, 1},
        {"Ctrl+Shift+right on Panel3", 3, Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier, 50, 50, 0,
         -5, 0, 1},
        {"left on Panel3 narrower than the step", 3, Qt::LeftButton, Qt::ShiftModifier, 50, 10, 0, 0, 0, 0},
        {"middle button", 4, Qt::MiddleButton, Qt::NoModifier, 50, 50, 0, 0, 0, 0},
    };
    // A fresh bar per case keeps one case's moves from shifting the next case's start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTrimBar bar;
        bar.SetHoldsPart(true);
        bar.SetPanelWidths(c.panel2, c.panel3);
        const int l1 = bar.L1(), l2 = bar.L2();
        QSignalSpy starts(&bar, &TTrimBar::Splitter1Moved);
        QSignalSpy ends(&bar, &TTrimBar::Splitter2Moved);
        QWidget* area = c.area == 2 ? bar.Panel2 : c.area == 4 ? bar.Panel4 : bar.Panel3;
        QTest::mouseClick(area, c.button, c.keys, QPoint(0, 3));
        EXPECT_EQ(bar.L1() - l1, c.l1Change);
        EXPECT_EQ(bar.L2() - l2, c.l2Change);
        EXPECT_EQ(starts.count(), c.startMoves);
        EXPECT_EQ(ends.count(), c.endMoves);
    }
}

// The picture is black except one red pixel at (9, 10); the samples near two corners are far from
// it and must show the handle's Window colour.
TEST(TrimBar, HandlesShowTheirBackgroundWhereTheirPictureIsBlack) {
    TTrimBar bar;
    QImage picture(18, 20, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.setPixel(9, 10, qRgb(255, 0, 0));
    bar.SetHandlePictures(picture, picture);
    QPalette colours = bar.Splitter1->palette();
    colours.setColor(QPalette::Window, QColor(10, 200, 30));
    bar.Splitter1->setPalette(colours);
    const QImage shown = bar.Splitter1->grab().toImage();
    EXPECT_EQ(shown.pixelColor(1, 1), QColor(10, 200, 30));
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, shown.height() - 2), QColor(10, 200, 30));
}

// Start edge 23: (23 - 2) * 121 / 260 is 9 in integer division, and 9 % of 200 s is 18 s; edge 217
// gives 100 %, the whole duration.
TEST(TrimArithmetic, HandlePositionsAndRowTimesMapBothWays) {
    // Handle edges to seconds: percent steps of (L1 - 2) * 121 / 260 and (L2 - 22) * 121 / 260, then the
    // seconds truncated, not rounded: 9 % of 206 s is 18.54 s, 50 % of 3 s is 1.5 s.
    struct Seconds {
        int edge;
        int32_t duration, seconds;
    } starts[] = {{2, 200, 0}, {23, 200, 18}, {110, 200, 100}, {217, 200, 200}, {110, 0, 0},
                  {217, 3, 3}, {23, 201, 18}, {23, 206, 18},   {110, 3, 1}},
      ends[] = {{23, 200, 0}, {110, 200, 80}, {130, 200, 100}, {238, 200, 200}, {217, 3, 2}, {130, 0, 0}};
    for (const Seconds& s : starts)
        EXPECT_EQ(TrimStartSeconds(s.edge, s.duration), s.seconds) << s.edge;
    // End edge 110: (110 - 22) * 121 / 260 is 40, and 40 % of 200 s is 80 s; a zero duration reads
    // 0 at any edge.
    for (const Seconds& s : ends)
        EXPECT_EQ(TrimEndSeconds(s.edge, s.duration), s.seconds) << s.edge;

    // Row times to side widths over 218 pixels, halves rounded to the even neighbour.
    struct Widths {
        int32_t start, end, duration;
        int panel2, panel3;
    } widths[] = {
        {30, 90, 120, 55, 55}, // 54.5 and 163.5
        {3, 1, 4, 165, 165},   // 163.5 and 54.5
        {0, 120, 120, 1, 1},   // the whole file
        {5, 7, 8, 137, 28},    // 136.25 and 190.75
    };
    // In the first row 30 of 120 s is 54.5 pixels, rounded to the even 54, plus one gives 55; the
    // end at 163.5 rounds to 164, and 218 - 164 + 1 also gives 55.
    for (const Widths& w : widths) {
        SCOPED_TRACE(std::to_string(w.start) + "-" + std::to_string(w.end));
        EXPECT_EQ(TrimPanel2Width(w.start, w.duration), w.panel2);
        EXPECT_EQ(TrimPanel3Width(w.end, w.duration), w.panel3);
    }
}

// TrimDuration is global state: 200 s makes the end read 00:03:20 and sets each slider's maximum.
TEST(TrimBar, AScreenReaderMeetsEachHandleAsASliderWhoseValueIsATime) {
    TTrimBar bar;
    bar.SetHoldsPart(true);
    TrimDuration = 200;
    QSignalSpy moved(&bar, &TTrimBar::Splitter1Moved);
    struct Expect {
        QWidget* handle;
        const char* name;
        const char* value;
    } handles[] = {{bar.Splitter1, "Start Time", "00:00:00"}, {bar.Splitter2, "End Time", "00:03:20"}};
    for (const Expect& e : handles) {
        SCOPED_TRACE(e.name);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(e.handle);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->role(), QAccessible::Slider);
        EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), e.name);
        EXPECT_EQ(reader->text(QAccessible::Value).toStdString(), e.value);
        ASSERT_NE(reader->valueInterface(), nullptr);
        EXPECT_EQ(reader->valueInterface()->maximumValue().toInt(), 200);
    }
    // A reader setting the value moves the handle as a drag would.
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(bar.Splitter1);
    // 100 s is the same place as edge 110 in the arithmetic table, and it emits one move signal,
    // as a drag would.
    start->valueInterface()->setCurrentValue(100);
    EXPECT_EQ(start->text(QAccessible::Value).toStdString(), "00:01:40");
    EXPECT_EQ(bar.L1(), 110);
    EXPECT_EQ(moved.count(), 1);
    // The areas beside the handles have names too.
    for (QWidget* area : {bar.Panel2, bar.Panel4, bar.Panel3, static_cast<QWidget*>(&bar)})
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name).isEmpty());
    // The global is reset so later tests start without a duration.
    TrimDuration = 0;
}

// SetHoldsPart is never called before the drags, so no handle has a row to move.
TEST(TrimBar, WithoutARowNothingMovesTheHandlesAndTheMiddleIsGrey) {
    TTrimBar bar;
    TrimDuration = 200;
    bar.SetPanelWidths(50, 50);
    // The picture taken before a row is held is the reference for the middle's colour.
    const QImage held = bar.grab().toImage();
    QSignalSpy starts(&bar, &TTrimBar::Splitter1Moved);
    QSignalSpy ends(&bar, &TTrimBar::Splitter2Moved);
    bar.DragSplitter1To(100);
    bar.DragSplitter2To(100);
    bar.DragHandleToSeconds(1, 150);
    for (QWidget* area : {bar.Panel2, bar.Panel4, bar.Panel3})
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            QTest::mouseClick(area, button, Qt::NoModifier, QPoint(0, 3));
    // Without a row, End is still reported as handled while an unrelated key is not, yet neither
    // moves a handle.
    EXPECT_TRUE(bar.HandleKey(1, Qt::Key_End, Qt::NoModifier));
    EXPECT_FALSE(bar.HandleKey(1, Qt::Key_A, Qt::NoModifier));
    EXPECT_EQ(bar.Panel2Width(), 50);
    EXPECT_EQ(bar.Panel3Width(), 50);
    EXPECT_EQ(starts.count() + ends.count(), 0);
    // The part to convert shows in orange only while a row is held.
    bar.SetHoldsPart(true);
    const QRect middle = bar.Panel4->geometry();
    EXPECT_NE(bar.grab().toImage().copy(middle), held.copy(middle));
    TrimDuration = 0;
}

// The row's own seconds win over the place's arithmetic until a handle moves.
TEST(TrimBar, TheHandlesTellTheRowsTimesUntilTheyMove) {
    // At 9 seconds over 216 pixels a place stands for a second and a bit: 2 seconds place the start where
    // the arithmetic of places reads 1.
    TTrimBar bar;
    bar.SetHoldsPart(true);
    TrimDuration = 9;
    bar.SetPanelWidths(TrimPanel2Width(2, 9), TrimPanel3Width(7, 9));
    // This makes sure that the place alone reads 1, so the later 2 can only come from the row's
    // times.
    ASSERT_EQ(bar.HandleSeconds(1, bar.L1()), 1);
    bar.SetPartTimes(2, 7);
    EXPECT_EQ(bar.HandleSeconds(1), 2);
    EXPECT_EQ(bar.HandleSeconds(2), 7);
    // Right goes on from the row's own second; a handle that moved reads its place, even back where it was.
    const int placed = bar.L1();
    // Right steps on from the row's 2 s, not from the 1 that the place reads.
    bar.HandleKey(1, Qt::Key_Right, Qt::NoModifier);
    EXPECT_EQ(bar.HandleSeconds(1), 3);
    // Dragging back to the very same place still drops the row's time for this handle, while the
    // end handle keeps its 7.
    bar.DragSplitter1To(placed);
    EXPECT_EQ(bar.HandleSeconds(1), 1);
    EXPECT_EQ(bar.HandleSeconds(2), 7);
    TrimDuration = 0;
}
