// Where the input's packets lie in time: one timeline for the whole file, on which a restart or a break of
// the timestamps is closed once for every stream alike, and the start of a cut, from a picture that can be
// decoded.
#pragma once

#include "EvcMedia.h"

#include <cstdint>
#include <vector>

namespace evc {

class Timeline {
  public:
    struct Rules {
        // The container's timestamps may restart or leap (MPEG program and transport streams): a step back
        // of more than a tenth of a second, or a leap ahead of the whole file by more than `gapUs`, is
        // closed.
        bool discontinuous = false;
        int64_t gapUs = 10'000'000;
        // Elsewhere timestamps are taken as they are, but for a leap of more than `gapUs` to or from a time
        // outside what the file declares; an unknown length (a file written to a pipe) declares nothing.
        int64_t declaredStartUs = 0;
        int64_t declaredEndUs = INT64_MAX; // INT64_MAX: unknown
    };
    Timeline(const Rules& rules, int streams);

    // Moves the packet's timestamps onto the timeline; `base` is its stream's time base.
    void Place(AVPacket* pkt, AVRational base);
    int64_t JumpsClosed() const { return jumps_; }

  private:
    bool Outside(int64_t rawUs) const;
    Rules rules_;
    int64_t offsetUs_ = 0;        // added to every raw timestamp
    int64_t endUs_ = INT64_MIN;   // the furthest any stream has reached on the timeline
    std::vector<int64_t> nextUs_; // per stream: where its next packet is due on the timeline
    int64_t jumps_ = 0;
};

// Seeks to the keyframe at or before `startUs` (container time) of the stream `video` (-1: none) and returns
// the packets already read from it, which come first. Some containers (MPEG transport streams) seek to any
// picture, so the first picture that decodes could lie well after the cut's start; then the seek goes
// further back. False when the input cannot seek at all.
bool SeekToCut(AVFormatContext* ic, int video, int64_t startUs, std::vector<PacketPtr>& read);

} // namespace evc
