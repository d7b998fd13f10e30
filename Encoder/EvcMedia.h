// Owning handles for the libraries' objects, opening an input, and opening decoders.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "EvcFile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace evc {

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct GraphFree {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct InputFree {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputFree>;

std::string AvErrorText(int err);

// Library messages: silent unless asked for (they would mix into the progress text).
void SetLibraryMessages(bool show);

// Steers the libraries away from their AVX2 gather loops, before any codec or scaler is set up.
void AvoidGatherInstructions();

// An open input with the streams that a conversion would use.
class MediaInput {
  public:
    // A regular file, read through a descriptor held for the whole run: no other protocol, no standard
    // input, and nothing that could block, such as a FIFO.
    bool OpenFile(const std::string& path, std::string& error);
    // Bytes from a caller's I/O context (not owned; it must outlive this object), probed only as one of the
    // comma-separated `formats` when given.
    bool OpenIo(AVIOContext* io, const char* formats, std::string& error);
    // For a run that writes no video: probing leaves the video streams it knows from the header alone.
    // Before opening.
    void ProbeWithoutVideo() { probeVideo_ = false; }

    AVFormatContext* Context() const { return ctx_.get(); }
    int VideoIndex() const { return video_; }
    int AudioIndex() const { return audio_; }
    // Seconds; negative when the container does not tell.
    double DurationSeconds() const;
    // The container's first timestamp in microseconds (0 when unknown).
    int64_t StartTime() const;
    // The file opened by OpenFile (-1 otherwise).
    int Fd() const { return fd_.fd; }
    // Why a file named inside the input was refused ("" when none was).
    const std::string& NestedError() const { return nestedError_; }
    void RefuseNested(const std::string& path, const std::string& why);
    // Files named inside the input that are open now, the input first: a list that names itself, directly
    // or through others, would open files without end.
    std::vector<std::pair<uint64_t, uint64_t>>& OpenFiles() { return openFiles_; }
    int& PlaylistsRead() { return playlistsRead_; }

  private:
    bool Finish(AVFormatContext* ctx, const char* url, AVDictionary** opts, std::string& error);
    struct HeldFd {
        int fd = -1;
        ~HeldFd();
    };
    // In this order, so that the input closes before its I/O and the I/O before the file.
    HeldFd fd_;
    IoPtr io_;
    InputPtr ctx_;
    int video_ = -1;
    int audio_ = -1;
    std::string nestedError_;
    std::vector<std::pair<uint64_t, uint64_t>> openFiles_; // volume and id of each
    int playlistsRead_ = 0;
    bool probeVideo_ = true;
};

struct DecoderSettings {
    int threads = 0; // 0: as many as suit the machine
    bool skipLoopFilter = false;
    int maxPixels = 0;        // refuse larger pictures (0: no limit)
    bool frameThreads = true; // false: threads share the slices of one picture, no picture of their own
    // Set when the decoder could not get memory for a picture: decoders report that as damaged data.
    std::atomic<bool>* outOfMemory = nullptr;
};

// An open decoder for the stream, or null with `error` set.
CodecPtr OpenDecoder(const AVStream* stream, const DecoderSettings& settings, std::string& error);

// Demuxes and decodes the input's chosen streams, at most `maxPackets` packets, and returns the number of
// frames decoded. Damaged data is skipped, never fatal. For checking the read path on hostile bytes.
int64_t DecodeAll(MediaInput& input, int maxPackets, int maxPixels);

} // namespace evc
