// UTF-8 inside the program, UTF-16 for the system: the conversions both Windows files of the platform need,
// and paths turned between the program's form ('/' between names, as Qt keeps them) and the system's.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

namespace Platform::Windows {

// Bytes that are not UTF-8 become U+FFFD rather than cutting the text short.
inline std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

inline std::string Narrow(const wchar_t* text, size_t length) {
    if (length == 0) return std::string();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(size_t(size > 0 ? size : 0), '\0');
    if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

// Explorer and a few older calls take only '\' between names.
inline std::wstring SystemPath(const std::string& path) {
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

// A path the system gave, as the rest of the program compares and splits it: '/' between names, and no
// "\\?\" marking a long one.
inline std::string ProgramPath(std::wstring path) {
    if (path.starts_with(L"\\\\?\\UNC\\"))
        path = L"\\\\" + path.substr(8);
    else if (path.starts_with(L"\\\\?\\"))
        path = path.substr(4);
    for (wchar_t& c : path)
        if (c == L'\\') c = L'/';
    return Narrow(path);
}

} // namespace Platform::Windows
