// Decoding no more than the output needs: the choices, and each shortcut checked against the full decode.
#include "EvcDecode.h"
#include "EvcTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace evc;
using namespace evctest;

namespace {

// Every picture is decoded fully and at full size: no decoder's loop filter is left out.
TEST(EvcDecodePlan, FullSizeAndFullQualityAlways) {
    // Each case gives a codec, the source size, the output size and the loop-filter setting the
    // plan must choose. Every row expects false, including a 1280x720 source shrunk to 320x240,
    // which is a quarter of each side.
    struct Case {
        AVCodecID codec;
        int srcW, srcH, outW, outH;
        bool skipLoopFilter;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H264, 1280, 720, 320, 240, false},      {AV_CODEC_ID_H264, 640, 480, 320, 240, false},
        {AV_CODEC_ID_H264, 640, 360, 320, 240, false},       {AV_CODEC_ID_HEVC, 1280, 720, 320, 240, false},
        {AV_CODEC_ID_MPEG2VIDEO, 720, 576, 160, 112, false}, {AV_CODEC_ID_MJPEG, 1280, 720, 160, 112, false},
    };
    // One parameter block serves every case. Only codec_id, width and height change per row, and
    // it is freed once after the loop.
    AVCodecParameters* par = avcodec_parameters_alloc();
    ASSERT_TRUE(par);
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    for (const Case& c : cases) {
        par->codec_id = c.codec;
        par->width = c.srcW;
        par->height = c.srcH;
        // No DecodeLoad is passed, so the plan is made without a bit rate or a processor count.
        const DecoderSettings ds = PlanVideoDecoding(par, c.outW, c.outH, DecodeShortcuts{});
        EXPECT_EQ(ds.skipLoopFilter, c.skipLoopFilter)
            << avcodec_get_name(c.codec) << " " << c.srcW << "x" << c.srcH;
    }
    avcodec_parameters_free(&par);
}

// ParseFullDecode reads the EVC_FULL_DECODE text, and true means the shortcut is still taken.
// Unset, empty and "0" keep both shortcuts. "1" and "all" turn both off. "skip" and "loopfilter"
// each turn off one. Words are comma-separated, so "lowres,skip" acts as "skip". Unknown words
// such as "lowres" or "nonsense" are ignored.
TEST(EvcDecodePlan, TheEnvironmentTurnsShortcutsOff) {
    struct Case {
        const char* text;
        bool skip, loopFilter;
    };
    const Case cases[] = {
        {nullptr, true, true},
        {"", true, true},
        {"0", true, true},
        {"1", false, false},
        {"all", false, false},
        {"lowres", true, true}, // no longer a shortcut
        {"skip", false, true},
        {"loopfilter", true, false},
        {"lowres,skip", false, true},
        {"nonsense", true, true},
    };
    for (const Case& c : cases) {
        const DecodeShortcuts s = ParseFullDecode(c.text);
        EXPECT_EQ(s.skipDropped, c.skip) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(s.skipLoopFilter, c.loopFilter) << (c.text ? c.text : "(unset)");
    }
}

