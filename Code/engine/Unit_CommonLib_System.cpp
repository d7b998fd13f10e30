// The system around a batch: opening the output folder and switching the computer off.
#include "Platform.h"
#include "SourceListKeeper.h"
#include "Unit_CommonLib.h"

void TCommonLib::OpenFolderInExplorer(const std::string& folder) {
    Platform::OpenFolder(folder);
}

bool TCommonLib::PowerOff() {
    EnableShutdownPrivilege();
    return Platform::PowerOff();
}

void TCommonLib::ShutdownComputer() {
    // The machine goes down with the program: a clean end, so the list is put away first.
    if (TSourceListKeeper* keeper = TSourceListKeeper::Current()) keeper->Close();
    EnableShutdownPrivilege();
    PowerOff();
}
