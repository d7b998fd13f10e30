#include "EvcTranscode.h"

#include "EvcChoice.h"
#include "EvcCompat.h"
#include "EvcDecode.h"
#include "EvcMedia.h"
#include "EvcPipeline.h"
#include "EvcReport.h"
#include "EvcStop.h"
#include "EvcSystem.h"
#include "EvcTimeline.h"
#include "EvcVersion.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

namespace evc {

namespace {

using Clock = std::chrono::steady_clock;

// A timestamp leap of more than this is closed up where it cannot be true (see Timeline::Rules).
constexpr int64_t kGapSeconds = 10;

// ---- what evc prints ---------------------------------------------------------------------------

// Standard output is a pipe to the application: every piece goes out whole and at once.
std::mutex g_printMutex;
bool g_afterProgress = false; // the last text was a progress line, ended by "\r" only

void Print(const std::string& text) {
    std::lock_guard lock(g_printMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    g_afterProgress = !text.empty() && text.back() == '\r';
}

bool g_outOfMemory = false; // the failure printed came from a lack of memory

// A library step that failed for want of memory says so in its own words ("Cannot allocate memory") at
// whatever step it was; every such failure is told as one and ends with the same exit code.
void PrintError(const std::string& message) {
    const std::string prefix = "not enough memory";
    const bool memory =
        message.rfind(prefix, 0) == 0 || message.find(AvErrorText(AVERROR(ENOMEM))) != std::string::npos;
    const std::string line = memory && message.rfind(prefix, 0) != 0 ? prefix + ": " + message : message;
    std::lock_guard lock(g_printMutex);
    g_outOfMemory = memory;
    if (g_afterProgress) std::fputs("\n", stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "evc: error: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::string Rate(AVRational r) {
    if (r.num <= 0 || r.den <= 0) return "? fps";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5g fps", av_q2d(r));
    return buf;
}

// ---- small helpers -------------------------------------------------------------------------------

bool IsDirectory(const std::string& path) {
    sys::FileInfo st;
    return sys::PathInfo(path, st) && st.kind == sys::Kind::Folder;
}

std::string VolumeFilters(double percent) {
    if (std::fabs(percent - 100.0) < 1e-9) return "";
    if (percent <= 0) return ",volume=0";
    const std::string gain = Fixed(percent / 100.0, 4);
    if (percent < 100) return ",volume=" + gain + ":precision=float";
    // Louder: a look-ahead limiter keeps the peaks just under full scale so nothing clips.
    return ",volume=" + gain + ":precision=float,alimiter=limit=0.966:level=0:latency=1:attack=5:release=50";
}

const AVChannelLayout* LayoutFor(const AVCodec* codec, int channels, AVChannelLayout& fallback) {
    if (const AVChannelLayout* offered = EncoderLayouts(codec)) {
        for (const AVChannelLayout* l = offered; l->nb_channels; ++l) {
            if (l->nb_channels == channels) return l;
        }
    }
    av_channel_layout_default(&fallback, channels);
    return &fallback;
}

AVSampleFormat SampleFormatFor(const AVCodec* codec) {
    const AVSampleFormat* offered = EncoderSampleFormats(codec);
    if (!offered) return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* f = offered; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP) return *f;
    }
    return offered[0];
}

// The output's I/O is the conversion's own (over the file it holds), so freeing the writer leaves it alone.
struct OutputFree {
    void operator()(AVFormatContext* c) const { avformat_free_context(c); }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;

// ---- one conversion ------------------------------------------------------------------------------

// Everything one conversion decides and holds, filled in by the steps below in their order.
struct Conversion {
    explicit Conversion(const Options& options) : o(options), mp3(options.kind == OutputKind::Mp3) {}

    const Options& o;
    const bool mp3;
    const Clock::time_point started = Clock::now();

    // The input and the cut.
    MediaInput input;
    sys::FileInfo inputStat;
    bool haveVideo = false;
    bool haveAudio = false;
    double inputSeconds = -1;
    int64_t startUs = 0;
    int64_t lengthUs = INT64_MAX;

    // The values the output's codecs take, and why they differ from those asked for.
    Choice rate, kbits, channels, videoKbits;
    SizeChoice size;
    RateChoice fps;
    PictureBox box;
    std::vector<std::string> notices;
    DecodeShortcuts shortcuts = ShortcutsFromEnvironment();

    // The output and the work of each stream; the writer goes before its I/O, the I/O before the file.
    OutputFile out;
    IoPtr outIo;
    OutputPtr oc;
    Shared sh;
    std::unique_ptr<StreamWork> video, audio;
    std::vector<StreamWork*> streams;
    std::unique_ptr<Timeline> timeline;

