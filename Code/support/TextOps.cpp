#include "TextOps.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Zero means no override; any other character is returned by LocaleDecimalSeparator instead of the
// system's.
char g_testSeparator = 0;

[[noreturn]] void ThrowNotInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void ThrowNotFloat(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

void ThrowFileError(const std::string& what, const std::string& fileName, int error) {
    // The message is the action, the quoted file name, then the C library's text for the error
    // number.
    throw EFileError(what + " \"" + fileName + "\": " + std::strerror(error));
}

std::string EscapeLineBreaks(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

char LocaleDecimalSeparator() {
    if (g_testSeparator) return g_testSeparator;
    // The system's separator is read once and kept for the process. A separator longer than one
    // UTF-16 unit, or outside ASCII, becomes '.', since the parsers here compare single bytes.
    static const char separator = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.size() == 1 && point.at(0).unicode() < 128 ? char(point.at(0).unicode()) : '.';
    }();
    return separator;
}

void SetDecimalSeparatorForTesting(char separator) {
    g_testSeparator = separator;
}

std::string TrimControl(const std::string& text) {
    size_t begin = 0, end = text.size();
    // Every byte up to 32 counts as blank: space, tab, CR, LF, NUL and the other control bytes.
    // Bytes above 127 are kept.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

TStringList SplitText(const std::string& text, char separator) {
    TStringList pieces;
    size_t start = 0;
    // Each separator ends a piece, so "a::b" gives "a", "", "b". The text after the last separator
    // is added only when it is not empty, so "a:" gives just "a" and an empty text gives no
    // pieces.
    for (size_t pos; (pos = text.find(separator, start)) != std::string::npos; start = pos + 1)
        pieces.push_back(text.substr(start, pos - start));
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

int32_t StrToInt(const std::string& text) {
    // Leading blanks are allowed, as are a sign and decimal digits; nothing may follow them.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty text, or one of only spaces and a sign, is rejected.
    if (i == text.size()) ThrowNotInteger(text);
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) ThrowNotInteger(text);
        value = value * 10 + (text[i] - '0');
        // Accumulating in 64 bits and stopping past INT32_MAX+1 keeps long digit runs from
        // overflowing while still letting "-2147483648" through. "2147483648" passes the loop and
        // is rejected by the range check after the sign.
        if (value > int64_t(INT32_MAX) + 1) ThrowNotInteger(text);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) ThrowNotInteger(text);
    return int32_t(value);
}

bool TryStrToInt(const std::string& text, int32_t& result) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hex = false;
    // Hex is marked by '$', 'x' or 'X' right after the optional sign, or by "0x"/"0X": "-$10"
    // gives -16.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == text.size()) return false;
    if (hex) {
        // At most eight hex digits, so no digit is shifted out of the 32 bits.
        if (text.size() - i > 8) return false;
        uint32_t bits = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (IsDigit(c))
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            bits = bits << 4 | uint32_t(digit);
        }
        // Eight hex digits are a 32-bit pattern: $FFFFFFFF is -1.
        int32_t value = static_cast<int32_t>(bits);
        // 0u - bits negates modulo 2^32: "-$1" gives -1 and "-$FFFFFFFF" gives 1.
        result = negative ? int32_t(0u - bits) : value;
        return true;
    }
    // The decimal path matches StrToInt, but each failure returns false and leaves result
    // untouched.
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    result = int32_t(value);
    return true;
}

