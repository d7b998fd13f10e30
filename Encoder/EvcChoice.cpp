/*
 * Maps what the user asks for onto what the audio codecs, RealVideo 2 and RealMedia can carry.
 * Each function returns the value taken, with a notice for the user only when that value differs.
 * NearestOf serves the list-based choices of sample rate, audio bitrate and channels. Video size,
 * video bitrate and frame rate are instead rounded and clamped by formula against kFrameBytes and
 * kMaxMacroblocks. FitAspect places the picture inside the frame. The functions keep no state; the
 * MP3 bitrate list depends on the sample rate passed in.
 */
#include "EvcChoice.h"

#include "EvcOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace evc {

Choice NearestOf(int asked, const std::vector<int>& supported, const std::string& what,
                 const std::string& unit) {
    Choice c;
    c.value = asked;
    // An empty list takes the asked value as it is, with no notice.
    if (supported.empty()) return c;
    int best = supported.front();
    for (int v : supported) {
        // The difference is taken in long long so that extreme ints cannot overflow. Asked 42 at
        // MP3 48000 Hz: 40 is 2 away and 48 is 6 away, so 40 wins. Asked 36: 32 and 40 tie and 40
        // wins.
        const long long d = std::llabs(static_cast<long long>(v) - asked);
        const long long bd = std::llabs(static_cast<long long>(best) - asked);
        if (d < bd || (d == bd && v > best)) best = v;
    }
    if (best != asked) {
        c.notice =
            what + " has no " + std::to_string(asked) + unit + "; using " + std::to_string(best) + unit;
    }
    c.value = best;
    return c;
}

std::vector<int> Ac3SampleRates() {
    return {32000, 44100, 48000};
}

std::vector<int> Ac3Kbits() {
    return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640};
}

std::vector<int> Mp3SampleRates() {
    return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
}

std::vector<int> Mp3Kbits(int sampleRate) {
    // 32000 Hz and above takes the MPEG-1 list; lower rates take the MPEG-2 list.
    if (sampleRate >= 32000) return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
}

Choice ChooseSampleRate(bool mp3, int asked) {
    return mp3 ? NearestOf(asked, Mp3SampleRates(), "MP3", " Hz")
               : NearestOf(asked, Ac3SampleRates(), "AC-3", " Hz");
}

Choice ChooseAudioKbits(bool mp3, int kbits, int sampleRate) {
    if (mp3) {
        return NearestOf(kbits, Mp3Kbits(sampleRate), "MP3 at " + std::to_string(sampleRate) + " Hz",
                         " kbit/s");
    }
    return NearestOf(kbits, Ac3Kbits(), "AC-3", " kbit/s");
}

Choice ChooseChannels(bool mp3, int asked) {
    if (mp3) return NearestOf(asked, {1, 2}, "MP3", " channels");
    return NearestOf(asked, {1, 2, 3, 4, 5, 6}, "AC-3", " channels");
}

namespace {

int Macroblocks(int width, int height) {
    // Each side is rounded up to whole 16-pixel macroblocks, so 1280x720 gives 80*45 = 3600.
    return ((width + 15) / 16) * ((height + 15) / 16);
}

int FitStep(double v) {
    // Rounds to the nearest multiple of 4, halves away from zero, then clamps to 16..4092. For
    // example 1922 gives 480.5, which becomes 481*4 = 1924.
    int r = static_cast<int>(std::lround(v / 4.0)) * 4;
    if (r < 16) r = 16;
    if (r > 4092) r = 4092;
    return r;
}

} // namespace

