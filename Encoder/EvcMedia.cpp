#include "EvcMedia.h"

#include "EvcCompat.h"
#include "EvcSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/cpu.h>
#include <libavutil/error.h>
}

namespace evc {

std::string AvErrorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

void SetLibraryMessages(bool show) {
    av_log_set_level(show ? AV_LOG_WARNING : AV_LOG_QUIET);
}

void AvoidGatherInstructions() {
#ifdef AV_CPU_FLAG_SLOW_GATHER
    // The libraries take gathers as slow only on the processors their table knows. On AMD Zen 4 here the
    // scaler's gathering loop took 0.50 ms a picture for 1280x720 to 320x240 against 0.39 ms for the
    // plain one, and Intel's since the 2023 microcode update are slower still. Only code choices change.
    const int flags = av_get_cpu_flags();
    if ((flags & AV_CPU_FLAG_AVX2) && !(flags & AV_CPU_FLAG_SLOW_GATHER))
        av_force_cpu_flags(flags | AV_CPU_FLAG_SLOW_GATHER);
#endif
}

namespace {

// Lists within lists deeper than this are refused; playlists of playlists go two or three deep.
constexpr size_t kMostNested = 8;
// Nor are more playlists than this read for one input: lists that name each other in a ring would be read
// one after the other for ever.
constexpr int kMostPlaylists = 256;

bool IsPlaylist(int fd) {
    char head[7];
    return sys::ReadAt(fd, head, sizeof head, 0) == static_cast<int64_t>(sizeof head) &&
           std::memcmp(head, "#EXTM3U", sizeof head) == 0;
}

// Every file a demuxer opens by a name found inside the input (a concat list, a playlist) passes the same
// check as the input itself: a regular file, opened without blocking, read only.
int OpenNested(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary**) {
    auto* self = static_cast<MediaInput*>(s->opaque);
    std::string path = url ? url : "";
    if (path.rfind("file:", 0) == 0) path.erase(0, 5);
    std::string error;
    int fd = -1;
    if (flags & AVIO_FLAG_WRITE) {
        error = "it would be written";
    } else if (path.find("://") != std::string::npos) {
        error = "it is not a local file";
    } else {
        fd = OpenRegularFile(path, error);
    }
    sys::FileInfo st;
    if (fd >= 0 && self && sys::DescriptorInfo(fd, st)) {
        auto& open = self->OpenFiles();
        const bool again =
            std::find(open.begin(), open.end(), std::make_pair(st.volume, st.id)) != open.end();
        const bool tooMany = IsPlaylist(fd) && ++self->PlaylistsRead() > kMostPlaylists;
        if (again || open.size() > kMostNested || tooMany) {
            error = again     ? "it names itself, directly or through other lists"
                    : tooMany ? "the lists name more than " + std::to_string(kMostPlaylists) +
                                    " playlists; they may name each other in a ring"
                              : "lists within lists go more than " + std::to_string(kMostNested) + " deep";
            sys::Close(fd);
            fd = -1;
        } else {
            open.emplace_back(st.volume, st.id);
        }
    }
    if (fd < 0) {
        if (self) self->RefuseNested(path, error);
        return AVERROR(EPERM);
    }
    IoPtr io = FdIo(fd, false);
    if (!io) {
        sys::Close(fd);
        return AVERROR(ENOMEM);
    }
    *pb = io.release();
    return 0;
}

int CloseNested(AVFormatContext* s, AVIOContext* pb) {
    if (!pb) return 0;
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(pb->opaque));
    sys::FileInfo st;
    if (auto* self = static_cast<MediaInput*>(s->opaque); self && sys::DescriptorInfo(fd, st)) {
        auto& open = self->OpenFiles();
        const auto it = std::find(open.begin(), open.end(), std::make_pair(st.volume, st.id));
        if (it != open.end()) open.erase(it);
    }
    IoFree()(pb);
    sys::Close(fd);
    return 0;
}

} // namespace

