// Opening a folder and powering off go through handlers that tests replace; the system's own way otherwise
// (Desktop_linux.cpp, Desktop_windows.cpp).
#include "DesktopSystem.h"
#include "Platform.h"

#include <utility>

namespace Platform {

namespace {

TOpenFolderHandler& OpenFolderHandler() {
    static TOpenFolderHandler handler = SystemOpenFolder;
    return handler;
}

TPowerOffHandler& PowerOffHandler() {
    static TPowerOffHandler handler = SystemPowerOff;
    return handler;
}

} // namespace

TOpenFolderHandler SetOpenFolderHandler(TOpenFolderHandler handler) {
    TOpenFolderHandler previous = OpenFolderHandler();
    OpenFolderHandler() = handler ? std::move(handler) : TOpenFolderHandler(SystemOpenFolder);
    return previous;
}

TPowerOffHandler SetPowerOffHandler(TPowerOffHandler handler) {
    TPowerOffHandler previous = PowerOffHandler();
    PowerOffHandler() = handler ? std::move(handler) : TPowerOffHandler(SystemPowerOff);
    return previous;
}

bool OpenFolder(const std::string& folder) {
    return OpenFolderHandler()(folder);
}

bool PowerOff() {
    return PowerOffHandler()();
}

} // namespace Platform
