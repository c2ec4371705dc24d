// Sample scaling: gain factors, clipping and truncation toward zero.
#include "sample_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Checks that a sample is multiplied by its gain factor, limited to the 16-bit range and cut
// toward zero. A gain in decibels becomes the factor 10^(gain/20): -6 gives about 0.5012, so 1000
// becomes 501.
TEST(ScaleSample, AppliesGainClipsAndTruncates) {
    struct row {
        int32_t gain;
        int32_t sample;
        int16_t expected;
    } rows[] = {
        {0, 1000, 1000},      {0, -32768, -32768}, {0, 32767, 32767},
        {-6, 1000, 501},      {-6, -1000, -501},   // toward zero
        {6, 16384, 32690},    {6, 20000, 32767},   {6, -20000, -32768},
        {20, 100, 1000},      {20, -100, -1000},
        {-2000, 32767, 0},                          // factor underflows to 0
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gain << " dB, " << r.sample);
        EXPECT_EQ(scale_sample(r.sample, std::pow(10.0, r.gain / 20.0)), r.expected);
    }
}

TEST(ScaleSample, SilenceStaysSilentUnderAnInfiniteGain) {
    const double infinite = std::pow(10.0, 2147483647 / 20.0);
    ASSERT_TRUE(std::isinf(infinite));
    // Zero times infinity is not a number, so a plain product could not give this 0.
    EXPECT_EQ(scale_sample(0, infinite), 0);
    // Other samples become infinite and are clipped by their sign.
    EXPECT_EQ(scale_sample(1, infinite), 32767);
    EXPECT_EQ(scale_sample(-1, infinite), -32768);
}