void MediaInput::RefuseNested(const std::string& path, const std::string& why) {
    if (nestedError_.empty()) nestedError_ = "the file \"" + path + "\" that it names cannot be read: " + why;
}

MediaInput::HeldFd::~HeldFd() {
    if (fd >= 0) sys::Close(fd);
}

bool MediaInput::OpenFile(const std::string& path, std::string& error) {
    fd_.fd = OpenRegularFile(path, error);
    if (fd_.fd < 0) return false;
    sys::FileInfo st;
    if (sys::DescriptorInfo(fd_.fd, st)) openFiles_.emplace_back(st.volume, st.id);
    io_ = FdIo(fd_.fd, false);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!io_ || !ctx) {
        avformat_free_context(ctx);
        error = "out of memory";
        return false;
    }
    ctx->pb = io_.get();
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->opaque = this;
    ctx->io_open = OpenNested;
    ctx->io_close2 = CloseNested;
    AVDictionary* opts = nullptr;
    // The name still guides the probe; anything the container refers to may only be a plain file.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    // A list that the demuxer opens file by file on its own, past the check above, is not read at all.
    const AVInputFormat* format = nullptr;
    int ret = av_probe_input_buffer2(ctx->pb, &format, url.c_str(), nullptr, 0, 0);
    // So is a DASH manifest or an IMF composition, whose readers open their files past it.
    const std::string formatName = ret >= 0 && format ? format->name : "";
    if (formatName == "concat" || formatName == "dash" || formatName == "imf") {
        avformat_free_context(ctx);
        av_dict_free(&opts);
        error = "it is a list of other files (" +
                std::string(formatName == "concat" ? "ffconcat"
                            : formatName == "dash" ? "DASH"
                                                   : "IMF") +
                "); give one of those files instead";
        return false;
    }
    if (ret >= 0) {
        ret = avformat_open_input(&ctx, url.c_str(), format, &opts);
        if (ret < 0) ctx = nullptr; // freed by the failed open
    }
    if (ret < 0) {
        avformat_free_context(ctx);
        av_dict_free(&opts);
        error = nestedError_.empty() ? AvErrorText(ret) : nestedError_;
        return false;
    }
    const bool ok = Finish(ctx, url.c_str(), &opts, error);
    if (!ok && !nestedError_.empty()) error = nestedError_;
    return ok;
}

bool MediaInput::OpenIo(AVIOContext* io, const char* formats, std::string& error) {
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        error = "out of memory";
        return false;
    }
    ctx->pb = io;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "probesize", "65536", 0);
    av_dict_set(&opts, "analyzeduration", "1000000", 0);
    if (formats) av_dict_set(&opts, "format_whitelist", formats, 0);
    const int ret = avformat_open_input(&ctx, "", nullptr, &opts);
    if (ret < 0) {
        av_dict_free(&opts);
        error = AvErrorText(ret);
        return false;
    }
    return Finish(ctx, "", &opts, error);
}

bool MediaInput::Finish(AVFormatContext* ctx, const char*, AVDictionary** opts, std::string& error) {
    av_dict_free(opts);
    ctx_.reset(ctx);
    // Probing decodes pictures until it knows the video's pixel format and picture delay: for H.264 720p,
    // 18 ms of a 0.33 s conversion to MP3. Left out, the container's start and length stay the same.
    for (unsigned i = 0; !probeVideo_ && i < ctx->nb_streams; ++i) {
        if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    const int ret = avformat_find_stream_info(ctx, nullptr);
    if (ret < 0) {
        error = AvErrorText(ret);
        return false;
    }
    // A cover picture is not a video.
    int best = -1;
    int64_t bestPixels = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) continue;
        if (!avcodec_find_decoder(st->codecpar->codec_id)) continue;
        const int64_t pixels = static_cast<int64_t>(st->codecpar->width) * st->codecpar->height;
        if (pixels > bestPixels) {
            best = static_cast<int>(i);
            bestPixels = pixels;
        }
    }
    video_ = best;
    audio_ = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio_ >= 0 && !avcodec_find_decoder(ctx->streams[audio_]->codecpar->codec_id)) audio_ = -1;
    if (audio_ < 0) audio_ = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (static_cast<int>(i) != video_ && static_cast<int>(i) != audio_)
            ctx->streams[i]->discard = AVDISCARD_ALL;
    }
    return true;
}

