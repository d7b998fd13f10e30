// Where the settings folder and the log live: beside the program when its folder is writable (a build, an
// install under the user's own prefix), otherwise in the user's XDG folders (an installed, read-only copy).
#pragma once

#include <functional>
#include <string>

struct TDataFolders {
    std::string Config; // the Config folder, ending in "/"
    std::string Log;    // the folder of log.txt, ending in "/"
};

// Reads an environment variable; empty when unset.
using TEnvironment = std::function<std::string(const std::string& name)>;

// The choice alone, made from the application folder (ending in "/"), whether the user may write it, and
// the environment (XDG_CONFIG_HOME, XDG_STATE_HOME, HOME; relative values are ignored as XDG asks).
TDataFolders ChooseDataFolders(const std::string& appDir, bool appDirWritable,
                               const TEnvironment& environment);

// The same choice on Windows: beside the program when its folder is writable (the portable copy), otherwise
// in the user's roaming application data (APPDATA, given with "/" or "\\"), in a folder "Vantorel". The
// folders it gives use "/".
TDataFolders ChooseWindowsDataFolders(const std::string& appDir, bool appDirWritable,
                                      const TEnvironment& environment);

// The choice of the system it runs on, for this application folder, made once; the private folders are
// created (mode 0700) when missing. A folder that cannot be made is left to the first write, whose error
// names the file.
TDataFolders DecideDataFolders(const std::string& appDir, bool appDirWritable,
                               const TEnvironment& environment);

// The folders of this run for the application folder, decided at its first use and kept: the program's
// folder is fixed, so that is once per run (tests that point the application folder elsewhere get a fresh
// decision for each folder).
TDataFolders DataFoldersFor(const std::string& appDir);

// The process's environment, with the home folder from the user database when HOME is unset or empty.
std::string ProcessEnvironment(const std::string& name);

// The user's home folder, without a slash at its end: HOME when it is an absolute path, otherwise the
// user database's (a service or cron may start the program without HOME).
std::string HomeFolder();

// Whether the current user may write into the folder. A folder that does not exist counts as writable:
// it is no installed copy, and writing there fails as it always has.
bool FolderIsWritable(const std::string& folder);
