/*
 * Moves one input through a chain of per-stream stages linked by queues. ReadLoop reads packets,
 * places them on one timeline and routes each to its stream's packet queue. DecodeLoop decodes
 * them, and PassFrame trims each frame to the cut and rebases it to start at zero. FilterLoop runs
 * the frames through a filter graph built from the first frame. EncodeLoop encodes them and pushes
 * the packets to the shared muxer queue. Each stage ends by refusing its input queue and closing
 * its output queue. sh.Fail and sh.aborted stop every stage early, and the last encoder to finish
 * closes the muxer queue.
 */
#include "EvcPipeline.h"

#include "EvcChoice.h"
#include "EvcCompat.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace evc {

// ---- decoding ----------------------------------------------------------------------------------

namespace {

// Drops the first `skip` samples of an audio frame.
FramePtr DropLeadingSamples(const AVFrame* in, int skip) {
    // The caller passes a skip between 1 and nb_samples - 1, so the new frame holds at least one
    // sample. Format, rate and layout are copied, but pts is not; the caller sets it. Any
    // allocation failure returns null.
    FramePtr out(av_frame_alloc());
    if (!out) return nullptr;
    out->format = in->format;
    out->sample_rate = in->sample_rate;
    if (av_channel_layout_copy(&out->ch_layout, &in->ch_layout) < 0) return nullptr;
    out->nb_samples = in->nb_samples - skip;
    if (av_frame_get_buffer(out.get(), 0) < 0) return nullptr;
    av_samples_copy(out->extended_data, in->extended_data, 0, skip, out->nb_samples,
                    in->ch_layout.nb_channels, static_cast<AVSampleFormat>(in->format));
    return out;
}

// The frame's timestamp: the reader has already placed the packets on one timeline.
int64_t Timestamp(const StreamWork& s, const AVFrame* frame) {
    // When the decoder gives no timestamp, this uses the end of the previous frame. For the very
    // first frame it uses startPts, which puts that frame at the start of the cut.
    const int64_t raw = frame->best_effort_timestamp;
    if (raw != AV_NOPTS_VALUE) return raw;
    return s.nextPts != AV_NOPTS_VALUE ? s.nextPts : s.startPts;
}

// Applies the cut to one decoded frame; false when the cut's end has been reached.
bool PassFrame(StreamWork& s, AVFrame* frame) {
    // Video and audio differ here. Video times stay in the stream's time base. Audio times are
    // counted in samples, with time base 1/rate.
    const AVRational tb = s.in->time_base;
    const int64_t ts = Timestamp(s, frame);
    FramePtr keep;
    if (s.video) {
        int64_t dur = FrameDuration(frame);
        // With no duration on the frame, one frame interval is taken from the stream's average
        // rate, then its base rate, then 25 fps. For example, 25 fps in a 1/90000 time base gives
        // 3600 ticks.
        if (dur <= 0) {
            AVRational fr = s.in->avg_frame_rate.num > 0 ? s.in->avg_frame_rate : s.in->r_frame_rate;
            if (fr.num <= 0 || fr.den <= 0) fr = AVRational{25, 1};
            dur = av_rescale_q(1, av_inv_q(fr), tb);
            if (dur <= 0) dur = 1;
        }
        s.nextPts = ts + dur;
        const int64_t rel = ts - s.startPts;
        // Counts frames that end at or before the cut's start.
        if (rel + dur <= 0) s.beforeCut++;
        keep.reset(av_frame_alloc());
        if (!keep) return false;
        // Each frame that starts before the cut replaces the one held before it, so only the
        // latest is kept, with pts 0. beforeStartEnd records where it ends relative to the cut.
        if (rel < 0) {
            // Before the cut; yet what shows at its start may be the last such picture (a still).
            av_frame_move_ref(keep.get(), frame);
            keep->pts = 0;
            s.beforeStart = std::move(keep);
            s.beforeStartEnd = rel + dur;
            return true;
        }
        if (rel >= s.cutEnd) {
            if (s.beforeStart) s.beforeStartEnd = s.cutEnd; // it lasted the whole cut
            return false;
        }
        // lastEnd tracks the furthest end inside the cut. FilterLoop later closes the graph's
        // source at that point.
        if (rel + dur > s.lastEnd) s.lastEnd = std::min(rel + dur, s.cutEnd);
        // The held still is pushed only if the first picture in the cut starts after 0. Say the
        // cut starts at 10 s, a picture at 9.5 s is held, and the next starts at 10.2 s: the held
        // one goes out at pts 0 and covers the gap. A picture at exactly 0 replaces it.
        if (s.beforeStart && rel > 0 && !s.decoded.Push(std::move(s.beforeStart))) return false;
        s.beforeStart.reset();
        frame->pts = rel;
        av_frame_move_ref(keep.get(), frame);
    } else {
        // A frame without a sample rate is read as 44100 Hz.
        const int rate = frame->sample_rate > 0 ? frame->sample_rate : 44100;
        const AVRational sampleTb{1, rate};
        const int64_t n = frame->nb_samples;
        if (n <= 0) return true;
        s.nextPts = ts + av_rescale_q(n, sampleTb, tb);
        const int64_t relS = av_rescale_q(ts - s.startPts, tb, sampleTb);
        int64_t endS = INT64_MAX;
        // A little more than the cut: the encoder takes whole frames up to the nearest frame boundary.
        if (s.cutEnd != INT64_MAX) endS = av_rescale_q(s.cutEnd, tb, sampleTb) + rate / 10;
        if (relS + n <= 0) {
            s.beforeCut++;
            return true;
        }
        if (relS >= endS) return false;
        if (relS < 0) {
            keep = DropLeadingSamples(frame, static_cast<int>(-relS));
            av_frame_unref(frame);
            if (!keep) return false;
            keep->pts = 0;
        } else {
            keep.reset(av_frame_alloc());
            if (!keep) return false;
            av_frame_move_ref(keep.get(), frame);
            keep->pts = relS;
        }
        // Trims the last frame so that it ends exactly at endS.
        if (keep->pts + keep->nb_samples > endS) keep->nb_samples = static_cast<int>(endS - keep->pts);
        keep->time_base = sampleTb;
        s.lastEnd = keep->pts + keep->nb_samples;
    }
    // Counts only the frames handed on, not those that are skipped.
    s.framesDecoded++;
    return s.decoded.Push(std::move(keep));
}

} // namespace

