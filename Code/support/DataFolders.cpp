/*
 * Picks the settings and log folders for a run, either beside the program or under the user's XDG
 * or APPDATA folders. ChooseDataFolders and ChooseWindowsDataFolders only compute paths from the
 * environment they are given. DecideDataFolders picks the one for this system and creates the
 * private folders. DataFoldersFor caches that result per application folder, behind a mutex.
 */
#include "DataFolders.h"

#include "PlatformFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithSlash(std::string folder) {
    // An empty folder becomes "/", so the result always ends in a slash.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise the fallback under HOME.
std::string BaseFolder(const TEnvironment& environment, const std::string& variable, const std::string& home,
                       const std::string& fallback) {
    const std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return WithSlash(value);
    return home + fallback;
}

} // namespace

TDataFolders ChooseDataFolders(const std::string& appDir, bool appDirWritable,
                               const TEnvironment& environment) {
    const std::string home = environment("HOME");
    // An unset or relative HOME falls back to the program folder, just as a writable one does.
    if (appDirWritable || home.empty() || home.front() != '/') return {appDir + "Config/", appDir};
    const std::string homeFolder = WithSlash(home);
    return {BaseFolder(environment, "XDG_CONFIG_HOME", homeFolder, ".config/") + "vantorel/Config/",
            BaseFolder(environment, "XDG_STATE_HOME", homeFolder, ".local/state/") + "vantorel/"};
}

TDataFolders ChooseWindowsDataFolders(const std::string& appDir, bool appDirWritable,
                                      const TEnvironment& environment) {
    std::string roaming = environment("APPDATA");
    // Backslashes are turned into slashes first, so "C:\Users\me" passes the absolute check below
    // as "C:/Users/me".
    std::replace(roaming.begin(), roaming.end(), '\\', '/');
    // "C:/Users/..." or "//server/share/...": anything else would be read against the current folder.
    const bool absolute =
        (roaming.size() > 2 && roaming[1] == ':' && roaming[2] == '/') || roaming.rfind("//", 0) == 0;
    if (appDirWritable || !absolute) return {appDir + "Config/", appDir};
    const std::string folder = WithSlash(roaming) + "Vantorel/";
    return {folder + "Config/", folder};
}

TDataFolders DecideDataFolders(const std::string& appDir, bool appDirWritable,
                               const TEnvironment& environment) {
#ifdef _WIN32
    const TDataFolders folders = ChooseWindowsDataFolders(appDir, appDirWritable, environment);
#else
    const TDataFolders folders = ChooseDataFolders(appDir, appDirWritable, environment);
#endif
    // Log equals appDir only when the program-folder choice was taken; nothing is created there.
    if (folders.Log != appDir) {
        Platform::MakeFolders(folders.Config, 0700);
        Platform::MakeFolders(folders.Log, 0700);
    }
    return folders;
}

TDataFolders DataFoldersFor(const std::string& appDir) {
    static std::mutex guard;
    static std::string decidedFor;
    static TDataFolders decided;
    const std::lock_guard<std::mutex> lock(guard);
    // An empty appDir is decided again on every call, since an empty decidedFor also marks "not
    // decided yet".
    if (decidedFor != appDir || decidedFor.empty()) {
        decided = DecideDataFolders(appDir, FolderIsWritable(appDir), ProcessEnvironment);
        decidedFor = appDir;
    }
    return decided;
}

std::string ProcessEnvironment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An empty HOME counts as unset; other empty variables are returned as they are.
    if (value && (*value || name != "HOME")) return value;
    if (name == "HOME") return Platform::AccountHomeFolder();
    return std::string();
}

std::string HomeFolder() {
    std::string home = ProcessEnvironment("HOME");
    if (home.empty() || home.front() != '/')
        if (std::string account = Platform::AccountHomeFolder(); !account.empty()) home = account;
    // Trailing slashes are trimmed, "/home/me//" becoming "/home/me"; a bare "/" yields an empty
    // result.
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home == "/" ? std::string() : home;
}

bool FolderIsWritable(const std::string& folder) {
    // errno is only read when access fails, because || stops at the first true result.
    return ::access(folder.c_str(), W_OK) == 0 || errno == ENOENT;
}
