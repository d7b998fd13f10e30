// While the test program runs, opening a folder, powering off and desktop notifications are only recorded.
#pragma once

#include "DesktopNotification.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine_test {

// Record of the desktop actions the handlers below capture instead of performing. It is a
// function-local static, so every test in the program shares one record, built on first use.
struct DesktopActions {
    std::vector<std::string> OpenedFolders;
    int PowerOffs = 0;
    std::vector<std::pair<std::string, std::string>> Notifications; // summary, body
};

inline DesktopActions& Desktop() {
    static DesktopActions actions;
    return actions;
}

class DesktopGuard : public ::testing::Environment {
  public:
    // Runs once before any test. It replaces each platform handler with a recorder that reports
    // success (true), so the code under test follows its success path.
    void SetUp() override {
        Platform::SetOpenFolderHandler([](const std::string& folder) {
            Desktop().OpenedFolders.push_back(folder);
            return true;
        });
        Platform::SetPowerOffHandler([] {
            ++Desktop().PowerOffs;
            return true;
        });
        // The notification recorder runs the sent callback at once, so code waiting for delivery
        // goes on. The trailing int argument is ignored.
        SetNotificationHandler(
            [](const std::string& summary, const std::string& body, std::function<void()> whenSent, int) {
                Desktop().Notifications.emplace_back(summary, body);
                if (whenSent) whenSent();
            });
    }
};

// Registered during static initialization, so the guard is in place without any call from main;
// gtest owns the new object.
inline ::testing::Environment* const kDesktopGuard = ::testing::AddGlobalTestEnvironment(new DesktopGuard);

} // namespace engine_test
