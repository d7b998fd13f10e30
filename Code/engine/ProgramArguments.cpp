/*
 * Turns the words after the program name into a TProgramArguments, and helps the caller use them
 * later. ParseProgramArguments reads the words once, from left to right, and stops at the first
 * error. Options that take a value go through SetValue, and flags set the mode. The rules that
 * need every word are checked last, in CheckWhole. WantsNoWindow is a separate raw scan used
 * before any parsing. CutForFile, FullPathFromHere and QualityIndexOf are called per file or per
 * setting once the arguments are known.
 */
#include "ProgramArguments.h"

#include "Unit_ConfigInfo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace {

// Signs are not digits, so "-5" and "+5" are refused here, and so are negative times.
bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whole seconds from digits; false past what a cut can ever need.
bool DigitsValue(const std::string& text, int64_t& value) {
    // The 12-digit cap keeps the largest value, 999999999999, times 3600 in ParseTimeArgument far
    // inside int64_t.
    if (!IsDigits(text) || text.size() > 12) return false;
    value = 0;
    for (const char c : text)
        value = value * 10 + (c - '0');
    return true;
}

// The options that take a value, and whether each needs --convert.
bool TakesValue(const std::string& name) {
    // Each of these counts as a --convert-only option in the caller, whether given as "--to 5" or
    // "--to=5".
    return name == "--type" || name == "--quality" || name == "--output" || name == "--from" ||
           name == "--to";
}

// An exact match of the whole word, so "--json=1" is not found here but is found by its name in
// the caller, which gives "takes no value".
bool IsKnownFlag(const std::string& name) {
    return name == "--convert" || name == "--json" || name == "--help" || name == "-h" || name == "--version";
}

std::string Usage(const std::string& message) {
    return "vantorel: " + message + " (see vantorel --help)";
}

// An empty --quality or --output still stores the empty value alongside the Error. A bad time
// returns before HasFrom or HasTo is set.
void SetValue(TProgramArguments& result, const std::string& name, const std::string& value) {
    if (name == "--type") {
        const std::string type = AsciiLowerCase(value);
        // The type is lowercased first, so "MP3" and "Rm" are accepted.
        if (type == "rm")
            result.OutputType = 0;
        else if (type == "mp3")
            result.OutputType = 1;
        else
            result.Error = Usage("--type must be rm or mp3, not '" + value + "'");
    } else if (name == "--quality") {
        if (value.empty()) result.Error = Usage("--quality needs a quality or a profile name");
        result.Quality = value;
    } else if (name == "--output") {
        if (value.empty()) result.Error = Usage("--output needs a folder");
        result.OutputFolder = value;
    } else {
        int64_t seconds = 0;
        // "1:02:03" gives 3723 and "90" gives 90.
        if (!ParseTimeArgument(value, seconds)) {
            result.Error = Usage(name + " takes HH:MM:SS or whole seconds, not '" + value + "'");
            return;
        }
        if (name == "--from") {
            result.HasFrom = true;
            result.FromSeconds = seconds;
        } else {
            result.HasTo = true;
            result.ToSeconds = seconds;
        }
    }
}

// The rules that need every option read first.
void CheckWhole(TProgramArguments& result, bool convertOptionSeen, const std::string& firstConvertOption) {
    if (result.Mode == TProgramMode::Help || result.Mode == TProgramMode::Version) return;
    // The message names the first convert-only option seen: "--json --type mp3" without --convert
    // reports "--json works only with --convert".
    if (result.Mode == TProgramMode::Window && convertOptionSeen) {
        result.Error = Usage(firstConvertOption + " works only with --convert");
        return;
    }
    if (result.Mode != TProgramMode::Convert) return;
    if (result.Files.empty()) {
        result.Error = Usage("--convert needs at least one file");
        return;
    }
    // A cut ending at 0 could never hold anything, whatever the file.
    if (result.HasTo && result.ToSeconds == 0) {
        result.Error = Usage("--to must be later than the start of a file");
        return;
    }
    // Equal times are refused too, since an empty cut would remain.
    if (result.HasFrom && result.HasTo && result.ToSeconds <= result.FromSeconds)
        result.Error = Usage("--to (" + SecondsToTimeText(result.ToSeconds) + ") must come after --from (" +
                             SecondsToTimeText(result.FromSeconds) + ")");
}

} // namespace

