// The system's own way of opening a folder and of powering off, one file per platform; the program calls
// them through OpenFolder and PowerOff (Platform.h), whose handlers tests replace.
#pragma once

#include <string>

namespace Platform {

bool SystemOpenFolder(const std::string& folder);
bool SystemPowerOff();

} // namespace Platform