double StrToFloat(const std::string& text) {
    // Blanks around the number are allowed; the separator is the locale's (a point always works too).
    const std::string trimmed = TrimControl(text);
    const char separator = LocaleDecimalSeparator();
    std::string normal;
    normal.reserve(trimmed.size());
    bool sawDigit = false, sawPoint = false, sawExp = false;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        char c = trimmed[i];
        // The locale's separator is mapped to '.', and a literal '.' is accepted as well.
        if (c == separator) c = '.';
        if (IsDigit(c)) {
            sawDigit = true;
        } else if (c == '.') {
            // At most one point, and none in the exponent: "1.2.3" and "1e2.5" throw.
            if (sawPoint || sawExp) ThrowNotFloat(text);
            sawPoint = true;
        } else if (c == '+' || c == '-') {
            const bool atStart = i == 0;
            // A sign only at the start or right after e/E: "1e-5" passes, "1-5" throws.
            const bool afterExp = !normal.empty() && (normal.back() == 'e' || normal.back() == 'E');
            if (!atStart && !afterExp) ThrowNotFloat(text);
        } else if ((c == 'e' || c == 'E') && sawDigit && !sawExp) {
            // An exponent needs a digit before it and may appear once: "e5" and "1e2e3" throw.
            sawExp = true;
        } else {
            ThrowNotFloat(text);
        }
        normal.push_back(c);
    }
    // For an empty text, !sawDigit throws before normal.back() is reached.
    if (!sawDigit || normal.back() == 'e' || normal.back() == 'E' || normal.back() == '+' ||
        normal.back() == '-')
        ThrowNotFloat(text);
    double value = 0;
    const char* first = normal.data();
    // std::from_chars accepts a leading '-' but not '+', so a '+' is stepped over.
    if (*first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, normal.data() + normal.size(), value);
    // A value out of double's range, such as "1e999", makes from_chars report an error and throws.
    if (ec != std::errc() || end != normal.data() + normal.size()) ThrowNotFloat(text);
    return value;
}

double TextToNumber(const std::string& text) {
    const std::string trimmed = TrimControl(text);
    std::string filtered;
    bool metPoint = false, metPlus = false, metMinus = false;
    for (const char c : trimmed) {
        // Stray characters are dropped, and only the first point, plus and minus are kept.
        // Example: "a-1.2.3" filters to "-1.23".
        bool keep = IsDigit(c);
        if (c == '.') keep = !metPoint, metPoint = true;
        if (c == '+') keep = !metPlus, metPlus = true;
        if (c == '-') keep = !metMinus, metMinus = true;
        if (keep) filtered.push_back(c);
    }
    if (filtered.empty() || filtered == "+" || filtered == "-") return 0;
    // A sign survives only in first place: "12-3" becomes "123".
    std::string number(1, filtered[0]);
    for (size_t i = 1; i < filtered.size(); ++i)
        if (filtered[i] != '+' && filtered[i] != '-') number.push_back(filtered[i]);
    // The kept point stands for the locale's separator when converting.
    const char separator = LocaleDecimalSeparator();
    if (separator != '.')
        for (char& c : number)
            if (c == '.') c = separator;
    return StrToFloat(number);
}

std::string PadQuotient(int width, int64_t divisor, int64_t value) {
    // The two quotients the machine cannot form (by zero, and the lowest value by -1) give 0.
    const bool defined = divisor != 0 && !(divisor == -1 && value == INT64_MIN);
    // Example: PadQuotient(2, 60, 125) gives "02"; a zero divisor gives "00".
    std::string text = std::to_string(defined ? value / divisor : 0);
    // Padding only widens: a 100-hour quotient stays "100".
    if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), '0');
    return text;
}

// Example: 3725 gives "01:02:05". Hours do not wrap at 24, and any negative count gives all zeros.
std::string SecondsToTimeText(int64_t seconds) {
    if (seconds < 0) return "00:00:00";
    // Worked out on whole seconds, not milliseconds, so that no count of seconds can overflow and the
    // text always equals "%2.2d:%2.2d:%2.2d" of hours, minutes and seconds.
    return PadQuotient(2, 3600, seconds) + ":" + PadQuotient(2, 60, seconds % 3600) + ":" +
           PadQuotient(2, 1, seconds % 60);
}

