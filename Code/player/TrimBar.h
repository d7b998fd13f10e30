// TTrimBar: the strip under the preview with a start and an end handle that mark the part of a file to
// convert.
//
// From left to right inside a 1-pixel border: Panel2 (grey), Splitter1 (start handle), Panel4 (orange, the
// part kept), Splitter2 (end handle), Panel3 (grey). Every area is at least 1 pixel wide; the handles are
// HandleWidth wide. L1 and L2 are the x of the handles' left edges, measured from the bar's outer left edge.
#pragma once

#include <QFrame>
#include <QImage>

#include <cstdint>

class TTrimBar : public QFrame {
    Q_OBJECT
  public:
    static constexpr int BarWidth = 260;
    static constexpr int BarHeight = 21;
    static constexpr int HandleWidth = 20;

    explicit TTrimBar(QWidget* parent = nullptr);

    QWidget* Panel2 = nullptr;
    QWidget* Splitter1 = nullptr;
    QWidget* Panel4 = nullptr;
    QWidget* Splitter2 = nullptr;
    QWidget* Panel3 = nullptr;

    int Panel2Width() const { return LeftWidth; }
    int Panel3Width() const { return RightWidth; }
    int Panel4Width() const;
    int L1() const { return 1 + LeftWidth; }
    int L2() const { return 1 + InnerWidth() - HandleWidth - RightWidth; }

    // Set from code: kept within the bar, no moved signal.
    void SetPanel2Width(int width);
    void SetPanel3Width(int width);
    // Both at once, so that the first does not squeeze the second out of the bar.
    void SetPanelWidths(int panel2, int panel3);
    void SetBarWidth(int width);

    // What a drag of a handle does: puts its left edge at x (within the limits), signalling every change.
    void DragSplitter1To(int x);
    void DragSplitter2To(int x);

    // Handle 1 is the start handle, 2 the end handle. x is a handle's left edge (L1, L2).
    QWidget* Handle(int handle) const { return handle == 1 ? Splitter1 : Splitter2; }
    int HandleX(int handle) const { return handle == 1 ? L1() : L2(); }
    // How far the handle may go now: the other handle and the 1-pixel areas are in its way.
    int MinHandleX(int handle) const;
    int MaxHandleX(int handle) const;
    // The seconds a handle at x stands for, read against the row taken into the bar.
    int32_t HandleSeconds(int handle, int x) const;
    // What the handle marks now: the row's own time while it stands where the row put it, else its place's.
    int32_t HandleSeconds(int handle) const;

    // Whether the bar holds a row's part. Without one nothing moves the handles, and a screen reader hears
    // that no file is chosen.
    void SetHoldsPart(bool holds);
    bool HoldsPart() const { return Holding; }
    // The times of the row just taken in. A pixel of the bar may stand for more than a second, so the
    // place alone could read a second off; the handles tell these until they move.
    void SetPartTimes(int32_t start, int32_t end);
    void DragHandleTo(int handle, int x);
    // Drags the handle to where its seconds come nearest to these.
    void DragHandleToSeconds(int handle, int32_t seconds);
    // The keys of a focused handle: Left/Right a second (Shift ten), Home/End to the ends. False for
    // another key. Each moves the handle as a drag to that place would.
    bool HandleKey(int handle, int key, Qt::KeyboardModifiers modifiers);

    // Clicks on the areas nudge a handle: Ctrl 1 pixel, Shift 10, otherwise 5; left button right, right left.
    void Panel2MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Panel4MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Panel3MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // Handle pictures (imgL, imgR); their black pixels show the handle's background.
    void SetHandlePictures(const QImage& imgL, const QImage& imgR);
    // Pictures stretched over the grey side areas and the orange middle.
    void SetAreaPictures(const QImage& side, const QImage& middle);
    const QImage& HandlePicture(int handle) const { return handle == 1 ? ImgL : ImgR; }
    const QImage& AreaPicture(bool middle) const { return middle ? MiddlePicture : SidePicture; }

  signals:
    void Splitter1Moved();
    void Splitter2Moved();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Screen readers hear the handles' new values.
    void TellHandlesMoved();
    int InnerWidth() const { return width() - 2; }
    int MaxLeftWidth() const;
    int MaxRightWidth() const;
    void Relayout();

    int LeftWidth = 1;
    int RightWidth = 1;
    bool Holding = false;
    // The row's start and end, and where the row placed the handles; a place is -1 once its handle moved.
    int32_t PartTimes[2] = {-1, -1};
    int PartPlaces[2] = {-1, -1};
    QImage ImgL, ImgR, SidePicture, MiddlePicture;
};

// Step of a nudge for the keys held with the click.
int TrimNudgeStep(Qt::KeyboardModifiers modifiers);
