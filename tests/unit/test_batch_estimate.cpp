// The batch's percent and time left, from the rows and the encoded seconds the progress window reads.
#include "BatchEstimate.h"

#include <gtest/gtest.h>

TEST(BatchEstimate, TimeLeftIsFinerTheCloserTheEndIs) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "about 5 s left"},        {3, "about 5 s left"},          {44, "about 45 s left"},
                 {60, "about 1 min left"},     {125, "about 2 min 10 s left"}, {601, "about 11 min left"},
                 {3725, "about 1 h 3 min left"}, {7200, "about 2 h left"}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(BatchEstimate, RowsWeighTheSameAndTheRateCountsFromTheFirstUpdate) {
    TBatchEstimate e;
    EXPECT_EQ(e.Text(), "");
    // Two files of 100 s; the first progress comes at second 0.
    e.Update(0, 0, 2, 0, 100);
    EXPECT_EQ(e.Text(), "0% done");
    // Too soon for a rate.
    e.Update(4, 0, 2, 10, 100);
    EXPECT_EQ(e.Text(), "5% done");
    EXPECT_LT(e.SecondsLeft(), 0);
    e.Update(10, 0, 2, 20, 100);
    EXPECT_EQ(e.Text(), "10% done, about 1 min 30 s left");
    e.Update(80, 1, 2, 50, 100);
    EXPECT_EQ(e.Percent(), 75);
    EXPECT_NEAR(e.SecondsLeft(), 80 * 0.25 / 0.75, 1e-9);
    // The end of the batch needs no time left; a file without a length counts as not begun.
    e.Update(90, 1, 2, 100, 100);
    EXPECT_EQ(e.Text(), "100% done");
    e.Update(95, 1, 2, 7, 0);
    EXPECT_EQ(e.Percent(), 50);

    // Watching afresh mid-batch measures the rate from there, not from the start of the batch.
    e.Reset();
    e.Update(200, 1, 2, 0, 100);
    e.Update(210, 1, 2, 50, 100);
    EXPECT_EQ(e.Text(), "75% done, about 10 s left");
    // No rows: nothing to tell.
    TBatchEstimate none;
    none.Update(1, 0, 0, 5, 10);
    EXPECT_EQ(none.Text(), "");
}
