// The real evc program, run as the application runs it, its outputs read back with ffprobe.
#include "EvcTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

using namespace evctest;

namespace {

// The application's two command lines, with a cut of one second from 00:00:01.
std::vector<std::string> VideoForm(const std::string& in, const std::string& out) {
    return {"-y", "-i",  in,        "-vcodec", "rv20",     "-b",  "768",  "-s",  "320x240",
            "-r", "25",  "-aspect", "4:3",     "-ab",      "128", "-vol", "200", "-ac",
            "2",  "-ar", "44100",   "-ss",     "00:00:01", "-t",  "1",    out};
}

std::vector<std::string> AudioForm(const std::string& in, const std::string& out) {
    return {"-y",  "-i", in,    "-acodec", "aac", "-vn",      "-ab", "128", "-vol", "200",
            "-ac", "2",  "-ar", "44100",   "-ss", "00:00:01", "-t",  "1",   out};
}

// What the application would read from every progress line: whole seconds, never going back, ending at the
// cut.
void ExpectProgress(const RunResult& r, bool audioOutput, long lastSeconds) {
    const auto firstBreak = r.output.find_first_of("\r\n");
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_EQ(r.output.substr(0, firstBreak).find('='), std::string::npos)
        << "progress must not come first: " << r.output;
    const auto lines = ProgressLines(r.output);
    ASSERT_FALSE(lines.empty()) << r.output;
    long previous = 0;
    for (const auto& line : lines) {
        const long s = AppProgressSeconds(line, audioOutput);
        ASSERT_GE(s, previous) << line;
        previous = s;
    }
    EXPECT_EQ(previous, lastSeconds) << r.output;
    EXPECT_EQ(r.output.back(), '\n');
}

struct InputCase {
    const char* name;
    bool video;
    bool audio;
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class EvcConverts : public testing::TestWithParam<InputCase> {};

TEST_P(EvcConverts, IntoRealMedia) {
    const InputCase c = GetParam();
    const std::string folder = FreshFolder(std::string("rm-") + c.name);
    const std::string out = folder + "/out.rm";
    const RunResult r = RunEvc(VideoForm(Media(c.name), out));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"out.rm"});

    const auto format = Probe(out, "format", "format_name,duration");
    EXPECT_EQ(format.at("format_name"), "rm");
    EXPECT_NEAR(Number(format, "duration"), 1.0, 0.04 + 0.001) << r.output;
    const auto v = Probe(out, "v", "codec_name,width,height", true);
    const auto a = Probe(out, "a", "codec_name,sample_rate,channels", true);
    if (c.video) {
        EXPECT_EQ(v.at("codec_name"), "rv20");
        EXPECT_EQ(v.at("width"), "320");
        EXPECT_EQ(v.at("height"), "240");
        EXPECT_NEAR(Number(v, "nb_read_packets"), 25, 1);
    } else {
        EXPECT_TRUE(v.empty());
    }
    if (c.audio) {
        EXPECT_EQ(a.at("codec_name"), "ac3");
        EXPECT_EQ(a.at("sample_rate"), "44100");
        EXPECT_EQ(a.at("channels"), "2");
    } else {
        EXPECT_TRUE(a.empty());
    }
    ExpectProgress(r, !c.video, 1);
    ExpectProgress(r, false, 1); // the application reads every RealMedia run by the video rule
    ExpectGStreamerAgrees(out);
}