// Pops packets until the queue closes. An empty pop sends a null packet, which drains the decoder.
void DecodeLoop(StreamWork& s, Shared& sh) {
    FramePtr frame(av_frame_alloc());
    AVCodecContext* dec = s.dec.get();
    bool done = !frame;
    // Receives every frame the decoder has ready; false when the cut is complete or the decoder is drained.
    auto receive = [&]() {
        while (true) {
            const int ret = avcodec_receive_frame(dec, frame.get());
            if (ret == AVERROR(EAGAIN)) return true;
            if (ret == AVERROR_EOF) return false;
            if (ret == AVERROR(ENOMEM)) s.outOfMemory = true;
            if (ret < 0) {
                s.decodeErrors++;
                return true;
            }
            if (!PassFrame(s, frame.get())) return false;
        }
    };
    while (!done && !sh.aborted) {
        std::optional<PacketPtr> item = s.packets.Pop();
        if (sh.aborted) break;
        AVPacket* pkt = item ? item->get() : nullptr;
        ApplySkip(dec, s.drops, pkt);
        while (true) {
            const int ret = avcodec_send_packet(dec, pkt);
            // The decoder is full: its frames are taken first, then the same packet is sent again.
            if (ret == AVERROR(EAGAIN)) {
                if (!receive()) {
                    done = true;
                    break;
                }
                continue;
            }
            if (ret == AVERROR(ENOMEM)) s.outOfMemory = true;
            // After draining has begun, EOF from sending is expected and is not counted.
            if (ret < 0 && ret != AVERROR_EOF) s.decodeErrors++;
            if (!receive()) done = true;
            break;
        }
        // Pictures lost for want of memory would pass for damaged data and shorten the file unseen.
        if (s.outOfMemory) {
            sh.Fail(kExitEncode,
                    std::string("not enough memory to decode the input's ") + (s.video ? "video" : "audio"));
            break;
        }
        if (!item) break; // the decoder has been drained
    }
    // A still that began before the cut and lasts into it, with no picture after it.
    if (!sh.aborted && s.beforeStart && s.beforeStartEnd > 0) {
        s.lastEnd = std::min(s.beforeStartEnd, s.cutEnd);
        s.decoded.Push(std::move(s.beforeStart));
    }
    // Refusing lets the reader stop feeding this stream. Closing lets the filter stage drain its
    // queue and end.
    s.packets.Refuse();
    s.decoded.Close();
}

