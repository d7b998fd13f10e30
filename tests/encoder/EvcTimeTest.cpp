// Keeping time: inputs whose timestamps restart, pause, break off or start mid-picture, made small with the
// ffmpeg program, converted, and the output's streams measured with ffprobe.
#include "EvcTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace evctest;

namespace {

// Where a stream of the output ends: its last packet's time plus its duration.
double StreamEnd(const std::string& path, const std::string& what) {
    const RunResult r =
        RunProgram({"/usr/bin/ffprobe", "-v", "error", "-select_streams", what + ":0", "-show_entries",
                    "packet=pts_time,duration_time", "-of", "csv=p=0", path});
    double end = -1;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        end = std::max(end, std::atof(line.c_str()) + std::atof(line.c_str() + comma + 1));
    }
    return end;
}

// The PSNR of the output's first picture against the source's picture at `at` seconds.
double FirstPicturePsnr(const std::string& out, const std::string& source, double at) {
    const RunResult r = RunProgram(
        {"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", out, "-ss", std::to_string(at), "-i", source,
         "-lavfi", "[0:v]trim=end_frame=1[o];[1:v]scale=320:240,trim=end_frame=1[r];[o][r]psnr", "-f", "null",
         "-"});
    const auto pos = r.output.find("average:");
    return pos == std::string::npos ? 0.0 : std::atof(r.output.c_str() + pos + 8);
}

// Whether the output's picture stands still somewhere in its first `seconds`.
bool FrozenAtStart(const std::string& out, double seconds) {
    const RunResult r = RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", out, "-vf",
                                    "freezedetect=n=-50dB:d=0.5", "-an", "-f", "null", "-"});
    const auto pos = r.output.find("freeze_start: ");
    return pos != std::string::npos && std::atof(r.output.c_str() + pos + 14) < seconds;
}

