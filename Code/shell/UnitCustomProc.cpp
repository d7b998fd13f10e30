/*
 * Defines the global CustomProc pointer, null until something assigns it.
 */
#include "UnitCustomProc.h"

TCustomProc* CustomProc = nullptr;