// ---- filtering -----------------------------------------------------------------------------------

std::string LayoutText(const AVChannelLayout& layout) {
    // A layout with no order or no channels becomes the default layout for its count, or stereo
    // when the count is 0. The text goes into the abuffer arguments.
    AVChannelLayout use{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0) {
        av_channel_layout_default(&use, layout.nb_channels > 0 ? layout.nb_channels : 2);
    } else {
        av_channel_layout_copy(&use, &layout);
    }
    char buf[128] = {0};
    av_channel_layout_describe(&use, buf, sizeof buf);
    av_channel_layout_uninit(&use);
    return buf;
}

namespace {

// src and sink belong to graph and are freed with it. rate lets later audio frames be compared
// with the first frame.
struct Graph {
    GraphPtr graph;
    AVFilterContext* src = nullptr;
    AVFilterContext* sink = nullptr;
    int rate = 0; // audio: the sample rate the source was built for
};

// Built from the first decoded frame, so the source matches the data rather than the stream
// headers. The audio source uses 1/sample_rate as its time base, matching the sample counts from
// PassFrame. filterTail is linked between the source and the sink through the "in" and "out"
// labels.
bool BuildGraph(const StreamWork& s, const AVFrame* first, Graph& g, std::string& error) {
    g.graph.reset(avfilter_graph_alloc());
    if (!g.graph) {
        error = "out of memory";
        return false;
    }
    // One thread per graph: each stream's filters already run on a thread of their own.
    g.graph->nb_threads = 1;
    char args[512];
    int ret = 0;
    if (s.video) {
        AVRational sar = first->sample_aspect_ratio;
        if (sar.num <= 0 || sar.den <= 0) sar = AVRational{1, 1};
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
                      first->width, first->height, first->format, s.in->time_base.num, s.in->time_base.den,
                      sar.num, sar.den);
        ret = avfilter_graph_create_filter(&g.src, avfilter_get_by_name("buffer"), "in", args, nullptr,
                                           g.graph.get());
        if (ret >= 0)
            ret = avfilter_graph_create_filter(&g.sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                               nullptr, g.graph.get());
    } else {
        g.rate = first->sample_rate;
        std::snprintf(args, sizeof args, "time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s",
                      first->sample_rate, first->sample_rate,
                      av_get_sample_fmt_name(static_cast<AVSampleFormat>(first->format)),
                      LayoutText(first->ch_layout).c_str());
        ret = avfilter_graph_create_filter(&g.src, avfilter_get_by_name("abuffer"), "in", args, nullptr,
                                           g.graph.get());
        if (ret >= 0)
            ret = avfilter_graph_create_filter(&g.sink, avfilter_get_by_name("abuffersink"), "out", nullptr,
                                               nullptr, g.graph.get());
    }
    if (ret < 0) {
        error = "cannot set up the filters: " + AvErrorText(ret);
        return false;
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        error = "out of memory";
        return false;
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = g.src;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = g.sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    ret = avfilter_graph_parse_ptr(g.graph.get(), s.filterTail.c_str(), &inputs, &outputs, nullptr);
    // Both lists are freed whether or not parsing succeeded.
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (ret >= 0) ret = avfilter_graph_config(g.graph.get(), nullptr);
    if (ret < 0) {
        error = "cannot set up the filters \"" + s.filterTail + "\": " + AvErrorText(ret);
        return false;
    }
    // Makes the sink hand out audio frames of exactly the encoder's frame size.
    if (!s.video && s.enc->frame_size > 0) av_buffersink_set_frame_size(g.sink, s.enc->frame_size);
    return true;
}

} // namespace

