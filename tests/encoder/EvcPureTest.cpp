// The plain pieces of evc: the command line, the nearest supported values, progress text and names.
#include "EvcChoice.h"
#include "EvcDecode.h"
#include "EvcFile.h"
#include "EvcOptions.h"
#include "EvcQueue.h"
#include "EvcReport.h"
#include "EvcStop.h"
#include "EvcTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

using namespace evc;

namespace {

// Splits a one-line command into words. Paths containing spaces need the vector form used below
// instead.
ParseResult Parse(const std::string& line) {
    return ParseCommandLine(evctest::Words(line));
}

} // namespace

// The argument list has the shape the application sends. "/media/Beach Trip.avi" stays one
// argument, and "00:01:10" becomes 70 seconds.
TEST(EvcOptions, ReadsTheApplicationsVideoForm) {
    const std::vector<std::string> args = {"-y",
                                           "-i",
                                           "/media/Beach Trip.avi",
                                           "-vcodec",
                                           "rv20",
                                           "-b",
                                           "768",
                                           "-s",
                                           "320x240",
                                           "-r",
                                           "29.97",
                                           "-aspect",
                                           "16:9",
                                           "-ab",
                                           "128",
                                           "-vol",
                                           "200",
                                           "-ac",
                                           "1",
                                           "-ar",
                                           "22050",
                                           "-ss",
                                           "00:01:10",
                                           "-t",
                                           "90",
                                           "/out/Beach Trip.rm"};
    // The frame rate is kept both as a number and as its original text "29.97".
    const ParseResult r = ParseCommandLine(args);
    ASSERT_EQ(r.status, ParseResult::Status::Ok) << r.error;
    const Options& o = r.options;
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.input, "/media/Beach Trip.avi");
    EXPECT_EQ(o.output, "/out/Beach Trip.rm");
    // The output kind follows the ".rm" extension because no -f is given.
    EXPECT_EQ(o.kind, OutputKind::RealMedia);
    EXPECT_EQ(o.videoCodecText, "rv20");
    EXPECT_EQ(o.videoKbits, 768);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 240);
    EXPECT_DOUBLE_EQ(o.frameRate, 29.97);
    EXPECT_EQ(o.frameRateText, "29.97");
    EXPECT_EQ(o.aspectNum, 16);
    EXPECT_EQ(o.aspectDen, 9);
    EXPECT_EQ(o.audioKbits, 128);
    EXPECT_DOUBLE_EQ(o.volumePercent, 200);
    EXPECT_EQ(o.channels, 1);
    EXPECT_EQ(o.sampleRate, 22050);
    EXPECT_DOUBLE_EQ(o.startSeconds, 70);
    ASSERT_TRUE(o.lengthSeconds);
    EXPECT_DOUBLE_EQ(*o.lengthSeconds, 90);
}

// Options may come in any order. The ".MP3" extension is recognised in upper case and gives the
// Mp3 kind.
TEST(EvcOptions, ReadsTheAudioFormAndOptionsInAnyOrder) {
    const ParseResult r = Parse("-t 12.5 -acodec aac -vn -ss 3 -ab 48 -i /a.mp4 -ar 44100 -y /o/x.MP3");
    ASSERT_EQ(r.status, ParseResult::Status::Ok) << r.error;
    EXPECT_EQ(r.options.kind, OutputKind::Mp3);
    EXPECT_TRUE(r.options.noVideo);
    EXPECT_EQ(r.options.audioCodecText, "aac");
    EXPECT_DOUBLE_EQ(r.options.startSeconds, 3);
    EXPECT_DOUBLE_EQ(*r.options.lengthSeconds, 12.5);
}

// The word after -i is taken as the input whatever it starts with. A trailing word starting with a
// dash is still the output.
TEST(EvcOptions, NamesBeginningWithADashAreStillNames) {
    const ParseResult r = ParseCommandLine({"-i", "-clip.mp4", "-out.rm"});
    ASSERT_EQ(r.status, ParseResult::Status::Ok) << r.error;
    EXPECT_EQ(r.options.input, "-clip.mp4");
    EXPECT_EQ(r.options.output, "-out.rm");
}

