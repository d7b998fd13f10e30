// Stopping from outside (any signal that would end evc, or on Windows Ctrl+C, Ctrl+Break or the console
// closing) and crashes: a named temporary output is removed and evc exits at once.
#pragma once

#include "EvcSystem.h"

#include <string>

namespace evc {

void InstallStopHandler();
// The file to remove when stopped, by its name in `folder`; an empty name forgets it.
void SetTemporaryFile(const sys::Folder& folder, const std::string& name);
// Whether the output has its name: a stop from then on leaves it and says so.
void SetOutputNamed(bool named);

// The last words of a run ended from outside, the same on every system: stopped, or crashed with the fault
// named between the start and one of the ends.
constexpr char kStoppedLine[] = "\nevc: error: stopped by a signal; no output was written\n";
constexpr char kStoppedKeptLine[] =
    "\nevc: error: stopped by a signal after the output was complete; it was kept\n";
constexpr char kCrashedStart[] = "\nevc: error: crashed (";
constexpr char kCrashedEnd[] = "); no output was written\n";
constexpr char kCrashedKeptEnd[] = ") after the output was complete; it was kept\n";

} // namespace evc
