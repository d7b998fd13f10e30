/*
 * Paints the text elided to the contents width and gives the full text as the tooltip only while
 * it is cut, so text() always keeps the whole string.
 */
#include "ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

TElidedLabel::TElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), Mode(mode) {
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Mode, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

bool TElidedLabel::event(QEvent* event) {
    // A tooltip set on the label takes over. Hiding when the text fits clears a tip left from a
    // narrower width, and returning true keeps QLabel from handling it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (ShownText() != text())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
