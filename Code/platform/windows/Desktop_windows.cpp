// The desktop side of the platform on Windows: opening a folder in Explorer and switching the machine off.
// Keeping the screen on while a preview plays is the screen keeper's (Code/support/), through
// SetThreadExecutionState rather than the session bus.
#include "DesktopSystem.h"
#include "Platform.h"
#include "WindowsText.h"

#include <shellapi.h>

namespace Platform {

using namespace Windows;

bool SystemOpenFolder(const std::string& folder) {
    // Only a folder: handed a program's file, "open" would run it.
    const std::wstring path = SystemPath(folder);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

namespace {

// The right to switch the machine off is held by every interactive user but enabled in no program's token.
bool EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // SE_SHUTDOWN_NAME, in its wide form whatever UNICODE says.
    bool enabled = ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
                   ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // Success is also returned when the privilege is not held; only the last error tells.
    enabled = enabled && ::GetLastError() == ERROR_SUCCESS;
    ::CloseHandle(token);
    return enabled;
}

} // namespace

bool SystemPowerOff() {
    // Programs are asked to end; one that no longer answers does not hold the machine up.
    return EnableShutdownPrivilege() &&
           ::ExitWindowsEx(EWX_POWEROFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED) != 0;
}

} // namespace Platform
