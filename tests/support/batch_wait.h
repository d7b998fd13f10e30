// Running the window's batch to its end: Convert returns at once, the batch goes on from the event loop.
#pragma once

#include "UnitCustomProc.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace engine_test {

// Lets the event loop run until the batch has ended (or the time is up); true when it has ended.
inline bool WaitForBatchEnd(int timeoutMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (CustomProc->BatchRunning && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !CustomProc->BatchRunning;
}

} // namespace engine_test