// Light streams decode on one thread where two processors are all there is; heavy ones, unknown ones,
// decoders not measured, and machines with more processors keep a frame thread per processor.
TEST(EvcDecodePlan, OneDecoderThreadForLightStreamsOnTwoProcessors) {
    // A bitsPerPixel of -1 stands for an unknown rate. The rows place the H.264 boundary between
    // 0.05 (one thread) and 0.19 (two frame threads). The MPEG-4 boundary lies between 0.65 and
    // 2.0. HEVC keeps two threads even at 0.01, eight processors give eight frame threads even at
    // 0.004, and one processor gives one thread.
    struct Case {
        AVCodecID codec;
        double bitsPerPixel;
        int processors;
        int threads;
        bool frameThreads;
    };
    const Case cases[] = {
        {AV_CODEC_ID_H264, 0.004, 2, 1, false}, // a screen recording
        {AV_CODEC_ID_H264, 0.05, 2, 1, false},  {AV_CODEC_ID_H264, 0.19, 2, 2, true},
        {AV_CODEC_ID_H264, 0.7, 2, 2, true},    {AV_CODEC_ID_H264, -1, 2, 2, true},
        {AV_CODEC_ID_H264, 0.004, 8, 8, true},  {AV_CODEC_ID_H264, 0.05, 1, 1, false},
        {AV_CODEC_ID_MPEG4, 0.2, 2, 1, false},  {AV_CODEC_ID_MPEG4, 0.65, 2, 1, false},
        {AV_CODEC_ID_MPEG4, 2.0, 2, 2, true},   {AV_CODEC_ID_HEVC, 0.01, 2, 2, true},
    };
    // The picture stays 1280x720 for every row; only the codec and the load vary.
    AVCodecParameters* par = avcodec_parameters_alloc();
    ASSERT_TRUE(par);
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->width = 1280;
    par->height = 720;
    for (const Case& c : cases) {
        par->codec_id = c.codec;
        const DecoderSettings ds =
            PlanVideoDecoding(par, 320, 240, DecodeShortcuts{}, DecodeLoad{c.bitsPerPixel, c.processors});
        EXPECT_EQ(ds.threads, c.threads)
            << avcodec_get_name(c.codec) << " " << c.bitsPerPixel << " on " << c.processors;
        EXPECT_EQ(ds.frameThreads, c.frameThreads)
            << avcodec_get_name(c.codec) << " " << c.bitsPerPixel << " on " << c.processors;
    }
    avcodec_parameters_free(&par);
}