TEST_P(EvcConverts, IntoMp3) {
    const InputCase c = GetParam();
    const std::string folder = FreshFolder(std::string("mp3-") + c.name);
    const std::string out = folder + "/out.mp3";
    const RunResult r = RunEvc(AudioForm(Media(c.name), out));
    if (!c.audio) {
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_TRUE(FilesIn(folder).empty());
        return;
    }
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto format = Probe(out, "format", "format_name,duration");
    EXPECT_EQ(format.at("format_name"), "mp3");
    EXPECT_NEAR(Number(format, "duration"), 1.0, 0.03);
    const auto a = Probe(out, "a", "codec_name,sample_rate,channels,bit_rate");
    EXPECT_EQ(a.at("codec_name"), "mp3"); // whatever -acodec says
    EXPECT_EQ(a.at("sample_rate"), "44100");
    EXPECT_EQ(a.at("channels"), "2");
    EXPECT_EQ(a.at("bit_rate"), "128000");
    EXPECT_TRUE(Probe(out, "v", "codec_name").empty());
    ExpectProgress(r, true, 1);
    ExpectGStreamerAgrees(out);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EvcConverts,
    testing::Values(InputCase{"h264_aac.mp4", true, true}, InputCase{"mpeg2.vob", true, true},
                    InputCase{"wmv.asf", true, true}, InputCase{"flash.flv", true, true},
                    InputCase{"odd_mpeg4.avi", true, true}, InputCase{"mjpeg.mov", true, true},
                    InputCase{"h263.3gp", true, true}, InputCase{"video_only.mp4", true, false},
                    InputCase{"audio_only.m4a", false, true}),
    [](const testing::TestParamInfo<InputCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(EvcRun, OddFileNamesWork) {
    const std::string folder = FreshFolder("names") + "/with blank é";
    fs::create_directories(folder);
    const std::string in = folder + "/-clip \"quoted\" 'single' ü ß.mp4";
    fs::copy_file(Media("h264_aac.mp4"), in);
    for (const std::string& out : {folder + "/-out \"q\" ä.rm", folder + "/-out 'q' ø.mp3"}) {
        const bool mp3 = out.back() == '3';
        const RunResult r = RunEvc(mp3 ? AudioForm(in, out) : VideoForm(in, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(Probe(out, "format", "format_name").at("format_name"), mp3 ? "mp3" : "rm");
    }
    EXPECT_EQ(FilesIn(folder).size(), 3u);
}

TEST(EvcRun, TheCutStartsAtTheAskedTime) {
    // testsrc2 draws a moving bar: the first frame of a cut from 2 s must match ffmpeg's frame at 2 s.
    const std::string folder = FreshFolder("cut");
    const std::string out = folder + "/cut.rm";
    RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-s", "320x240", "-r", "25", "-ss", "2", "-t",
                          "0.6", "-b", "3000", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto psnr = [&](const std::string& at) {
        const RunResult p = RunProgram(
            {"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", out, "-ss", at, "-i", Media("h264_aac.mp4"),
             "-lavfi", "[0:v]trim=end_frame=1[a];[1:v]trim=end_frame=1[b];[a][b]psnr", "-f", "null", "-"});
        const auto pos = p.output.find("average:");
        return pos == std::string::npos ? 0.0 : std::atof(p.output.c_str() + pos + 8);
    };
    EXPECT_GT(psnr("2"), psnr("1.6") + 3);
    EXPECT_GT(psnr("2"), 25);
    EXPECT_NEAR(Number(Probe(out, "format", "duration"), "duration"), 0.6, 0.04);
}

TEST(EvcRun, ATruncatedInputConvertsWhatCanBeRead) {
    const std::string folder = FreshFolder("truncated");
    for (const char* name : {"mpeg2.vob", "flash.flv"}) {
        const std::string cut = folder + "/cut-" + name;
        fs::copy_file(Media(name), cut);
        fs::resize_file(cut, fs::file_size(cut) * 55 / 100);
        const std::string out = folder + "/" + name + ".rm";
        const RunResult r = RunEvc({"-y", "-i", cut, "-t", "3", out});
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
        const double seconds = Number(Probe(out, "format", "duration"), "duration");
        EXPECT_GT(seconds, 0.5) << name;
        EXPECT_LT(seconds, 2.9) << name;
        EXPECT_EQ(Probe(out, "v", "codec_name").at("codec_name"), "rv20") << name;
    }
}

TEST(EvcRun, ValuesTheCodecCannotTakeBecomeTheNearestWithANotice) {
    const std::string folder = FreshFolder("nearest");
    const std::string out = folder + "/n.rm";
    const RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-s", "175x133", "-ab", "16", "-ar",
                                "22050", "-ac", "2", "-t", "1", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto a = Probe(out, "a", "sample_rate,bit_rate");
    EXPECT_EQ(a.at("sample_rate"), "32000");
    EXPECT_EQ(a.at("bit_rate"), "32000");
    const auto v = Probe(out, "v", "width,height");
    EXPECT_EQ(v.at("width"), "176");
    EXPECT_EQ(v.at("height"), "132");
    size_t notices = 0;
    for (size_t at = r.output.find("notice: "); at != std::string::npos;
         at = r.output.find("notice: ", at + 1))
        ++notices;
    EXPECT_EQ(notices, 3u) << r.output;
}

TEST(EvcRun, FrameRatesKeepTheirLength) {
    const std::string folder = FreshFolder("rates");
    for (const char* rate : {"14.985", "23.967", "29.97"}) {
        const std::string out = folder + "/r" + rate + ".rm";
        const RunResult r = RunEvc({"-y", "-i", Media("video_only.mp4"), "-r", rate, "-t", "2", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const double fps = std::atof(rate);
        EXPECT_NEAR(Number(Probe(out, "v", "codec_name", true), "nb_read_packets"), std::round(2 * fps), 0.5)
            << rate;
        EXPECT_NEAR(Number(Probe(out, "format", "duration"), "duration"), 2.0, 1.0 / fps + 0.01) << rate;
        // The RealVideo header's rate is 16.16 fixed point, 8 bytes after the size that follows "VIDORV20":
        // a player that takes it plays at the true rate, not at 29 for 29.97.
        std::ifstream in(out, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const auto at = bytes.find("VIDORV20");
        ASSERT_NE(at, std::string::npos);
        uint32_t fixed = 0;
        for (size_t i = at + 18; i < at + 22; ++i)
            fixed = fixed << 8 | static_cast<unsigned char>(bytes[i]);
        EXPECT_EQ(fixed, static_cast<uint32_t>(std::lround(fps * 65536))) << rate;
        const std::string avg = Probe(out, "v", "avg_frame_rate")["avg_frame_rate"];
        const auto slash = avg.find('/');
        ASSERT_NE(slash, std::string::npos) << avg;
        EXPECT_NEAR(std::stod(avg.substr(0, slash)) / std::stod(avg.substr(slash + 1)), fps, 1e-4) << avg;
    }
}

TEST(EvcRun, AWideAspectIsShownWithBarsInRealMedia) {
    const std::string folder = FreshFolder("aspect");
    const std::string out = folder + "/wide.rm";
    const RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-s", "320x240", "-aspect", "16:9", "-t",
                                "1", "-b", "2000", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string gray = folder + "/frame.gray";
    ASSERT_EQ(RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-i", out, "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "gray", gray})
                  .exitCode,
              0);
    FILE* f = std::fopen(gray.c_str(), "rb");
    ASSERT_TRUE(f);
    std::vector<unsigned char> px(320 * 240);
    ASSERT_EQ(std::fread(px.data(), 1, px.size(), f), px.size());
    std::fclose(f);
    auto rowMean = [&](int y) {
        double sum = 0;
        for (int x = 0; x < 320; ++x)
            sum += px[static_cast<size_t>(y * 320 + x)];
        return sum / 320;
    };
    EXPECT_LT(rowMean(10), 24);  // top bar
    EXPECT_LT(rowMean(230), 24); // bottom bar
    EXPECT_GT(rowMean(120), 40); // picture
}

double VolumeOf(const std::string& path, const char* which) {
    const RunResult r = RunProgram(
        {"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", path, "-af", "volumedetect", "-f", "null", "-"});
    const auto pos = r.output.find(which);
    return pos == std::string::npos ? 1000 : std::atof(r.output.c_str() + pos + std::strlen(which));
}

TEST(EvcRun, VolumeIsLouderWithoutClippingOrSilent) {
    const std::string folder = FreshFolder("volume");
    auto convert = [&](const std::string& in, const char* vol, const std::string& name) {
        const std::string out = folder + "/" + name;
        const RunResult r = RunEvc({"-y", "-i", Media(in), "-acodec", "aac", "-vn", "-ab", "192", "-vol", vol,
                                    "-ar", "44100", "-ac", "2", out});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return out;
    };
    const double quiet100 = VolumeOf(convert("quiet.wav", "100", "q100.mp3"), "mean_volume:");
    const double quiet200 = VolumeOf(convert("quiet.wav", "200", "q200.mp3"), "mean_volume:");
    EXPECT_NEAR(quiet200 - quiet100, 6.0, 0.5);
    const double loud500 = VolumeOf(convert("loud.wav", "500", "l500.mp3"), "max_volume:");
    EXPECT_LE(loud500, 0.0);
    // Five times a near full-scale tone: limited to about a full-scale tone, not clipped into a square.
    const double loud500Mean = VolumeOf(folder + "/l500.mp3", "mean_volume:");
    const double loud100Mean = VolumeOf(convert("loud.wav", "100", "l100.mp3"), "mean_volume:");
    EXPECT_GE(loud500Mean, loud100Mean - 0.5);
    EXPECT_LE(loud500Mean, -2.5);
    EXPECT_LT(VolumeOf(convert("quiet.wav", "0", "silent.mp3"), "max_volume:"), -80);
}

// Every size the command line accepts gives a file, grainy pictures and pure noise too: where RealMedia
// cannot carry frames that large, the nearest size of the same shape that fits is taken before encoding
// starts, with one notice; a frame too detailed even at the coarsest quantizer is coded again from a smoother
// picture.
TEST(EvcRun, EveryAcceptedSizeConverts) {
    struct Case {
        const char* input;
        const char* size;
        int width;
        int height;
        bool notice;
    };
    const std::vector<Case> cases = {
        {"grain.mp4", "640x480", 640, 480, false},       {"grain.mp4", "1280x720", 1280, 720, false},
        {"grain.mp4", "1920x1080", 1280, 720, true},     {"noise720.mp4", "1280x720", 1280, 720, false},
        {"h264_aac.mp4", "16384x16384", 960, 960, true}, {"h264_aac.mp4", "7680x4320", 1280, 720, true},
    };
    const std::string folder = FreshFolder("sizes");
    for (const Case& c : cases) {
        const std::string out = folder + "/" + c.size + ".rm";
        const RunResult r = RunEvc({"-y", "-i", Media(c.input), "-s", c.size, "-t", "1", out});
        ASSERT_EQ(r.exitCode, 0) << c.input << " " << c.size << "\n" << r.output;
        const auto v = Probe(out, "v", "width,height");
        EXPECT_EQ(Number(v, "width"), c.width) << c.size;
        EXPECT_EQ(Number(v, "height"), c.height) << c.size;
        const auto notice = r.output.find("notice: RealMedia cannot carry RealVideo 2 frames of ");
        EXPECT_EQ(notice != std::string::npos, c.notice) << r.output;
        if (c.notice) {
            EXPECT_LT(notice, r.output.find('\r')) << "the notice comes before encoding starts";
        }
    }
}

// Only a frame too detailed for a packet is coded smoother, and the notice counts exactly those: one noisy
// frame among clean ones, then noise in every frame. The pictures after the noisy one are as sharp as those
// of the same clip without it.
TEST(EvcRun, OnlyTheFramesThatDoNotFitAreSmoothedAndCounted) {
    const std::string folder = FreshFolder("smooth");
    auto make = [&](const std::string& name, const std::string& noise) {
        const std::string path = folder + "/" + name;
        EXPECT_EQ(RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                              "testsrc2=size=1280x720:rate=25" + noise, "-t", "1", "-c:v", "libx264",
                              "-preset", "ultrafast", "-qp", "0", path})
                      .exitCode,
                  0);
        return path;
    };
    const std::string one = make("one.mp4", ",noise=alls=100:allf=t:enable='eq(n,5)'");
    const std::string clean = make("clean.mp4", "");
    struct Case {
        std::string input;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {one, "notice: 1 video frames were too detailed"},
        {Media("noise720.mp4"), "notice: 10 video frames were too detailed"},
        {clean, nullptr},
    };
    // The PSNR of an output's pictures from the eighth on against the clean clip.
    auto laterPsnr = [&](const std::string& out) {
        const RunResult p =
            RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", out, "-i", clean, "-lavfi",
                        "[0:v]trim=start_frame=8,setpts=PTS-STARTPTS[a];"
                        "[1:v]trim=start_frame=8,setpts=PTS-STARTPTS[b];[a][b]psnr",
                        "-f", "null", "-"});
        const auto pos = p.output.find("average:");
        return pos == std::string::npos ? 0.0 : std::atof(p.output.c_str() + pos + 8);
    };
    for (const Case& c : cases) {
        const std::string out = c.input + ".rm";
        const RunResult r = RunEvc({"-y", "-i", c.input, "-s", "1280x720", "-aspect", "16:9", out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (c.notice) {
            EXPECT_NE(r.output.find(c.notice), std::string::npos) << r.output;
        } else {
            EXPECT_EQ(r.output.find("too detailed"), std::string::npos) << r.output;
        }
    }
    EXPECT_GE(laterPsnr(one + ".rm"), laterPsnr(clean + ".rm") - 0.3);
}

// The header tells the bit rates the file holds, not the ones asked for, and never a maximum below the
// average: asked for far more than the picture needs, and for less than the coarsest quantizer gives.
TEST(EvcRun, TheHeaderTellsTheMeasuredBitRates) {
    const std::string folder = FreshFolder("bitrate");
    for (const char* kbits : {"3000", "300"}) {
        const std::string out = folder + "/" + kbits + ".rm";
        const RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-b", kbits, out});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const RunResult sizes = RunProgram({"/usr/bin/ffprobe", "-v", "error", "-select_streams", "v:0",
                                            "-show_entries", "packet=size", "-of", "csv=p=0", out});
        double bytes = 0;
        std::istringstream in(sizes.output);
        for (std::string line; std::getline(in, line);)
            bytes += std::atof(line.c_str());
        const double measured = bytes * 8 / 3.0;
        const double header = Number(Probe(out, "v", "bit_rate"), "bit_rate");
        EXPECT_NEAR(header, measured, measured * 0.05) << kbits;
        if (std::string(kbits) == "3000") {
            EXPECT_LT(measured, 2'000'000) << "the picture needs far less than asked";
        } else {
            EXPECT_GT(measured, 300'000) << "the coarsest quantizer gives more than asked";
        }
        // GStreamer reads both figures of every stream: "Bitrate" and "Max bitrate", in that order.
        const GstReading g = ReadWithGStreamer(out);
        std::istringstream lines(g.output);
        double average = -1;
        int pairs = 0;
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find_first_not_of(' ');
            if (at == std::string::npos) continue;
            if (line.compare(at, 9, "Bitrate: ") == 0) average = std::atof(line.c_str() + at + 9);
            if (line.compare(at, 13, "Max bitrate: ") == 0) {
                EXPECT_GE(std::atof(line.c_str() + at + 13), average) << kbits << "\n" << g.output;
                ++pairs;
            }
        }
        EXPECT_EQ(pairs, 2) << g.output;
    }
}

// Inputs a hostile user brings that still convert: the file stays bounded by what the input holds, and a
// notice says what was wrong with it.
TEST(EvcRun, DamagedTimingGivesABoundedFileWithANotice) {
    const std::string folder = FreshFolder("hostile");
    // An MP3 whose header declares 8 s, followed by random bytes.
    const std::string junk = folder + "/junk-in.mp3";
    ASSERT_EQ(RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=d=8",
                          "-c:a", "libmp3lame", junk})
                  .exitCode,
              0);
    fs::resize_file(junk, 4096);
    {
        std::ofstream out(junk, std::ios::binary | std::ios::app);
        unsigned seed = 99;
        for (int i = 0; i < 120000; ++i)
            out.put(static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16));
    }
    struct Case {
        std::string input;
        const char* output;
        double atMostSeconds;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {Media("jump.ts"), "jump.rm", 4.2,
         "timestamp jumps in the input (a restart, or a leap of more than 10 s) were closed up"},
        {junk, "junk.mp3", 1.0, "gave only"},
    };
    for (const Case& c : cases) {
        const std::string out = folder + "/" + c.output;
        const RunResult r = RunProgram({"/usr/bin/timeout", "60", EvcPath(), "-y", "-i", c.input, out});
        ASSERT_EQ(r.exitCode, 0) << c.input << "\n" << r.output;
        EXPECT_LE(Number(Probe(out, "format", "duration"), "duration"), c.atMostSeconds) << r.output;
        EXPECT_NE(r.output.find(c.notice), std::string::npos) << r.output;
    }
}

