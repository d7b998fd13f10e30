/*
 * Turns the program's argument list into an Options value. A table of option rules pairs each name
 * with whether it takes a value and with a function that checks the value and stores it.
 * ParseCommandLine looks each argument up in that table and stops at the first bad one with an
 * error message. The last argument is always the output path, and the output kind comes from -f or
 * else from that path's extension. The number parsers accept only plain digits with an optional
 * dot, so text with exponents, spaces or a stray second dot is refused rather than partly read.
 */
#include "EvcOptions.h"

#include "EvcReport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

namespace evc {

namespace {

// An empty string gives false, so callers that allow an empty part test for emptiness first. The
// cast to unsigned char keeps isdigit defined for bytes above 127.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Takes its argument by value and lowers it byte by byte, so only single-byte letters change.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Text after the last dot of the name FileNameOf returns, lowered: "clip.final.RM" gives "rm". A
// name with no dot gives "", and so does a name whose only dot is its first character, such as
// ".mp3".
std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    return Lower(name.substr(dot + 1));
}

// One option of the command line: a flag, or an option with a value, which Apply checks and stores.
// Apply returns "" when the value is taken, else what a good value would be.
struct OptionRule {
    const char* name;
    bool takesValue;
    std::string (*apply)(Options& o, const std::string& v);
};

// With a colon, both sides must be counts of 1 or more, so "16:9" stores 16/9. Without one, a
// decimal above 0.05 and up to 20 is kept to four places over 10000: "1.7778" stores 17778/10000,
// unreduced.
std::string ApplyRational(const std::string& v, int& num, int& den) {
    const auto colon = v.find(':');
    if (colon != std::string::npos) {
        const auto w = ParseCount(v.substr(0, colon));
        const auto h = ParseCount(v.substr(colon + 1));
        if (!w || !h || *w < 1 || *h < 1) return "an aspect W:H is needed";
        num = *w;
        den = *h;
        return "";
    }
    const auto d = ParseDecimal(v);
    if (!d || *d <= 0.05 || *d > 20) return "an aspect W:H is needed";
    num = static_cast<int>(std::lround(*d * 10000));
    den = 10000;
    return "";
}

// Accepts a decimal from 1 to 100000 and rounds it to the nearest whole kbit/s: "127.6" stores
// 128.
std::string ApplyKbits(const std::string& v, int& into) {
    const auto k = ParseDecimal(v);
    if (!k || *k < 1 || *k > 100000) return "a bitrate in kbit/s is needed";
    into = static_cast<int>(std::lround(*k));
    return "";
}

// Built once, on first use, as a function-local static, so the pointers that FindOption returns
// into it stay valid for the rest of the run. The names are all distinct and matching is exact, so
// "-v" never takes "-vn".
const std::vector<OptionRule>& OptionTable() {
    static const std::vector<OptionRule> table = {
        {"-y", false,
         [](Options& o, const std::string&) {
             o.overwrite = true;
             return std::string();
         }},
        {"-vn", false,
         [](Options& o, const std::string&) {
             o.noVideo = true;
             return std::string();
         }},
        {"-v", false,
         [](Options& o, const std::string&) {
             o.verbose = true;
             return std::string();
         }},
        {"-i", true,
         [](Options& o, const std::string& v) {
             // An empty -i value fails here, so the later "no input given" error arises only when
             // -i never appears.
             if (v.empty()) return std::string("an input path is needed");
             o.input = v;
             return std::string();
         }},
        {"-vcodec", true,
         [](Options& o, const std::string& v) {
             o.videoCodecText = v;
             return std::string();
         }},
        {"-acodec", true,
         [](Options& o, const std::string& v) {
             o.audioCodecText = v;
             return std::string();
         }},
        {"-b", true, [](Options& o, const std::string& v) { return ApplyKbits(v, o.videoKbits); }},
        {"-s", true,
         [](Options& o, const std::string& v) {
             // Only the lowered copy is searched for the separator, so both "640x480" and
             // "640X480" give 640 by 480. The numbers are cut from v at that same index. Each side
             // must be from 1 to 16384.
             const auto x = Lower(v).find('x');
             const auto w = x == std::string::npos ? std::nullopt : ParseCount(v.substr(0, x));
             const auto h = x == std::string::npos ? std::nullopt : ParseCount(v.substr(x + 1));
             if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384)
                 return std::string("a size WxH is needed");
             o.width = *w;
             o.height = *h;
             return std::string();
         }},
        {"-r", true,
         [](Options& o, const std::string& v) {
             const auto f = ParseDecimal(v);
             long long num = 0, den = 1;
             // Both parsers must succeed. For example, "+25" passes ParseDecimal but not
             // DecimalToRational, which allows no sign. "0.0000001" is above 0, but its fraction
             // is cut to six places, so the numerator is 0 and the value is refused. The text is
             // kept beside the double.
             if (!f || *f <= 0 || *f > 1000 || !DecimalToRational(v, num, den) || num <= 0)
                 return std::string("a frame rate above 0 is needed");
             o.frameRate = *f;
             o.frameRateText = v;
             return std::string();
         }},
        {"-aspect", true,
         [](Options& o, const std::string& v) { return ApplyRational(v, o.aspectNum, o.aspectDen); }},
        {"-ab", true, [](Options& o, const std::string& v) { return ApplyKbits(v, o.audioKbits); }},
        {"-vol", true,
         [](Options& o, const std::string& v) {
             const auto p = ParseDecimal(v);
             // 0 means silent and 100 means unchanged. Values above 10000 are refused.
             if (!p || *p < 0 || *p > 10000) return std::string("a percentage of 0 or more is needed");
             o.volumePercent = *p;
             return std::string();
         }},
        {"-ac", true,
         [](Options& o, const std::string& v) {
             const auto c = ParseCount(v);
             if (!c || *c < 1 || *c > 64) return std::string("a channel count of 1 or more is needed");
             o.channels = *c;
             return std::string();
         }},
        {"-ar", true,
         [](Options& o, const std::string& v) {
             const auto hz = ParseCount(v);
             if (!hz || *hz < 1000 || *hz > 384000) return std::string("a sample rate in Hz is needed");
             o.sampleRate = *hz;
             return std::string();
         }},
        {"-f", true,
         [](Options& o, const std::string& v) {
             // Stored lowered, so DecideKind compares against lowercase names only.
             const std::string f = Lower(v);
             if (f != "rm" && f != "mp3") return std::string("the formats are rm and mp3");
             o.formatText = f;
             return std::string();
         }},
        {"-ss", true,
         [](Options& o, const std::string& v) {
             // Any time that ParseTimeText accepts is stored, including 0.
             const auto s = ParseTimeText(v);
             if (!s) return std::string("a time HH:MM:SS or seconds is needed");
             o.startSeconds = *s;
             return std::string();
         }},
        {"-t", true,
         [](Options& o, const std::string& v) {
             // Tried first because ParseTimeText refuses a leading sign. Without this check, "-5"
             // would get the general message instead of the one about length, and so would "0".
             const auto neg = ParseDecimal(v);
             if (neg && *neg <= 0) return std::string("the length must be more than 0 seconds");
             const auto s = ParseTimeText(v);
             if (!s) return std::string("a length in seconds is needed");
             // Catches zero lengths written with colons, such as "00:00".
             if (*s <= 0) return std::string("the length must be more than 0 seconds");
             o.lengthSeconds = *s;
             return std::string();
         }},
    };
    return table;
}

