/*
 * Trim bar whose state is the two outer widths, LeftWidth and RightWidth. Relayout lays out, left
 * to right, Panel2, the start handle, Panel4 in the middle, the end handle and Panel3. Users move
 * a handle by dragging it, with keys, by clicking an area, or through a screen reader setting a
 * value. Each path goes through DragSplitter1To or DragSplitter2To, or through the clamped width
 * setters. These relayout and emit Splitter1Moved or Splitter2Moved, and do nothing while the bar
 * holds no part. A handle reads its seconds from its position against TrimDuration, unless
 * SetPartTimes pinned an exact time to the place where it stands. Every relayout tells a running
 * screen reader the handles' values.
 */
#include "TrimBar.h"

#include "AccessibleNames.h"
#include "PreviewState.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cstdlib>

namespace {

// One of the three strips; a click on it nudges a handle.
class TTrimArea : public QWidget {
  public:
    // Which is 2, 4 or 3 for the left, middle and right area.
    TTrimArea(TTrimBar* bar, int which) : QWidget(bar), Bar(bar), Which(which) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Without a row there is no part to convert: the middle is as grey as the sides.
        painter.drawImage(rect(), Bar->AreaPicture(Which == 4 && Bar->HoldsPart()));
    }
    // A double-click arrives here as a second press.
    void mousePressEvent(QMouseEvent* event) override {
        // Any value other than 2 or 4 is taken as the right area.
        if (Which == 2)
            Bar->Panel2MouseDown(event->button(), event->modifiers());
        else if (Which == 4)
            Bar->Panel4MouseDown(event->button(), event->modifiers());
        else
            Bar->Panel3MouseDown(event->button(), event->modifiers());
    }

  private:
    TTrimBar* Bar;
    int Which;
};

// A handle: drawn from its picture, dragged with the left button or moved with the keys when focused.
class TTrimHandle : public QWidget {
  public:
    TTrimHandle(TTrimBar* bar, int which) : QWidget(bar), Bar(bar), WhichHandle(which) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(which == 1 ? QStringLiteral("Start Time") : QStringLiteral("End Time"));
        setToolTip(which == 1 ? QStringLiteral("Start of the part to convert (Left/Right, Home; I: here)")
                              : QStringLiteral("End of the part to convert (Left/Right, End; O: here)"));
    }
    TTrimBar* TrimBar() const { return Bar; }
    int Which() const { return WhichHandle; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Pure black pixels, whatever their alpha, become the palette's window colour, so a
        // picture's black background such as DefaultHandle's blends into the bar.
        QImage picture = Bar->HandlePicture(WhichHandle).convertToFormat(QImage::Format_ARGB32);
        const QRgb background = palette().color(QPalette::Window).rgb();
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if ((line[x] & 0x00ffffff) == 0) line[x] = background;
        }
        // The picture drawn for dense screens comes at twice the size; on a screen scaled between the
        // two it is drawn smoothly, so that no row or column of the grip is dropped.
        const qreal ratio = devicePixelRatioF();
        // A ratio of 1.5 is drawn smoothly; ratios of 1 or 2 are drawn plain.
        if (ratio != qFloor(ratio)) painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture);
        if (hasFocus()) {
            // Where the keyboard is: a frame in the selection colour just inside the handle.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!Bar->HandleKey(WhichHandle, event->key(), event->modifiers())) QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The press offset within the handle; GrabX of -1 means no drag is under way.
        if (event->button() == Qt::LeftButton) GrabX = int(event->position().x());
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (GrabX < 0 || !(event->buttons() & Qt::LeftButton)) return;
        // Keeps the grabbed point under the pointer: grabbed 4 pixels in, with the pointer at
        // parent x 104, the handle's left edge goes to 100.
        const int left = mapToParent(event->position().toPoint()).x() - GrabX;
        if (WhichHandle == 1)
            Bar->DragSplitter1To(left);
        else
            Bar->DragSplitter2To(left);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) GrabX = -1;
    }

  private:
    TTrimBar* Bar;
    int WhichHandle;
    int GrabX = -1;
};