    // What has been written.
    Progress progress;
    double videoSeconds = 0;
    double audioSeconds = 0;
    int64_t audioPackets = 0;
    int64_t videoBytes = 0;
    int64_t audioBytes = 0;
};

// The output folder first: a wrong folder should not cost a decode. Nothing that may not be replaced
// is ever written over, least of all the input.
int CheckOutputPath(Conversion& c) {
    const Options& o = c.o;
    const std::string folder = FolderOf(o.output);
    const std::string name = FileNameOf(o.output);
    // Limits the system would only enforce when the finished file gets its name.
    const long nameMax = sys::NameMax(folder);
    const std::string units = sys::kLengthUnits;
    if (sys::Length(o.output) >= static_cast<size_t>(sys::PathMax())) {
        PrintError("the output path is " + std::to_string(sys::Length(o.output)) + " " + units +
                   " long; the system allows " + std::to_string(sys::PathMax() - 1));
        return kExitOutput;
    }
    if (name.empty() || name == "." || name == "..") {
        PrintError("the output \"" + o.output + "\" names a folder, not a file");
        return kExitOutput;
    }
    if (nameMax > 0 && sys::Length(name) > static_cast<size_t>(nameMax)) {
        PrintError("the output's file name is " + std::to_string(sys::Length(name)) + " " + units +
                   " long; the system allows " + std::to_string(nameMax));
        return kExitOutput;
    }
    if (!IsDirectory(folder)) {
        PrintError("the output folder \"" + folder + "\" does not exist");
        return kExitOutput;
    }
    if (!sys::PathInfo(o.input, c.inputStat)) c.inputStat = {};
    const std::string refusal = OutputRefusal(o.output, o.input, c.inputStat, o.overwrite);
    if (!refusal.empty()) {
        PrintError(refusal);
        return kExitOutput;
    }
    for (const std::string& left : RemoveLeftovers(folder))
        c.notices.push_back("removed \"" + left + "\", left in the output folder by a run that was killed");
    return kExitDone;
}

// Opens the input and picks the streams the output needs.
int OpenInput(Conversion& c) {
    const Options& o = c.o;
    std::string error;
    if (c.mp3 || o.noVideo) c.input.ProbeWithoutVideo();
    if (!c.input.OpenFile(o.input, error) || !c.input.NestedError().empty()) {
        if (error.empty()) error = c.input.NestedError();
        PrintError("cannot read the input \"" + o.input + "\": " + error);
        return kExitInput;
    }
    sys::DescriptorInfo(c.input.Fd(), c.inputStat);
    AVFormatContext* ic = c.input.Context();
    c.haveVideo = !c.mp3 && !o.noVideo && c.input.VideoIndex() >= 0;
    c.haveAudio = c.input.AudioIndex() >= 0;
    if (c.mp3 && !c.haveAudio) {
        PrintError("the input \"" + o.input + "\" has no audio stream, and an MP3 file needs one");
        return kExitInput;
    }
    if (!c.haveVideo && !c.haveAudio) {
        PrintError("the input \"" + o.input + "\" has no " +
                   std::string(o.noVideo ? "audio" : "video or audio") + " stream to convert");
        return kExitInput;
    }
    // A stream the output does not need is not even read.
    if (!c.haveVideo && c.input.VideoIndex() >= 0) ic->streams[c.input.VideoIndex()]->discard = AVDISCARD_ALL;
    c.inputSeconds = c.input.DurationSeconds();
    if (c.inputSeconds > 0 && o.startSeconds >= c.inputSeconds - 0.001) {
        PrintError("the start " + Fixed(o.startSeconds, 3) + " s is at or past the end of the input (" +
                   Fixed(c.inputSeconds, 3) + " s long)");
        return kExitInput;
    }
    c.startUs = c.input.StartTime() + static_cast<int64_t>(std::llround(o.startSeconds * AV_TIME_BASE));
    if (o.lengthSeconds) c.lengthUs = static_cast<int64_t>(std::llround(*o.lengthSeconds * AV_TIME_BASE));
    return kExitDone;
}

// What the codecs can take: each value the user asked for, or the nearest one that works, with a notice.
void DecideOutput(Conversion& c) {
    const Options& o = c.o;
    if (c.mp3) {
        if (!o.audioCodecText.empty() && o.audioCodecText != "mp3" && o.audioCodecText != "libmp3lame")
            c.notices.push_back("an MP3 file holds MP3 audio: writing mp3, not " + o.audioCodecText);
    } else {
        if (c.haveVideo && !o.videoCodecText.empty() && o.videoCodecText != "rv20")
            c.notices.push_back("a RealMedia file gets RealVideo 2: writing rv20, not " + o.videoCodecText);
        if (c.haveAudio && !o.audioCodecText.empty() && o.audioCodecText != "ac3")
            c.notices.push_back("a RealMedia file gets AC-3 audio: writing ac3, not " + o.audioCodecText);
    }
    c.rate = ChooseSampleRate(c.mp3, o.sampleRate);
    c.kbits = ChooseAudioKbits(c.mp3, o.audioKbits, c.rate.value);
    c.channels = ChooseChannels(c.mp3, o.channels);
    c.size = ChooseVideoSize(o.width, o.height);
    c.fps = ChooseFrameRate(o.frameRateText);
    c.videoKbits = ChooseVideoKbits(o.videoKbits, static_cast<double>(c.fps.num) / c.fps.den);
    for (const std::string* n : {&c.rate.notice, &c.kbits.notice, &c.channels.notice}) {
        if (c.haveAudio && !n->empty()) c.notices.push_back(*n);
    }
    if (c.haveVideo && !c.size.notice.empty()) c.notices.push_back(c.size.notice);
    if (c.haveVideo && !c.fps.notice.empty()) c.notices.push_back(c.fps.notice);
    if (c.haveVideo && !c.videoKbits.notice.empty()) c.notices.push_back(c.videoKbits.notice);
    c.box = FitAspect(c.size.width, c.size.height, o.aspectNum, o.aspectDen);
    if (c.haveVideo && (c.box.width != c.size.width || c.box.height != c.size.height)) {
        c.notices.push_back("RealMedia keeps no aspect ratio, so the picture is shown at " +
                            std::to_string(o.aspectNum) + ":" + std::to_string(o.aspectDen) + " inside " +
                            std::to_string(c.size.width) + "x" + std::to_string(c.size.height) +
                            " with black bars");
    }
}

// A decoder that cannot get memory or start its threads (EAGAIN from the thread library) is short of
// memory, not given a bad input.
bool OutOfMemoryOrThreads(const std::string& error) {
    return error == AvErrorText(AVERROR(ENOMEM)) || error == AvErrorText(AVERROR(EAGAIN));
}

// The decoders of the streams the output needs.
int OpenDecoders(Conversion& c) {
    AVFormatContext* ic = c.input.Context();
    std::string error;
    if (c.haveVideo) {
        c.video = std::make_unique<StreamWork>(true);
        c.video->in = ic->streams[c.input.VideoIndex()];
        const AVCodecParameters* par = c.video->in->codecpar;
        // Small decoded pictures may wait for the filter a few at a time, so that the two threads hand over
        // in bursts; from 720p on they wait one at a time, as memory counts more than wake-ups there.
        const int64_t pixels = static_cast<int64_t>(par->width) * par->height;
        if (pixels <= int64_t{720} * 576)
            c.video->decoded.SetCapacity(3);
        else if (pixels < int64_t{1280} * 720)
            c.video->decoded.SetCapacity(2);
        DecoderSettings ds = PlanVideoDecoding(par, c.box.width, c.box.height, c.shortcuts,
                                               DecodeLoad{BitsPerPixel(ic, c.video->in)});
        ds.outOfMemory = &c.video->outOfMemory;
        c.video->dec = OpenDecoder(c.video->in, ds, error);
        if (!c.video->dec && OutOfMemoryOrThreads(error)) {
            PrintError("not enough memory or threads to decode the input's video: " + error);
            return kExitEncode;
        }
        if (!c.video->dec) {
            PrintError("cannot decode the input's video (" + std::string(avcodec_get_name(par->codec_id)) +
                       "): " + error);
            return kExitInput;
        }
    }
    if (c.haveAudio) {
        c.audio = std::make_unique<StreamWork>(false);
        c.audio->in = ic->streams[c.input.AudioIndex()];
        const AVCodecParameters* par = c.audio->in->codecpar;
        DecoderSettings ds;
        ds.outOfMemory = &c.audio->outOfMemory;
        c.audio->dec = OpenDecoder(c.audio->in, ds, error);
        if (!c.audio->dec && OutOfMemoryOrThreads(error)) {
            PrintError("not enough memory or threads to decode the input's audio: " + error);
            return kExitEncode;
        }
        if (!c.audio->dec) {
            PrintError("cannot decode the input's audio (" + std::string(avcodec_get_name(par->codec_id)) +
                       "): " + error);
            return kExitInput;
        }
    }
    for (StreamWork* s : {c.video.get(), c.audio.get()}) {
        if (s) c.streams.push_back(s);
    }
    return kExitDone;
}

int OpenVideoEncoder(Conversion& c) {
    StreamWork& v = *c.video;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_RV20);
    if (!codec) {
        PrintError("the libraries offer no RealVideo 2 encoder");
        return kExitEncode;
    }
    v.encRate = AVRational{c.fps.num, c.fps.den};
    const int width = c.size.width;
    const int height = c.size.height;
    const AVRational rate = v.encRate;
    const int64_t bitRate = static_cast<int64_t>(c.videoKbits.value) * 1000;
    const bool globalHeader = (c.oc->oformat->flags & AVFMT_GLOBALHEADER) != 0;
    auto lastError = std::make_shared<int>(0);
    // Kept for coding a frame again with a fresh encoder of the same settings.
    v.reopenEncoder = [=]() {
        CodecPtr enc(avcodec_alloc_context3(codec));
        if (!enc) return CodecPtr();
        enc->width = width;
        enc->height = height;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        enc->framerate = rate;
        enc->time_base = av_inv_q(rate);
        enc->bit_rate = bitRate;
        // Each frame must fit in one RealMedia packet: a frame that would not is coded again more coarsely.
        enc->rc_buffer_size = kFrameBytes * 8;
        enc->rc_initial_buffer_occupancy = enc->rc_buffer_size;
        enc->rc_max_rate = static_cast<int64_t>(enc->rc_buffer_size) * rate.num / rate.den;
        enc->sample_aspect_ratio = AVRational{1, 1};
        if (globalHeader) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        *lastError = avcodec_open2(enc.get(), codec, nullptr);
        if (*lastError < 0) return CodecPtr();
        return enc;
    };
    v.enc = v.reopenEncoder();
    if (!v.enc) {
        PrintError("cannot start the RealVideo 2 encoder: " +
                   AvErrorText(*lastError ? *lastError : AVERROR(ENOMEM)));
        return kExitEncode;
    }
    AVCodecContext* enc = v.enc.get();
    v.out = avformat_new_stream(c.oc.get(), nullptr);
    avcodec_parameters_from_context(v.out->codecpar, enc);
    v.out->time_base = enc->time_base;
    v.out->avg_frame_rate = v.encRate;
    v.out->sample_aspect_ratio = enc->sample_aspect_ratio;
    return kExitDone;
}

int OpenAudioEncoder(Conversion& c) {
    StreamWork& a = *c.audio;
    const AVCodec* codec =
        c.mp3 ? avcodec_find_encoder_by_name("libmp3lame") : avcodec_find_encoder(AV_CODEC_ID_AC3);
    if (!codec) {
        PrintError(std::string("the libraries offer no ") + (c.mp3 ? "MP3" : "AC-3") + " encoder");
        return kExitEncode;
    }
    a.enc.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = a.enc.get();
    enc->sample_rate = c.rate.value;
    AVChannelLayout fallback{};
    av_channel_layout_copy(&enc->ch_layout, LayoutFor(codec, c.channels.value, fallback));
    av_channel_layout_uninit(&fallback);
    enc->sample_fmt = SampleFormatFor(codec);
    enc->bit_rate = static_cast<int64_t>(c.kbits.value) * 1000;
    enc->time_base = AVRational{1, c.rate.value};
    if (c.oc->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int ret = avcodec_open2(enc, codec, nullptr);
    if (ret < 0) {
        PrintError(std::string("cannot start the ") + (c.mp3 ? "MP3" : "AC-3") +
                   " encoder: " + AvErrorText(ret));
        return kExitEncode;
    }
    a.out = avformat_new_stream(c.oc.get(), nullptr);
    avcodec_parameters_from_context(a.out->codecpar, enc);
    a.out->time_base = enc->time_base;
    return kExitDone;
}

// The container, its encoders, and the file that receives it, with the container's header written.
int OpenOutput(Conversion& c) {
    AVFormatContext* ocRaw = nullptr;
    if (avformat_alloc_output_context2(&ocRaw, nullptr, c.mp3 ? "mp3" : "rm", nullptr) < 0 || !ocRaw) {
        PrintError("the libraries offer no " + std::string(c.mp3 ? "MP3" : "RealMedia") + " writer");
        return kExitEncode;
    }
    c.oc.reset(ocRaw);
    int code = c.video ? OpenVideoEncoder(c) : kExitDone;
    if (code == kExitDone && c.audio) code = OpenAudioEncoder(c);
    if (code != kExitDone) return code;

    // The file has no name until it is complete; it is written through the descriptor held here.
    std::string error;
    if (!c.out.Create(c.o.output, true, error)) {
        PrintError(error);
        return kExitOutput;
    }
    c.outIo = FdIo(c.out.Fd(), true);
    if (!c.outIo) {
        PrintError("out of memory");
        return kExitOutput;
    }
    c.oc->pb = c.outIo.get();
    c.oc->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The writer would otherwise flush its buffer after every packet: one system call per frame, for a file
    // that no one reads before it is complete.
    c.oc->flush_packets = 0;
    const int ret = avformat_write_header(c.oc.get(), nullptr);
    if (ret < 0) {
        c.oc.reset();
        PrintError("cannot start the output file: " + AvErrorText(ret));
        return kExitEncode;
    }
    return kExitDone;
}

// The filters between each decoder and its encoder, and where each stream's cut begins and ends.
void BuildFilterGraphs(Conversion& c) {
    if (c.video) {
        StreamWork& v = *c.video;
        const SizeChoice& size = c.size;
        const PictureBox& box = c.box;
        std::string scale = "scale=" + std::to_string(box.width) + ":" + std::to_string(box.height) +
                            ":flags=bicubic,format=yuv420p";
        if (box.width != size.width || box.height != size.height) {
            scale += ",pad=" + std::to_string(size.width) + ":" + std::to_string(size.height) + ":" +
                     std::to_string(box.x) + ":" + std::to_string(box.y) + ":black";
        }
        // The frame rate first, so that dropped frames are never scaled.
        v.filterTail = "fps=fps=" + std::to_string(c.fps.num) + "/" + std::to_string(c.fps.den) +
                       ":start_time=0:round=near," + scale + ",setsar=1";
        if (c.lengthUs != INT64_MAX) {
            // A cut shorter than a frame still gets its one frame, as the audio gets its one block.
            v.maxOutput = std::max<int64_t>(1, av_rescale_q(c.lengthUs, AV_TIME_BASE_Q, av_inv_q(v.encRate)));
            const int64_t frameUs = av_rescale_q(1, av_inv_q(v.encRate), AV_TIME_BASE_Q);
            v.cutEnd = av_rescale_q(std::max(c.lengthUs, frameUs), AV_TIME_BASE_Q, v.in->time_base);
        }
    }
    if (c.audio) {
        StreamWork& a = *c.audio;
        const AVCodecContext* enc = a.enc.get();
        const int rate = c.rate.value;
        a.filterTail = "aresample=" + std::to_string(rate) + ":async=1:min_hard_comp=0.03:first_pts=0" +
                       VolumeFilters(c.o.volumePercent) +
                       ",aformat=sample_fmts=" + av_get_sample_fmt_name(enc->sample_fmt) +
                       ":sample_rates=" + std::to_string(rate) +
                       ":channel_layouts=" + LayoutText(enc->ch_layout);
        if (c.lengthUs != INT64_MAX && enc->frame_size > 0) {
            // Whole encoder frames, as many as come nearest to the asked length.
            const double samples = static_cast<double>(c.lengthUs) / AV_TIME_BASE * rate;
            int64_t frames = std::llround(samples / enc->frame_size);
            if (frames < 1) frames = 1;
            a.maxOutput = frames * enc->frame_size;
            if (c.mp3) {
                // The MP3 writer adds the encoder's delay as frames of its own, and players count them:
                // leave that room so that the file lasts the whole frames chosen.
                const int64_t delay = 576 + enc->initial_padding;
                a.maxOutput = std::max<int64_t>(enc->frame_size, a.maxOutput - delay - 1);
            }
        } else if (c.lengthUs != INT64_MAX) {
            a.maxOutput = av_rescale_q(c.lengthUs, AV_TIME_BASE_Q, enc->time_base);
        }
    }
    for (StreamWork* s : c.streams) {
        s->startPts = av_rescale_q(c.startUs, AV_TIME_BASE_Q, s->in->time_base);
        if (c.lengthUs != INT64_MAX && !s->video)
            s->cutEnd = av_rescale_q(c.lengthUs, AV_TIME_BASE_Q, s->in->time_base);
        if (s->video) s->drops = PlanFrameSkipping(s->in, s->encRate, s->startPts, c.shortcuts);
    }
}

std::string DescribeVideo(const Conversion& c) {
    const StreamWork& v = *c.video;
    const AVCodecParameters* par = v.in->codecpar;
    const char* pixName = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
    std::string line = "  video: " + std::string(avcodec_get_name(par->codec_id)) + " " +
                       std::to_string(par->width) + "x" + std::to_string(par->height) + " " +
                       (pixName ? pixName : "") + " " + Rate(v.in->avg_frame_rate) + " -> rv20 " +
                       std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + " " +
                       Rate(v.encRate) + " " + std::to_string(c.videoKbits.value) + " kbit/s, display " +
                       std::to_string(c.o.aspectNum) + ":" + std::to_string(c.o.aspectDen);
    return line + ShortcutNote(v.dec.get(), v.drops);
}

std::string DescribeAudio(const Conversion& c) {
    const AVCodecParameters* par = c.audio->in->codecpar;
    return "  audio: " + std::string(avcodec_get_name(par->codec_id)) + " " +
           std::to_string(par->sample_rate) + " Hz " + std::to_string(par->ch_layout.nb_channels) +
           " ch -> " + (c.mp3 ? "mp3 " : "ac3 ") + std::to_string(c.rate.value) + " Hz " +
           std::to_string(c.channels.value) + " ch " + std::to_string(c.kbits.value) + " kbit/s, volume " +
           Fixed(c.o.volumePercent, 0) + " %";
}

// The header: one write, so that it arrives as one piece before any progress.
void PrintHeader(const Conversion& c) {
    const Options& o = c.o;
    std::string header = std::string(ProgramName()) + " " + VersionText() + ": converting\n";
    header += "input:  " + o.input + " (" + c.input.Context()->iformat->name;
    if (c.inputSeconds > 0) header += ", " + Fixed(c.inputSeconds, 2) + " s";
    header += ")\n";
    if (c.video) header += DescribeVideo(c) + "\n";
    if (c.audio) header += DescribeAudio(c) + "\n";
    header += "output: " + o.output + (c.mp3 ? " (MP3)\n" : " (RealMedia)\n");
    header += "cut:    from " + Fixed(o.startSeconds, 3) + " s";
    header += o.lengthSeconds ? ", " + Fixed(*o.lengthSeconds, 3) + " s long\n" : " to the end\n";
    for (const auto& n : c.notices)
        header += "notice: " + n + "\n";
    Print(header);
}

// Writes the encoders' packets into the file as they come and tells the progress twice a second.
void WriteLoop(Conversion& c) {
    Shared& sh = c.sh;
    Progress& progress = c.progress;
    progress.video = c.video != nullptr;
    auto lastPrint = Clock::now();
    while (true) {
        bool ended = false;
        // The writer need not hurry: it wakes for a handful of packets at a time.
        std::optional<PacketPtr> item = sh.mux.PopFor(std::chrono::milliseconds(100), ended, 8);
        if (item) {
            AVPacket* pkt = item->get();
            const bool isVideo = c.video && pkt->stream_index == c.video->out->index;
            const AVRational tb = c.oc->streams[pkt->stream_index]->time_base;
            if (isVideo && pkt->size > kPacketBytes) {
                sh.Fail(kExitEncode, "a video frame needs " + std::to_string(pkt->size / 1024) +
                                         " kB even at the coarsest quantizer, more than a RealMedia packet "
                                         "holds (64 kB); a smaller size (-s) would fit");
                break;
            }
            (isVideo ? c.videoBytes : c.audioBytes) += pkt->size;
            if (isVideo) {
                progress.frames++;
                size_t sideSize = 0;
                const uint8_t* side = av_packet_get_side_data(pkt, AV_PKT_DATA_QUALITY_STATS, &sideSize);
                if (side && sideSize >= 4) {
                    const int q = side[0] | (side[1] << 8) | (side[2] << 16) | (side[3] << 24);
                    progress.quality = static_cast<double>(q) / FF_QP2LAMBDA;
                }
                c.videoSeconds = static_cast<double>(progress.frames) / av_q2d(c.video->encRate);
            } else {
                ++c.audioPackets;
                if (pkt->pts != AV_NOPTS_VALUE) {
                    c.audioSeconds =
                        std::max(c.audioSeconds, av_q2d(tb) * static_cast<double>(pkt->pts + pkt->duration));
                }
            }
            const int ret = av_interleaved_write_frame(c.oc.get(), pkt);
            if (ret < 0) {
                sh.Fail(kExitOutput, "cannot write the output: " + AvErrorText(ret));
                break;
            }
        }
        if (ended || sh.aborted) break;
        // The writer interleaves the streams, so what is written is what the slower stream has reached.
        double seconds = 1e300;
        if (c.video && !c.video->encodeDone) seconds = std::min(seconds, c.videoSeconds);
        if (c.audio && !c.audio->encodeDone) seconds = std::min(seconds, c.audioSeconds);
        progress.seconds = seconds < 1e299 ? seconds : std::max(c.videoSeconds, c.audioSeconds);
        if (Clock::now() - lastPrint >= std::chrono::milliseconds(500)) {
            lastPrint = Clock::now();
            progress.bytes = avio_tell(c.oc->pb);
            progress.elapsed = std::chrono::duration<double>(lastPrint - c.started).count();
            Print(FormatProgressLine(progress));
        }
    }
}

// Reads, decodes, filters and encodes on threads of their own while this thread writes the file.
void RunLoops(Conversion& c) {
    Shared& sh = c.sh;
    AVFormatContext* ic = c.input.Context();
    // Start from the keyframe before the cut; frames before it are dropped after decoding.
    std::vector<PacketPtr> first;
    if (c.startUs > c.input.StartTime()) {
        const int video = c.video ? c.video->in->index : -1;
        if (!SeekToCut(ic, video, c.startUs, first))
            sh.Notice("the input cannot seek; reading from its beginning");
    }
    Timeline::Rules rules;
    rules.discontinuous = (ic->iformat->flags & AVFMT_TS_DISCONT) != 0;
    rules.gapUs = kGapSeconds * AV_TIME_BASE;
    rules.declaredStartUs = c.input.StartTime();
    if (c.inputSeconds > 0)
        rules.declaredEndUs = c.input.StartTime() + std::llround((c.inputSeconds + 1) * AV_TIME_BASE);
    c.timeline = std::make_unique<Timeline>(rules, static_cast<int>(ic->nb_streams));
    for (StreamWork* s : c.streams) {
        sh.aborters.push_back([s]() {
            s->packets.Abort();
            s->decoded.Abort();
            s->filtered.Abort();
        });
    }
    sh.producers = static_cast<int>(c.streams.size());

    // A thread that cannot start, or memory that runs out, ends the run with its reason like any failure.
    auto guarded = [&sh](const char* name, std::function<void()> body) {
        return [&sh, name, body]() {
            // Named, so that per-thread figures (top -H, perf) tell the stages apart.
            pthread_setname_np(pthread_self(), name);
            try {
                body();
            } catch (const std::bad_alloc&) {
                sh.Fail(kExitEncode, "not enough memory to go on");
            } catch (const std::exception& e) {
                sh.Fail(kExitEncode, e.what());
            }
        };
    };
    std::vector<std::thread> threads;
    try {
        auto refusal = [&c]() {
            const std::string& nested = c.input.NestedError();
            return nested.empty() ? nested : "cannot read the input \"" + c.o.input + "\": " + nested;
        };
        threads.emplace_back(guarded("evc-read", [ic, &sh, &c, refusal, &first] {
            ReadLoop(ic, sh, c.streams, *c.timeline, std::move(first), refusal);
        }));
        for (StreamWork* s : c.streams) {
            threads.emplace_back(
                guarded(s->video ? "evc-vdecode" : "evc-adecode", [s, &sh] { DecodeLoop(*s, sh); }));
            threads.emplace_back(
                guarded(s->video ? "evc-vfilter" : "evc-afilter", [s, &sh] { FilterLoop(*s, sh); }));
            threads.emplace_back(
                guarded(s->video ? "evc-vencode" : "evc-aencode", [s, &sh] { EncodeLoop(*s, sh); }));
        }
        WriteLoop(c);
    } catch (const std::system_error& e) {
        sh.Fail(kExitEncode,
                "not enough memory or threads: cannot start a thread (" + e.code().message() + ")");
    } catch (const std::bad_alloc&) {
        sh.Fail(kExitEncode, "not enough memory to go on");
    }
    if (sh.aborted) {
        for (auto& f : sh.aborters)
            f();
    }
    for (auto& t : threads)
        t.join();
}

// The RealMedia writer stores the frame rate in the RealVideo header as whole frames per second, while the
// field is 16.16 fixed point: 29.97 would play as 29. The true rate goes in once the header is final.
void WriteExactFrameRate(const Conversion& c) {
    if (!c.video || c.mp3) return;
    char head[8192];
    const int64_t n = sys::ReadAt(c.out.Fd(), head, sizeof head, 0);
    static const char mark[] = "VIDORV20";
    for (int64_t i = 0; n > 0 && i + 22 <= n; ++i) {
        if (std::memcmp(head + i, mark, 8) != 0) continue;
        const uint32_t fixed = static_cast<uint32_t>(std::llround(65536.0 * c.fps.num / c.fps.den));
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(fixed >> 24), static_cast<unsigned char>(fixed >> 16),
            static_cast<unsigned char>(fixed >> 8), static_cast<unsigned char>(fixed)};
        // After the marker: width, height, bits per pixel (16 bits each), 32 unused bits, then the rate.
        if (sys::WriteAt(c.out.Fd(), bytes, sizeof bytes, i + 18) != static_cast<int64_t>(sizeof bytes))
            return;
        return;
    }
}

// The RealMedia writer puts the bit rates asked for in the header, where players and file tools read them as
// what the file holds: the measured averages go in once the header is final, and a maximum below its average
// is raised to it.
void WriteMeasuredBitRates(const Conversion& c) {
    if (c.mp3) return;
    auto average = [](int64_t bytes, double seconds) {
        return seconds > 0 ? static_cast<uint32_t>(std::llround(static_cast<double>(bytes) * 8 / seconds))
                           : 0u;
    };
    auto put32 = [&c](int64_t at, uint32_t v) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24),
                                        static_cast<unsigned char>(v >> 16),
                                        static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
        return sys::WriteAt(c.out.Fd(), bytes, sizeof bytes, at) == static_cast<int64_t>(sizeof bytes);
    };
    // The maximum at `maxAt`, the average four bytes on.
    auto putRates = [&](int64_t maxAt, uint32_t measured) {
        unsigned char max[4];
        if (sys::ReadAt(c.out.Fd(), max, sizeof max, maxAt) != static_cast<int64_t>(sizeof max)) return false;
        const uint32_t written = static_cast<uint32_t>(max[0]) << 24 | max[1] << 16 | max[2] << 8 | max[3];
        return (written >= measured || put32(maxAt, measured)) && put32(maxAt + 4, measured);
    };
    const double seconds = std::max(c.videoSeconds, c.audioSeconds);
    unsigned char head[10];
    // The header's chunks, one after the other up to the data: tag, size (32 bits), version (16 bits), ...
    for (int64_t at = 0;
         sys::ReadAt(c.out.Fd(), head, sizeof head, at) == static_cast<int64_t>(sizeof head);) {
        const uint32_t size = static_cast<uint32_t>(head[4]) << 24 | head[5] << 16 | head[6] << 8 | head[7];
        if (std::memcmp(head, "DATA", 4) == 0 || size < 8) return;
        if (std::memcmp(head, "PROP", 4) == 0) {
            putRates(at + 10, average(c.videoBytes + c.audioBytes, seconds));
        } else if (std::memcmp(head, "MDPR", 4) == 0) {
            unsigned char number[2];
            if (sys::ReadAt(c.out.Fd(), number, sizeof number, at + 10) != 2) return;
            const int stream = number[0] << 8 | number[1];
            const bool video = c.video && stream == c.video->out->index;
            putRates(at + 12,
                     video ? average(c.videoBytes, c.videoSeconds) : average(c.audioBytes, c.audioSeconds));
        }
        at += size;
    }
}

