// Where windows are placed by a compositor (Wayland), a window transient for none opens wherever the
// compositor likes. Every dialog and the progress window are made transient for the main window, so that
// they open over it; one that already has a transient parent (a question over the progress window) keeps it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class TTransientForMain : public QObject {
  public:
    // Watches every window the application shows from now on, for as long as `main` lives.
    explicit TTransientForMain(QWidget* main);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> Main;
};