// A handle as a screen reader meets it: a slider whose value is the time it stands for.
class TTrimHandleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit TTrimHandleAccessible(TTrimHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        // The bridge hands a value on as a number; the description carries the time as it reads.
        if (t == QAccessible::Value || t == QAccessible::Description) {
            if (!Handle()->TrimBar()->HoldsPart())
                return t == QAccessible::Value ? QString() : QStringLiteral("No file chosen in the list");
            // Clamped at zero and shown as hours, minutes and seconds: 3725 reads 01:02:05.
            return TimeText(Seconds());
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Handle()->TrimBar()->HoldsPart() ? Seconds() : 0; }
    void setCurrentValue(const QVariant& value) override {
        // Goes through the nearest-time search, so the value lands on the position whose time is
        // closest, and nothing moves while no part is held.
        Handle()->TrimBar()->DragHandleToSeconds(Handle()->Which(), value.toInt());
    }
    QVariant maximumValue() const override {
        return Handle()->TrimBar()->HoldsPart() ? std::max<int32_t>(0, TrimDuration) : 0;
    }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    TTrimHandle* Handle() const { return static_cast<TTrimHandle*>(widget()); }
    int32_t Seconds() const { return Handle()->TrimBar()->HandleSeconds(Handle()->Which()); }
    static QString TimeText(int32_t seconds) {
        const int32_t s = std::max<int32_t>(0, seconds);
        return QString::asprintf("%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
    }
};

QAccessibleInterface* TrimHandleAccessible(const QString&, QObject* object) {
    // Returning nullptr for any other object leaves it to Qt's other factories.
    if (auto* handle = dynamic_cast<TTrimHandle*>(object)) return new TTrimHandleAccessible(handle);
    return nullptr;
}

QImage Strip(const QColor& light, const QColor& dark) {
    // Four pixels wide and stretched over the area when drawn, with a gradient from top to bottom.
    QImage image(4, TTrimBar::BarHeight - 2, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Drawn handle pictures until the application's own are set: a bracket facing the kept part.
QImage DefaultHandle(bool start) {
    QImage image(18, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3a, 0x4a, 0x5c));
    painter.drawRoundedRect(QRectF(3, 1, 12, 18), 3, 3);
    painter.setBrush(QColor(0xf0, 0xa0, 0x30));
    // The start bracket's tip lies right of its base and the end bracket's left of it, each
    // pointing into the kept part.
    const qreal tip = start ? 12 : 6;
    const qreal base = start ? 7 : 11;
    painter.drawPolygon(QPolygonF({QPointF(base, 6), QPointF(tip, 10), QPointF(base, 14)}));
    return image;
}

} // namespace

int TrimNudgeStep(Qt::KeyboardModifiers modifiers) {
    // Only these four modifiers count: exactly Ctrl gives 1, exactly Shift gives 10, and none or
    // any mix gives 5.
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (keys == Qt::ControlModifier) return 1;
    if (keys == Qt::ShiftModifier) return 10;
    return 5;
}

TTrimBar::TTrimBar(QWidget* parent) : QFrame(parent) {
    // The comma expression installs the accessibility factory once per process, however many bars
    // are built.
    static const bool accessible = (QAccessible::installFactory(&TrimHandleAccessible), true);
    (void)accessible;
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    // A strip that holds the handles, not a window's frame.
    SetAccessibleRole(this, QAccessible::Pane);
    setAccessibleName(QStringLiteral("Part to convert"));
    // Made left to right, the order Relayout places them in.
    Panel2 = new TTrimArea(this, 2);
    Splitter1 = new TTrimHandle(this, 1);
    Panel4 = new TTrimArea(this, 4);
    Splitter2 = new TTrimHandle(this, 2);
    Panel3 = new TTrimArea(this, 3);
    Panel2->setAccessibleName(QStringLiteral("Before the start"));
    Panel4->setAccessibleName(QStringLiteral("Between the handles"));
    Panel3->setAccessibleName(QStringLiteral("After the end"));
    ImgL = DefaultHandle(true);
    ImgR = DefaultHandle(false);
    SidePicture = Strip(QColor(0xe4, 0xe4, 0xe4), QColor(0xb8, 0xb8, 0xb8));
    MiddlePicture = Strip(QColor(0xff, 0xb8, 0x4d), QColor(0xe8, 0x7a, 0x10));
    resize(BarWidth, BarHeight);
    Relayout();
}

int TTrimBar::Panel4Width() const {
    // Can go below zero when the widths do not fit, which is why Relayout floors the middle area
    // at 0.
    return InnerWidth() - 2 * HandleWidth - LeftWidth - RightWidth;
}

int TTrimBar::MaxLeftWidth() const {
    // Leaves the middle area at least one pixel: with InnerWidth 100, HandleWidth 10 and
    // RightWidth 20 it is 59, and the middle is then 1.
    return std::max(1, InnerWidth() - 2 * HandleWidth - 1 - RightWidth);
}

int TTrimBar::MaxRightWidth() const {
    return std::max(1, InnerWidth() - 2 * HandleWidth - 1 - LeftWidth);
}

void TTrimBar::SetPanel2Width(int width) {
    LeftWidth = std::clamp(width, 1, MaxLeftWidth());
    Relayout();
}

void TTrimBar::SetPanel3Width(int width) {
    RightWidth = std::clamp(width, 1, MaxRightWidth());
    Relayout();
}

void TTrimBar::SetPanelWidths(int panel2, int panel3) {
    // Floored at 2 so neither clamp has a range whose top is below 1. The left width is taken
    // first and the right gets what is left: with room 10, widths of 12 and 5 become 9 and 1.
    const int room = std::max(2, InnerWidth() - 2 * HandleWidth - 1);
    LeftWidth = std::clamp(panel2, 1, room - 1);
    RightWidth = std::clamp(panel3, 1, room - LeftWidth);
    Relayout();
}

void TTrimBar::SetBarWidth(int width) {
    // The resize leads to resizeEvent, which relayouts.
    if (this->width() != width) resize(width, height());
}

void TTrimBar::DragSplitter1To(int x) {
    if (!Holding) return;
    // Panel2 starts at x 1, so a handle wanted at x 41 means a left width of 40.
    const int width = std::clamp(x - 1, 1, MaxLeftWidth());
    // An unchanged width emits nothing, so a drag that stays on one pixel signals once.
    if (width == LeftWidth) return;
    LeftWidth = width;
    Relayout();
    emit Splitter1Moved();
}

void TTrimBar::DragSplitter2To(int x) {
    if (!Holding) return;
    // Mirrors the start: with InnerWidth 100 and HandleWidth 10, a handle wanted at x 70 leaves a
    // right width of 21.
    const int width = std::clamp(1 + InnerWidth() - HandleWidth - x, 1, MaxRightWidth());
    if (width == RightWidth) return;
    RightWidth = width;
    Relayout();
    emit Splitter2Moved();
}

int TTrimBar::MinHandleX(int handle) const {
    // The start handle's lowest place is 2, where Panel2 is one pixel wide; the end handle's is
    // where Panel3 is as wide as it may be.
    return handle == 1 ? 2 : 1 + InnerWidth() - HandleWidth - MaxRightWidth();
}

int TTrimBar::MaxHandleX(int handle) const {
    return handle == 1 ? 1 + MaxLeftWidth() : InnerWidth() - HandleWidth;
}

int32_t TTrimBar::HandleSeconds(int handle, int x) const {
    return handle == 1 ? TrimStartSeconds(x, TrimDuration) : TrimEndSeconds(x, TrimDuration);
}

int32_t TTrimBar::HandleSeconds(int handle) const {
    // A pinned time wins only while its handle stands where SetPartTimes found it.
    return PartPlaces[handle - 1] >= 0 ? PartTimes[handle - 1] : HandleSeconds(handle, HandleX(handle));
}

void TTrimBar::SetHoldsPart(bool holds) {
    if (holds == Holding) return;
    Holding = holds;
    // Without a part, no pin is kept.
    if (!holds) PartPlaces[0] = PartPlaces[1] = -1;
    // The middle area's picture depends on whether a part is held.
    Panel4->update();
    TellHandlesMoved();
}

void TTrimBar::SetPartTimes(int32_t start, int32_t end) {
    PartTimes[0] = start;
    PartTimes[1] = end;
    // Call once the handles are placed: the pins take the places the handles stand at now.
    PartPlaces[0] = L1();
    PartPlaces[1] = L2();
    TellHandlesMoved();
}

void TTrimBar::DragHandleTo(int handle, int x) {
    if (handle == 1)
        DragSplitter1To(x);
    else
        DragSplitter2To(x);
}

void TTrimBar::DragHandleToSeconds(int handle, int32_t seconds) {
    int best = HandleX(handle);
    int64_t bestDistance = -1;
    // Times come from the formulas, not the pins. Only a strictly smaller distance replaces the
    // best, so ties go to the leftmost place; if the range is empty the handle stays put.
    for (int x = MinHandleX(handle); x <= MaxHandleX(handle); ++x) {
        const int64_t distance = std::llabs(int64_t(HandleSeconds(handle, x)) - seconds);
        if (bestDistance < 0 || distance < bestDistance) {
            best = x;
            bestDistance = distance;
        }
    }
    DragHandleTo(handle, best);
}

bool TTrimBar::HandleKey(int handle, int key, Qt::KeyboardModifiers modifiers) {
    // Taken, so that an arrow does not wander off, but nothing to move without a row.
    if (!Holding)
        return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
    // The left or right place of this handle, as the bounds below go.
    const int x = HandleX(handle);
    const int low = MinHandleX(handle);
    const int high = MaxHandleX(handle);
    switch (key) {
    case Qt::Key_Home:
        DragHandleTo(handle, low);
        return true;
    case Qt::Key_End:
        DragHandleTo(handle, high);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        return false;
    }
    // A second (ten with Shift) or, where a pixel stands for more, the next position that changes the time.
    const int32_t step = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    // The pinned time when there is one, so steps count from the time the row gave.
    const int32_t now = HandleSeconds(handle);
    if (key == Qt::Key_Right) {
        int target = -1;
        // With three seconds per pixel and now at 30, Right goes to the first place reading 31 or
        // more, that is the one reading 33.
        for (int next = x + 1; next <= high && target < 0; ++next)
            if (HandleSeconds(handle, next) >= now + step) target = next;
        // When no place reaches a whole step, the far end still counts if it is any later.
        if (target < 0 && HandleSeconds(handle, high) > now) target = high;
        if (target >= 0) DragHandleTo(handle, target);
    } else {
        int target = -1;
        for (int next = x - 1; next >= low && target < 0; --next)
            if (HandleSeconds(handle, next) <= now - step) target = next;
        if (target < 0 && HandleSeconds(handle, low) < now) target = low;
        // The first position of that second, so that the next Right starts from a whole step.
        while (target > low && HandleSeconds(handle, target - 1) == HandleSeconds(handle, target))
            --target;
        if (target >= 0) DragHandleTo(handle, target);
    }
    // An arrow is taken even when the handle is already at its end.
    return true;
}

void TTrimBar::TellHandlesMoved() {
    // Both events are built only when a screen reader or similar client is listening.
    if (!QAccessible::isActive()) return;
    for (QWidget* handle : {Splitter1, Splitter2}) {
        // Skips a handle not yet made.
        if (!handle) continue;
        QAccessibleValueChangeEvent value(handle, HandleSeconds(handle == Splitter1 ? 1 : 2));
        QAccessible::updateAccessibility(&value);
        QAccessibleEvent description(handle, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
    }
}

void TTrimBar::Panel2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!Holding) return;
    const int step = TrimNudgeStep(modifiers);
    // A middle wider than the step means the whole step fits, so the handle moves by exactly that
    // many pixels. A left click moves the start right, and a right click moves it left while
    // Panel2 stays at least one pixel wide.
    if (button == Qt::LeftButton && Panel4Width() > step) {
        SetPanel2Width(LeftWidth + step);
        emit Splitter1Moved();
    } else if (button == Qt::RightButton && LeftWidth > step) {
        SetPanel2Width(LeftWidth - step);
        emit Splitter1Moved();
    }
}