// -f first, else the output's extension; false when neither tells.
bool DecideKind(Options& o) {
    // -f wins over the extension, so "-f mp3 out.rm" gives an MP3 output.
    const std::string format = o.formatText.empty() ? ExtensionOf(o.output) : o.formatText;
    if (format != "rm" && format != "mp3") return false;
    o.kind = format == "mp3" ? OutputKind::Mp3 : OutputKind::RealMedia;
    return true;
}

// A linear, case-sensitive search for an exact name. Returns null for anything not in the table.
const OptionRule* FindOption(const std::string& a) {
    for (const OptionRule& rule : OptionTable()) {
        if (a == rule.name) return &rule;
    }
    return nullptr;
}

bool IsFlag(const std::string& a) {
    const OptionRule* rule = FindOption(a);
    return rule && !rule->takesValue;
}

bool IsValueOption(const std::string& a) {
    const OptionRule* rule = FindOption(a);
    return rule && rule->takesValue;
}

} // namespace

// Accepts an optional sign, then digits with at most one dot. Either side of the dot may be empty,
// but not both: ".5", "5." and "-.5" pass, while "" and "." fail. A second dot lands in the
// fraction and fails the digit check.
std::optional<double> ParseDecimal(const std::string& text) {
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    const std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (whole.empty() && frac.empty()) return std::nullopt;
    if (!whole.empty() && !AllDigits(whole)) return std::nullopt;
    if (dot != std::string::npos && !frac.empty() && !AllDigits(frac)) return std::nullopt;
    // At most 12 whole digits, so stod reads the whole part exactly as a double.
    if (whole.size() > 12) return std::nullopt;
    double value = whole.empty() ? 0.0 : std::stod(whole);
    double scale = 0.1;
    // The fraction is added digit by digit at falling scales: "2.75" gives 2 + 0.7 + 0.05. Any
    // number of fraction digits is accepted.
    for (char c : frac) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    return negative ? -value : value;
}

