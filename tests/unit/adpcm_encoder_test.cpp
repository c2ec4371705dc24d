// IMA ADPCM encoder: worked codes and states, packing, and the clamps.
#include "adpcm_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>

// Sample 5 shows the arithmetic at step size 7: 5 is below 7, so bit 2 stays clear; 3 (half of 7)
// fits and leaves 2; 1 (a quarter) fits too. The code is 3 and the prediction 3 + 1 = 4.
TEST(AdpcmEncoder, SingleSamplesFromTheStartState) {
    struct step {
        int16_t sample;
        int code;
        int32_t predicted, index, size;
    } steps[] = {
        {0, 0, 0, 0, 7},
        {5, 3, 4, 0, 7},
        {32767, 7, 11, 8, 16},
        {-32768, 15, -11, 8, 16},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sample);
        adpcm_encoder encoder;
        EXPECT_EQ(adpcm_encode_sample(encoder, s.sample), s.code);
        EXPECT_EQ(encoder.predicted_sample, s.predicted);
        EXPECT_EQ(encoder.step_index, s.index);
        EXPECT_EQ(encoder.step_size, s.size);
    }
}

TEST(AdpcmEncoder, PacksPairsEarlierSampleLow) {
    adpcm_encoder encoder;
    // The first code, 7, moves the prediction to 11 and the step size to 16. The second, 15,
    // subtracts 2 + 16 + 8 + 4 = 30, which gives -19.
    EXPECT_EQ(adpcm_encode_pair(encoder, 1000, -1000), 0xF7);
    EXPECT_EQ(encoder.predicted_sample, -19);
    EXPECT_EQ(encoder.step_index, 16);
    EXPECT_EQ(encoder.step_size, 34);

    // Start afresh, since the state carries over from pair to pair.
    encoder = adpcm_encoder{};
    EXPECT_EQ(adpcm_encode_pair(encoder, 32767, 32767), 0x77);
    EXPECT_EQ(encoder.predicted_sample, 41);
}

TEST(AdpcmEncoder, StateStaysInRange) {
    adpcm_encoder encoder;
    int32_t largest_index = 0;
    // Full-scale square wave: the largest steps the encoder can take.
    for (int i = 0; i < 2000; ++i) {
        // The sign flips every seven samples.
        adpcm_encode_sample(encoder, (i / 7) % 2 ? 32767 : -32768);
        ASSERT_GE(encoder.predicted_sample, -32768);
        ASSERT_LE(encoder.predicted_sample, 32767);
        ASSERT_GE(encoder.step_index, 0);
        ASSERT_LE(encoder.step_index, 88);
        largest_index = std::max(largest_index, encoder.step_index);
    }
    EXPECT_EQ(largest_index, 88);
    // A long run of one value settles at the smallest step.
    for (int i = 0; i < 200; ++i) adpcm_encode_sample(encoder, 1000);
    // The index falls by at most one per sample, so coming down from 88 needs at least 88 of the
    // 200.
    EXPECT_EQ(encoder.step_index, 0);
    EXPECT_EQ(encoder.step_size, 7);
}
