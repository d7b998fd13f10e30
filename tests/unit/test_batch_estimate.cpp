// The batch's percent and time left, from the batch bar the progress window shows.
#include "BatchEstimate.h"

#include <gtest/gtest.h>

TEST(BatchEstimate, TimeLeftIsFinerTheCloserTheEndIs) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "about 5 s left"},          {3, "about 5 s left"},          {44, "about 45 s left"},
                 {60, "about 1 min left"},       {125, "about 2 min 10 s left"}, {601, "about 11 min left"},
                 {3725, "about 1 h 3 min left"}, {7200, "about 2 h left"}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(BatchEstimate, ThePercentIsTheBatchBarsAndTheRateCountsFromTheFirstUpdate) {
    TBatchEstimate e;
    EXPECT_EQ(e.Text(), "");
    // The batch bar of two files (0 to 200); the first progress comes at second 0.
    e.Update(0, 0, 200);
    EXPECT_EQ(e.Text(), "0% done");
    // Too soon for a rate.
    e.Update(4, 10, 200);
    EXPECT_EQ(e.Text(), "5% done");
    EXPECT_LT(e.SecondsLeft(), 0);
    e.Update(10, 20, 200);
    EXPECT_EQ(e.Text(), "10% done, about 1 min 30 s left");
    e.Update(80, 150, 200);
    EXPECT_EQ(e.Percent(), 75);
    EXPECT_NEAR(e.SecondsLeft(), 80 * 0.25 / 0.75, 1e-9);
    // The end of the batch needs no time left; the percent is the bar's, wherever it stands.
    e.Update(90, 200, 200);
    EXPECT_EQ(e.Text(), "100% done");
    e.Update(95, 100, 200);
    EXPECT_EQ(e.Percent(), 50);

    // Watching afresh mid-batch measures the rate from there, not from the start of the batch.
    e.Reset();
    e.Update(200, 100, 200);
    e.Update(210, 150, 200);
    EXPECT_EQ(e.Text(), "75% done, about 10 s left");
    // An empty bar: nothing to tell.
    TBatchEstimate none;
    none.Update(1, 5, 0);
    EXPECT_EQ(none.Text(), "");
}
