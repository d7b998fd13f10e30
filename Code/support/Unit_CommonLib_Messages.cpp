// Message boxes.
#include "Unit_CommonLib.h"

#include "ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

// The kind picks the icon: 0 critical, 1 warning, 2 question, 3 information. Any other kind, or a
// process whose application object is not a QApplication, shows nothing and returns false.
bool TCommonLib::ShowMessageBox(const std::string& text, int kind) {
    static const QMessageBox::Icon icons[] = {QMessageBox::Critical, QMessageBox::Warning,
                                              QMessageBox::Question, QMessageBox::Information};
    if (kind < 0 || kind > 3 || !qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    QMessageBox box(icons[kind], ApplicationTitle, QString::fromStdString(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    // Application modal: no other window of the program takes input until OK is pressed.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return true;
}
