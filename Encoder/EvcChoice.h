// Where a codec cannot take a value the user asked for, the nearest value it can take, and one notice.
#pragma once

#include <string>
#include <vector>

namespace evc {

struct Choice {
    int value = 0;
    std::string notice; // empty when the asked value is taken as it is
};

// The supported value nearest to `asked`; on a tie the higher one. `what` and `unit` word the notice.
Choice NearestOf(int asked, const std::vector<int>& supported, const std::string& what,
                 const std::string& unit);

// AC-3 as the RealMedia writer carries it.
std::vector<int> Ac3SampleRates();
std::vector<int> Ac3Kbits();
// MPEG audio layer III: bitrates depend on the sample rate (MPEG-1 above 24 kHz, MPEG-2 below).
std::vector<int> Mp3SampleRates();
std::vector<int> Mp3Kbits(int sampleRate);

Choice ChooseSampleRate(bool mp3, int asked);
Choice ChooseAudioKbits(bool mp3, int kbits, int sampleRate);
Choice ChooseChannels(bool mp3, int asked);

// RealMedia carries each RealVideo 2 frame in one packet of less than 64 kB. The encoder keeps every frame
// within kFrameBytes by raising its quantizer; a frame that is still larger at the coarsest quantizer
// cannot be written at all.
constexpr int kFrameBytes = 60000;
constexpr int kPacketBytes = 65535 - 23; // the packet's 16-bit length less the headers around the frame
// The most macroblocks per picture for which even a grainy picture fits at the coarsest quantizer: 1280x720.
constexpr int kMaxMacroblocks = 80 * 45;

// RealVideo 2 takes sizes in steps of 4 from 16 up to 4092, and RealMedia pictures of up to
// kMaxMacroblocks; a larger picture keeps its shape at the largest area that fits.
struct SizeChoice {
    int width = 0;
    int height = 0;
    std::string notice;
};
SizeChoice ChooseVideoSize(int width, int height);

// The video bitrate, at most what frames of kFrameBytes at the frame rate `fps` amount to.
Choice ChooseVideoKbits(int kbits, double fps);

// The frame rate as an exact fraction (29.97 -> 2997/100), within what RealVideo 2 in RealMedia can play.
struct RateChoice {
    int num = 25;
    int den = 1;
    std::string notice;
};
RateChoice ChooseFrameRate(const std::string& text);

// The part of a WxH frame that shows the picture so that it appears at display aspect num:den with square
// pixels; the rest is black. The whole frame when the aspect already matches within 1 %.
struct PictureBox {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};
PictureBox FitAspect(int frameWidth, int frameHeight, int aspectNum, int aspectDen);

} // namespace evc