// An explicit -f mp3 overrides the ".rm" extension.
TEST(EvcOptions, TheFormatOptionWinsOverTheExtension) {
    const ParseResult r = Parse("-i a.mp4 -f mp3 out.rm");
    ASSERT_EQ(r.status, ParseResult::Status::Ok);
    EXPECT_EQ(r.options.kind, OutputKind::Mp3);
}

// -h or --help anywhere gives Help, except as the value of -i, where it is a file name.
TEST(EvcOptions, HelpIsNotAnError) {
    EXPECT_EQ(Parse("-h").status, ParseResult::Status::Help);
    EXPECT_EQ(Parse("-i a.mp4 --help x.rm").status, ParseResult::Status::Help);
    const ParseResult named = Parse("-i -h x.rm");
    ASSERT_EQ(named.status, ParseResult::Status::Ok);
    EXPECT_EQ(named.options.input, "-h");
    EXPECT_NE(UsageText().find("usage: evc"), std::string::npos);
}

// Each case is a line and a piece of text its error must contain. "-y" at the end leaves no
// output, so -y takes no value. A second bare word before the output is "unexpected". Minutes of
// 61 are refused. An exponent such as "2e1" is not a valid rate. Neither -f avi nor a ".avi" name
// is a known output.
TEST(EvcOptions, RefusesWhatItCannotUse) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"", "no input"},
        {"-i a.mp4 -foo 3 x.rm", "unknown option -foo"},
        {"-i a.mp4 -b", "missing value for -b"},
        {"-i a.mp4 x.rm -t", "missing value for -t"},
        {"-i a.mp4 -t", "missing value for -t"},
        {"-i a.mp4 -y", "missing output"},
        {"-i a.mp4 stray x.rm", "unexpected argument"},
        {"x.rm", "no input"},
        {"-i a.mp4 -t 0 x.rm", "more than 0"},
        {"-i a.mp4 -t -4 x.rm", "more than 0"},
        {"-i a.mp4 -t ten x.rm", "-t"},
        {"-i a.mp4 -ss 1:2:3:4 x.rm", "-ss"},
        {"-i a.mp4 -ss 00:61:00 x.rm", "-ss"},
        {"-i a.mp4 -s 320 x.rm", "-s"},
        {"-i a.mp4 -r 0 x.rm", "-r"},
        {"-i a.mp4 -r 2e1 x.rm", "-r"},
        {"-i a.mp4 -aspect 4:0 x.rm", "-aspect"},
        {"-i a.mp4 -vol -5 x.rm", "-vol"},
        {"-i a.mp4 -ac 0 x.rm", "-ac"},
        {"-i a.mp4 -ar 12ab x.rm", "-ar"},
        {"-i a.mp4 -f avi x.rm", "-f"},
        {"-i a.mp4 x.avi", "cannot tell the output format"},
    };
    for (const Case& c : cases) {
        const ParseResult r = Parse(c.line);
        EXPECT_EQ(r.status, ParseResult::Status::Error) << c.line;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.line << " -> " << r.error;
    }
}

// Time text is h:m:s, m:s or plain seconds. Worked: 01:02:03 is 3600 + 120 + 3 = 3723. Empty
// fields, a sign and trailing spaces are refused. A decimal may start with a dot, but a lone dot
// or a comma is refused. DecimalToRational uses 10 to the power of the fractional digit count as
// the denominator: "29.97" is 2997/100 and "25" is 25/1.
TEST(EvcOptions, TimeTextAndNumbers) {
    EXPECT_EQ(ParseTimeText("00:00:00"), 0.0);
    EXPECT_EQ(ParseTimeText("01:02:03"), 3723.0);
    EXPECT_EQ(ParseTimeText("02:03"), 123.0);
    EXPECT_EQ(ParseTimeText("90"), 90.0);
    EXPECT_DOUBLE_EQ(*ParseTimeText("00:00:10.5"), 10.5);
    EXPECT_FALSE(ParseTimeText(""));
    EXPECT_FALSE(ParseTimeText("1::2"));
    EXPECT_FALSE(ParseTimeText("-1"));
    EXPECT_FALSE(ParseTimeText("1 "));
    EXPECT_DOUBLE_EQ(*ParseDecimal("14.985"), 14.985);
    EXPECT_DOUBLE_EQ(*ParseDecimal(".5"), 0.5);
    EXPECT_FALSE(ParseDecimal("."));
    EXPECT_FALSE(ParseDecimal("1,5"));
    long long num = 0, den = 0;
    ASSERT_TRUE(DecimalToRational("29.97", num, den));
    EXPECT_EQ(num, 2997);
    EXPECT_EQ(den, 100);
    ASSERT_TRUE(DecimalToRational("23.967", num, den));
    EXPECT_EQ(num, 23967);
    EXPECT_EQ(den, 1000);
    ASSERT_TRUE(DecimalToRational("25", num, den));
    EXPECT_EQ(num, 25);
    EXPECT_EQ(den, 1);
}

