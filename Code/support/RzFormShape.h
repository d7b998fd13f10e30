// TRzFormShape: the skin of a frameless window. It paints the skin picture over the whole window, shapes
// the window by the picture's transparent colour, and moves the window when its background is dragged.
// Where the window system has no window shapes (Wayland), or the screen is scaled finer than the shape, the
// pixels of the transparent colour would show: the skin is painted with them fully transparent, on a window
// that has real transparency wherever the platform gives it.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QWidget>

class TRzFormShape : public QWidget {
    Q_OBJECT
  public:
    // Pixels of this colour in a skin picture lie outside the window.
    static constexpr QRgb TransparentColor = 0xffff00ff;

    // Made on the window it shapes; it covers the window until the picture gives it its own size.
    explicit TRzFormShape(QWidget* window = nullptr);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return Skin; }

    // The window's outline: every pixel of the picture that is not of the transparent colour.
    QRegion Outline() const;
    // The picture as it is painted: the transparent colour made transparent.
    const QPixmap& PaintedPicture() const { return Painted; }
    // Shapes the window by Outline(); done once, when the window is first shown.
    void ApplyShape();

    // Starts moving the window with the mouse, which is down at this moment: the window manager's move
    // where there is one, else the skin follows the mouse itself until the button is released.
    void BeginWindowDrag();
    bool IsFollowingMouse() const { return Following; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPixmap Skin, Painted;
    bool Shaped = false;
    bool Following = false;
    QPoint PressGlobal, WindowStart;
};

// A skin picture with the pixels of the transparent colour made fully transparent.
QPixmap SkinWithTransparency(const QPixmap& picture);
// The pixels of a skin picture that are neither transparent nor of the transparent colour, in the window's
// own coordinates (a picture for a dense screen is taken at its displayed size).
QRegion SkinOutline(const QPixmap& picture);
// Gives a frameless window, not yet shown, a background with real transparency where the platform composes
// windows with it. On X11 the window keeps an opaque background: without a compositor a transparent pixel
// shows black, and there the window's shape cuts the corners away.
void UseTranslucentBackground(QWidget* window);
