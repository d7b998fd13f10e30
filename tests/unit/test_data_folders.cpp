// Where the settings folder and the log live: beside a writable program, in the XDG folders otherwise.
#include "DataFolders.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Environment = std::map<std::string, std::string>;

// Wraps a map as a TEnvironment lookup. A name that is not in the map gives an empty string, so
// the tests treat a missing variable and an empty one alike.
TEnvironment From(const Environment& values) {
    return [values](const std::string& name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
}

TEST(DataFoldersTest, WritableFolderKeepsEverythingBesideTheProgramOtherwiseXdgFolders) {
    struct Case {
        const char* what;
        bool writable;
        Environment environment;
        std::string config, log;
    } cases[] = {
        {"writable application folder",
         true,
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x/c"}},
         "/opt/app/Config/",
         "/opt/app/"},
        {"read-only, no XDG variables",
         false,
         {{"HOME", "/home/u"}},
         "/home/u/.config/vantorel/Config/",
         "/home/u/.local/state/vantorel/"},
        {"read-only, HOME with a trailing slash",
         false,
         {{"HOME", "/home/u/"}},
         "/home/u/.config/vantorel/Config/",
         "/home/u/.local/state/vantorel/"},
        {"read-only, XDG variables set",
         false,
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x/conf"}, {"XDG_STATE_HOME", "/x/state/"}},
         "/x/conf/vantorel/Config/",
         "/x/state/vantorel/"},
        {"read-only, relative XDG variables are ignored",
         false,
         {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "conf"}, {"XDG_STATE_HOME", "./state"}},
         "/home/u/.config/vantorel/Config/",
         "/home/u/.local/state/vantorel/"},
        {"read-only, no home at all: beside the program, where writing fails with the file's name",
         false,
         {},
         "/opt/app/Config/",
         "/opt/app/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ChooseDataFolders gets the writability and the environment as arguments and creates
        // nothing, so these cases never touch the disk. A writable program folder wins over any
        // variable. Only absolute XDG values are used, and trailing slashes are normalized.
        // Without HOME the folders fall back to the program folder.
        const TDataFolders folders = ChooseDataFolders("/opt/app/", c.writable, From(c.environment));
        EXPECT_EQ(folders.Config, c.config);
        EXPECT_EQ(folders.Log, c.log);
    }
}

// On Windows: beside a writable program (the portable copy), in the roaming application data otherwise (a
// copy installed under Program Files).
TEST(DataFoldersTest, OnWindowsAWritableFolderKeepsEverythingBesideTheProgramOtherwiseAppData) {
    const std::string app = "C:/Program Files/Vantorel/";
    const struct {
        const char* what;
        bool writable;
        Environment environment;
        std::string config, log;
    } cases[] = {
        {"writable (the zip unpacked anywhere)",
         true,
         {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
         app + "Config/",
         app},
        {"read-only, APPDATA with backslashes",
         false,
         {{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}},
         "C:/Users/u/AppData/Roaming/Vantorel/Config/",
         "C:/Users/u/AppData/Roaming/Vantorel/"},
        {"read-only, APPDATA with a trailing slash",
         false,
         {{"APPDATA", "D:/Data/"}},
         "D:/Data/Vantorel/Config/",
         "D:/Data/Vantorel/"},
        {"read-only, APPDATA on a share",
         false,
         {{"APPDATA", "\\\\server\\home\\u"}},
         "//server/home/u/Vantorel/Config/",
         "//server/home/u/Vantorel/"},
        {"read-only, a relative APPDATA is ignored", false, {{"APPDATA", "Roaming"}}, app + "Config/", app},
        {"read-only, a drive without its root is relative",
         false,
         {{"APPDATA", "C:Roaming"}},
         app + "Config/",
         app},
        {"read-only, no APPDATA: beside the program, where writing fails with the file's name",
         false,
         {},
         app + "Config/",
         app},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // APPDATA backslashes become forward slashes, so a network share turns into
        // "//server/...". A value that is not absolute is ignored, and so is "C:Roaming", which
        // names a drive but not its root. Either way the folders fall back to the program folder.
        const TDataFolders folders = ChooseWindowsDataFolders(app, c.writable, From(c.environment));
        EXPECT_EQ(folders.Config, c.config);
        EXPECT_EQ(folders.Log, c.log);
    }
}

TEST(DataFoldersTest, PrivateFoldersAreMadeForTheUserAloneAndFoldersBesideTheProgramNever) {
    TempFolder home, app;
    // Unlike ChooseDataFolders, DecideDataFolders creates the folders it picks.
    const TDataFolders installed = DecideDataFolders(app.Path(), false, From({{"HOME", home.Path()}}));
    EXPECT_EQ(installed.Config, home.Path() + ".config/vantorel/Config/");
    for (const std::string& folder :
         {installed.Config, installed.Log, home.Path() + ".config/", home.Path() + ".local/state/"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(folder));
        // Permissions are masked to the nine rwx bits and must be exactly owner_all. This applies
        // to Config, the log folder and the .config and .local/state parents it had to create.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    }

    // Beside a writable program the folders are only named, never created.
    const TDataFolders beside = DecideDataFolders(app.Path(), true, From({{"HOME", home.Path()}}));
    EXPECT_EQ(beside.Config, app.Path() + "Config/");
    EXPECT_FALSE(fs::exists(beside.Config)) << "the program never makes its own Config folder";
}

// Whether `nobody` (uid 65534) may write the folder, asked in a child so the test process keeps its user.
bool WritableForNobody(const std::string& folder) {
    // Forking keeps the identity change in the child, so the test process keeps its user.
    const pid_t child = ::fork();
    if (child == 0) {
        // Only root can switch to uid 65534. Groups are dropped before the group id, and the group
        // id before the user id. Exit code 2 reports that the switch failed. _exit skips the exit
        // handlers and buffers copied from the parent.
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(FolderIsWritable(folder) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A code of 2 or more, or a child that did not exit normally, fails the test. The function's
    // answer is true only for code 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DataFoldersTest, AMissingFolderCountsAsWritableAnotherUsersFolderDoesNot) {
    TempFolder app;
    // The owner can write the folder, but the others can only read and enter it.
    fs::permissions(app.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(FolderIsWritable(app.Path()));
    EXPECT_FALSE(WritableForNobody(app.Path()));
    // A missing subfolder still counts as writable for nobody.
    EXPECT_TRUE(WritableForNobody(app.Path() + "missing/"));
}

} // namespace

// A program started without HOME (a service, cron, env -i) still finds the user's home folder, never "/"
// or an empty text that a folder name would be appended to.
TEST(DataFoldersTest, TheHomeFolderComesFromTheUserDatabaseWhenHomeIsUnusable) {
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // The expected home is normalized the way the code under test is expected to do it: trailing
    // slashes are stripped, and a bare "/" becomes empty.
    std::string fromDatabase = user->pw_dir;
    while (fromDatabase.size() > 1 && fromDatabase.back() == '/')
        fromDatabase.pop_back();
    if (fromDatabase == "/") fromDatabase.clear();
    // HOME is saved and restored after the loop, so the changes made here do not leak into later
    // tests.
    const char* saved = std::getenv("HOME");
    const std::string kept = saved ? saved : "";
    struct Case {
        const char* home; // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, fromDatabase}, {"", fromDatabase},      {"relative/home", fromDatabase},
        {"/home/u", "/home/u"},  {"/home/u/", "/home/u"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        // An unset, empty or relative HOME falls back to the user database. An absolute HOME is
        // used with its trailing slash removed.
        EXPECT_EQ(HomeFolder(), c.expected);
    }
    if (saved)
        ::setenv("HOME", kept.c_str(), 1);
    else
        ::unsetenv("HOME");
}
