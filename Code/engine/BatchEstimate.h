// The batch's percent and an estimate of the time left, from the progress the window already reads.
#pragma once

#include <cstdint>
#include <string>

class TBatchEstimate {
  public:
    // Starts watching afresh; the first update after it is where the rate is measured from.
    void Reset();
    // At `now` (seconds, any fixed origin) the batch is at row `currentRow` of `rowCount`, with `encoded`
    // of that file's `cutSeconds` done. Each file weighs the same, as on the batch bar.
    void Update(double now, int32_t currentRow, int32_t rowCount, int64_t encoded, int64_t cutSeconds);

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
