/*
 * Defines the shared CommonLib pointer and fills ExeFolder from the application folder when a
 * TCommonLib is made.
 */
#include "Unit_CommonLib.h"

#include "Unit_AppFunc.h"

// Null until an object is made and assigned here.
TCommonLib* CommonLib = nullptr;

// ExeFolder is copied once, so SetAppDirForTesting must run before this to take effect.
TCommonLib::TCommonLib() : ExeFolder(TAppFunc().GetAppDir()) {}
