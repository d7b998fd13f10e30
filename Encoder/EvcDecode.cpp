#include "EvcDecode.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace evc {

bool DropPredictor::ThinsTheRate() const {
    return enabled_ &&
           av_cmp_q(av_mul_q(AVRational{static_cast<int>(frameDuration_), 1}, base_), outBase_) < 0;
}

namespace {

// Decoders that skip under AVDISCARD_NONREF only the pictures that no other picture is predicted from.
bool SkipsOnlyUnreferenced(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_VC1:
    case AV_CODEC_ID_WMV3:
        return true;
    default:
        return false;
    }
}

// Decoders whose loop filter may be left out on bidirectional pictures, costing at most 0.3 dB against the
// full decode on every input of a table with grain. None so far: H.264 lost 0.3 to 1.4 dB on grainy 720p
// and 1080p and on sharp patterns at 640x480, so every picture is filtered.
bool SkipsLoopFilterFaithfully(AVCodecID) {
    return false;
}

// Streams that decode faster on one thread than on two frame threads when only two processors share the
// decoder with the scaler and the encoders, up to this many bits per pixel (measured on 1280x720 and 640x480
// at 25 frames/s, to 320x240). The second frame thread adds its own copy of the decoder's state and waits
// for the first, while the scaler and encoders would have kept the processors busy anyway: one thread took
// 9 to 14 % less time, 10 % less processor time and 7 MB less memory on light H.264 (a screen recording,
// grainy footage coded down to 0.05 bits a pixel) and on MPEG-4 part 2 to 0.65. From 0.1 on, H.264 needs the
// frame threads (at 0.19 one thread took 18 % longer, at 0.7 56 %). Other decoders were not measured and keep
// their frame threads.
double MostBitsForOneThread(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_H264:
        return 0.08;
    case AV_CODEC_ID_MPEG4:
        return 0.7;
    default:
        return -1;
    }
}

} // namespace

double BitsPerPixel(const AVFormatContext* ic, const AVStream* video) {
    const AVCodecParameters* par = video->codecpar;
    int64_t bits = par->bit_rate;
    if (bits <= 0 && ic->bit_rate > 0) {
        // The container's rate less what its other streams tell of theirs.
        bits = ic->bit_rate;
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            if (ic->streams[i] != video && ic->streams[i]->codecpar->bit_rate > 0)
                bits -= ic->streams[i]->codecpar->bit_rate;
        }
    }
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    if (bits <= 0 || rate.num <= 0 || rate.den <= 0 || par->width <= 0 || par->height <= 0) return -1;
    return static_cast<double>(bits) / (static_cast<double>(par->width) * par->height * av_q2d(rate));
}

DecodeShortcuts ParseFullDecode(const char* text) {
    DecodeShortcuts s;
    if (!text || !*text || std::string(text) == "0") return s;
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        if (word == "1" || word == "all") s = DecodeShortcuts{false, false};
        if (word == "skip") s.skipDropped = false;
        if (word == "loopfilter") s.skipLoopFilter = false;
    }
    return s;
}

DecodeShortcuts ShortcutsFromEnvironment() {
    return ParseFullDecode(std::getenv("EVC_FULL_DECODE"));
}

DecoderSettings PlanVideoDecoding(const AVCodecParameters* par, int outWidth, int outHeight,
                                  const DecodeShortcuts& shortcuts, const DecodeLoad& load) {
    DecoderSettings ds;
    // A much smaller picture does not need the decoder's finest work on pictures nothing refers to.
    const double shrink = static_cast<double>(par->width) * par->height /
                          std::max(1.0, static_cast<double>(outWidth) * outHeight);
    ds.skipLoopFilter = shortcuts.skipLoopFilter && shrink >= 4.0 && SkipsLoopFilterFaithfully(par->codec_id);
    // Each frame thread decodes a picture of its own: for pictures beyond 4096x2304 that, not the queues,
    // would decide how much memory a run takes, so their threads share the slices of one picture instead.
    ds.frameThreads = static_cast<int64_t>(par->width) * par->height <= int64_t{4096} * 2304;
    // One thread per processor, not the libraries' one more: the filter and encoder threads fill the gaps a
    // waiting frame thread leaves, and each frame thread holds a picture and a copy of the decoder's state.
    ds.threads = load.processors > 0 ? load.processors : std::max(1, av_cpu_count());
    // With more processors the frame threads also shorten decoding, the one stage that cannot be shared.
    const double mostBits = MostBitsForOneThread(par->codec_id);
    if (ds.threads <= 2 && load.bitsPerPixel >= 0 && load.bitsPerPixel < mostBits) {
        ds.threads = 1;
        ds.frameThreads = false;
    }
    return ds;
}

DropPredictor::DropPredictor(AVRational streamBase, AVRational outRate, int64_t startPts,
                             int64_t frameDuration)
    : enabled_(frameDuration > 0 && outRate.num > 0 && outRate.den > 0 && streamBase.num > 0 &&
               streamBase.den > 0),
      base_(streamBase), outBase_(av_inv_q(outRate)), startPts_(startPts), frameDuration_(frameDuration) {}

// The output frame a source frame lands on, rounded as the frame-rate filter rounds.
int64_t DropPredictor::Slot(int64_t rel) const {
    return av_rescale_q_rnd(rel, base_, outBase_, AV_ROUND_NEAR_INF);
}

bool DropPredictor::Dropped(const AVPacket* pkt) const {
    if (!enabled_ || !pkt || pkt->pts == AV_NOPTS_VALUE) return false;
    const int64_t rel = pkt->pts - startPts_;
    const int64_t duration = pkt->duration > 0 ? pkt->duration : frameDuration_;
    // The picture that lasts into the cut is its first.
    if (rel < 0) return rel + duration <= 0;
    return Slot(rel) == Slot(rel + duration);
}

DropPredictor PlanFrameSkipping(const AVStream* stream, AVRational outRate, int64_t startPts,
                                const DecodeShortcuts& shortcuts) {
    if (!shortcuts.skipDropped || !SkipsOnlyUnreferenced(stream->codecpar->codec_id)) return {};
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) return {};
    const int64_t duration = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    return DropPredictor(stream->time_base, outRate, startPts, duration);
}

std::string ShortcutNote(const AVCodecContext* dec, const DropPredictor& drops) {
    std::string parts;
    if (drops.ThinsTheRate()) parts += ", skipping the frames the rate change drops";
    if (dec->skip_loop_filter != AVDISCARD_DEFAULT || !parts.empty()) return " (fast decoding" + parts + ")";
    return "";
}

void ApplySkip(AVCodecContext* dec, const DropPredictor& drops, const AVPacket* pkt) {
    if (!drops.Enabled()) return;
    dec->skip_frame = drops.Dropped(pkt) ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

} // namespace evc