double MediaInput::DurationSeconds() const {
    if (!ctx_ || ctx_->duration == AV_NOPTS_VALUE || ctx_->duration <= 0) return -1;
    return static_cast<double>(ctx_->duration) / AV_TIME_BASE;
}

int64_t MediaInput::StartTime() const {
    if (!ctx_ || ctx_->start_time == AV_NOPTS_VALUE) return 0;
    return ctx_->start_time;
}

namespace {

int GetBufferNoting(AVCodecContext* dec, AVFrame* frame, int flags) {
    const int ret = avcodec_default_get_buffer2(dec, frame, flags);
    if (ret < 0 && dec->opaque) static_cast<std::atomic<bool>*>(dec->opaque)->store(true);
    return ret;
}

} // namespace

CodecPtr OpenDecoder(const AVStream* stream, const DecoderSettings& settings, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return nullptr;
    }
    CodecPtr dec(avcodec_alloc_context3(codec));
    if (!dec) {
        error = "out of memory";
        return nullptr;
    }
    int ret = avcodec_parameters_to_context(dec.get(), stream->codecpar);
    if (ret < 0) {
        error = AvErrorText(ret);
        return nullptr;
    }
    dec->pkt_timebase = stream->time_base;
    dec->thread_count = settings.threads;
    dec->thread_type = settings.frameThreads ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
    // Bidirectional frames are never used as references by most encoders, so skipping their loop filter
    // leaves no trail in the frames after them.
    if (settings.skipLoopFilter) dec->skip_loop_filter = AVDISCARD_BIDIR;
    if (settings.maxPixels > 0) dec->max_pixels = settings.maxPixels;
    if (settings.outOfMemory) {
        dec->opaque = settings.outOfMemory;
        dec->get_buffer2 = GetBufferNoting;
        MarkAllocatorThreadSafe(dec.get());
    }
    ret = avcodec_open2(dec.get(), codec, nullptr);
    if (ret < 0) {
        error = AvErrorText(ret);
        return nullptr;
    }
    return dec;
}

int64_t DecodeAll(MediaInput& input, int maxPackets, int maxPixels) {
    AVFormatContext* ctx = input.Context();
    if (!ctx) return 0;
    DecoderSettings settings;
    settings.threads = 1;
    settings.maxPixels = maxPixels;
    CodecPtr decoders[2];
    const int indices[2] = {input.VideoIndex(), input.AudioIndex()};
    for (int k = 0; k < 2; ++k) {
        std::string error;
        if (indices[k] >= 0) decoders[k] = OpenDecoder(ctx->streams[indices[k]], settings, error);
    }
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!pkt || !frame) return 0;
    int64_t frames = 0;
    auto drain = [&](AVCodecContext* dec) {
        while (avcodec_receive_frame(dec, frame.get()) >= 0) {
            ++frames;
            av_frame_unref(frame.get());
        }
    };
    for (int n = 0; n < maxPackets; ++n) {
        if (av_read_frame(ctx, pkt.get()) < 0) break;
        for (int k = 0; k < 2; ++k) {
            if (decoders[k] && pkt->stream_index == indices[k]) {
                // A packet the decoder refuses is damaged data: skip it and go on.
                avcodec_send_packet(decoders[k].get(), pkt.get());
                drain(decoders[k].get());
            }
        }
        av_packet_unref(pkt.get());
    }
    for (auto& dec : decoders) {
        if (!dec) continue;
        avcodec_send_packet(dec.get(), nullptr);
        drain(dec.get());
    }
    return frames;
}

} // namespace evc