// Why a run that went through wrote nothing.
std::string NothingWrittenReason(const Conversion& c) {
    int64_t decoded = 0;
    int64_t errors = 0;
    for (const StreamWork* s : c.streams) {
        decoded += s->framesDecoded.load();
        errors += s->decodeErrors.load();
    }
    if (decoded == 0 && errors > 0)
        return "the input \"" + c.o.input + "\" is damaged: no frame could be decoded";
    if (decoded == 0 && c.o.startSeconds > 0)
        return "the start " + Fixed(c.o.startSeconds, 3) + " s is at or past the end of the input";
    return "the input \"" + c.o.input + "\" gave nothing to convert";
}

// Removes what a failed run left of its output.
void Discard(Conversion& c) {
    c.oc.reset();
    c.outIo.reset();
    c.out.Discard();
}

// A stream that was asked for but gave nothing to write: the file would lack it.
std::string EmptyStreamReason(const Conversion& c) {
    const char* what = c.video && c.progress.frames == 0 ? "video" : "audio";
    return std::string("no ") + what + " was written: the input's " + what + " gave no frame" +
           (c.o.startSeconds > 0 || c.o.lengthSeconds ? " within the cut" : "");
}

// The container's last words, then the file's name: whatever took that name meanwhile is judged again.
int CompleteOutput(Conversion& c, std::string& message) {
    int ret = av_write_trailer(c.oc.get());
    if (ret >= 0) {
        avio_flush(c.outIo.get());
        ret = c.outIo->error;
    }
    if (ret < 0) {
        message = "cannot finish the output: " + AvErrorText(ret);
        return kExitOutput;
    }
    WriteExactFrameRate(c);
    WriteMeasuredBitRates(c);
    sys::FileInfo st;
    if (sys::DescriptorInfo(c.out.Fd(), st)) c.progress.bytes = st.size;
    message = OutputRefusal(c.o.output, c.o.input, c.inputStat, c.o.overwrite);
    if (!message.empty() || !c.out.Name(c.o.overwrite, message)) return kExitOutput;
    return kExitDone;
}

