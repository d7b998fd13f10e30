// TCommonLib: the utility object shared by every part of the program.
#pragma once

#include "ConvertParameters.h"
#include "TextOps.h"

#include <functional>
#include <string>

class QComboBox;

// The text of item `index` of an option combo; empty without the combo or outside its list. Defined
// with the Options dialog, which owns the combos.
std::string OptionComboItemText(const QComboBox* combo, int index);

namespace Platform {
struct TProcessInfo;
enum class TEndRequest;
} // namespace Platform

class TCommonLib {
  public:
    TCommonLib();

    // The application folder, ending in "/".
    std::string ExeFolder;

    // Text, number, time and size operations.
    TStringList SplitText(const std::string& text, char separator) const {
        return ::SplitText(text, separator);
    }
    double TextToNumber(const std::string& text) const { return ::TextToNumber(text); }
    std::string PadQuotient(int width, int64_t divisor, int64_t value) const {
        return ::PadQuotient(width, divisor, value);
    }
    std::string SecondsToTimeText(int64_t seconds) const { return ::SecondsToTimeText(seconds); }
    std::string SizeToText(int64_t bytes) const { return ::SizeToText(bytes); }
    int32_t TimeTextToSeconds(const std::string& text) const { return ::TimeTextToSeconds(text); }
    int32_t TimeTextToSecondsLenient(const std::string& text) const {
        return ::TimeTextToSecondsLenient(text);
    }

    // --- Encoder argument fragments and settings files ---
    // Each option fragment reads the text of item `index` of the combo (none when out of range) and falls
    // back to a fixed text without one.
    std::string VideoSizeArgument(const QComboBox* combo, int index) const;
    std::string VideoBitrateArgument(const QComboBox* combo, int index) const;
    std::string FrameRateArgument(const QComboBox* combo, int index) const;
    std::string AspectArgument(const QComboBox* combo, int index) const;
    std::string AudioBitrateArgument(const QComboBox* combo, int index) const;
    std::string SampleRateArgument(const QComboBox* combo, int index) const;
    std::string VolumeArgument(const QComboBox* combo, int index) const;
    std::string AudioChannelsArgument(const QComboBox* combo, int index) const;
    // The output-type fragments use only the index, the selected output file type.
    std::string CodecArgument(const QComboBox* combo, int index) const;
    std::string FormatArgument(const QComboBox* combo, int index) const;
    std::string OutputExtension(const QComboBox* combo, int index) const;

    // The full path of a file in the Config folder: beside the program, or ~/.config/vantorel/Config/
    // when the application folder is not writable.
    std::string ConfigFilePath(const std::string& fileName) const;
    // The section names of a Config file, in file order; empty when the file is missing.
    TStringList ReadConfigSections(const std::string& fileName) const;
    // The value of key `name` in section `name` of a Config file; empty when absent.
    std::string ReadConfigValue(const std::string& fileName, const std::string& name) const;

    // --- Command line, processes and system ---

    // The parameters of the file being converted; after a batch, those of its last file.
    TConvertParameterStruct ConvertParams;
    // The encoder's file name in the application folder, which is also its process name.
    std::string EncoderName = "evc";
    // How long a stop keeps trying to end one encoder before it gives up on it and says so in the log.
    int StopTimeoutMs = 10000;
    // Asks one of our encoders to end, or ends it by force; false when it was refused. A test may put a
    // stand-in here.
    std::function<bool(const Platform::TProcessInfo& process, Platform::TEndRequest request)> EndProcess;

    // Only encoders that this program started (its own children) are found, waited for or signalled:
    // another program's process of the same name is none of our business.
    // The id of such a running process with that name, 0 and the log line "Get Process id error." if none.
    uint32_t FindProcessId(const std::string& name);
    // Asks each of our processes with that name to end (so that the encoder can remove its temporary
    // file); one still there 2 s later is ended by force, and again every 2 s. Between those
    // attempts a call sends nothing. True when the last attempt succeeded; "Terminate process error." once
    // for a call whose attempt failed or that found nothing.
    bool KillProcessesByName(const std::string& name);
    // Ends our processes named like the file part of path, then our encoder processes. A process still
    // there StopTimeoutMs after it was first asked is given up on, with one log line; from then on it is
    // neither waited for nor signalled.
    void StopEncoder(const std::string& path);
    // Privileges do not exist here: these succeed and do nothing.
    bool EnablePrivilege(int token, const std::string& privilege, bool enable);
    bool EnableDebugPrivilege();
    void EnableShutdownPrivilege();
    // Opens the folder in the desktop's file manager, without waiting.
    void OpenFolderInExplorer(const std::string& folder);
    // Asks the system to power off, without forcing programs to close; true when the request was taken.
    bool PowerOff();
    void ShutdownComputer();
    // Gives freed memory back to the system; the main window's timer calls it once a second.
    void TrimWorkingSet();

    // A modal box titled with the application title, with one OK button; kind 0 error, 1 warning,
    // 2 question, 3 information. False, showing nothing, for another kind or without a screen to show on.
    bool ShowMessageBox(const std::string& text, int kind);

    // --- Source list ---
    // Runs the dialog from the folder; the chosen paths (repeats removed if asked), none on cancel.
    // Defined with the dialog.
    TStringList ShowOpenFilesDialog(class TOpenDialog& dialog, bool removeRepeats, const std::string& folder);
    // The paths without exact repeats; the first of each stays, order kept.
    TStringList RemoveDuplicatePaths(const TStringList& paths) const;
    // Appends a row for every path that is new, has an accepted extension and lasts at least a second.
    // The files are probed on a thread of their own; the window keeps working until the rows are in.
    void AddSourceFiles(class TSourceRows* list, const TStringList& paths);
    // The files given on the command line ("Open With"): those that cannot be added are named, each with
    // its reason, in one message rather than a box each.
    void AddStartupFiles(class TSourceRows* list, const TStringList& paths);
    // Lets the window work until the files being added are in the list; false when the program is ending.
    bool WaitForSourceFiles(class TSourceRows* list);
    // Whole seconds of the file's duration; 0 when it cannot be read. exactMs, when given, receives the
    // length in milliseconds.
    int32_t ProbeDuration(const std::string& path, class TMediaProbe& probe, int64_t* exactMs = nullptr);
    // The file's length in bytes; throws std::system_error when it cannot be opened.
    int64_t GetFileSizeBytes(const std::string& path) const;
    // Defined with the list: it works on the selection and the focused row.
    void RemoveSelectedRows(class TSourceTreeList* list);
    bool ClearRows(class TSourceRows* list);
    // Writes the start (end) and the new cut length into every selected row.
    void SetSelectedStart(class TSourceRows* list, int32_t start);
    void SetSelectedEnd(class TSourceRows* list, int32_t end);

    // --- Output folder and messages ---
    // Lets the user pick the output folder; gives the folder to show from now on.
    std::string ChooseOutputFolder(const std::string& current);
};

extern TCommonLib* CommonLib;

// True when a stop has given up on this process of ours: nothing waits for it any more.
bool StopGaveUpOn(uint32_t processId);
