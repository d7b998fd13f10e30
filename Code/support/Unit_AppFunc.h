// Small helper objects: the log, string and file-name services, the process test.
#pragma once

#include "TextOps.h"

#include <functional>
#include <optional>
#include <string>

class TAppFunc {
  public:
    // Appends "Osmerin Soft <short date> <long time>|<message>" and CR LF to log.txt in the application
    // folder (in ~/.local/state/vantorel/ when that folder is not writable). Only a regular file is
    // written, never through a link and never waiting on a pipe. A log that cannot be written stops
    // nothing: the trouble is said once (see SetLogTroubleHandler) and the entry is lost.
    void WriteLog(const std::string& message) const;
    // The folder of the running executable, ending in "/".
    std::string GetAppDir() const;

    // Tests point the application folder elsewhere; an empty text returns to the executable's folder.
    static void SetAppDirForTesting(const std::string& folder);
};

class TSysFunc {
  public:
    // The id of a running encoder this program started with that program name (letter case ignored),
    // 0 if none; another program's process of the same name is not counted.
    uint32_t IsProcessRunning(const std::string& processName) const;
};

class TStrFunc {
  public:
    std::string GetLastPart(const std::string& text, const std::string& delimiter) const;
};

class TFileFunc {
  public:
    TStringList ListFiles(const std::string& folder, const std::string& extensionFilter) const;
    std::string GetFileBaseName(const std::string& path) const;
    std::string GetFileDir(const std::string& path) const;
    // `alsoTaken`, when given, may call a free-looking name taken (a folder, a name another run holds).
    std::string GetUniqueFileName(const std::string& path,
                                  const std::function<bool(const std::string&)>& alsoTaken = nullptr);

    std::string FirstBaseName;
};

// Says that the log cannot be written, with the true reason ("the log cannot be written: <path>: <why>").
// Called once for a log, and again only after a log has been written in between. By default a warning line on
// standard error; an empty handler puts that back.
void SetLogTroubleHandler(std::function<void(const std::string& trouble)> handler);

// The log line's date and time texts, in the user's locale.
std::string LogTimestamp();

// A local date and time, to the second.
struct TLogMoment {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};
// Tests stop the log's clock at a moment of their own; std::nullopt puts the real clock back.
void SetLogClockForTesting(std::optional<TLogMoment> moment);
