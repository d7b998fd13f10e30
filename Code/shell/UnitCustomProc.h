// TCustomProc: conversion control, as the main window's handlers call it: the settings' operations and
// the batch's edge in one object, and the cut-length query on the main window's list. Each half lives on
// its own floor; only the shell knows them together.
#pragma once

#include "BatchProc.h"
#include "SettingsProc.h"

#include <cstdint>
#include <string>

class TCustomProc : public TSettingsProc, public TBatchProc {
  public:
    // End minus start of the main window's row whose file name matches exactly; 0 when none matches.
    int32_t GetCutSeconds(const std::string& fileName) const;
};

extern TCustomProc* CustomProc;