// mp3 false means AC-3, as the notice text shows. Each value that had to change brings one notice.
// Worked: AC-3 at 22050 Hz and 16 kbit/s becomes 32000 Hz and 32 kbit/s, giving two notices. 500
// kbit/s with 8 channels becomes 512 with 6. The bit rate is chosen against the already chosen
// sample rate.
TEST(EvcChoice, TakesTheNearestValueTheCodecCanTakeWithOneNotice) {
    struct Case {
        bool mp3;
        int rate, kbits, channels;
        int wantRate, wantKbits, wantChannels;
        int notices;
    };
    const Case cases[] = {
        {false, 44100, 128, 2, 44100, 128, 2, 0},
        {false, 22050, 16, 2, 32000, 32, 2, 2}, // AC-3 has neither 22050 Hz nor 16 kbit/s
        {false, 48000, 224, 1, 48000, 224, 1, 0},
        {false, 44100, 500, 8, 44100, 512, 6, 2},
        {true, 22050, 16, 1, 22050, 16, 1, 0},   // MPEG-2 layer III has both
        {true, 44100, 16, 2, 44100, 32, 2, 1},   // MPEG-1 starts at 32 kbit/s
        {true, 22050, 224, 2, 22050, 160, 2, 1}, // and MPEG-2 stops at 160
        {true, 44100, 128, 6, 44100, 128, 2, 1},
    };
    for (const Case& c : cases) {
        const Choice rate = ChooseSampleRate(c.mp3, c.rate);
        const Choice kbits = ChooseAudioKbits(c.mp3, c.kbits, rate.value);
        const Choice channels = ChooseChannels(c.mp3, c.channels);
        EXPECT_EQ(rate.value, c.wantRate) << c.rate;
        EXPECT_EQ(kbits.value, c.wantKbits) << c.kbits;
        EXPECT_EQ(channels.value, c.wantChannels) << c.channels;
        // Counts the non-empty notices by adding bools.
        const int notices = !rate.notice.empty() + !kbits.notice.empty() + !channels.notice.empty();
        EXPECT_EQ(notices, c.notices) << c.rate << " " << c.kbits << " " << c.channels;
    }
    const Choice c = ChooseSampleRate(false, 22050);
    EXPECT_EQ(c.notice, "AC-3 has no 22050 Hz; using 32000 Hz");
    EXPECT_EQ(c.notice.find('='), std::string::npos);
}

