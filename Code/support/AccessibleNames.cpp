#include "AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <string>

namespace {

// The roles of window classes, by class name.
std::map<std::string, QAccessible::Role>& WindowRoles() {
    static std::map<std::string, QAccessible::Role> roles;
    return roles;
}

// A plain widget made a window reads as a filler; the windows given a role read as it. Asked for the
// class itself only: while a window is taken down only its base classes are asked, and the toolkit's
// own answer (which knows about windows half gone) applies.
QAccessibleInterface* WindowInterface(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow() || className != QLatin1String(object->metaObject()->className())) return nullptr;
    const auto role = WindowRoles().find(className.toStdString());
    if (role == WindowRoles().end()) return nullptr;
    return new QAccessibleWidget(widget, role->second);
}

} // namespace

void NameAfterCaption(QLabel* caption, QWidget* control) {
    caption->setBuddy(control);
    auto* list = qobject_cast<QComboBox*>(control);
    if (!list) return;
    QString name = caption->text();
    name.remove(QLatin1Char('&'));
    list->view()->setAccessibleName(name);
    if (list->lineEdit()) list->lineEdit()->setAccessibleName(name);
}

void SetWindowRole(QWidget* window, QAccessible::Role role) {
    // After the toolkit's own factory, so that this one is asked first.
    QAccessible::installFactory(WindowInterface);
    WindowRoles()[window->metaObject()->className()] = role;
}
