// Windows' own forms of what evc holds in UTF-8, shared by EvcSystem_windows.cpp and EvcStop_windows.cpp.
#pragma once

#include <string>

namespace evc::sys {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide);
// A path for the wide calls; a long one in the \\?\ form, which lifts the limit of 260 characters.
std::wstring WidePath(const std::string& utf8);
// The path of `name` in `folder`.
std::string Join(const std::string& folder, const std::string& name);

} // namespace evc::sys