// Accepted sizes pass unchanged. 175x133 moves to the nearest multiples of four, 176x132, with a
// notice.
TEST(EvcChoice, SizesAndFrameRates) {
    EXPECT_TRUE(ChooseVideoSize(320, 240).notice.empty());
    EXPECT_TRUE(ChooseVideoSize(368, 208).notice.empty());
    const SizeChoice odd = ChooseVideoSize(175, 133);
    EXPECT_EQ(odd.width, 176);
    EXPECT_EQ(odd.height, 132);
    EXPECT_FALSE(odd.notice.empty());

    // RealMedia carries frames of up to 1280x720 in area; larger ones keep their shape and shrink to fit.
    EXPECT_TRUE(ChooseVideoSize(1280, 720).notice.empty());
    // 3840x2160 keeps its 16:9 shape and shrinks to 1280x720.
    const SizeChoice uhd = ChooseVideoSize(3840, 2160);
    EXPECT_EQ(uhd.width, 1280);
    EXPECT_EQ(uhd.height, 720);
    EXPECT_EQ(uhd.notice,
              "RealMedia cannot carry RealVideo 2 frames of 3840x2160 (a frame must fit in 64 kB); "
              "using 1280x720");
    // A side beyond 4092 does not bend the shape.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{7680, 4320}, {5120, 2880}}) {
        const SizeChoice s = ChooseVideoSize(w, h);
        EXPECT_EQ(s.width, 1280) << w << "x" << h;
        EXPECT_EQ(s.height, 720) << w << "x" << h;
    }
    // Extreme sizes must still fit kMaxMacroblocks (16x16 blocks, counted rounded up). They must
    // also be multiples of four, at least 16 on a side, and within 5 % of the source shape clamped
    // to 16/4092 through 4092/16. For example, 16384x1 is treated as 255.75:1.
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{16384, 16384}, {16384, 1}, {1, 16384}, {4093, 2305}}) {
        const SizeChoice s = ChooseVideoSize(w, h);
        EXPECT_LE(((s.width + 15) / 16) * ((s.height + 15) / 16), kMaxMacroblocks) << w << "x" << h;
        EXPECT_TRUE(s.width % 4 == 0 && s.height % 4 == 0 && s.width >= 16 && s.height >= 16)
            << w << "x" << h;
        EXPECT_NEAR(static_cast<double>(s.width) / s.height,
                    std::clamp(static_cast<double>(w) / h, 16 / 4092.0, 4092 / 16.0),
                    0.05 * s.width / s.height)
            << w << "x" << h;
    }
    // So is the bitrate: an average frame must fit too.
    EXPECT_TRUE(ChooseVideoKbits(768, 25).notice.empty());
    // Both caps give 480 kbit per frame: 12000 / 25 and 480 / 1. That is 60000 bytes, under 64 kB.
    EXPECT_EQ(ChooseVideoKbits(100000, 25).value, 12000);
    const Choice slow = ChooseVideoKbits(768, 1);
    EXPECT_EQ(slow.value, 480);
    EXPECT_EQ(slow.notice,
              "RealMedia carries RealVideo 2 at 1 fps up to 480 kbit/s (a frame must fit in 64 kB); "
              "using 480 kbit/s");

    // Each listed rate is kept exactly with no notice. 240 fps becomes 60/1 with a notice, and
    // 12.3456789 gets a denominator of at most 1000.
    for (const char* text : {"14.985", "15", "23.967", "24", "25", "29.97", "30"}) {
        const RateChoice r = ChooseFrameRate(text);
        EXPECT_TRUE(r.notice.empty()) << text;
        EXPECT_NEAR(static_cast<double>(r.num) / r.den, std::stod(text), 1e-9) << text;
    }
    const RateChoice high = ChooseFrameRate("240");
    EXPECT_EQ(high.num, 60);
    EXPECT_EQ(high.den, 1);
    EXPECT_FALSE(high.notice.empty());
    const RateChoice fine = ChooseFrameRate("12.3456789");
    EXPECT_LE(fine.den, 1000);
    EXPECT_NEAR(static_cast<double>(fine.num) / fine.den, 12.3456789, 1e-3);
}

// FitAspect places the picture inside the frame. Worked: 16:9 in 320x240 is 320 * 9 / 16 = 180
// high, with (240 - 180) / 2 = 30 rows above. 4:3 in 368x208 is about 208 * 4 / 3 = 277.3 wide,
// kept at 278.
TEST(EvcChoice, TheAspectIsShownWithBarsWhereTheFrameDiffers) {
    const PictureBox same = FitAspect(320, 240, 4, 3);
    EXPECT_EQ(same.width, 320);
    EXPECT_EQ(same.height, 240);
    const PictureBox wide = FitAspect(320, 240, 16, 9);
    EXPECT_EQ(wide.width, 320);
    EXPECT_EQ(wide.height, 180);
    EXPECT_EQ(wide.y, 30);
    const PictureBox narrow = FitAspect(368, 208, 4, 3);
    EXPECT_EQ(narrow.height, 208);
    EXPECT_EQ(narrow.width, 278);
    EXPECT_EQ(narrow.x, 44);
    // 368x208 is within 1 % of 16:9.
    EXPECT_EQ(FitAspect(368, 208, 16, 9).height, 208);
}