void FilterLoop(StreamWork& s, Shared& sh) {
    Graph g;
    FramePtr out(av_frame_alloc());
    bool stop = !out;
    // Passes every frame the graph has ready to the encoder; false when the encoder wants no more.
    auto drain = [&]() {
        while (true) {
            const int ret = av_buffersink_get_frame(g.sink, out.get());
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
            if (ret < 0) {
                sh.Fail(kExitEncode, std::string("filtering failed: ") + AvErrorText(ret));
                return false;
            }
            if (s.video) {
                out->pts = av_rescale_q(out->pts, av_buffersink_get_time_base(g.sink), s.enc->time_base);
            }
            FramePtr f(av_frame_alloc());
            if (!f) return false;
            av_frame_move_ref(f.get(), out.get());
            if (!s.filtered.Push(std::move(f))) return false;
        }
    };
    while (!stop && !sh.aborted) {
        std::optional<FramePtr> item = s.decoded.Pop();
        if (!item) break;
        AVFrame* f = item->get();
        // Built lazily so that its parameters come from the first frame that arrives.
        if (!g.graph) {
            std::string error;
            if (!BuildGraph(s, f, g, error)) {
                sh.Fail(kExitEncode, error);
                break;
            }
        }
        if (!s.video && f->sample_rate != g.rate) {
            // The source changed its sample rate midway; those frames cannot join the rest.
            s.mismatched++;
            continue;
        }
        // With flags 0, the source takes the frame's data and leaves the frame empty.
        const int ret = av_buffersrc_add_frame_flags(g.src, f, 0);
        if (ret == AVERROR(ENOMEM)) {
            sh.Fail(kExitEncode, "not enough memory to filter the pictures");
            break;
        }
        // Frames the source rejects for any reason other than memory are counted and skipped.
        if (ret < 0) {
            s.mismatched++;
            continue;
        }
        if (!drain()) stop = true;
    }
    if (!sh.aborted && !stop && g.graph) {
        // Closing at lastEnd tells the graph where the stream ends. This happens only on a normal
        // end.
        av_buffersrc_close(g.src, s.lastEnd, 0);
        drain();
    }
    s.decoded.Refuse();
    s.filtered.Close();
}

// ---- encoding --------------------------------------------------------------------------------

