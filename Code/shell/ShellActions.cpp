/*
 * OpenDocument passes the target to the function stored in OpenDocumentFunc, by default
 * QDesktopServices::openUrl; an emptied function makes it return false. SayLogTroubleOnTheDesktop
 * installs a handler that warns on stderr and queues a notification on the application's thread.
 */
#include "ShellActions.h"

#include "DesktopNotification.h"
#include "Unit_AppFunc.h"

#include <QCoreApplication>
#include <QDesktopServices>

#include <cctype>
#include <cstdio>

TOpenDocumentFunc& OpenDocumentFunc() {
    static TOpenDocumentFunc open = [](const QUrl& target) { return QDesktopServices::openUrl(target); };
    return open;
}

bool OpenDocument(const QUrl& target) {
    const TOpenDocumentFunc& open = OpenDocumentFunc();
    return open ? open(target) : false;
}

void SayLogTroubleOnTheDesktop() {
    SetLogTroubleHandler([](const std::string& trouble) {
        std::fprintf(stderr, "vantorel: warning: %s; files are converted without it\n", trouble.c_str());
        // From the window's thread, whichever thread wrote the entry.
        QMetaObject::invokeMethod(qApp, [trouble] {
            // Capitalises the first letter, so "disk full" becomes "Disk full. Files are converted
            // all the same."
            SendDesktopNotification("Vantorel cannot write its log",
                                    char(std::toupper(static_cast<unsigned char>(trouble[0]))) +
                                        trouble.substr(1) + ". Files are converted all the same.");
        });
    });
}
