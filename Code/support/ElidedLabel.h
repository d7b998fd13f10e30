// A one-line label that keeps its whole text but paints what fits, eliding the rest; the whole text is its
// tooltip whenever it does not fit.
#pragma once

#include <QLabel>
#include <QStyledItemDelegate>

// A path that fits `width`: the folders nearest the file stay whole behind "…/", the others are left
// out, so that the file's own name stays whole; only a name too long by itself is cut, in its middle.
QString ElidedPath(const QString& path, const QFont& font, int width);

class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
    // Paints a path as ElidedPath does, instead of eliding by the mode.
    void SetPathText(bool path) { IsPath = path; }
    // The text as painted at the present width.
    QString ShownText() const;
    // Where its line is painted: the label's room, or, for a taller line, a box as high as the line that
    // keeps its letters inside the room when they fit there, and else the line's foot.
    QRect LineRect() const;
    // The height of `text` on one line in the label's font, fallback fonts included.
    int LineHeight(const QString& text) const;
    // Takes `designed` as its place, made taller around its middle when its text's line needs more.
    void FitHeightAround(const QRect& designed);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

  private:
    Qt::TextElideMode Mode;
    bool IsPath = false;
};

// Paints a list's cells of paths as ElidedPath does.
class TPathDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