SizeChoice ChooseVideoSize(int width, int height) {
    SizeChoice s;
    // Both sides shrink together, so that a side beyond the codec's limit keeps the picture's shape.
    const double over = std::max({1.0, width / 4092.0, height / 4092.0});
    s.width = FitStep(width / over);
    s.height = FitStep(height / over);
    const bool stepped = s.width != width || s.height != height;
    if (Macroblocks(s.width, s.height) > kMaxMacroblocks) {
        // The same shape, a little smaller each round until it fits.
        double scale = std::sqrt(static_cast<double>(kMaxMacroblocks) * 256.0 / s.width / s.height);
        const double w = s.width;
        const double h = s.height;
        do {
            s.width = FitStep(w * scale);
            s.height = FitStep(h * scale);
            scale *= 0.995;
        } while (Macroblocks(s.width, s.height) > kMaxMacroblocks);
        s.notice = "RealMedia cannot carry RealVideo 2 frames of " + std::to_string(width) + "x" +
                   std::to_string(height) + " (a frame must fit in 64 kB); using " + std::to_string(s.width) +
                   "x" + std::to_string(s.height);
    } else if (stepped) {
        s.notice = "RealVideo 2 has no size " + std::to_string(width) + "x" + std::to_string(height) +
                   "; using " + std::to_string(s.width) + "x" + std::to_string(s.height);
    }
    return s;
}

Choice ChooseVideoKbits(int kbits, double fps) {
    Choice c;
    // The bytes of one full-size frame per frame shown: at 25 fps, 60000*8*25/1000 = 12000 kbit/s.
    const int most = static_cast<int>(static_cast<double>(kFrameBytes) * 8.0 * fps / 1000.0);
    c.value = std::min(kbits, most);
    if (c.value != kbits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", fps);
        c.notice = "RealMedia carries RealVideo 2 at " + std::string(buf) + " fps up to " +
                   std::to_string(most) + " kbit/s (a frame must fit in 64 kB); using " +
                   std::to_string(most) + " kbit/s";
    }
    return c;
}

RateChoice ChooseFrameRate(const std::string& text) {
    RateChoice r;
    long long num = 25, den = 1;
    // Text that does not parse, or a rate of zero or below, falls back to 25/1.
    if (!DecimalToRational(text, num, den) || num <= 0) {
        num = 25;
        den = 1;
    }
    // RealMedia stores whole frames per second in 16 bits and RealVideo 2 counts frames in 8 bits; rates
    // from 1 to 60 play everywhere. A fraction with a large denominator is brought to three decimals.
    const double asked = static_cast<double>(num) / static_cast<double>(den);
    double value = asked;
    if (value < 1) value = 1;
    if (value > 60) value = 60;
    // A clamped rate becomes a whole number: "120" gives 60/1 and "0.5" gives 1/1.
    if (value != asked) {
        num = std::lround(value);
        den = 1;
    }
    // Numerator and denominator are divided by 10 together until both fit. For 30000/1001, one
    // round gives 3000/100, since (1001+5)/10 = 100.
    while (den > 1000 || num > 60000) {
        num = std::llround(static_cast<double>(num) / 10.0);
        den = (den + 5) / 10;
        if (den < 1) den = 1;
    }
    r.num = static_cast<int>(num);
    r.den = static_cast<int>(den);
    // Only clamping gives a notice; losing decimals in the loop above does not.
    if (value != asked) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "RealVideo 2 has no frame rate %s; using %g", text.c_str(), value);
        r.notice = buf;
    }
    return r;
}

PictureBox FitAspect(int frameWidth, int frameHeight, int aspectNum, int aspectDen) {
    PictureBox b{frameWidth, frameHeight, 0, 0};
    if (aspectNum <= 0 || aspectDen <= 0 || frameWidth <= 0 || frameHeight <= 0) return b;
    const double want = static_cast<double>(aspectNum) / aspectDen;
    const double have = static_cast<double>(frameWidth) / frameHeight;
    // Within 1 % the whole frame is used and x and y stay 0.
    if (std::fabs(want / have - 1.0) <= 0.01) return b;
    if (want > have) {
        // Wider than the frame: full width, bars above and below.
        b.height = static_cast<int>(std::lround(frameWidth / want / 2.0)) * 2;
        if (b.height < 2) b.height = 2;
        b.y = (frameHeight - b.height) / 2 / 2 * 2;
    } else {
        // Narrower than the frame: full height, bars at the left and right, with an even width and
        // an even x.
        b.width = static_cast<int>(std::lround(frameHeight * want / 2.0)) * 2;
        if (b.width < 2) b.width = 2;
        b.x = (frameWidth - b.width) / 2 / 2 * 2;
    }
    return b;
}

} // namespace evc