// Completes the file and gives it its name, or removes it; prints the summary or the one line of failure.
int Finish(Conversion& c) {
    int code = c.sh.code;
    std::string message = c.sh.message;
    if (code == kExitDone && c.progress.frames + c.audioPackets == 0) {
        code = kExitInput;
        message = NothingWrittenReason(c);
    } else if (code == kExitDone &&
               ((c.video && c.progress.frames == 0) || (c.audio && c.audioPackets == 0))) {
        // A start after the last frame of a stream is the same fault however the start was written.
        const bool videoEmpty = c.video && c.progress.frames == 0;
        const StreamWork& empty = videoEmpty ? *c.video : *c.audio;
        const bool pastEnd = c.o.startSeconds > 0 && empty.beforeCut > 0 && empty.framesDecoded == 0;
        code = pastEnd ? kExitInput : kExitEncode;
        message = pastEnd ? "the start " + Fixed(c.o.startSeconds, 3) +
                                " s is at or past the end of the input's " + (videoEmpty ? "video" : "audio")
                          : EmptyStreamReason(c);
    }
    if (code == kExitDone) code = CompleteOutput(c, message);
    if (code != kExitDone) {
        Discard(c);
        PrintError(message);
        return code;
    }

    for (StreamWork* s : c.streams) {
        const char* what = s->video ? "video" : "audio";
        if (s->decodeErrors > 0)
            c.sh.Notice(std::to_string(s->decodeErrors.load()) + " damaged " + what +
                        " packets were skipped");
        if (s->mismatched > 0)
            c.sh.Notice(std::to_string(s->mismatched.load()) + " " + what +
                        " frames with changed properties were skipped");
        if (s->coarser > 0)
            c.sh.Notice(
                std::to_string(s->coarser.load()) +
                " video frames were too detailed for a RealMedia packet and were coded again smoother");
    }
    if (c.timeline->JumpsClosed() > 0)
        c.sh.Notice(std::to_string(c.timeline->JumpsClosed()) +
                    " timestamp jumps in the input (a restart, or a leap of more than " +
                    std::to_string(kGapSeconds) + " s) were closed up");
    c.progress.seconds = std::max(c.videoSeconds, c.audioSeconds);
    // An input that declares far more than it gives is probably damaged; the file is still what it gave.
    if (c.inputSeconds > 0) {
        double expected = c.inputSeconds - c.o.startSeconds;
        if (c.o.lengthSeconds) expected = std::min(expected, *c.o.lengthSeconds);
        if (expected >= 2 && c.progress.seconds < expected / 2)
            c.sh.Notice("the input declares " + Fixed(expected, 2) + " s here but gave only " +
                        Fixed(c.progress.seconds, 2) + " s; it may be damaged or cut short");
    }
    c.progress.elapsed = std::chrono::duration<double>(Clock::now() - c.started).count();
    std::string tail = FormatProgressLine(c.progress) + "\n";
    for (const auto& n : c.sh.notices)
        tail += "notice: " + n + "\n";
    tail += FormatSummaryLine(c.progress);
    Print(tail);
    return kExitDone;
}

} // namespace

int Transcode(const Options& options) {
    Conversion c(options);
    int code = CheckOutputPath(c);
    if (code == kExitDone) code = OpenInput(c);
    if (code == kExitDone) DecideOutput(c);
    if (code == kExitDone) code = OpenDecoders(c);
    if (code == kExitDone) code = OpenOutput(c);
    if (code == kExitDone) {
        BuildFilterGraphs(c);
        PrintHeader(c);
        RunLoops(c);
        code = Finish(c);
    }
    if (code != kExitDone) Discard(c);
    return code != kExitDone && g_outOfMemory ? kExitEncode : code;
}

} // namespace evc