// Worked: 512 kB is 512 * 1024 * 8 = 4194304 bits, and over 10.04 s that is about 417.8 kbit/s.
// The time shows one decimal. The line ends in '\r', and the application's reading yields 10 whole
// seconds.
TEST(EvcReport, ProgressLinesReadAsTheApplicationReadsThem) {
    Progress p;
    p.video = true;
    p.frames = 250;
    p.quality = 4.5;
    p.bytes = 512 * 1024;
    p.seconds = 10.04;
    p.elapsed = 2;
    const std::string v = FormatProgressLine(p);
    EXPECT_EQ(v.rfind("frame=  250 q=4.5 size=     512kB time=10.0 bitrate= 417.8kbits/s", 0), 0u) << v;
    EXPECT_EQ(v.back(), '\r');
    EXPECT_EQ(evctest::AppProgressSeconds(v, false), 10);

    p.video = false;
    p.bytes = 256 * 1024;
    p.seconds = 16.44;
    // Without video the frame and quality fields go. Worked: 2097152 bits over 16.44 s is about
    // 127.6 kbit/s.
    const std::string a = FormatProgressLine(p);
    EXPECT_EQ(a.rfind("size=     256kB time=16.4 bitrate= 127.6kbits/s", 0), 0u) << a;
    EXPECT_EQ(evctest::AppProgressSeconds(a, true), 16);
    // The RealMedia form of an audio-only input is read by the video rule.
    EXPECT_EQ(evctest::AppProgressSeconds(a, false), 16);

    // Large counts only widen the fields; the time keeps its place.
    p.video = true;
    // 5 << 40 bytes is 5 TiB. With this many frames and bytes, the time must still read as 49382
    // s.
    p.frames = 1234567;
    p.bytes = int64_t{5} << 40;
    p.seconds = 49382.7;
    EXPECT_EQ(evctest::AppProgressSeconds(FormatProgressLine(p), false), 49382);
    // The summary ends with '\n', whereas progress lines end with '\r'.
    EXPECT_EQ(FormatSummaryLine(p).back(), '\n');
}

// The temporary name is "." plus the file name plus ".evc-" plus the tag in 16 hex digits plus
// ".part", in the output's folder (42 is 2a). A bare name has folder ".". A name that is too long
// is cut so that the file name stays within 255 bytes.
TEST(EvcReport, TemporaryNamesAreHiddenBesideTheOutput) {
    EXPECT_EQ(TemporaryNameFor("/out/Beach Trip.rm", 42), "/out/.Beach Trip.rm.evc-000000000000002a.part");
    EXPECT_EQ(TemporaryNameFor("x.mp3", 0xfedcba9876543210), ".x.mp3.evc-fedcba9876543210.part");
    EXPECT_EQ(FolderOf("/out/a.rm"), "/out");
    EXPECT_EQ(FolderOf("/a.rm"), "/");
    EXPECT_EQ(FolderOf("a.rm"), ".");
    const std::string longName(300, 'n');
    EXPECT_LE(FileNameOf(TemporaryNameFor("/o/" + longName + ".rm", ~uint64_t{0})).size(), 255u);
}