namespace {

// The encoders report a picture they could not allocate as a bare -1.
std::string EncodingFailure(int ret) {
    if (ret == AVERROR(ENOMEM) || ret == -1) return "not enough memory to encode (" + AvErrorText(ret) + ")";
    return "encoding failed: " + AvErrorText(ret);
}

// Takes every packet the encoder has ready, in the output's time base.
bool ReceivePackets(StreamWork& s, Shared& sh, AVPacket* pkt, std::vector<PacketPtr>& into) {
    // Packets are collected rather than sent, so that EncodeVideoFrame can check their sizes
    // first. Video packets without a duration get one tick of the encoder's time base before
    // rescaling. An allocation failure throws std::bad_alloc.
    while (true) {
        const int ret = avcodec_receive_packet(s.enc.get(), pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            sh.Fail(kExitEncode, EncodingFailure(ret));
            return false;
        }
        pkt->stream_index = s.out->index;
        if (s.video && pkt->duration <= 0) pkt->duration = 1;
        av_packet_rescale_ts(pkt, s.enc->time_base, s.out->time_base);
        PacketPtr p(av_packet_alloc());
        if (!p) throw std::bad_alloc();
        av_packet_move_ref(p.get(), pkt);
        into.push_back(std::move(p));
    }
}

// Stops at the first Push that fails and then leaves the vector uncleared. The vector is cleared
// only when every packet was taken.
bool SendToMuxer(Shared& sh, std::vector<PacketPtr>& packets) {
    for (PacketPtr& p : packets) {
        if (!sh.mux.Push(std::move(p))) return false;
    }
    packets.clear();
    return true;
}

// The picture in flat blocks of 2^level pixels: what the coarsest quantizer still cannot fit is detail no
// one can see at that size anyway, such as grain.
FramePtr Smoothed(const AVFrame* in, int level) {
    // Copies the frame's properties, then replaces each block of each plane with the block's mean.
    // The chroma planes are taken at half size, rounded up. For example, a 2x2 block of 10, 11, 11
    // and 12 sums to 44, and (44 + 2) / 4 gives 11. Blocks at the edges are smaller. Allocation
    // failures throw std::bad_alloc.
    FramePtr out(av_frame_alloc());
    if (!out) throw std::bad_alloc();
    out->format = in->format;
    out->width = in->width;
    out->height = in->height;
    if (av_frame_get_buffer(out.get(), 0) < 0 || av_frame_copy_props(out.get(), in) < 0)
        throw std::bad_alloc();
    const int block = 1 << level;
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? (in->width + 1) / 2 : in->width;
        const int h = plane ? (in->height + 1) / 2 : in->height;
        for (int by = 0; by < h; by += block) {
            const int bh = std::min(block, h - by);
            for (int bx = 0; bx < w; bx += block) {
                const int bw = std::min(block, w - bx);
                int sum = 0;
                for (int y = by; y < by + bh; ++y) {
                    const uint8_t* row = in->data[plane] + static_cast<ptrdiff_t>(y) * in->linesize[plane];
                    for (int x = bx; x < bx + bw; ++x)
                        sum += row[x];
                }
                const auto mean = static_cast<uint8_t>((sum + bw * bh / 2) / (bw * bh));
                for (int y = by; y < by + bh; ++y)
                    std::memset(out->data[plane] + static_cast<ptrdiff_t>(y) * out->linesize[plane] + bx,
                                mean, static_cast<size_t>(bw));
            }
        }
    }
    return out;
}

// Encodes one video frame so that its packet fits a RealMedia packet: when even the coarsest quantizer
// leaves it too large, a fresh encoder codes that frame again from a smoother picture, as little smoother as
// fits. The frames after it start from the full picture again.
bool EncodeVideoFrame(StreamWork& s, Shared& sh, AVFrame* f, AVPacket* pkt) {
    constexpr int kMostLevel = 4; // 16-pixel blocks: one colour per macroblock always fits
    std::vector<PacketPtr> packets;
    // Level 0 sends the original picture; levels 1 to 4 send blocks of 2 to 16 pixels. At level 4
    // the packets are sent whatever their size.
    for (int level = 0;; ++level) {
        FramePtr smooth = level > 0 ? Smoothed(f, level) : nullptr;
        const int ret = avcodec_send_frame(s.enc.get(), smooth ? smooth.get() : f);
        if (ret < 0) {
            sh.Fail(kExitEncode, EncodingFailure(ret));
            return false;
        }
        if (!ReceivePackets(s, sh, pkt, packets)) return false;
        bool fits = true;
        for (const PacketPtr& p : packets)
            fits = fits && p->size <= kPacketBytes;
        if (fits || level >= kMostLevel) {
            if (level > 0) s.coarser++;
            return SendToMuxer(sh, packets);
        }
        packets.clear();
        // A fresh encoder is needed because the old one has already coded this frame.
        // reopenEncoder replaces s.enc for all later frames.
        s.enc = s.reopenEncoder();
        if (!s.enc) {
            sh.Fail(kExitEncode, "cannot start the RealVideo 2 encoder again");
            return false;
        }
    }
}

} // namespace

