// The caption of the main window and of every message box.
#pragma once

#include <QString>

inline const QString ApplicationTitle = QStringLiteral("Vantorel");
