// Text, number, time and size operations shared by the whole program.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

// A text that should have been a number. Its message is what the error report shows.
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file (settings, log) that could not be read or written; the message names the file and the reason.
class EFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// Throws EFileError: what + " \"<file name>\": " + the system's reason for the error number.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& fileName, int error);

// The text with line breaks shown as \r and \n, for a one-line log entry.
std::string EscapeLineBreaks(const std::string& text);

TStringList SplitText(const std::string& text, char separator);
double TextToNumber(const std::string& text);
std::string PadQuotient(int width, int64_t divisor, int64_t value);
std::string SecondsToTimeText(int64_t seconds);
std::string SizeToText(int64_t bytes);
int32_t TimeTextToSeconds(const std::string& text);
int32_t TimeTextToSecondsLenient(const std::string& text);

// The part of a file to convert, in whole seconds.
struct TRowCut {
    int32_t Start = 0, End = 0;
    bool operator==(const TRowCut&) const = default;
};
// A row's cut after its start (end) was moved: both ends stay within the file's own length and the
// moved end stops one second short of the other, so a cut is never empty or negative.
TRowCut CutWithStart(int32_t duration, int32_t start, int32_t end);
TRowCut CutWithEnd(int32_t duration, int32_t start, int32_t end);

// Strict decimal integer: optional sign and digits, nothing else, in the 32-bit range.
int32_t StrToInt(const std::string& text);
// Like StrToInt but also takes the hexadecimal forms $FF, xFF, 0xFF; false instead of throwing.
bool TryStrToInt(const std::string& text, int32_t& value);
// A decimal floating-point number written with the locale's decimal separator or a point.
double StrToFloat(const std::string& text);

// The decimal separator of the user's locale, as used in number texts.
char LocaleDecimalSeparator();
// Tests and fuzzers pin the separator; 0 returns to the user's locale.
void SetDecimalSeparatorForTesting(char separator);

// Drops leading and trailing characters with codes 32 and below.
std::string TrimControl(const std::string& text);

// The name after the last "/" of a path (the whole text when it has none).
std::string FileNamePart(const std::string& path);
// The folder part of a file name, ending in "/"; empty when the name has no folder.
std::string FolderOfFileName(const std::string& fileName);
// The text with the letters A to Z made small; every other byte stays as it is, whatever the locale.
std::string AsciiLowerCase(std::string text);
// Equal when the letters A to Z are taken without their case; every other byte compares exactly.
bool SameAsciiTextIgnoringCase(const std::string& a, const std::string& b);

// The length of the well-formed UTF-8 sequence at `at`, 1 for an ASCII byte, 0 for a byte that begins none.
size_t Utf8SequenceLength(const std::string& text, size_t at);
// True when the text is well-formed UTF-8.
bool IsUtf8(const std::string& text);
// A file name as a JSON string, byte-exact: UTF-8 as it is, and each byte that is no UTF-8 as the escape of
// the lone surrogate U+DC80 + byte (Python's os.fsencode gives the bytes back).
std::string JsonNameText(const std::string& name);
// A file name as the windows hold it, and back. A name's bytes need not be UTF-8: a byte that is no part of
// well-formed UTF-8 is held as the lone surrogate U+DC80 + byte (as the command line's report writes it,
// \udcXX), so that the text gives back the very bytes it was made from.
QString PathToText(const std::string& path);
std::string TextToPath(const QString& text);
