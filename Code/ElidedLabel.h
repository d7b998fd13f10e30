// A one-line label that keeps its whole text but paints what fits, eliding the rest; the whole text is its
// tooltip whenever it does not fit.
#pragma once

#include <QLabel>

class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
    // The text as painted at the present width.
    QString ShownText() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

  private:
    Qt::TextElideMode Mode;
};
