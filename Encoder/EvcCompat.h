#pragma once
// Where the FFmpeg releases evc is built with (5.1 on Debian 12, 7.1 on Debian 13) differ in a way one call
// cannot cover, the version is checked here and nowhere else.

extern "C" {
#include <libavcodec/avcodec.h>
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

// A decoder with a picture allocator of its own and frame threads: FFmpeg before 6 hands each allocation
// over to the thread that feeds the decoder unless the allocator is marked safe to call from any thread, and
// that hand-over hung now and then under Wine; later releases always call it from the frame threads.
inline void MarkAllocatorThreadSafe(AVCodecContext* dec) {
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    dec->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#else
    (void)dec;
#endif
}

// The bytes handed to a custom output's write callback became const (libavformat 61).
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBytes = const uint8_t*;
#else
using WriteBytes = uint8_t*;
#endif

// What an encoder takes, or null when it takes anything: asked through a function since libavcodec 61.13,
// which deprecated the fields.
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
template <typename T> const T* EncoderOffers(const AVCodec* codec, AVCodecConfig config) {
    const void* list = nullptr;
    if (avcodec_get_supported_config(nullptr, codec, config, 0, &list, nullptr) < 0) return nullptr;
    return static_cast<const T*>(list);
}
inline const AVChannelLayout* EncoderLayouts(const AVCodec* codec) {
    return EncoderOffers<AVChannelLayout>(codec, AV_CODEC_CONFIG_CHANNEL_LAYOUT);
}
inline const AVSampleFormat* EncoderSampleFormats(const AVCodec* codec) {
    return EncoderOffers<AVSampleFormat>(codec, AV_CODEC_CONFIG_SAMPLE_FORMAT);
}
#else
inline const AVChannelLayout* EncoderLayouts(const AVCodec* codec) {
    return codec->ch_layouts;
}
inline const AVSampleFormat* EncoderSampleFormats(const AVCodec* codec) {
    return codec->sample_fmts;
}
#endif

} // namespace evc
