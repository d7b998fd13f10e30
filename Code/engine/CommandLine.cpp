/*
 * Builds encoder command lines from parameter pieces and splits command lines into argument lists
 * without a shell. An argument quoted by QuoteArgument is read back to its text by SplitArguments,
 * which uses the same backslash-and-quote rules. SplitCommandLineForRun tries the own program path
 * first, then unquoted program paths with blanks, and otherwise falls back to SplitCommandLine.
 */
#include "CommandLine.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits line[pos...] into arguments by the quoting rules and appends them to args.
void SplitArguments(const std::string& line, size_t pos, TStringList& args) {
    const size_t size = line.size();
    for (;;) {
        while (pos < size && IsBlank(line[pos]))
            ++pos;
        if (pos >= size) return;
        std::string arg;
        bool quoted = false;
        // Blanks inside quotes do not end the argument, and neither does a closing quote, so a"b
        // c" reads as ab c.
        while (pos < size && (quoted || !IsBlank(line[pos]))) {
            size_t backslashes = 0;
            while (pos < size && line[pos] == '\\')
                ++backslashes, ++pos;
            // Backslashes escape only before a quote: 2n of them give n and the quote still
            // toggles quoting, while 2n+1 give n and a literal quote.
            if (pos < size && line[pos] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg.push_back('"');
                    ++pos;
                } else if (quoted && pos + 1 < size && line[pos + 1] == '"') {
                    arg.push_back('"');
                    pos += 2;
                } else {
                    quoted = !quoted;
                    ++pos;
                }
            } else {
                // Backslashes not before a quote are kept as they are. The blank check leaves an
                // unquoted blank for the outer loop to end the argument.
                arg.append(backslashes, '\\');
                if (pos < size && (quoted || !IsBlank(line[pos]))) arg.push_back(line[pos++]);
            }
        }
        // A bare "" still yields an empty argument.
        args.push_back(std::move(arg));
    }
}

// The program word as the first argument is read: quoted up to the next quote, else up to a blank.
size_t SplitProgram(const std::string& line, TStringList& args) {
    size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos >= line.size()) return pos;
    // The program word takes no escapes: a quoted one runs to the next quote as it is, and an
    // unclosed quote takes the rest of the line.
    if (line[pos] == '"') {
        const size_t close = line.find('"', pos + 1);
        if (close == std::string::npos) {
            args.push_back(line.substr(pos + 1));
            return line.size();
        }
        args.push_back(line.substr(pos + 1, close - pos - 1));
        // Scanning resumes right after the closing quote, so text glued to it becomes the next
        // argument.
        return close + 1;
    }
    size_t end = pos;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    args.push_back(line.substr(pos, end - pos));
    return end;
}

} // namespace

TCommandForm CommandFormOf(const std::string& codecArg) {
    const std::string codec = TrimControl(codecArg);
    // Only the first seven or five characters after TrimControl are compared, so "-vcodec libx264"
    // is Video.
    if (codec.compare(0, 7, "-vcodec") == 0) return TCommandForm::Video;
    if (codec.compare(0, 7, "-acodec") == 0) return TCommandForm::Audio;
    if (codec.compare(0, 5, "-none") == 0) return TCommandForm::Refused;
    return TCommandForm::Unknown;
}

std::string MakeTrimArg(const std::string& startText, const std::string& secondsText) {
    if (startText.empty() || secondsText.empty()) return std::string();
    // The encoder refuses a length that is not a positive number of seconds; such a cut runs to the end.
    int32_t seconds = 0;
    // For example, start 00:01:00 with seconds text 0 gives " -ss 00:01:00" and no length.
    if (!TryStrToInt(secondsText, seconds) || seconds <= 0) return " -ss " + startText;
    return " -ss " + startText + " -t " + secondsText;
}

std::string JoinCommandLine(const TConvertParameterStruct& p, const std::string& outputPath,
                            TCommandForm form) {
    // Refused and Unknown forms give an empty line.
    if (form != TCommandForm::Video && form != TCommandForm::Audio) return std::string();
    std::string line = p.EncoderPath + " -y -i " + QuoteArgument(p.SourceFile) + p.CodecArg;
    // The pieces are joined as they are, so each must bring its own leading blank, as
    // MakeTrimArg's does. An Audio line leaves out the four video pieces.
    if (form == TCommandForm::Video)
        line += p.VideoBitrateArg + p.VideoSizeArg + p.FrameRateArg + p.AspectArg;
    line += p.AudioBitrateArg + p.VolumeArg + p.AudioChannelsArg + p.SampleRateArg + p.FormatArg + p.TrimArg;
    return line + " " + QuoteArgument(outputPath);
}

std::string QuoteArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The backslashes before a quote are doubled and one more escapes the quote, so one
            // backslash before a quote becomes three.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    // Trailing backslashes are doubled so that they do not escape the closing quote.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

TStringList SplitCommandLine(const std::string& line) {
    TStringList args;
    const size_t pos = SplitProgram(line, args);
    SplitArguments(line, pos, args);
    return args;
}

TStringList SplitCommandLineForRun(const std::string& line,
                                   const std::function<bool(const std::string&)>& isExecutable,
                                   const std::string& ownProgram) {
    size_t start = 0;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    // Our own encoder is never taken for a shorter path that happens to be a program too.
    const size_t ownEnd = start + ownProgram.size();
    // The own path matches only as a whole word: with /opt/enc as the own program, the line
    // /opt/encoder x is not taken for it.
    if (!ownProgram.empty() && line.compare(start, ownProgram.size(), ownProgram) == 0 &&
        (ownEnd == line.size() || IsBlank(line[ownEnd]))) {
        TStringList args{ownProgram};
        SplitArguments(line, ownEnd, args);
        return args;
    }
    if (start < line.size() && line[start] != '"') {
        // An unquoted program path with blanks in it: try the words joined one by one, shortest first.
        for (size_t end = start; end <= line.size(); ++end) {
            if (end < line.size() && !IsBlank(line[end])) continue;
            const std::string candidate = line.substr(start, end - start);
            // A quote among the words stops the search, and the plain split reads the line
            // instead.
            if (candidate.find('"') != std::string::npos) break;
            if (isExecutable(candidate)) {
                TStringList args{candidate};
                SplitArguments(line, end, args);
                return args;
            }
        }
    }
    // The first word is read by SplitProgram without escapes, and the rest by the quoting rules.
    return SplitCommandLine(line);
}
