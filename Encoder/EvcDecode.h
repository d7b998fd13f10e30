// Decoding no more than the output needs: no decoding of frames that the cut or the frame-rate change throws
// away, which leaves the output within a few hundredths of a dB of the full decode. Leaving out the loop
// filter did not (up to 1.4 dB less on grainy footage), nor did decoding at a reduced size (up to 7 dB less
// on camera footage at 160x112): every picture is decoded fully, at full size.
#pragma once

#include "EvcMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdint>
#include <string>

namespace evc {

// The shortcuts in use. The environment variable EVC_FULL_DECODE turns them off: "1" or "all" every one,
// or a comma-separated list of "skip" and "loopfilter", so that a run can be compared with the full decode.
struct DecodeShortcuts {
    bool skipDropped = true;
    bool skipLoopFilter = true;
};
DecodeShortcuts ParseFullDecode(const char* text);
DecodeShortcuts ShortcutsFromEnvironment();

// How much work a video stream is to decode, against the processors there are to do it.
struct DecodeLoad {
    double bitsPerPixel = -1; // the stream's bits per pixel and picture; negative when unknown
    int processors = 0;       // 0: this machine's
};

// The stream's bits per pixel and picture, from its own bit rate or else the container's; -1 if unknown.
double BitsPerPixel(const AVFormatContext* ic, const AVStream* video);

// The decoder settings for a video stream scaled to `outWidth` x `outHeight`.
DecoderSettings PlanVideoDecoding(const AVCodecParameters* par, int outWidth, int outHeight,
                                  const DecodeShortcuts& shortcuts, const DecodeLoad& load = {});

// Tells from a packet's timestamp whether the frame it carries will be thrown away: ended before the cut, or
// falling on the same output frame as the frame after it, which the frame-rate change then keeps instead.
// The decoder is only asked to skip such a frame when nothing refers to it (AVDISCARD_NONREF), so a wrong
// guess costs a repeated picture, never a damaged one.
class DropPredictor {
  public:
    DropPredictor() = default;
    // `startPts`: the cut's start in the stream's time base; `frameDuration`: one source frame, same base.
    DropPredictor(AVRational streamBase, AVRational outRate, int64_t startPts, int64_t frameDuration);

    bool Enabled() const { return enabled_; }
    // Whether the source has more frames than the output, so that some are thrown away on the way.
    bool ThinsTheRate() const;
    bool Dropped(const AVPacket* pkt) const;

  private:
    int64_t Slot(int64_t rel) const;
    bool enabled_ = false;
    AVRational base_{1, 1};
    AVRational outBase_{1, 25};
    int64_t startPts_ = 0;
    int64_t frameDuration_ = 0;
};

// The predictor for a video stream: off when the shortcut is off or the stream's frame duration is unknown.
DropPredictor PlanFrameSkipping(const AVStream* stream, AVRational outRate, int64_t startPts,
                                const DecodeShortcuts& shortcuts);

// The note on the header's video line about the shortcuts taken, or "".
std::string ShortcutNote(const AVCodecContext* dec, const DropPredictor& drops);

// Sets the decoder to skip the packet's frame, if unreferenced, when the predictor says it is thrown away.
void ApplySkip(AVCodecContext* dec, const DropPredictor& drops, const AVPacket* pkt);

} // namespace evc
