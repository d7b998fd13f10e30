#include "RzBmpButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

TRzBmpButton::TRzBmpButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void TRzBmpButton::SetPictures(const QPixmap& up, const QPixmap& hot, const QPixmap& down,
                               const QPixmap& disabled, const QPixmap& focused) {
    Up = up;
    Hot = hot;
    Down = down;
    Disabled = disabled;
    Focused = focused;
    update();
}

QSize TRzBmpButton::sizeHint() const {
    return Up.isNull() ? QSize(80, 26) : Up.deviceIndependentSize().toSize();
}

void TRzBmpButton::enterEvent(QEnterEvent* event) {
    MouseOver = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TRzBmpButton::leaveEvent(QEvent* event) {
    MouseOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TRzBmpButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TRzBmpButton::paintEvent(QPaintEvent*) {
    const bool focusShown = hasFocus() && isEnabled() && !isDown();
    const QPixmap* picture = &Up;
    if (!isEnabled() && !Disabled.isNull())
        picture = &Disabled;
    else if (isDown() && !Down.isNull())
        picture = &Down;
    else if (focusShown && !Focused.isNull())
        picture = &Focused;
    else if ((MouseOver || focusShown) && isEnabled() && !Hot.isNull())
        picture = &Hot;
    if (!picture->isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A button made unavailable by itself (not just with its window) and without a picture for it
        // shows its usual picture faded, so that a click that would do nothing is not invited.
        if (!isEnabled() && Disabled.isNull() && testAttribute(Qt::WA_ForceDisabled)) painter.setOpacity(0.4);
        painter.drawPixmap(rect(), *picture);
    } else {
        // No pictures yet: an ordinary push button with the label.
        QStylePainter painter(this);
        QStyleOptionButton option;
        option.initFrom(this);
        option.text = text();
        option.icon = icon();
        option.iconSize = iconSize();
        if (isDown()) option.state |= QStyle::State_Sunken;
        painter.drawControl(QStyle::CE_PushButton, option);
    }
    if (focusShown && picture != &Focused) {
        // No focus picture: a ring in the skin's light accent, as the focus pictures carry it.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0x7c, 0xb0, 0xff), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
    }
}
