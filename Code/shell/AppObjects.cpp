/*
 * Builds the shared program objects once; the conversion control also serves settings and batch.
 */
#include "AppObjects.h"

#include "UnitCustomProc.h"
#include "Unit_CommonLib.h"

void CreateAppObjects() {
    if (CustomProc) return;
    CustomProc = new TCustomProc;
    SettingsProc = CustomProc;
    BatchProc = CustomProc;
    CommonLib = new TCommonLib;
}