bool ParseTimeArgument(const std::string& text, int64_t& seconds) {
    // Bare seconds need not be below 60: "600" is ten minutes.
    if (IsDigits(text)) return DigitsValue(text, seconds);
    const TStringList fields = SplitText(text, ':');
    // Exactly three fields: "1:30" and "1:2:3:4" are refused.
    if (fields.size() != 3) return false;
    int64_t hours = 0, minutes = 0, secs = 0;
    if (!DigitsValue(fields[0], hours) || !DigitsValue(fields[1], minutes) || !DigitsValue(fields[2], secs))
        return false;
    // Hours are bounded only by the 12-digit cap. Minutes and seconds take at most two digits, so
    // "0:005:00" fails even though its value is small.
    if (minutes > 59 || secs > 59 || fields[1].size() > 2 || fields[2].size() > 2) return false;
    seconds = hours * 3600 + minutes * 60 + secs;
    return true;
}

TProgramArguments ParseProgramArguments(const TStringList& arguments) {
    TProgramArguments result;
    bool convertOptionSeen = false;
    std::string firstConvertOption;
    bool optionsEnded = false;
    // The loop ends once Error is set, so Error always holds the first problem found.
    for (size_t i = 0; i < arguments.size() && result.Error.empty(); ++i) {
        const std::string& word = arguments[i];
        // After "--" every word is a file, even one starting with "-". A lone "-" and an empty
        // word are kept as file names too.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            result.Files.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // "--type=mp3" splits into "--type" and "mp3". "--type=" gives an empty value rather than
        // reading the next word.
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (TakesValue(name)) {
            std::string value;
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like, so "--output --json" makes
                // "--json" the folder.
                value = arguments[++i];
            } else {
                result.Error = Usage(name + " needs a value");
                break;
            }
            // Recorded for CheckWhole, whose message names the first convert-only option.
            if (!convertOptionSeen) firstConvertOption = name;
            convertOptionSeen = true;
            SetValue(result, name, value);
        } else if (IsKnownFlag(word)) {
            // --help and --version win over everything else on the line, as with most programs.
            if (word == "--help" || word == "-h")
                result.Mode = TProgramMode::Help;
            else if (word == "--version" && result.Mode != TProgramMode::Help)
                result.Mode = TProgramMode::Version;
            else if (word == "--convert" && result.Mode == TProgramMode::Window)
                result.Mode = TProgramMode::Convert;
            else if (word == "--json") {
                if (!convertOptionSeen) firstConvertOption = word;
                convertOptionSeen = true;
                result.Json = true;
            }
        } else if (IsKnownFlag(name)) {
            result.Error = Usage(name + " takes no value");
        } else {
            result.Error = Usage("unknown option '" + name + "'");
            // Set only for a name that neither list knows. A known flag given a value is not
            // treated as unknown.
            result.UnknownOption = true;
        }
    }
    // CheckWhole runs only on a clean parse, so its checks can trust every value that was set.
    if (result.Error.empty()) CheckWhole(result, convertOptionSeen, firstConvertOption);
    return result;
}

// Looks at raw words only, without parsing. A "--convert" after "--" names a file and does not
// count, and forms such as "--convert=x" are not matched.
bool WantsNoWindow(const TStringList& arguments) {
    for (const std::string& word : arguments) {
        if (word == "--") break;
        if (word == "--convert" || word == "--help" || word == "-h" || word == "--version") return true;
    }
    return false;
}