// A Windows path divides at either slash and after a drive, so that the hidden file lands in the output's own
// folder however the path was written; in a POSIX path a backslash or a colon is part of a name.
TEST(EvcReport, PathsDivideByTheRulesOfTheirSystem) {
    // Each case gives the rules, the path, and its expected folder and name. folderPart is the
    // path minus the name, with its separator kept, so the temporary name must be exactly that
    // prefix plus the hidden name. "out\\" has an empty name.
    struct Case {
        PathRules rules;
        const char* path;
        const char* folder;
        const char* name;
    };
    const std::vector<Case> cases = {
        {PathRules::Posix, "/out/a\\b.rm", "/out", "a\\b.rm"},
        {PathRules::Posix, "C:x.rm", ".", "C:x.rm"},
        {PathRules::Windows, "C:\\out\\Beach Trip.rm", "C:\\out", "Beach Trip.rm"},
        {PathRules::Windows, "C:/out/sub\\x.mp3", "C:/out/sub", "x.mp3"},
        {PathRules::Windows, "C:\\x.rm", "C:\\", "x.rm"},
        {PathRules::Windows, "C:x.rm", "C:", "x.rm"},
        {PathRules::Windows, "\\x.rm", "\\", "x.rm"},
        {PathRules::Windows, "\\\\server\\share\\x.rm", "\\\\server\\share", "x.rm"},
        {PathRules::Windows, "x.rm", ".", "x.rm"},
        {PathRules::Windows, "out\\", "out", ""},
    };
    for (const Case& c : cases) {
        const std::string path = c.path;
        const std::string folderPart = path.substr(0, path.size() - std::strlen(c.name));
        EXPECT_EQ(FolderOf(path, c.rules), c.folder) << path;
        EXPECT_EQ(FileNameOf(path, c.rules), c.name) << path;
        EXPECT_EQ(TemporaryNameFor(path, 42, c.rules),
                  folderPart + "." + c.name + ".evc-000000000000002a.part")
            << path;
    }

    // A name cut to fit keeps whole characters on Windows, whose names are UTF-16; a POSIX name is bytes.
    std::string longName;
    // 100 characters of three bytes each make 300 bytes, plus ".rm".
    for (int i = 0; i < 100; ++i)
        longName += "\u89c6"; // three bytes in UTF-8
    std::string kept;
    for (int i = 0; i < 66; ++i)
        kept += "\u89c6";
    // Windows keeps 66 whole characters (198 bytes). POSIX keeps the first 200 bytes, which ends
    // inside the 67th character. In both cases the ".rm" is cut away too.
    EXPECT_EQ(TemporaryNameFor(longName + ".rm", 1, PathRules::Windows),
              "." + kept + ".evc-0000000000000001.part");
    EXPECT_EQ(TemporaryNameFor(longName + ".rm", 1, PathRules::Posix),
              "." + longName.substr(0, 200) + ".evc-0000000000000001.part");
}

// The output file has no name until it is given one, whichever way it was made; a name that is taken is
// left alone unless replacing was asked for, and a discarded file leaves nothing.
TEST(EvcOutputFile, IsNamedOnlyWhenDone) {
    namespace fs = std::filesystem;
    // Runs once for each way of making the file. Leaving the scope without Name must leave the
    // folder empty.
    for (const bool unnamed : {true, false}) {
        const std::string folder = evctest::FreshFolder(unnamed ? "outfile-unnamed" : "outfile-named");
        const std::string path = folder + "/done.rm";
        std::string error;
        {
            OutputFile out;
            ASSERT_TRUE(out.Create(path, unnamed, error)) << error;
            EXPECT_EQ(out.Unnamed(), unnamed);
            ASSERT_EQ(write(out.Fd(), "data", 4), 4);
            // Made the other way, the only trace is a hidden name no one could guess.
            const auto names = evctest::FilesIn(folder);
            if (unnamed) {
                EXPECT_TRUE(names.empty());
            } else {
                ASSERT_EQ(names.size(), 1u);
                EXPECT_EQ(names[0].rfind(".done.rm.evc-", 0), 0u) << names[0];
            }
        }
        EXPECT_TRUE(evctest::FilesIn(folder).empty()) << "a file never named is gone";

        // The stream writes "keep" (4 bytes) and closes at the end of the statement.
        std::ofstream(path) << "keep";
        {
            OutputFile out;
            ASSERT_TRUE(out.Create(path, unnamed, error)) << error;
            ASSERT_EQ(write(out.Fd(), "new", 3), 3);
            // Without permission to replace, naming fails with "exists". The old 4-byte file
            // remains and the new data is discarded.
            EXPECT_FALSE(out.Name(false, error));
            EXPECT_NE(error.find("exists"), std::string::npos) << error;
        }
        EXPECT_EQ(evctest::FilesIn(folder), std::vector<std::string>{"done.rm"});
        EXPECT_EQ(fs::file_size(path), 4u) << "the taken name keeps its file";

        {
            OutputFile out;
            ASSERT_TRUE(out.Create(path, unnamed, error)) << error;
            ASSERT_EQ(write(out.Fd(), "new", 3), 3);
            // With replacing allowed, the 3-byte file takes the name.
            ASSERT_TRUE(out.Name(true, error)) << error;
        }
        EXPECT_EQ(evctest::FilesIn(folder), std::vector<std::string>{"done.rm"});
        EXPECT_EQ(fs::file_size(path), 3u);
    }
}

