// The batch's percent and an estimate of the time left, from the batch bar the window shows.
#pragma once

#include <cstdint>
#include <string>

class TBatchEstimate {
  public:
    // Starts watching afresh; the first update after it is where the rate is measured from.
    void Reset();
    // At `now` (seconds, any fixed origin) the batch bar stands at `done` of `whole`: the percent shown is
    // the bar's own figure.
    void Update(double now, int64_t done, int64_t whole);

    int Percent() const;
    // Negative while there is too little to go on.
    double SecondsLeft() const { return Left; }
    // "42% done, about 2 min 10 s left", or "42% done" while the time left is not known; empty before the
    // first update.
    std::string Text() const;

  private:
    bool Started = false;
    double StartTime = 0, StartDone = 0, Done = 0, Left = -1;
};

// "about 45 s left", "about 3 min 20 s left", "about 1 h 5 min left": finer the closer the end is.
std::string TimeLeftText(double seconds);
