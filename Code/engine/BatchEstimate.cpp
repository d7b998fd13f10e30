/*
 * Turns progress into a share done, measures the rate from the first update after a reset, and
 * formats the percent and a rounded time left. Text stays empty until Update has run once with a
 * positive whole.
 */
#include "BatchEstimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Less than this, and a rate would only be noise.
constexpr double kMinSeconds = 5;
// The share must grow by at least one percent since watching began before it gives a rate.
constexpr double kMinShare = 0.01;

} // namespace

void TBatchEstimate::Reset() {
    *this = TBatchEstimate();
}

void TBatchEstimate::Update(double now, int64_t done, int64_t whole) {
    if (whole <= 0) return;
    Done = std::clamp(double(done) / double(whole), 0.0, 1.0);
    if (!Started) {
        Started = true;
        StartTime = now;
        StartDone = Done;
    }
    // The rate since watching began: a window that was hidden and shown again measures afresh.
    const double spent = now - StartTime, gained = Done - StartDone;
    // The time spent is scaled by the share still to go: 20 s spent, 0.1 gained and 0.4 done give
    // 20 × 0.6 / 0.1 = 120 s.
    Left = spent >= kMinSeconds && gained >= kMinShare ? spent * (1.0 - Done) / gained : -1;
}

int TBatchEstimate::Percent() const {
    // The small addition keeps 0.29, which is 28.999… after multiplying, from flooring to 28.
    return int(std::floor(Done * 100.0 + 1e-9));
}

std::string TBatchEstimate::Text() const {
    if (!Started) return std::string();
    std::string text = std::to_string(Percent()) + "% done";
    if (Left >= 0 && Percent() < 100) text += ", " + TimeLeftText(Left);
    return text;
}

std::string TimeLeftText(double seconds) {
    const double step = seconds < 60 ? 5 : seconds < 600 ? 10 : 60;
    // Rounds up to steps of 5 s under a minute, 10 s under ten minutes, else whole minutes, and
    // never below one step: 61 s becomes 70 s, "about 1 min 10 s left".
    const long total = std::max(long(step), long(std::ceil(seconds / step) * step));
    const long h = total / 3600, m = total % 3600 / 60, s = total % 60;
    std::string text = "about ";
    if (h > 0)
        text += std::to_string(h) + " h" + (m > 0 ? " " + std::to_string(m) + " min" : "");
    else if (m > 0)
        text += std::to_string(m) + " min" + (s > 0 ? " " + std::to_string(s) + " s" : "");
    else
        text += std::to_string(s) + " s";
    return text + " left";
}
