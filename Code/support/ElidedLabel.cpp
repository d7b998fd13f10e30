#include "ElidedLabel.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <QtMath>

#include <algorithm>

QString ElidedPath(const QString& path, const QFont& font, int width) {
    // Exact widths: the view measures in fractions of a pixel and would elide a rounded fit a second time.
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(path) <= width) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (slash < 0) return metrics.elidedText(name, Qt::ElideMiddle, width);
    // Something is always left out from here on, and the mark says so.
    const QString mark = QStringLiteral("\u2026/");
    if (metrics.horizontalAdvance(mark + name) > width)
        return mark + metrics.elidedText(name, Qt::ElideMiddle, width - metrics.horizontalAdvance(mark));
    // Whole folder names, from the one holding the file outwards, as long as they fit behind the mark;
    // a folder cut inside its name would read as some other folder.
    qsizetype from = slash;
    while (from > 0) {
        const qsizetype previous = path.lastIndexOf(QLatin1Char('/'), from - 1);
        if (previous < 0 || metrics.horizontalAdvance(mark + path.mid(previous + 1)) > width) break;
        from = previous;
    }
    return mark + path.mid(from + 1);
}

void TPathDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    // The item's text margins, on both sides.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    cell.text = ElidedPath(cell.text, cell.font, text.width() - 2 * margin);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}

TElidedLabel::TElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), Mode(mode) {
    setTextFormat(Qt::PlainText);
}

QString TElidedLabel::ShownText() const {
    if (IsPath) return ElidedPath(text(), font(), contentsRect().width());
    return fontMetrics().elidedText(text(), Mode, contentsRect().width());
}

int TElidedLabel::LineHeight(const QString& text) const {
    // The line's own height: a script the label's font lacks is drawn in a fallback font, often a taller one.
    QTextLayout layout(text, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? qCeil(line.ascent() + line.descent()) : 0;
}

void TElidedLabel::FitHeightAround(const QRect& designed) {
    // Only a line taller than the designed height widens the label, evenly above and below its middle.
    const int extra = std::max(0, LineHeight(text()) + contentsMargins().top() + contentsMargins().bottom() -
                                      designed.height());
    setGeometry(designed.adjusted(0, -extra / 2, 0, extra - extra / 2));
}

QRect TElidedLabel::LineRect() const {
    const QRect room = contentsRect();
    const QString shown = ShownText();
    QTextLayout layout(shown, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int height = line.isValid() ? qCeil(line.ascent() + line.descent()) : 0;
    if (height <= room.height()) return room;
    // Lower than its line, the label keeps the line's foot: underscores and descenders stay, and only the
    // room above the tallest letters gives way.
    QRect box(room.left(), room.bottom() + 1 - height, room.width(), height);
    // A fallback font's line holds more room above its letters than they use: the letters themselves,
    // when they fit, are moved into the label whole, their foot kept first.
    QPainterPath ink;
    ink.addText(0, 0, font(), shown);
    const QRectF letters = ink.boundingRect();
    // Where the painting puts the baseline: the line centred in a box of its whole-pixel height.
    const qreal baseline = box.top() + (height - line.ascent() - line.descent()) / 2 + line.ascent();
    const int top = qFloor(baseline + letters.top()), bottom = qCeil(baseline + letters.bottom());
    if (!letters.isEmpty() && bottom - top <= room.height()) {
        if (bottom > room.bottom() + 1)
            box.translate(0, room.bottom() + 1 - bottom);
        else if (top < room.top())
            box.translate(0, room.top() - top);
    }
    return box;
}

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int horizontal = int(alignment() & Qt::AlignHorizontal_Mask);
    style()->drawItemText(&painter, LineRect(), horizontal | Qt::AlignVCenter, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

bool TElidedLabel::event(QEvent* event) {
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
