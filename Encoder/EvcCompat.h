#pragma once
// Where the FFmpeg releases evc is built with (5.1 on Debian 12, 7.1 on Debian 13) differ in a way one call
// cannot cover, the version is checked here and nowhere else.

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <cstdint>

namespace evc {

// How long a decoded frame lasts, in its stream's time base: the field was renamed (libavutil 57.30).
inline int64_t FrameDuration(const AVFrame* frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return frame->duration;
#else
    return frame->pkt_duration;
#endif
}

// The bytes handed to a custom output's write callback became const (libavformat 61).
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBytes = const uint8_t*;
#else
using WriteBytes = uint8_t*;
#endif

} // namespace evc
