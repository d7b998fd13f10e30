// Stopping from outside (any signal that would end evc): a named temporary output is removed and evc exits
// at once.
#pragma once

#include "EvcSystem.h"

#include <string>

namespace evc {

void InstallStopHandler();
// The file to remove when stopped, by its name in `folder`; an empty name forgets it.
void SetTemporaryFile(const sys::Folder& folder, const std::string& name);
// Whether the output has its name: a stop from then on leaves it and says so.
void SetOutputNamed(bool named);

} // namespace evc