void EncodeLoop(StreamWork& s, Shared& sh) {
    // Video frames keep their filtered pts and stop at maxOutput. Audio pts are renumbered from
    // produced, so the audio starts at 0 with no gaps and stops after maxOutput samples.
    PacketPtr pkt(av_packet_alloc());
    int64_t produced = 0;
    bool ok = pkt != nullptr;
    std::vector<PacketPtr> packets;
    while (ok && !sh.aborted) {
        std::optional<FramePtr> item = s.filtered.Pop();
        if (!item) break;
        AVFrame* f = item->get();
        if (s.video) {
            if (f->pts >= s.maxOutput) break;
            // Clears the picture type the decoder set, so that it is not carried into the encoder.
            f->pict_type = AV_PICTURE_TYPE_NONE;
            produced = f->pts + 1;
            ok = EncodeVideoFrame(s, sh, f, pkt.get());
            continue;
        }
        if (produced >= s.maxOutput) break;
        // For example, with maxOutput 441000, produced 440000 and a frame of 1152 samples, the
        // frame is cut to 1000 samples.
        if (produced + f->nb_samples > s.maxOutput) f->nb_samples = static_cast<int>(s.maxOutput - produced);
        f->pts = produced;
        produced += f->nb_samples;
        const int ret = avcodec_send_frame(s.enc.get(), f);
        if (ret < 0) {
            sh.Fail(kExitEncode, EncodingFailure(ret));
            ok = false;
            break;
        }
        ok = ReceivePackets(s, sh, pkt.get(), packets) && SendToMuxer(sh, packets);
    }
    s.filtered.Refuse();
    // The encoder is flushed only on a normal end. After a failure or an abort, its buffered
    // packets are dropped.
    if (ok && !sh.aborted) {
        avcodec_send_frame(s.enc.get(), nullptr);
        if (ReceivePackets(s, sh, pkt.get(), packets)) SendToMuxer(sh, packets);
    }
    s.encodeDone = true;
    // sh.producers counts the running encoders. Only the last one closes the muxer queue, so the
    // muxer sees every stream's packets before it ends.
    if (--sh.producers == 0) sh.mux.Close();
}

// ---- reading -----------------------------------------------------------------------------------

void ReadLoop(AVFormatContext* ic, Shared& sh, std::vector<StreamWork*> streams, Timeline& timeline,
              std::vector<PacketPtr> first, const std::function<std::string()>& refusal) {
    // Replays the packets in first before reading new ones. The refusal text is checked after each
    // read, and any non-empty text ends the run with kExitInput. EAGAIN waits 5 ms and tries
    // again. A read error other than EOF is only noticed, so the part read so far is still
    // converted.
    PacketPtr pkt(av_packet_alloc());
    size_t taken = 0;
    while (pkt && !sh.aborted) {
        int ret = 0;
        if (taken < first.size())
            av_packet_move_ref(pkt.get(), first[taken++].get());
        else
            ret = av_read_frame(ic, pkt.get());
        const std::string refused = refusal();
        if (!refused.empty()) {
            sh.Fail(kExitInput, refused);
            break;
        }
        if (ret == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (ret == AVERROR(ENOMEM)) {
            sh.Fail(kExitEncode, "not enough memory to read the input");
            break;
        }
        if (ret < 0) {
            if (ret != AVERROR_EOF)
                sh.Notice("the input ends early (" + AvErrorText(ret) + "); what could be read is converted");
            break;
        }
        StreamWork* target = nullptr;
        for (StreamWork* s : streams) {
            if (s->in->index == pkt->stream_index) target = s;
        }
        // Each packet is placed on the timeline before it is queued with its byte size. Packets
        // for streams that are not wanted, or that have refused more, are dropped.
        if (target && !target->packets.Refused()) {
            timeline.Place(pkt.get(), ic->streams[pkt->stream_index]->time_base);
            PacketPtr p(av_packet_alloc());
            if (!p) break;
            av_packet_move_ref(p.get(), pkt.get());
            const size_t bytes = static_cast<size_t>(p->size);
            target->packets.Push(std::move(p), bytes);
        } else {
            av_packet_unref(pkt.get());
        }
        bool anyWanted = false;
        for (StreamWork* s : streams)
            anyWanted = anyWanted || !s->packets.Refused();
        // Stops reading once every stream has refused its packets.
        if (!anyWanted) break;
    }
    // Closing the queues makes each decoder's next pop come back empty, which drains that decoder.
    for (StreamWork* s : streams)
        s->packets.Close();
}

} // namespace evc