// With a length of 100, "--from 30 --to 200" gives Start 30 and End 100. "--from 100", or a length
// of 0 with no --from, gives Ok false with a Reason.
TFileCut CutForFile(const TProgramArguments& arguments, int64_t durationSeconds) {
    TFileCut cut;
    const int64_t start = arguments.HasFrom ? arguments.FromSeconds : 0;
    if (start >= durationSeconds) {
        // A start past the end would hand the encoder a negative length.
        cut.Reason = "--from " + SecondsToTimeText(start) + " is at or past the end of the file (" +
                     SecondsToTimeText(durationSeconds) + ")";
        return cut;
    }
    cut.Ok = true;
    cut.Start = start;
    cut.End = arguments.HasTo ? std::min(arguments.ToSeconds, durationSeconds) : durationSeconds;
    return cut;
}

// With "/home/u", "a/../b.mp3" becomes "/home/u/b.mp3". The loop strips trailing slashes but keeps
// a lone "/".
std::string FullPathFromHere(const std::string& path, const std::string& currentFolder) {
    if (path.empty()) return path;
    std::filesystem::path full(path);
    // A relative path with an unknown or relative folder gives an empty string, the same way an
    // empty path does.
    if (full.is_relative() && (currentFolder.empty() || currentFolder.front() != '/')) return std::string();
    if (full.is_relative()) full = std::filesystem::path(currentFolder) / full;
    std::string text = full.lexically_normal().string();
    // A path that named a folder keeps no trailing slash, as a file name never has one.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string CurrentFolder() {
    // Called with a null buffer and size 0, so getcwd allocates the buffer and it is freed below.
    char* folder = ::getcwd(nullptr, 0);
    if (!folder) return std::string();
    std::string text = folder;
    std::free(folder);
    // A removed folder is named "(unreachable)/..." by the system.
    return text.empty() || text.front() != '/' ? std::string() : text;
}

// The order of matching matters. Exact quality names come first, then exact profile names, then
// quality names ignoring case, in full or by first word. So "superb" reaches a quality only after
// no profile is called exactly "superb". Profile indexes start right after the qualities.
int QualityIndexOf(const std::string& name, const TStringList& profileNames) {
    const TStringList qualities = OptionItems(QualityNameList);
    for (size_t i = 0; i < qualities.size(); ++i)
        if (qualities[i] == name) return int(i);
    for (size_t i = 0; i < profileNames.size(); ++i)
        if (profileNames[i] == name) return int(qualities.size() + i);
    const std::string lower = AsciiLowerCase(name);
    for (size_t i = 0; i < qualities.size(); ++i) {
        const std::string quality = AsciiLowerCase(qualities[i]);
        if (quality == lower || quality.substr(0, quality.find(' ')) == lower) return int(i);
    }
    return -1;
}

std::string UnknownQualityError(const std::string& name) {
    return Usage("--quality '" + name +
                 "' is neither a quality (Low, Acceptable, Normal, Excellent, Superb) nor a saved profile");
}

// Only text: the parser never reads it, so an option added to TakesValue or IsKnownFlag needs its
// own line here.
std::string ProgramHelpText() {
    return "Usage: vantorel [FILE...]\n"
           "       vantorel --convert [OPTIONS] FILE...\n"
           "\n"
           "Without --convert, opens the main window with the files in the list.\n"
           "With --convert, converts the files one after another without a window.\n"
           "\n"
           "Options:\n"
           "  --type rm|mp3     output type (default: rm)\n"
           "  --quality NAME    Low, Acceptable, Normal, Excellent or Superb Quality,\n"
           "                    or the name of a profile saved in the Options dialog\n"
           "                    (default: Normal Quality)\n"
           "  --output DIR      output folder, made if missing (default: ~/vantorel)\n"
           "  --from TIME       start every file at TIME (HH:MM:SS or seconds)\n"
           "  --to TIME         end every file at TIME, or at its end when shorter\n"
           "  --json            one JSON object per finished file on standard output\n"
           "  -h, --help        show this help and exit\n"
           "  --version         show the version and exit\n"
           "\n"
           "Exit status: 0 every file converted, 1 a file failed, 2 usage error,\n"
           "130 stopped by Ctrl+C or SIGTERM.\n";
}