// Started with standard input, output and error closed, evc still keeps its text out of the file.
TEST(EvcRun, ClosedStandardStreamsStayOutOfTheOutput) {
    const std::string out = FreshFolder("closed") + "/closed.rm";
    const RunResult r = RunProgram({"/bin/sh", "-c", "exec \"$0\" -y -i \"$1\" -t 1 \"$2\" <&- >&- 2>&-",
                                    EvcPath(), Media("h264_aac.mp4"), out});
    ASSERT_EQ(r.exitCode, 0);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("frame="), std::string::npos);
    EXPECT_EQ(bytes.find("evc"), std::string::npos);
    EXPECT_EQ(Probe(out, "v", "codec_name")["codec_name"], "rv20");
}

// Everything in a folder, each entry with its kind and, for a file, its bytes: what a run must not change.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
        const auto st = e.symlink_status();
        std::string what = std::to_string(static_cast<int>(st.type()));
        if (st.type() == fs::file_type::regular) {
            std::ifstream in(e.path(), std::ios::binary);
            what += std::string(std::istreambuf_iterator<char>(in), {});
        }
        entries[e.path().filename().string()] = what;
    }
    return entries;
}

void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    close(fd);
}

// Every failure: non-zero exit with its own code, one line saying what and why, nothing written or replaced
// (every entry of the folder, the input among them, is unchanged byte for byte), and nothing blocks.
TEST(EvcRun, FailuresSayWhyAndLeaveNothing) {
    const std::string junk = FreshFolder("fail-input") + "/junk.mp4";
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_TRUE(f);
        unsigned seed = 12345;
        for (int i = 0; i < 50000; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::fputc(static_cast<int>(seed >> 16) & 0xff, f);
        }
        std::fclose(f);
    }
    const std::string folderInput = FreshFolder("fail-folder-input");
    // As root every folder is writable; a folder of /proc refuses new files all the same.
    std::string readOnly = "/proc";
    if (geteuid() != 0) {
        readOnly = FreshFolder("fail-readonly");
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    struct Case {
        const char* what;
        // In the test's own folder: OUT a path to write, IN a copy of a good input, EXISTING.rm an empty
        // file, READONLY.rm a read-only file, FIFO and SOCKET such things, LINK.rm a symbolic link to IN,
        // HARD.rm a second name of IN; NOFOLDER a path in a folder that does not exist; LIST a concat list
        // and PLAYLIST an HLS playlist, each naming the FIFO; DASH a DASH manifest whose files are a link to
        // /dev/zero and the FIFO; SELFLIST a playlist naming itself, RING playlists naming each other; LONG a
        // path one byte over the system's limit.
        std::vector<std::string> args;
        int exitCode;
        const char* says;
        const char* limit = nullptr; // a resource limit for prlimit
    };
    const std::string good = Media("h264_aac.mp4");
    const std::vector<Case> cases = {
        {"missing input", {"-y", "-i", Media("nothing-here.mp4"), "OUT.rm"}, 3, "No such file"},
        {"input is a folder", {"-y", "-i", folderInput, "OUT.rm"}, 3, "folder"},
        {"input is a FIFO", {"-y", "-i", "FIFO", "OUT.rm"}, 3, "a FIFO, not a regular file"},
        {"input is a socket", {"-y", "-i", "SOCKET", "OUT.rm"}, 3, "a socket, not a regular file"},
        {"input is a device",
         {"-y", "-i", "/dev/zero", "OUT.rm"},
         3,
         "a character device, not a regular file"},
        {"damaged data", {"-y", "-i", junk, "OUT.rm"}, 3, "Invalid data"},
        {"mp3 without audio",
         {"-y", "-i", Media("video_only.mp4"), "-acodec", "aac", "-vn", "OUT.mp3"},
         3,
         "no audio"},
        {"length zero", {"-y", "-i", good, "-t", "0", "OUT.rm"}, 2, "more than 0"},
        {"length negative", {"-y", "-i", good, "-t", "-2", "OUT.rm"}, 2, "more than 0"},
        {"start past the end", {"-y", "-i", good, "-ss", "00:00:09", "-t", "5", "OUT.rm"}, 3, "past the end"},
        {"start at the end", {"-y", "-i", good, "-ss", "3", "-t", "5", "OUT.mp3"}, 3, "past the end"},
        {"no video in the cut",
         {"-y", "-i", Media("late_video.mkv"), "-t", "2", "OUT.rm"},
         5,
         "no video was written"},
        {"missing output folder", {"-y", "-i", good, "NOFOLDER/x.rm"}, 4, "does not exist"},
        {"read-only output folder", {"-y", "-i", good, readOnly + "/evc-test.rm"}, 4, "cannot write"},
        {"output exists without -y", {"-i", good, "EXISTING.rm"}, 4, "exists"},
        {"output is the input", {"-y", "-i", "IN", "-f", "rm", "IN"}, 4, "is the input file"},
        {"output links to the input", {"-y", "-i", "IN", "LINK.rm"}, 4, "is the input file"},
        {"output is a hard link of the input", {"-y", "-i", "IN", "HARD.rm"}, 4, "is the input file"},
        {"output is the input, without -y", {"-i", "IN", "-f", "rm", "IN"}, 4, "is the input file"},
        {"-y on a device",
         {"-y", "-i", good, "-f", "rm", "/dev/null"},
         4,
         "a character device; -y replaces only"},
        {"-y on a FIFO", {"-y", "-i", good, "-f", "rm", "FIFO"}, 4, "a FIFO; -y replaces only"},
        {"-y on a socket", {"-y", "-i", good, "-f", "rm", "SOCKET"}, 4, "a socket; -y replaces only"},
        {"-y on a read-only file", {"-y", "-i", good, "READONLY.rm"}, 4, "read-only"},
        {"output path ends in a slash", {"-y", "-i", good, "-f", "rm", "OUT.rm/"}, 4, "names a folder"},
        {"output path over the limit", {"-y", "-i", good, "LONG"}, 4, "the system allows 4095"},
        {"a concat list naming a FIFO", {"-y", "-i", "LIST", "OUT.rm"}, 3, "a list of other files"},
        {"a playlist naming a FIFO", {"-y", "-i", "PLAYLIST", "OUT.rm"}, 3, "is a FIFO, not a regular file"},
        {"a DASH manifest",
         {"-y", "-i", "DASH", "OUT.rm"},
         3,
         "a list of other files (DASH)",
         "--as=2000000000"},
        {"a playlist naming itself",
         {"-y", "-i", "SELFLIST", "OUT.rm"},
         3,
         "names itself",
         "--as=2000000000"},
        {"playlists naming each other in a ring",
         {"-y", "-i", "RING", "OUT.rm"},
         3,
         // FFmpeg 7's playlist reader refuses a list of lists itself, before the ring is followed.
         "may name each other in a ring|Invalid data found",
         "--as=2000000000"},
        {"start in the last frame, as a time",
         {"-y", "-i", good, "-ss", "0:0:2.99", "OUT.rm"},
         3,
         "past the end"},
        {"too little memory", {"-y", "-i", good, "OUT.rm"}, 5, "not enough memory", "--as=300000000"},
        {"unknown option", {"-y", "-i", good, "-quality", "9", "OUT.rm"}, 2, "unknown option -quality"},
        {"missing value", {"-y", "-i", good, "-ab"}, 2, "missing value for -ab"},
        {"no format", {"-y", "-i", good, "OUT.avi"}, 2, "output format"},
    };
    for (const Case& c : cases) {
        const std::string folder = FreshFolder("fail");
        const std::string in = folder + "/in.mp4";
        fs::copy_file(good, in);
        std::vector<std::string> args = {"/usr/bin/timeout", "30", EvcPath()};
        for (std::string a : c.args) {
            const std::string here = folder + "/" + a;
            if (a.rfind("OUT", 0) == 0) a = here;
            if (a.rfind("NOFOLDER", 0) == 0) a = folder + "/missing/" + a.substr(9);
            if (a == "IN") a = in;
            if (a == "EXISTING.rm" || a == "READONLY.rm") {
                std::ofstream(here) << "keep me";
                if (a == "READONLY.rm") fs::permissions(here, fs::perms::owner_read | fs::perms::group_read);
                a = here;
            }
            if (a == "FIFO") {
                ASSERT_EQ(mkfifo(here.c_str(), 0644), 0);
            }
            if (a == "SOCKET") MakeSocket(here);
            if (a == "LINK.rm") fs::create_symlink(in, here);
            if (a == "HARD.rm") fs::create_hard_link(in, here);
            if (a == "FIFO" || a == "SOCKET" || a == "LINK.rm" || a == "HARD.rm") a = here;
            if (a == "LIST" || a == "PLAYLIST") {
                ASSERT_EQ(mkfifo((folder + "/fifo.ts").c_str(), 0644), 0);
                a = folder + (a == "LIST" ? "/list.ffconcat" : "/list.m3u8");
                std::ofstream(a) << (a.back() == 't' ? "ffconcat version 1.0\nfile fifo.ts\n"
                                                     : "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n"
                                                       "fifo.ts\n#EXT-X-ENDLIST\n");
            }
            if (a == "DASH") {
                ASSERT_EQ(mkfifo((folder + "/seg1.m4s").c_str(), 0644), 0);
                fs::create_symlink("/dev/zero", folder + "/init.mp4");
                a = folder + "/manifest.mpd";
                std::ofstream(a) << "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
                                    "profiles=\"urn:mpeg:dash:profile:isoff-live:2011\" type=\"static\" "
                                    "mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\"><Period>"
                                    "<AdaptationSet mimeType=\"video/mp4\"><Representation id=\"v\" "
                                    "bandwidth=\"100000\" codecs=\"avc1.42c00d\"><SegmentTemplate "
                                    "initialization=\"init.mp4\" media=\"seg$Number$.m4s\" startNumber=\"1\" "
                                    "duration=\"1\" timescale=\"1\"/></Representation></AdaptationSet>"
                                    "</Period></MPD>\n";
            }
            if (a == "RING") {
                a = folder + "/ring.m3u8";
                std::ofstream(a) << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nb.m3u8\n";
                std::ofstream(folder + "/b.m3u8") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nc.m3u8\n";
                std::ofstream(folder + "/c.m3u8") << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nb.m3u8\n";
            }
            if (a == "SELFLIST") {
                a = folder + "/self.m3u8";
                std::ofstream(a) << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\nself.m3u8\n";
            }
            if (a == "LONG") a = folder + "/" + std::string(4096 - folder.size(), 'x') + ".rm";
            args.push_back(a);
        }
        if (c.limit) args.insert(args.begin(), {"/usr/bin/prlimit", c.limit});
        const auto before = Snapshot(folder);
        const RunResult r = RunProgram(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << "\n" << r.output;
        const auto errorLine = r.output.find("evc: error: ");
        ASSERT_NE(errorLine, std::string::npos) << c.what << "\n" << r.output;
        const std::string line = r.output.substr(errorLine, r.output.find('\n', errorLine) - errorLine);
        // Where the libraries word a refusal differently, the reasons are given as "one|other".
        bool said = false;
        const std::string says = c.says;
        for (size_t from = 0; from <= says.size();) {
            const size_t bar = std::min(says.find('|', from), says.size());
            said = said || line.find(says.substr(from, bar - from)) != std::string::npos;
            from = bar + 1;
        }
        EXPECT_TRUE(said) << c.what << ": " << line;
        EXPECT_EQ(r.output.find("evc: error: ", errorLine + 1), std::string::npos) << c.what;
        // A usage error is one line, so that the last line is the reason.
        if (c.exitCode == 2) {
            EXPECT_EQ(r.output.find("usage: evc"), std::string::npos) << c.what;
            EXPECT_NE(line.find("(see evc --help)"), std::string::npos) << c.what;
        }
        EXPECT_TRUE(Snapshot(folder) == before) << c.what;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// An exact copy of the input with its time (cp -p) is a file of its own: -y replaces it, the input stays.
TEST(EvcRun, OverwritingAnExactCopyOfTheInputIsAllowed) {
    const std::string folder = FreshFolder("copy");
    const std::string in = folder + "/in.mp4", copy = folder + "/copy.mp4";
    fs::copy_file(Media("h264_aac.mp4"), in);
    fs::copy_file(in, copy);
    fs::last_write_time(copy, fs::last_write_time(in));
    const RunResult r = RunEvc({"-y", "-i", in, "-t", "1", "-f", "rm", copy});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Probe(copy, "v", "codec_name")["codec_name"], "rv20");
    EXPECT_EQ(Probe(in, "v", "codec_name")["codec_name"], "h264");
}

// A playlist on a disk without its end mark is an unfinished recording: it converts whole, at once, instead
// of being waited on as a live stream.
TEST(EvcRun, AnUnfinishedLocalPlaylistConvertsWhole) {
    const std::string folder = FreshFolder("unfinished");
    const RunResult made = RunProgram({"/usr/bin/ffmpeg",
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=160x120:rate=25:duration=8",
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "ultrafast",
                                       "-g",
                                       "25",
                                       "-f",
                                       "hls",
                                       "-hls_time",
                                       "2",
                                       "-hls_list_size",
                                       "0",
                                       "-hls_flags",
                                       "omit_endlist",
                                       folder + "/rec.m3u8"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const RunResult r = RunProgram({"/usr/bin/timeout", "60", "/usr/bin/prlimit", "--as=2000000000",
                                    EvcPath(), "-y", "-i", folder + "/rec.m3u8", folder + "/out.rm"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NEAR(Number(Probe(folder + "/out.rm", "format", "duration"), "duration"), 8.0, 0.2) << r.output;
}

// A run stopped by any signal that can end it leaves no file under any name, and none exists while it works.
TEST(EvcRun, NoSignalLeavesAnythingBehind) {
    struct Case {
        int signal;
        int exitCode;     // 6 for a stop; a fault or SIGKILL ends it as that signal does
        const char* said; // its last line
    };
    const char* const stopped = "evc: error: stopped by a signal; no output was written";
    const std::vector<Case> cases = {
        {SIGTERM, 6, stopped},
        {SIGINT, 6, stopped},
        {SIGHUP, 6, stopped},
        {SIGQUIT, 6, stopped},
        {SIGUSR1, 6, stopped},
        {SIGUSR2, 6, stopped},
        {SIGALRM, 6, stopped},
        {SIGXCPU, 6, stopped},
        {SIGVTALRM, 6, stopped},
        {SIGPROF, 6, stopped},
        {SIGPWR, 6, stopped},
        {SIGRTMIN, 6, stopped},
        {SIGABRT, 128 + 6, "evc: error: crashed (an abort); no output was written"},
        {SIGSEGV, 128 + 11, "evc: error: crashed (a segmentation fault); no output was written"},
        {SIGKILL, 128 + 9, nullptr},
    };
    for (const Case& c : cases) {
        const std::string folder = FreshFolder("signal");
        const std::string out = folder + "/stopped.rm";
        Child child(
            {EvcPath(), "-y", "-i", Media("long.mp4"), "-s", "640x480", "-b", "4000", "-t", "20", out});
        ASSERT_GT(child.Pid(), 0);
        ASSERT_TRUE(child.WaitForOutput("frame=", 20000)) << strsignal(c.signal);
        EXPECT_TRUE(FilesIn(folder).empty()) << "named while working";
        kill(child.Pid(), c.signal);
        const RunResult r = child.Finish();
        EXPECT_EQ(r.exitCode, c.exitCode) << strsignal(c.signal) << "\n" << r.output;
        if (c.said) {
            EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
        }
        EXPECT_TRUE(FilesIn(folder).empty()) << strsignal(c.signal);
    }
}

// A file size limit ends the run with that reason instead of a signal, and leaves nothing.
TEST(EvcRun, AFileSizeLimitIsAClearFailure) {
    const std::string folder = FreshFolder("fsize");
    const RunResult r = RunProgram({"/usr/bin/prlimit", "--fsize=20000", EvcPath(), "-y", "-i",
                                    Media("h264_aac.mp4"), folder + "/big.rm"});
    EXPECT_EQ(r.exitCode, 4) << r.output;
    EXPECT_NE(r.output.find("evc: error: cannot write the output: File too large"), std::string::npos)
        << r.output;
    EXPECT_TRUE(FilesIn(folder).empty());
}

// -y replaces a regular file the user may write, keeps its name and permissions, and the result is a whole
// new file.
TEST(EvcRun, OverwritingReplacesOnlyWhenDone) {
    const std::string folder = FreshFolder("overwrite");
    const std::string out = folder + "/again.rm";
    std::ofstream(out) << "old";
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write);
    const RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-t", "1", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"again.rm"});
    EXPECT_EQ(Probe(out, "v", "codec_name")["codec_name"], "rv20");
    EXPECT_EQ(fs::status(out).permissions(), fs::perms::owner_read | fs::perms::owner_write)
        << "the old mode stays";
}

// A cut shorter than a frame still gives a file: one frame long, with its true length in the header.
TEST(EvcRun, AVeryShortCutGivesAVeryShortFile) {
    const std::string folder = FreshFolder("short");
    for (const std::string name : {"short.rm", "short.mp3"}) {
        const RunResult r = RunEvc({"-y", "-i", Media("h264_aac.mp4"), "-t", "0.0001", folder + "/" + name});
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
        const double seconds = Number(Probe(folder + "/" + name, "format", "duration"), "duration");
        EXPECT_GT(seconds, 0) << name;
        EXPECT_LT(seconds, 0.1) << name;
    }
    EXPECT_EQ(Probe(folder + "/short.rm", "v", "codec_name", true)["nb_read_packets"], "1");
}

TEST(EvcRun, HelpPrintsTheUsage) {
    const RunResult r = RunEvc({"-h"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output.rfind("usage: evc", 0), 0u) << r.output;
}

} // namespace
