#include "AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <string>

namespace {

const char* const RoleProperty = "vantorelAccessibleRole";

// The roles of window classes, by class name.
std::map<std::string, QAccessible::Role>& WindowRoles() {
    static std::map<std::string, QAccessible::Role> roles;
    return roles;
}

// Asked for the class itself only: while a widget is taken down only its base classes are asked, and the
// toolkit's own answer (which knows about widgets half gone) applies.
bool AskedForItsOwnClass(const QString& className, QObject* object) {
    return object && object->isWidgetType() && className == QLatin1String(object->metaObject()->className());
}

// A plain widget made a window reads as a filler; the windows given a role read as it.
QAccessibleInterface* WindowInterface(const QString& className, QObject* object) {
    if (!AskedForItsOwnClass(className, object) || !static_cast<QWidget*>(object)->isWindow()) return nullptr;
    const auto role = WindowRoles().find(className.toStdString());
    if (role == WindowRoles().end()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), role->second);
}

QAccessibleInterface* RoleInterface(const QString& className, QObject* object) {
    if (!AskedForItsOwnClass(className, object)) return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

// A drop-down list named by its caption: the toolkit would name it by its choice, which then reads twice
// and leaves the caption to the list that drops down. The choice is its value, and its text.
class TCaptionedCombo : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TCaptionedCombo(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Choice();
        return QAccessibleWidget::text(t);
    }

    // The list that drops down, then the field of a list one may type into.
    int childCount() const override { return Box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(Box()->view());
        if (index == 1 && Box()->lineEdit()) return QAccessible::queryAccessibleInterface(Box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == Box()->view()) return 0;
        if (Box()->lineEdit() && child->object() == Box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QLineEdit* field = Box()->lineEdit();
        if (field && field->rect().contains(field->mapFromGlobal(QPoint(x, y))))
            return QAccessible::queryAccessibleInterface(field);
        return nullptr;
    }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::pressAction()};
    }
    void doAction(const QString& action) override {
        if (action != QAccessibleActionInterface::showMenuAction() &&
            action != QAccessibleActionInterface::pressAction())
            return;
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == QAccessibleActionInterface::showMenuAction())
            return {QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText)};
        return {};
    }

    // The choice as read-only text.
    QString text(int start, int end) const override { return Choice().mid(start, end - start); }
    int characterCount() const override { return int(Choice().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    QComboBox* Box() const { return static_cast<QComboBox*>(widget()); }
    QString Choice() const { return Box()->lineEdit() ? Box()->lineEdit()->text() : Box()->currentText(); }
};

QAccessibleInterface* ComboInterface(const QString& className, QObject* object) {
    if (!AskedForItsOwnClass(className, object)) return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    if (!box || box->accessibleName().isEmpty()) return nullptr;
    return new TCaptionedCombo(box);
}

// After the toolkit's own factory, so that these are asked first.
void InstallFactories() {
    static const bool installed = [] {
        QAccessible::installFactory(WindowInterface);
        QAccessible::installFactory(RoleInterface);
        QAccessible::installFactory(ComboInterface);
        return true;
    }();
    (void)installed;
}

} // namespace

void NameAfterCaption(QLabel* caption, QWidget* control) {
    caption->setBuddy(control);
    auto* list = qobject_cast<QComboBox*>(control);
    if (!list) return;
    QString name = caption->text();
    name.remove(QLatin1Char('&'));
    InstallFactories();
    list->setAccessibleName(name);
    list->view()->setAccessibleName(name);
    if (list->lineEdit()) list->lineEdit()->setAccessibleName(name);
}

void SetWindowRole(QWidget* window, QAccessible::Role role) {
    InstallFactories();
    WindowRoles()[window->metaObject()->className()] = role;
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    InstallFactories();
    widget->setProperty(RoleProperty, int(role));
}