struct TimeCase {
    const char* name;
    // A shell script making "in" in the current folder; $FF is the ffmpeg program with its usual options.
    const char* make;
    const char* output; // "rm" or "mp3"
    std::vector<std::string> cut;
    double videoEnd, audioEnd; // expected, in seconds (-1: no such stream)
    double tolerance;
    // The first picture matches the source's picture at this time better than the one at `notAt` (-1: skip).
    double firstAt = -1, notAt = -1;
    bool checkFrozenStart = false;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class EvcKeepsTime : public testing::TestWithParam<TimeCase> {};

TEST_P(EvcKeepsTime, TheOutputLastsAsTheInputPlaysAndStaysInSync) {
    const TimeCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("time-") + c.name);
    const RunResult made = RunProgram(
        {"/bin/sh", "-ec", std::string("cd \"$0\"; FF='ffmpeg -nostdin -v error -y'; ") + c.make, folder});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string in = folder + "/in";
    const std::string out = folder + "/out." + c.output;
    std::vector<std::string> args = {"/usr/bin/timeout", "120", EvcPath(), "-y", "-i", in};
    args.insert(args.end(), c.cut.begin(), c.cut.end());
    args.push_back(out);
    const RunResult r = RunProgram(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const double videoEnd = StreamEnd(out, "v"), audioEnd = StreamEnd(out, "a");
    if (c.videoEnd >= 0) {
        EXPECT_NEAR(videoEnd, c.videoEnd, c.tolerance) << r.output;
    }
    if (c.audioEnd >= 0) {
        EXPECT_NEAR(audioEnd, c.audioEnd, c.tolerance) << r.output;
    }
    if (c.videoEnd >= 0 && c.audioEnd >= 0) {
        EXPECT_NEAR(videoEnd, audioEnd, 0.15) << "out of sync\n" << r.output;
    }
    if (c.firstAt >= 0) {
        EXPECT_GT(FirstPicturePsnr(out, in, c.firstAt), FirstPicturePsnr(out, in, c.notAt) + 3) << r.output;
    }
    if (c.checkFrozenStart) {
        EXPECT_FALSE(FrozenAtStart(out, 1.0)) << r.output;
    }
    ExpectGStreamerAgrees(out);
}

// The mean loudness in dB of the audio between `from` and `to` seconds.
double MeanVolume(const std::string& path, double from, double to) {
    const RunResult r = RunProgram(
        {"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", path, "-af",
         "atrim=" + std::to_string(from) + ":" + std::to_string(to) + ",volumedetect", "-f", "null", "-"});
    const auto pos = r.output.find("mean_volume: ");
    return pos == std::string::npos ? 0.0 : std::atof(r.output.c_str() + pos + 13);
}

// An MP3 is cut on the clock the preview shows, the container's, even where the audio starts later than the
// picture and the video is not read: here the tone starts 4 s into the picture, so a cut from 3 s is a second
// of silence, then the tone.
TEST(EvcKeepsTimeWithoutVideo, AnMp3IsCutOnTheContainersClockWhenTheAudioStartsLate) {
    const std::string folder = FreshFolder("time-late-audio");
    const RunResult made =
        RunProgram({"/bin/sh", "-ec",
                    "cd \"$0\"; ffmpeg -nostdin -v error -y -f lavfi -i "
                    "testsrc2=size=320x240:rate=25:duration=10 -f lavfi "
                    "-i 'sine=frequency=440:sample_rate=48000:duration=8,volume=enable=lt(t\\,2):volume=0' "
                    "-filter_complex "
                    "'[1:a]adelay=2000:all=1[a]' -map 0:v -map '[a]' -c:v libx264 -preset ultrafast -c:a mp2 "
                    "-f mpegts in.ts",
                    folder});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string out = folder + "/out.mp3";
    const RunResult r = RunProgram({"/usr/bin/timeout", "60", EvcPath(), "-y", "-i", folder + "/in.ts",
                                    "-acodec", "aac", "-vn", "-ab", "128", "-ss", "3", "-t", "2", out});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_LT(MeanVolume(out, 0.1, 0.8), -60.0) << r.output;
    EXPECT_GT(MeanVolume(out, 1.2, 1.9), -40.0) << r.output;
}

// Test pictures move all the time, so a picture that stands still is a fault; stills are made by leaving
// timestamps out (setpts) with -fps_mode passthrough.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvcKeepsTime,
    testing::Values(
        // Two recordings joined with cat: the timestamps start again from zero after 3 s.
        TimeCase{"ShortMpegRestart",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -f lavfi -i "
                 "sine=sample_rate=48000:duration=3 -c:v mpeg2video -c:a mp2 -f vob part.vob; "
                 "cat part.vob part.vob > in",
                 "rm",
                 {},
                 6.0,
                 6.0,
                 0.2},
        // A live recorder's Matroska (no length, no index) with a 12 s still after 2 s.
        TimeCase{"PipedMatroskaStill",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
                 "sine=sample_rate=48000:duration=16 -filter_complex "
                 "'[0:v]setpts=PTS+if(gte(N\\,50)\\,12/TB\\,0)[v]' -map '[v]' -map 1:a -fps_mode passthrough "
                 "-c:v libx264 -preset ultrafast -c:a aac -f matroska - > in",
                 "rm",
                 {},
                 16.0,
                 16.0,
                 0.2},
        TimeCase{"PipedMatroskaAudioGap",
                 "$FF -f lavfi -i sine=sample_rate=48000:duration=6 -af "
                 "'asetpts=if(gte(PTS*TB\\,3)\\,PTS+12/TB\\,PTS)' -c:a libvorbis -f matroska - > in",
                 "mp3",
                 {},
                 -1,
                 18.0,
                 0.2},
        TimeCase{"OggStill",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
                 "sine=sample_rate=48000:duration=16 -filter_complex "
                 "'[0:v]setpts=PTS+if(gte(N\\,50)\\,12/TB\\,0)[v]' -map '[v]' -map 1:a -fps_mode passthrough "
                 "-c:v libtheora -c:a libvorbis -f ogg - > in",
                 "rm",
                 {},
                 16.0,
                 16.0,
                 0.2},
        // 12 s of a transport stream lost from 8.4 s on: the audio resumes at once, the video only at the
        // next keyframe (every 2 s) nearly 2 s later. The leap is closed once for both.
        TimeCase{"TransportStreamLoss",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=30 -f lavfi -i "
                 "sine=sample_rate=48000:duration=30 -c:v libx264 -preset ultrafast -g 50 -sc_threshold 0 "
                 "-b:v 500k -minrate 500k -maxrate 500k -bufsize 500k -c:a mp2 -f mpegts whole.ts; "
                 "size=$(stat -c %s whole.ts); "
                 "head -c $((size * 84 / 300 / 188 * 188)) whole.ts > in; "
                 "tail -c +$((size * 204 / 300 / 188 * 188 + 1)) whole.ts >> in",
                 "rm",
                 {},
                 18.0,
                 18.0,
                 0.8},
        // Only the audio breaks off, for 12 s: it is silent there, and what follows stays in its place.
        TimeCase{"TransportStreamAudioLoss",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=20 -f lavfi -i "
                 "sine=sample_rate=48000:duration=8 -af 'asetpts=if(gte(PTS*TB\\,4)\\,PTS+12/TB\\,PTS)' "
                 "-c:v libx264 -preset ultrafast -g 50 -c:a mp2 -f mpegts in",
                 "rm",
                 {},
                 20.0,
                 20.0,
                 0.2},
        // A transport stream seeks to any picture; the cut must still start moving.
        TimeCase{"TransportStreamCut",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=25:duration=14 -f lavfi -i "
                 "sine=sample_rate=48000:duration=14 -c:v libx264 -preset ultrafast -g 50 -sc_threshold 0 "
                 "-c:a mp2 -f mpegts in",
                 "rm",
                 {"-ss", "8", "-t", "3"},
                 3.0,
                 3.0,
                 0.1,
                 -1,
                 -1,
                 true},
        // Slides of 4 s each: a cut from 6 s starts on the slide shown then, not on the next one.
        TimeCase{"StillLastingIntoTheCut",
                 "$FF -f lavfi -i testsrc2=size=320x240:rate=1/4:duration=16 -f lavfi -i "
                 "sine=sample_rate=48000:duration=16 -c:v libx264 -preset ultrafast -c:a aac -f matroska in",
                 "rm",
                 {"-ss", "6", "-t", "3"},
                 3.0,
                 3.0,
                 0.1,
                 4.0,
                 8.0}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

} // namespace
