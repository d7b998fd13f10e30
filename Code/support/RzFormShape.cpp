/*
 * Skins a frameless window from a picture. Pixels of the keyed colour are cleared for painting,
 * and the remaining pixels become the window's mask, set once on the first Show that the filter
 * sees on the window. A left press on the skin's background first asks the window system to move
 * the window. Where that is refused, the widget grabs the mouse and moves the window by the
 * cursor's offset from the press until the button is released.
 */
#include "RzFormShape.h"

#include <QBitmap>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

QPixmap SkinWithTransparency(const QPixmap& picture) {
    if (picture.isNull()) return picture;
    // Premultiplied ARGB32 lets each scanline be read as QRgb words. The alpha byte is forced to
    // full before the comparison, so a pixel's stored alpha never keeps it from matching the keyed
    // colour.
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xff000000) == TRzFormShape::TransparentColor) line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

QRegion SkinOutline(const QPixmap& picture) {
    QImage image = SkinWithTransparency(picture).toImage();
    // A picture with device pixel ratio 2 has twice the pixels of its shown size. Scaling it down
    // and resetting the ratio to 1 puts the mask in window coordinates: a 400x300 picture at ratio
    // 2 gives a 200x150 region.
    const QSize shown = picture.deviceIndependentSize().toSize();
    if (image.size() != shown) image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    image.setDevicePixelRatio(1);
    // The mask is cut by alpha, so the pixels cleared above (alpha 0) fall outside the region.
    return QRegion(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
}

void UseTranslucentBackground(QWidget* window) {
    // On xcb the background stays opaque, as the header explains; every other platform gets real
    // transparency.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        window->setAttribute(Qt::WA_TranslucentBackground);
}

TRzFormShape::TRzFormShape(QWidget* window) : QWidget(window) {
    if (!window) return;
    UseTranslucentBackground(window);
    // Until SetPicture gives it the picture's size, the skin covers the whole window.
    setGeometry(0, 0, window->width(), window->height());
    // Lowest among the window's children, so every other control paints over the skin.
    lower();
    // The shape must be set before the window first appears, so that no square corner ever flashes.
    window->installEventFilter(this);
}

void TRzFormShape::SetPicture(const QPixmap& picture) {
    Skin = picture;
    Painted = SkinWithTransparency(picture);
    // Sized by the picture's device-independent size, so a ratio 2 picture takes half its pixel
    // size.
    if (!Skin.isNull()) resize(Skin.deviceIndependentSize().toSize());
    update();
}

QRegion TRzFormShape::Outline() const {
    // Without a picture the whole widget counts as the outline.
    return Skin.isNull() ? QRegion(rect()) : SkinOutline(Skin);
}

void TRzFormShape::ApplyShape() {
    // Shaped makes this happen once: a picture set after the first shaping does not change the
    // mask.
    if (Shaped || Skin.isNull()) return;
    Shaped = true;
    window()->setMask(Outline());
}

bool TRzFormShape::eventFilter(QObject* watched, QEvent* event) {
    // parent() is the window given to the constructor; the event is passed on, not consumed.
    if (watched == parent() && event->type() == QEvent::Show) ApplyShape();
    return QWidget::eventFilter(watched, event);
}

void TRzFormShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (Skin.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // A picture for another density than the screen's is scaled: smoothly, so that edges stay even.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, Painted);
}

void TRzFormShape::BeginWindowDrag() {
    QWidget* w = window();
    // startSystemMove returns false where the platform cannot move windows for us; only then does
    // the widget follow the mouse.
    if (w->windowHandle() && w->windowHandle()->startSystemMove()) return;
    // No window manager to move us: follow the mouse until the button is released.
    Following = true;
    // Cursor and window positions at the press: each move adds the cursor's offset since then to
    // the window's start.
    PressGlobal = QCursor::pos();
    WindowStart = w->pos();
    grabMouse();
}

void TRzFormShape::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        BeginWindowDrag();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TRzFormShape::mouseMoveEvent(QMouseEvent* event) {
    if (Following && (event->buttons() & Qt::LeftButton)) {
        // Example: pressed at (500,300) with the window at (100,100), a move to (520,310) puts the
        // window at (120,110).
        window()->move(WindowStart + (event->globalPosition().toPoint() - PressGlobal));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TRzFormShape::mouseReleaseEvent(QMouseEvent* event) {
    if (Following && event->button() == Qt::LeftButton) {
        Following = false;
        // Releasing the grab taken in BeginWindowDrag hands the mouse back to the other widgets.
        releaseMouse();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