std::optional<int> ParseCount(const std::string& text) {
    // At most nine digits, so the value stays below 2^31 and stoi cannot overflow. Leading zeros
    // are allowed: "007" gives 7.
    if (!AllDigits(text) || text.size() > 9) return std::nullopt;
    return std::stoi(text);
}

// Turns unsigned decimal text into a reduced fraction. No sign is allowed. The fraction is cut to
// six digits, and the denominator is 10 raised to its length. "29.97" gives 2997/100. "25.0" gives
// 250/10, which reduces to 25/1. "0.0" gives 0/10, and gcd(0, 10) = 10 turns it into 0/1.
bool DecimalToRational(const std::string& text, long long& num, long long& den) {
    const auto dot = text.find('.');
    const std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (!whole.empty() && !AllDigits(whole)) return false;
    if (!frac.empty() && !AllDigits(frac)) return false;
    if (whole.empty() && frac.empty()) return false;
    // A nine-digit whole part times 10^6 stays well inside long long.
    if (whole.size() > 9) return false;
    if (frac.size() > 6) frac.resize(6);
    den = 1;
    for (size_t i = 0; i < frac.size(); ++i)
        den *= 10;
    num = (whole.empty() ? 0 : std::stoll(whole)) * den + (frac.empty() ? 0 : std::stoll(frac));
    const long long g = std::gcd(num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return true;
}

// Splits at every colon into at most three fields, read as H:M:S, M:S or S, and accumulates them
// in base 60. Only the last field may have a fraction. "90" and "1:30" both give 90, and
// "1:02:03.5" gives 3723.5. Empty fields, as in "1::2" or ":5", are refused.
std::optional<double> ParseTimeText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string> parts;
    size_t from = 0;
    while (true) {
        const auto colon = text.find(':', from);
        parts.push_back(text.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    if (parts.size() > 3) return std::nullopt;
    double total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        const std::string& p = parts[i];
        // The sign test is needed because ParseDecimal would accept a signed last field.
        if (p.empty() || p[0] == '-' || p[0] == '+') return std::nullopt;
        std::optional<double> v;
        if (last) {
            v = ParseDecimal(p);
        } else if (AllDigits(p) && p.size() <= 9) {
            v = std::stod(p);
        }
        if (!v) return std::nullopt;
        // Minutes and seconds below an hour or minute field stay under 60.
        if (i > 0 && *v >= 60) return std::nullopt;
        total = total * 60 + *v;
    }
    return total;
}

std::string UsageText() {
    return "usage: evc [options] -i INPUT OUTPUT\n"
           "Converts INPUT into RealMedia (.rm: RealVideo 2 and AC-3) or MP3 (.mp3).\n"
           "  -y              overwrite OUTPUT if it exists\n"
           "  -i PATH         input file\n"
           "  -vcodec NAME    video codec text (rv20 is written into .rm files)\n"
           "  -acodec NAME    audio codec text (.rm gets AC-3, .mp3 gets MP3)\n"
           "  -vn             no video\n"
           "  -b KBITS        video bitrate in kbit/s (default 768)\n"
           "  -s WxH          picture size (default 320x240)\n"
           "  -r FPS          frame rate, decimal (default 25)\n"
           "  -aspect W:H     display aspect (default 4:3)\n"
           "  -ab KBITS       audio bitrate in kbit/s (default 128)\n"
           "  -vol PERCENT    volume, 100 unchanged, 0 silent; louder peaks are limited\n"
           "  -ac N           audio channels (default 2)\n"
           "  -ar HZ          sample rate (default 44100)\n"
           "  -f NAME         output format: rm or mp3 (default: from the extension)\n"
           "  -ss START       start of the cut: HH:MM:SS or seconds\n"
           "  -t SECONDS      length of the cut\n"
           "  -v              show the libraries' own messages\n"
           "  -h              this text\n"
           "Exit codes: 0 done, 2 usage, 3 input, 4 output, 5 encoding, 6 stopped.\n";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    // Marks r as an error, keeps the message and returns a copy of r, so each error path is a
    // single return.
    auto fail = [&r](std::string message) {
        r.status = ParseResult::Status::Error;
        r.error = std::move(message);
        return r;
    };
    if (args.empty()) return fail("no input and no output given");
    // Help wherever an option may stand; a value such as the input "-h" is a name.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "-help" || a == "--help") {
            r.status = ParseResult::Status::Help;
            return r;
        }
        if (IsValueOption(a)) ++i;
    }
    Options o;
    // The output path comes last, so that a name beginning with "-" is still a name.
    const std::string& last = args.back();
    // The last argument must not be an option name. A trailing "-b" is reported as a missing
    // value, and a trailing "-y" as a missing output path.
    if (IsValueOption(last)) return fail("missing value for " + last);
    if (IsFlag(last)) return fail("missing output path after " + last);
    o.output = last;
    if (o.output.empty()) return fail("the output path is empty");

    // The output is excluded from the walk so that no option can take it as its value. In "-i a -b
    // out.rm", n is 3 and "-b" at index 2 finds no value.
    const size_t n = args.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        const OptionRule* rule = FindOption(a);
        // An argument that is not an option is an error. A leading dash makes it an unknown
        // option; otherwise it is a stray argument.
        if (!rule) {
            if (!a.empty() && a[0] == '-') return fail("unknown option " + a);
            return fail("unexpected argument \"" + a + "\" (the output path comes last)");
        }
        if (rule->takesValue && i + 1 >= n) return fail("missing value for " + a);
        const std::string v = rule->takesValue ? args[++i] : std::string();
        // A repeated option calls apply again, so the last occurrence wins.
        const std::string what = rule->apply(o, v);
        if (!what.empty()) return fail("bad value \"" + v + "\" for " + a + ": " + what);
    }
    // The input is checked before the format, so an argument list missing both reports the input
    // first.
    if (o.input.empty()) return fail("no input given (-i PATH)");
    if (!DecideKind(o))
        return fail("cannot tell the output format from \"" + o.output + "\"; use .rm, .mp3 or -f");
    r.status = ParseResult::Status::Ok;
    r.options = o;
    return r;
}

} // namespace evc
