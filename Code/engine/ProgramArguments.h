// What `vantorel` is asked to do from its command line: open the window with some files, or convert files
// without a window. Only reading the words lives here; the settings they name are looked up by the caller.
#pragma once

#include "TextOps.h"

#include <cstdint>
#include <string>

enum class TProgramMode { Window, Convert, Help, Version };

struct TProgramArguments {
    TProgramMode Mode = TProgramMode::Window;
    int OutputType = -1;      // 0 rm, 1 mp3; -1 keeps the window's start-up choice
    std::string Quality;      // a quality or a saved profile's name; empty keeps the start-up choice
    std::string OutputFolder; // empty keeps the start-up folder
    bool HasFrom = false;
    int64_t FromSeconds = 0;
    bool HasTo = false;
    int64_t ToSeconds = 0;
    bool Json = false;
    TStringList Files;
    // One line for the user when the words make no sense; nothing is done then.
    std::string Error;
    // The error is an option we do not know (the toolkit may still know it: the window takes its options).
    bool UnknownOption = false;
};

// Reads the arguments after the program name. Options are long ("--type mp3" or "--type=mp3"); "--" ends
// them. Any option but --help and --version needs --convert; the window takes only files.
TProgramArguments ParseProgramArguments(const TStringList& arguments);

// True when the arguments ask for no window at all (converting, help, version), so that no display is
// needed; decided before any application object exists.
bool WantsNoWindow(const TStringList& arguments);

// "HH:MM:SS" or whole seconds; false for anything else (negative, fractions, minutes past 59).
bool ParseTimeArgument(const std::string& text, int64_t& seconds);

// The part of one file to convert, from --from and --to and the file's length in whole seconds.
struct TFileCut {
    bool Ok = false;
    int64_t Start = 0;
    int64_t End = 0;
    std::string Reason; // why the file cannot be converted at all
};
TFileCut CutForFile(const TProgramArguments& arguments, int64_t durationSeconds);

// A file named on the command line as a full path: a relative one is taken from `currentFolder`; "." and
// ".." steps and doubled slashes are folded away, so the list sees the same text the Add dialog would give.
// Empty for a relative path when the current folder is unknown (not absolute): run elsewhere, as the
// encoder is, such a name would name another file.
std::string FullPathFromHere(const std::string& path, const std::string& currentFolder);

// The current folder; empty when the system cannot name it (its path is longer than the system's limit,
// or it has been removed).
std::string CurrentFolder();

// The place in the window's quality list (the five qualities, then the saved profiles in file order) that
// --quality names: a quality's full name or its first word in any letter case ("superb"), or a profile's
// exact name. A profile called like a quality is reached by its exact name only when no quality is called
// exactly so. -1 when the name is neither.
int QualityIndexOf(const std::string& name, const TStringList& profileNames);
std::string UnknownQualityError(const std::string& name);

// The text of `vantorel --help`.
std::string ProgramHelpText();