// The stream's own bit rate, else the container's less the other streams' rates, per pixel and picture.
TEST(EvcDecodePlan, BitsPerPixelFromTheStreamOrTheContainer) {
    // Fields are the video stream, audio stream and container bit rates, the video frame rate, and
    // the expected bits per pixel. Worked: 2304000 / (1280 * 720 * 25) = 2304000 / 23040000 = 0.1.
    // With no stream rate, 2432000 - 128000 gives the same 2304000. The result is -1 when no rate
    // is known, when the frame rate is zero, or when the other streams outweigh the container
    // (2000000 - 3000000).
    struct Case {
        int64_t video, audio, container;
        AVRational rate;
        double expected;
    };
    const Case cases[] = {
        {2304000, 128000, 0, {25, 1}, 0.1}, {0, 128000, 2432000, {25, 1}, 0.1},
        {0, 0, 2304000, {25, 1}, 0.1},      {0, 0, 0, {25, 1}, -1},
        {2304000, 0, 0, {0, 1}, -1},        {0, 3000000, 2000000, {25, 1}, -1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh context with one video and one audio stream, filled in by hand
        // and freed at the end of the iteration.
        AVFormatContext* ic = avformat_alloc_context();
        ASSERT_TRUE(ic);
        AVStream* v = avformat_new_stream(ic, nullptr);
        AVStream* a = avformat_new_stream(ic, nullptr);
        ASSERT_TRUE(v && a);
        v->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        v->codecpar->width = 1280;
        v->codecpar->height = 720;
        v->codecpar->bit_rate = c.video;
        v->avg_frame_rate = c.rate;
        a->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        a->codecpar->bit_rate = c.audio;
        ic->bit_rate = c.container;
        EXPECT_NEAR(BitsPerPixel(ic, v), c.expected, 1e-9)
            << c.video << " " << c.audio << " " << c.container << " at " << c.rate.num;
        avformat_free_context(ic);
    }
}

// Which of `count` frames at `inRate` from `first` (in frames, may be negative: before the cut) the
// predictor throws away on the way to `outRate`.
std::string Drops(AVRational inRate, AVRational outRate, int first, int count, bool withDuration = true) {
    // Times are in 1/90000 s. At 30 fps one input frame lasts 3000 ticks. The cut sits at 10 s,
    // which is 900000 ticks.
    const AVRational base{1, 90000};
    const int64_t duration = av_rescale_q(1, av_inv_q(inRate), base);
    const int64_t start = 10 * 90000;
    DropPredictor p(base, outRate, start, duration);
    std::string marks;
    AVPacket* pkt = av_packet_alloc();
    // A negative first index gives packets stamped before the cut.
    for (int i = first; i < first + count; ++i) {
        pkt->pts = start + av_rescale_q(i, av_inv_q(inRate), base);
        pkt->duration = withDuration ? duration : 0;
        marks += p.Dropped(pkt) ? 'x' : '.';
    }
    av_packet_free(&pkt);
    return marks;
}

// Worked: 30 to 25 fps keeps 5 of every 6 frames, so indexes 3 and 9 of 12 go. 50 to 25 drops
// every second frame. 15 to 25 drops none, and equal rates drop none. From index -3, the three
// frames before the cut are dropped.
TEST(EvcDecodePlan, PredictsTheFramesTheRateChangeAndTheCutThrowAway) {
    EXPECT_EQ(Drops({30, 1}, {25, 1}, 0, 12), "...x.....x..");
    EXPECT_EQ(Drops({30, 1}, {25, 1}, 0, 12, false), "...x.....x..");
    EXPECT_EQ(Drops({25, 1}, {25, 1}, 0, 12), "............");
    EXPECT_EQ(Drops({30000, 1001}, {30000, 1001}, 0, 12), "............");
    EXPECT_EQ(Drops({15, 1}, {25, 1}, 0, 8), "........");
    EXPECT_EQ(Drops({50, 1}, {25, 1}, 0, 6), ".x.x.x");
    EXPECT_EQ(Drops({25, 1}, {25, 1}, -3, 6), "xxx...");

    // Start 0 and 3000 ticks per frame; only the missing pts matters here.
    DropPredictor p({1, 90000}, {25, 1}, 0, 3000);
    AVPacket* pkt = av_packet_alloc();
    pkt->pts = AV_NOPTS_VALUE; // a frame whose time is unknown is always decoded
    EXPECT_FALSE(p.Dropped(pkt));
    av_packet_free(&pkt);
    // A default-built predictor and one with zero frame duration report themselves disabled.
    EXPECT_FALSE(DropPredictor().Enabled());
    EXPECT_FALSE(DropPredictor({1, 90000}, {25, 1}, 0, 0).Enabled());
}

// ---- each shortcut against the full decode, on the real program --------------------------------------

double Psnr(const std::string& out, const std::string& source, double start, double length, int width,
            int height) {
    // The graph trims the source ([1:v]) to the converted span, restarts its clock, scales it
    // bicubically to the output size, and brings it to 25 fps. It then numbers both streams'
    // frames at 25 fps so that the psnr filter pairs them frame by frame.
    char ref[256];
    std::snprintf(ref, sizeof ref,
                  "[1:v]trim=start=%.3f:duration=%.3f,setpts=PTS-STARTPTS,scale=%d:%d:flags=bicubic,fps=25,"
                  "setpts=N/25/TB[r];[0:v]setpts=N/25/TB[o];[o][r]psnr",
                  start, length, width, height);
    const RunResult p = RunProgram({"/usr/bin/ffmpeg", "-nostdin", "-v", "info", "-i", out, "-i", source,
                                    "-lavfi", ref, "-f", "null", "-"});
    const auto pos = p.output.find("average:");
    // The figure follows the 8 characters of "average:". A missing figure yields 0, which fails
    // the 25 dB floor below.
    return pos == std::string::npos ? 0.0 : std::atof(p.output.c_str() + pos + 8);
}

// One parameterised case: how to make an input, which EVC_FULL_DECODE word disables its shortcut,
// and the header text that shows the shortcut was taken.
struct ShortcutCase {
    const char* name;
    const char* makeArgs; // ffmpeg arguments making the input
    const char* extension;
    const char* offWord;    // the EVC_FULL_DECODE word that turns the shortcut off
    const char* headerMark; // what the header says when the shortcut is taken
};

// Makes gtest print the case by its name.
void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.name;
}

class EvcShortcut : public testing::TestWithParam<ShortcutCase> {};