// A stopped run removes the hidden file of the other way too, whatever signal stops it.
TEST(EvcOutputFile, AStopRemovesTheHiddenFile) {
    // Each signal gets its own child, which is forked, installs the stop handler, makes the file
    // the named way and raises the signal. Exit status 6 must come from the handler: 1 means
    // creation failed, and 2 means the signal returned.
    for (const int sig : {SIGTERM, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU}) {
        const std::string folder = evctest::FreshFolder("outfile-stop");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            InstallStopHandler();
            OutputFile out;
            std::string error;
            if (!out.Create(folder + "/x.rm", false, error)) _exit(1);
            raise(sig);
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << strsignal(sig);
        EXPECT_TRUE(evctest::FilesIn(folder).empty()) << strsignal(sig);
    }
}

// After SIGKILL the hidden file of the other way stays; the next run removes it, but never the file of a run
// still writing. A stop after the output got its name keeps the file and says so.
TEST(EvcOutputFile, LeftoversOfKilledRunsAreRemovedAndANamedFileStays) {
    const std::string folder = evctest::FreshFolder("outfile-leftover");
    // The child's stderr goes into a pipe. The parent reads to end of file and returns what the
    // child said.
    auto runChild = [&](int sig, bool name) {
        int pipeFds[2];
        EXPECT_EQ(pipe(pipeFds), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pipeFds[1], STDERR_FILENO);
            InstallStopHandler();
            OutputFile out;
            std::string error;
            if (!out.Create(folder + (name ? "/named.rm" : "/killed.rm"), false, error)) _exit(1);
            if (name && !out.Name(false, error)) _exit(1);
            raise(sig);
            _exit(2);
        }
        // The parent closes its own write end; otherwise read would never see end of file after
        // the child exits.
        close(pipeFds[1]);
        std::string said;
        char buf[256];
        for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
            said.append(buf, static_cast<size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return said;
    };
    // SIGKILL cannot be caught, so the hidden file stays behind.
    runChild(SIGKILL, false);
    ASSERT_EQ(evctest::FilesIn(folder).size(), 1u);
    const std::string left = evctest::FilesIn(folder)[0];
    EXPECT_EQ(left.rfind(".killed.rm.evc-", 0), 0u) << left;

    // This open file belongs to a run still writing, and RemoveLeftovers must spare it. The
    // ".notatag" file does not match the tag form and is kept as well. Only the killed run's file
    // is reported and removed.
    OutputFile writing;
    std::string error;
    ASSERT_TRUE(writing.Create(folder + "/busy.rm", false, error)) << error;
    std::ofstream(folder + "/.other.rm.evc-notatag.part") << "not ours";
    EXPECT_EQ(RemoveLeftovers(folder), std::vector<std::string>{left});
    EXPECT_EQ(evctest::FilesIn(folder).size(), 2u)
        << "the busy run's file and the file that is not a leftover";
    // Clears both files so that the last check sees only named.rm.
    writing.Discard();
    std::filesystem::remove(folder + "/.other.rm.evc-notatag.part");

    // SIGTERM arrives after Name succeeded, so the output stays and the stop message says so.
    const std::string said = runChild(SIGTERM, true);
    EXPECT_EQ(evctest::FilesIn(folder), std::vector<std::string>{"named.rm"});
    EXPECT_NE(said.find("stopped by a signal after the output was complete; it was kept"), std::string::npos)
        << said;
}