std::string SizeToText(int64_t bytes) {
    if (bytes < 0) bytes = 0;
    long double v;
    const char* unit;
    // Below 1 GiB the value is divided by 1024 at most twice: 1536 gives "1.5 KB", and 1048575
    // gives "1023.99 KB".
    if (bytes < 1073741824) {
        v = bytes;
        unit = " B";
        if (v >= 1024) v /= 1024, unit = " KB";
        if (v >= 1024) v /= 1024, unit = " MB";
    } else {
        // From 1 GiB on the unit is always GB, so 5 TiB shows as "5120 GB".
        v = (long double)bytes / 1024 / 1024 / 1024;
        unit = " GB";
    }
    // Truncated, not rounded, to two decimals: 1.999 KB shows as 1.99.
    v = std::trunc(v * 100) / 100;
    char buffer[64];
    // %g drops trailing zeros, so 1.50 prints as "1.5" and 2.00 as "2".
    std::snprintf(buffer, sizeof buffer, "%.15Lg", v);
    std::string text = buffer;
    const char separator = LocaleDecimalSeparator();
    // The point from snprintf is replaced by the locale's separator, giving "1,5 KB" where the
    // separator is a comma.
    for (char& c : text)
        if (c == '.') c = separator;
    return text + unit;
}

namespace {

// A time beyond the 32-bit range of seconds is held at its edge rather than wrapped into a wrong sign.
int32_t ClampSeconds(int64_t seconds) {
    return int32_t(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t TimeTextToSeconds(const std::string& text) {
    const TStringList fields = SplitText(text, ':');
    // Exactly three fields, each of which must pass StrToInt or it throws. "1:2:3:" also counts as
    // three, because an empty last piece is not kept.
    if (fields.size() != 3) return 0;
    // Example: "01:02:05" gives 3600 + 120 + 5 = 3725. The sum is formed in 64 bits before
    // clamping.
    return ClampSeconds(int64_t(StrToInt(fields[0])) * 3600 + int64_t(StrToInt(fields[1])) * 60 +
                        StrToInt(fields[2]));
}

int32_t TimeTextToSecondsLenient(const std::string& text) {
    const TStringList fields = SplitText(text, ':');
    // Fields beyond the third are ignored.
    if (fields.size() < 3) return 0;
    // Each field is cut to whole units and bounded, so the sum below stays far inside 64 bits.
    auto whole = [](const std::string& field) {
        // Fractions are cut toward zero: "1.9" counts as 1 and "-1.9" as -1.
        const double value = std::trunc(TextToNumber(field));
        constexpr double limit = 1e12;
        if (std::isnan(value)) return int64_t(0);
        return int64_t(std::clamp(value, -limit, limit));
    };
    // At most about 1e12 * 3600, which is near 3.6e15 and far below the 64-bit limit.
    return ClampSeconds(whole(fields[0]) * 3600 + whole(fields[1]) * 60 + whole(fields[2]));
}

TRowCut CutWithStart(int32_t duration, int32_t start, int32_t end) {
    // A duration of 0 or less counts as 1, so the range [1, length] is never empty.
    const int32_t length = std::max<int32_t>(duration, 1);
    end = std::clamp<int32_t>(end, 1, length);
    // The end is clamped first, and the start then below it, so start < end always. Duration 100,
    // start 120, end 50 gives 49..50.
    return {std::clamp<int32_t>(start, 0, end - 1), end};
}

TRowCut CutWithEnd(int32_t duration, int32_t start, int32_t end) {
    const int32_t length = std::max<int32_t>(duration, 1);
    start = std::clamp<int32_t>(start, 0, length - 1);
    // The start is clamped first, and the end then above it. Duration 100, start 120, end 50 gives
    // 99..100.
    return {start, std::clamp<int32_t>(end, start + 1, length)};
}

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOfFileName(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    // The trailing slash is kept: "a/b/c.txt" gives "a/b/", and a name without a slash gives an
    // empty folder.
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

namespace {

char AsciiLower(char c) {
    // Only A to Z are folded; every other byte, UTF-8 included, is left as it is.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

std::string AsciiLowerCase(std::string text) {
    for (char& c : text)
        c = AsciiLower(c);
    return text;
}

bool SameAsciiTextIgnoringCase(const std::string& a, const std::string& b) {
    // Texts of different byte lengths never match; the comparison folds case byte by byte.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

size_t Utf8SequenceLength(const std::string& text, size_t at) {
    // Returns 0 for an invalid sequence or a position past the end. byte() gives 0 past the end,
    // so a truncated sequence fails its tail check.
    if (at >= text.size()) return 0;
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned c = byte(at);
    if (c < 0x80) return 1;
    const auto tail = [&](size_t i) { return (byte(i) & 0xC0) == 0x80; };
    // C0 and C1 would only start overlong forms, and they, continuation bytes and F5 or above all
    // return 0.
    if (c >= 0xC2 && c <= 0xDF) return tail(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned d = byte(at + 1);
        // No overlong forms, no surrogates.
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F)) return 0;
        return tail(at + 1) && tail(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned d = byte(at + 1);
        // F0 with a second byte below 90 is overlong; F4 above 8F would pass U+10FFFF.
        if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)) return 0;
        return tail(at + 1) && tail(at + 2) && tail(at + 3) ? 4 : 0;
    }
    return 0;
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string JsonNameText(const std::string& name) {
    static const char* const hex = "0123456789abcdef";
    std::string json = "\"";
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // Valid multibyte sequences are copied raw; single bytes are escaped or kept below.
        if (const size_t length = Utf8SequenceLength(name, i); length > 1) {
            json.append(name, i, length);
            i += length;
            continue;
        }
        ++i;
        if (c == '"' || c == '\\') {
            json += '\\';
            json += char(c);
        } else if (c < 0x20 || c >= 0x80) {
            // A control character as JSON writes it; a byte that is no UTF-8 as the surrogate that stands
            // for it (U+DC80 to U+DCFF), as Python's file names do, so that the bytes can be had back.
            json += c < 0x20 ? "\\u00" : "\\udc";
            json += hex[c >> 4];
            json += hex[c & 15];
        } else {
            json += char(c);
        }
    }
    return json + "\"";
}

QString PathToText(const std::string& path) {
    QString text;
    size_t from = 0;
    const auto flush = [&](size_t to) {
        if (to > from) text += QString::fromUtf8(path.data() + from, qsizetype(to - from));
    };
    for (size_t i = 0; i < path.size();) {
        // Valid sequences only extend the current run, which is decoded in one piece at the next
        // bad byte or at the end.
        if (const size_t length = Utf8SequenceLength(path, i)) {
            i += length;
            continue;
        }
        flush(i);
        // Bytes below 0x80 are always valid, so only 0x80 to 0xFF reach here, giving U+DC80 to
        // U+DCFF.
        text += QChar(char16_t(0xDC00 + static_cast<unsigned char>(path[i])));
        from = ++i;
    }
    flush(path.size());
    return text;
}

std::string TextToPath(const QString& text) {
    std::string path;
    path.reserve(size_t(text.size()));
    qsizetype from = 0;
    const auto flush = [&](qsizetype to) {
        // Each run between marked surrogates is written back as UTF-8.
        if (to > from) path += text.sliced(from, to - from).toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only a surrogate left alone stands for a byte; a pair is a character of its own.
        const bool pairedLow =
            QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
        // Any other character, including a low surrogate that completes a pair, stays in the
        // current run.
        if (c < 0xDC80 || c > 0xDCFF || pairedLow) continue;
        flush(i);
        // Subtracting 0xDC00 restores the original byte, 0x80 to 0xFF.
        path += char(c - 0xDC00);
        from = i + 1;
    }
    flush(text.size());
    return path;
}