// Makes a moving input with ffmpeg, then converts it twice at each preset size: once with
// shortcuts allowed and once with this case's shortcut off. The two outputs must match in size,
// frame count and duration, and the fast one's PSNR against the source must stay within 0.3 dB of
// the full one's.
TEST_P(EvcShortcut, GivesTheSameSizeLengthAndQualityAsTheFullDecode) {
    const ShortcutCase& c = GetParam();
    const std::string folder = FreshFolder(std::string("shortcut-") + c.name);
    const std::string input = folder + "/in." + c.extension;
    // The made input's arguments are the case's words split apart, with the input path appended
    // last.
    std::vector<std::string> make = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-y"};
    for (const auto& w : Words(c.makeArgs))
        make.push_back(w);
    make.push_back(input);
    ASSERT_EQ(RunProgram(make).exitCode, 0);

    // Each of the preset sizes, the picture filling the frame.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{160, 112}, {320, 240}, {368, 208}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string aspect = std::to_string(width) + ":" + std::to_string(height);
        const double start = 0.5, length = 2.0;
        // The variable is set or cleared just before the run and cleared after it, so neither the
        // next conversion nor a later test sees a leftover setting.
        auto convert = [&](const char* fullDecode, const std::string& out) {
            if (fullDecode)
                setenv("EVC_FULL_DECODE", fullDecode, 1);
            else
                unsetenv("EVC_FULL_DECODE");
            RunResult r = RunEvc({"-y", "-i", input, "-vcodec", "rv20", "-b", "768", "-s", size, "-r", "25",
                                  "-aspect", aspect, "-ss", "0.5", "-t", "2", out});
            unsetenv("EVC_FULL_DECODE");
            return r;
        };
        const std::string fast = folder + "/fast.rm", full = folder + "/full.rm";
        // The fast run must print the header mark and the full run must not. This proves the off
        // word really took the shortcut away.
        const RunResult rf = convert(nullptr, fast);
        ASSERT_EQ(rf.exitCode, 0) << rf.output;
        EXPECT_NE(rf.output.find(c.headerMark), std::string::npos) << rf.output;
        const RunResult rs = convert(c.offWord, full);
        ASSERT_EQ(rs.exitCode, 0) << rs.output;
        EXPECT_EQ(rs.output.find(c.headerMark), std::string::npos) << rs.output;

        // The width, height and packet count of the two outputs must be equal.
        for (const char* key : {"width", "height", "nb_read_packets"}) {
            EXPECT_EQ(Probe(fast, "v", "width,height", true)[key],
                      Probe(full, "v", "width,height", true)[key])
                << key << " " << size;
        }
        EXPECT_EQ(Probe(fast, "v", "width,height")["width"], std::to_string(width));
        const double dFast = std::atof(Probe(fast, "format", "duration")["duration"].c_str());
        const double dFull = std::atof(Probe(full, "format", "duration")["duration"].c_str());
        // The span is 2 s from 0.5 s. The fast output must last 2 s within 50 ms, and match the
        // full one within 1 ms.
        EXPECT_NEAR(dFast, length, 0.05) << size;
        EXPECT_NEAR(dFast, dFull, 0.001) << size;
        const double qFast = Psnr(fast, input, start, length, width, height);
        const double qFull = Psnr(full, input, start, length, width, height);
        // The 25 dB floor keeps the comparison meaningful. A full decode that failed would
        // otherwise let any fast result pass.
        EXPECT_GT(qFull, 25.0) << size;
        EXPECT_GE(qFast, qFull - 0.3) << size << ": fast " << qFast << " dB, full " << qFull << " dB";
    }
}

// Moving pictures, so that a wrong or missing frame shows in the PSNR.
INSTANTIATE_TEST_SUITE_P(
    Each, EvcShortcut,
    testing::Values(
        ShortcutCase{
            "H264RateChangeSkipsDroppedFrames",
            "-f lavfi -i testsrc2=size=640x360:rate=30,noise=alls=6:allf=t -t 3 -c:v libx264 -preset "
            "veryfast -crf 20 -pix_fmt yuv420p",
            "mp4", "skip", "(fast decoding, skipping the frames the rate change drops)"},
        ShortcutCase{
            "Mpeg4RateChangeSkipsDroppedFrames",
            "-f lavfi -i testsrc2=size=352x288:rate=30,noise=alls=6:allf=t -t 3 -c:v mpeg4 -q:v 3 -bf 2",
            "mp4", "skip", "(fast decoding, skipping the frames the rate change drops)"},
        // Grain at 720p, where a shortcut costs the most (the loop filter's cost up to 1.4 dB).
        ShortcutCase{
            "H264GrainRateChangeSkipsDroppedFrames",
            "-f lavfi -i testsrc2=size=1280x720:rate=30,noise=alls=20:allf=t -t 3 -c:v libx264 -preset "
            "veryfast -crf 28 -bf 3 -pix_fmt yuv420p",
            "mp4", "skip", "(fast decoding, skipping the frames the rate change drops)"}),
    [](const testing::TestParamInfo<ShortcutCase>& info) { return std::string(info.param.name); });

} // namespace
