#include "TransientWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

TTransientForMain::TTransientForMain(QWidget* main) : QObject(main), Main(main) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TTransientForMain::eventFilter(QObject* watched, QEvent* event) {
    // A window's show event comes before the window system is asked to map it: in time to place it.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    const Qt::WindowType type = window->windowType();
    if (!window->isWindow() || window == Main || (type != Qt::Window && type != Qt::Dialog)) return false;
    QWindow* handle = window->windowHandle();
    QWindow* mainHandle = Main ? Main->windowHandle() : nullptr;
    if (handle && mainHandle && !handle->transientParent() && handle != mainHandle)
        handle->setTransientParent(mainHandle);
    return false;
}