// Only regular files are read; anything else is refused before it is opened.
TEST(EvcOutputFile, OnlyRegularFilesAreRead) {
    // Refusals come before opening, with the file kind in the error. /proc/self/exe is a regular
    // file and opens.
    std::string error;
    EXPECT_LT(OpenRegularFile("/dev/zero", error), 0);
    EXPECT_EQ(error, "it is a character device, not a regular file");
    EXPECT_LT(OpenRegularFile("/", error), 0);
    EXPECT_EQ(error, "it is a folder");
    const int fd = OpenRegularFile("/proc/self/exe", error);
    EXPECT_GE(fd, 0) << error;
    if (fd >= 0) close(fd);
}

// The input is known by its device and inode; its contents identify it only seen from another file system
// (a FUSE or overlay view), where an exact copy of the same size and time is taken for it.
TEST(EvcOutputFile, TheInputIsKnownByItsNumbersAndAcrossViewsByItsContents) {
    namespace fs = std::filesystem;
    // in and copy match in size, contents and mtime. other has the same size and mtime but differs
    // in its last three bytes, so it is told apart only by reading to the end.
    const std::string folder = evctest::FreshFolder("identity");
    const std::string in = folder + "/in.bin", copy = folder + "/copy.bin", other = folder + "/other.bin";
    std::ofstream(in) << std::string(100000, 'a') << "end";
    fs::copy_file(in, copy);
    fs::last_write_time(copy, fs::last_write_time(in));
    std::ofstream(other) << std::string(100000, 'a') << "END";
    fs::last_write_time(other, fs::last_write_time(in));
    sys::FileInfo st;
    ASSERT_TRUE(sys::PathInfo(in, st));
    // An empty string means the output is allowed. The input itself is refused by its numbers. A
    // copy on the same file system has another inode and is allowed.
    EXPECT_NE(OutputRefusal(in, in, st, true), "") << "the input itself";
    EXPECT_EQ(OutputRefusal(copy, in, st, true), "") << "a copy on the same file system";
    // Flipping the volume and id fakes the input being seen through another view. Then only
    // contents can match, so the copy is refused and other is allowed.
    sys::FileInfo view = st;
    view.volume ^= 1;
    view.id ^= 1;
    EXPECT_NE(OutputRefusal(copy, in, view, true), "") << "the same contents seen from elsewhere";
    EXPECT_EQ(OutputRefusal(other, in, view, true), "") << "other contents seen from elsewhere";
}

// Memory stays a few decoded pictures whatever their size: packets waiting for a decoder are bounded in
// bytes as well as in number (one is always taken, however large), and the decoder of a very large picture
// works on one picture at a time.
TEST(EvcMemory, QueuesAndDecodersHoldAFewPicturesAtMost) {
    // Push's second argument is the item's size, and 100 bounds the sum of waiting sizes. The
    // first push of 500 is taken even though it exceeds the bound, and the second waits until it
    // is popped. After that, 10 + 80 = 90 fits. Close still lets queued items be popped.
    BoundedQueue<int> q(16, 100);
    EXPECT_TRUE(q.Push(1, 500));
    std::atomic<bool> second{false};
    std::thread pusher([&] {
        q.Push(2, 10);
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(second) << "a second item waits while the first holds more than the bound";
    EXPECT_EQ(q.Pop(), 1);
    pusher.join();
    EXPECT_TRUE(second);
    EXPECT_TRUE(q.Push(3, 80)) << "small items share the bound";
    q.Close();
    EXPECT_EQ(q.Pop(), 2);
    EXPECT_EQ(q.Pop(), 3);

    AVCodecParameters* par = avcodec_parameters_alloc();
    ASSERT_TRUE(par);
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = 1920;
    par->height = 1080;
    // A 1920x1080 H.264 stream keeps frame threads. At 8192x8192 the decoder works on one picture
    // at a time.
    EXPECT_TRUE(PlanVideoDecoding(par, 320, 240, DecodeShortcuts{}).frameThreads);
    par->width = 8192;
    par->height = 8192;
    EXPECT_FALSE(PlanVideoDecoding(par, 320, 240, DecodeShortcuts{}).frameThreads);
    avcodec_parameters_free(&par);
}
