// The threads of one conversion: reading the input, and for each stream decoding (with the cut), filtering
// and encoding, joined by short bounded queues; the packets meet in one queue for the writer.
#pragma once

#include "EvcDecode.h"
#include "EvcMedia.h"
#include "EvcQueue.h"
#include "EvcTimeline.h"
#include "EvcTranscode.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace evc {

// Shared state of one run: the first failure wins and stops every thread.
struct Shared {
    std::mutex mutex;
    int code = 0;
    std::string message;
    std::atomic<bool> aborted{false};
    BoundedQueue<PacketPtr> mux{256};
    std::atomic<int> producers{0};
    std::vector<std::string> notices;
    std::vector<std::function<void()>> aborters;

    void Fail(int exitCode, const std::string& text) {
        {
            std::lock_guard lock(mutex);
            if (code != 0) return;
            code = exitCode;
            message = text;
        }
        aborted = true;
        mux.Abort();
        for (auto& f : aborters)
            f();
    }
    void Notice(const std::string& text) {
        std::lock_guard lock(mutex);
        notices.push_back(text);
    }
};

// Short queues: a decoded 720p picture is over a megabyte, and the decoder keeps its own frames in flight.
// Packets waiting for a decoder are bounded in bytes too: an uncompressed picture is as large as a decoded
// one.
constexpr size_t kPacketQueueBytes = size_t{32} << 20;
struct StreamWork {
    explicit StreamWork(bool v)
        : video(v), packets(v ? 16 : 64, kPacketQueueBytes), decoded(v ? 1 : 32), filtered(v ? 4 : 32) {}

    bool video;
    AVStream* in = nullptr;
    CodecPtr dec;
    CodecPtr enc;
    AVStream* out = nullptr;
    BoundedQueue<PacketPtr> packets;
    BoundedQueue<FramePtr> decoded;
    BoundedQueue<FramePtr> filtered;

    int64_t startPts = 0;                    // the cut's start, stream time base
    int64_t cutEnd = INT64_MAX;              // the cut's length, stream time base
    int64_t maxOutput = INT64_MAX;           // frames (video) or samples (audio) the encoder may take
    std::string filterTail;                  // the filters after the source
    DropPredictor drops;                     // video: frames not worth decoding
    AVRational encRate{25, 1};               // video frame rate
    std::function<CodecPtr()> reopenEncoder; // video: a fresh encoder with the same settings

    // Written by the decode thread, read by the filter thread after the queue has closed.
    int64_t lastEnd = 0; // end of the last frame passed on (video: stream base; audio: samples)
    int64_t nextPts = AV_NOPTS_VALUE;
    FramePtr beforeStart;       // video: the last picture before the cut, shown until the first one in it
    int64_t beforeStartEnd = 0; // where that picture ends, from the cut's start
    int64_t beforeCut = 0;      // frames that ended before the cut's start
    std::atomic<bool> outOfMemory{false}; // set by the decoder's picture allocation
    std::atomic<int64_t> coarser{0};      // video frames coded again, smoothed, to fit a packet
    std::atomic<int64_t> framesDecoded{0};
    std::atomic<int64_t> decodeErrors{0};
    std::atomic<int64_t> mismatched{0};
    std::atomic<bool> encodeDone{false};
};

// The threads: one reader for the input, and a decoder, a filter and an encoder for each stream.
// The reader hands on `first` (packets read while seeking) before anything else, and places every packet on
// `timeline`. `refusal` tells, after each read, why the run must end at once ("" to go on): a file named
// inside the input that failed the input's checks.
void ReadLoop(AVFormatContext* ic, Shared& sh, std::vector<StreamWork*> streams, Timeline& timeline,
              std::vector<PacketPtr> first, const std::function<std::string()>& refusal);
void DecodeLoop(StreamWork& s, Shared& sh);
void FilterLoop(StreamWork& s, Shared& sh);
void EncodeLoop(StreamWork& s, Shared& sh);

// A channel layout as the filters write it; an unknown order becomes the usual layout of that many channels.
std::string LayoutText(const AVChannelLayout& layout);

} // namespace evc