void TTrimBar::Panel4MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!Holding) return;
    const int step = TrimNudgeStep(modifiers);
    // Both buttons narrow the middle: the left moves the start right, the right moves the end
    // left.
    if (button == Qt::LeftButton && Panel4Width() > step) {
        SetPanel2Width(LeftWidth + step);
        emit Splitter1Moved();
    } else if (button == Qt::RightButton && Panel4Width() > step) {
        SetPanel3Width(RightWidth + step);
        emit Splitter2Moved();
    }
}

void TTrimBar::Panel3MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!Holding) return;
    const int step = TrimNudgeStep(modifiers);
    // The right button widens Panel3, moving the end left; the left button narrows it, moving the
    // end right while Panel3 stays at least one pixel wide.
    if (button == Qt::RightButton && Panel4Width() > step) {
        SetPanel3Width(RightWidth + step);
        emit Splitter2Moved();
    } else if (button == Qt::LeftButton && RightWidth > step) {
        SetPanel3Width(RightWidth - step);
        emit Splitter2Moved();
    }
}

void TTrimBar::SetHandlePictures(const QImage& imgL, const QImage& imgR) {
    // A null picture keeps the current one.
    if (!imgL.isNull()) ImgL = imgL;
    if (!imgR.isNull()) ImgR = imgR;
    Splitter1->update();
    Splitter2->update();
}

void TTrimBar::SetAreaPictures(const QImage& side, const QImage& middle) {
    // A null picture keeps the current one.
    if (!side.isNull()) SidePicture = side;
    if (!middle.isNull()) MiddlePicture = middle;
    update();
}

void TTrimBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Relayout();
}

void TTrimBar::Relayout() {
    const int top = 1;
    const int h = height() - 2;
    // All five share the inner height and a top of 1, inside the one-pixel frame.
    Panel2->setGeometry(1, top, LeftWidth, h);
    Splitter1->setGeometry(L1(), top, HandleWidth, h);
    Panel4->setGeometry(L1() + HandleWidth, top, std::max(0, Panel4Width()), h);
    Splitter2->setGeometry(L2(), top, HandleWidth, h);
    Panel3->setGeometry(L2() + HandleWidth, top, RightWidth, h);
    // A handle that moved marks its place's time from now on, even back where the row put it.
    if (PartPlaces[0] != L1()) PartPlaces[0] = -1;
    if (PartPlaces[1] != L2()) PartPlaces[1] = -1;
    TellHandlesMoved();
}
