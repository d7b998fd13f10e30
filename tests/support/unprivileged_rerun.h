// Permission bits do not stop the superuser, and CI runs as root: there a test about permissions runs its
// own case again as an unprivileged user (nobody, through setpriv), from a copy of the test program that
// this user may run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// True when the case has been run as the unprivileged user (its result is checked here) and the caller
// returns at once; false when we are not the superuser and the caller runs the case itself.
inline bool RanAsUnprivilegedUser() {
    if (::geteuid() != 0) return false;
    namespace fs = std::filesystem;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();

    std::string folder = (fs::temp_directory_path() / "vantorel-nobody-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        ADD_FAILURE() << "cannot make a folder for the copy of the test program";
        return true;
    }
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const std::string copy = folder + "/test-program";
    fs::copy_file(fs::read_symlink("/proc/self/exe"), copy);

    std::vector<std::string> args{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  copy,      filter};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The unprivileged user makes its temporary folders where everyone may.
    std::vector<std::string> variables{"TMPDIR=/tmp"};
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("TMPDIR=", 0) != 0) variables.push_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int status = -1;
    if (::posix_spawnp(&pid, "setpriv", nullptr, nullptr, argv.data(), envp.data()) == 0)
        ::waitpid(pid, &status, 0);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the case failed when run as an unprivileged user (its output is above)";
    return true;
}
