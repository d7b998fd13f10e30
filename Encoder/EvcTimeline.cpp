#include "EvcTimeline.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>

namespace evc {

namespace {

constexpr int64_t kStepBackUs = 100'000;

int64_t ToUs(int64_t ts, AVRational base) {
    return av_rescale_q(ts, base, AV_TIME_BASE_Q);
}

} // namespace

Timeline::Timeline(const Rules& rules, int streams) : rules_(rules), nextUs_(streams, INT64_MIN) {}

bool Timeline::Outside(int64_t rawUs) const {
    return rules_.declaredEndUs != INT64_MAX &&
           (rawUs > rules_.declaredEndUs || rawUs < rules_.declaredStartUs - rules_.gapUs);
}

void Timeline::Place(AVPacket* pkt, AVRational base) {
    const int index = pkt->stream_index;
    if (index < 0 || index >= static_cast<int>(nextUs_.size())) return;
    const bool haveDts = pkt->dts != AV_NOPTS_VALUE;
    const int64_t ts = haveDts ? pkt->dts : pkt->pts;
    if (ts != AV_NOPTS_VALUE) {
        const int64_t rawUs = ToUs(ts, base);
        const int64_t at = rawUs + offsetUs_;
        int64_t& next = nextUs_[static_cast<size_t>(index)];
        bool close = false;
        if (next != INT64_MIN && rules_.discontinuous) {
            // Presentation order runs back and forth within a stream; decoding order only at a restart.
            close = (haveDts && at + kStepBackUs < next) || at > endUs_ + rules_.gapUs;
        } else if (next != INT64_MIN) {
            close = (at > next + rules_.gapUs || at < next - rules_.gapUs) &&
                    (Outside(rawUs) || Outside(next - offsetUs_));
        }
        if (close) {
            offsetUs_ += next - at;
            ++jumps_;
        }
        const int64_t end = rawUs + offsetUs_ + std::max<int64_t>(0, ToUs(pkt->duration, base));
        next = close ? end : std::max(next, end);
        endUs_ = std::max(endUs_, end);
    }
    if (offsetUs_ == 0) return;
    const int64_t shift = av_rescale_q(offsetUs_, AV_TIME_BASE_Q, base);
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += shift;
}

bool SeekToCut(AVFormatContext* ic, int video, int64_t startUs, std::vector<PacketPtr>& read) {
    read.clear();
    const int64_t first = ic->start_time == AV_NOPTS_VALUE ? 0 : ic->start_time;
    // A few tries, each further back; a picture that decodes lies within a few seconds in any usual file.
    for (const int64_t backUs : {0LL, 1'000'000LL, 3'000'000LL, 7'000'000LL, 15'000'000LL, 31'000'000LL}) {
        const int64_t target = std::max(first, startUs - backUs);
        if (avformat_seek_file(ic, -1, INT64_MIN, target, target, 0) < 0) return backUs != 0;
        read.clear();
        if (video < 0 || target == first) return true;
        const AVRational base = ic->streams[video]->time_base;
        bool keyFound = false;
        size_t bytes = 0;
        while (!keyFound && bytes < (size_t{64} << 20)) {
            PacketPtr pkt(av_packet_alloc());
            if (!pkt || av_read_frame(ic, pkt.get()) < 0) return true;
            bytes += static_cast<size_t>(pkt->size);
            if (pkt->stream_index == video) {
                // Pictures before the first keyframe cannot be decoded: they are left out.
                if (!(pkt->flags & AV_PKT_FLAG_KEY)) continue;
                const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
                if (ts != AV_NOPTS_VALUE && ToUs(ts, base) > startUs) break;
                keyFound = true;
            }
            read.push_back(std::move(pkt));
        }
        // A file without keyframes near here: what was read stands.
        if (keyFound || bytes >= (size_t{64} << 20)) return true;
    }
    // No keyframe before the cut within half a minute: the plain seek, as good as it gets.
    read.clear();
    avformat_seek_file(ic, -1, INT64_MIN, startUs, startUs, 0);
    return true;
}

} // namespace evc
