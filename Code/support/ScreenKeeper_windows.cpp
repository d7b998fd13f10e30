// The screen kept on on Windows: the thread that plays the preview tells the system the display is in use,
// which holds for as long as this process runs and asks.
#include "ScreenKeeper.h"

#include <windows.h>

void TScreenKeeper::Ask() {
    if (::SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) == 0) return;
    HasCookie = true;
}

void TScreenKeeper::LetGo() {
    HasCookie = false;
    ::SetThreadExecutionState(ES_CONTINUOUS);
}
