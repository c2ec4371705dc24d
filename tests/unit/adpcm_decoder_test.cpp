// IMA ADPCM decoder: it rebuilds exactly what the encoder predicted.
#include "adpcm_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "adpcm_encoder.h"

TEST(AdpcmDecoder, RebuildsTheEncodersReconstruction) {
    // A sweep with loud clipped peaks and silence: every step index is reached.
    std::vector<int16_t> sound;
    // The amplitude passes 32767 from about i = 4916 on, which gives the clipped peaks; the last
    // 2000 samples are zero.
    for (int i = 0; i < 8000; ++i) {
        const double level = i < 6000 ? 40000.0 * i / 6000 : 0.0;
        const double x = level * std::sin(i * i * 0.0005);
        // Limit before the cast, because converting an out-of-range double to int16_t is
        // undefined.
        sound.push_back(static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, x))));
    }
    adpcm_encoder encoder;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> reconstruction;
    for (size_t i = 0; i + 1 < sound.size(); i += 2) {
        const int low = adpcm_encode_sample(encoder, sound[i]);
        // Read the prediction before the next sample is encoded, which overwrites it.
        reconstruction.push_back(static_cast<int16_t>(encoder.predicted_sample));
        const int high = adpcm_encode_sample(encoder, sound[i + 1]);
        reconstruction.push_back(static_cast<int16_t>(encoder.predicted_sample));
        bytes.push_back(static_cast<uint8_t>(low | high << 4));
    }
    adpcm_decoder decoder;
    // Each byte holds two codes, and the decoder writes through a bare pointer, so the room must
    // exist beforehand.
    std::vector<int16_t> decoded(2 * bytes.size());
    adpcm_decode_bytes(decoder, bytes.data(), bytes.size(), decoded.data());
    EXPECT_EQ(decoded, reconstruction);
}

TEST(AdpcmDecoder, ClampsAtBothEnds) {
    adpcm_decoder decoder;
    // Code 7 raises the index by 8, so 11 calls reach 88; the rest push the sample to its limit.
    for (int i = 0; i < 100; ++i) adpcm_decode_sample(decoder, 7);
    EXPECT_EQ(decoder.predicted_sample, 32767);
    EXPECT_EQ(decoder.step_index, 88);
    for (int i = 0; i < 100; ++i) adpcm_decode_sample(decoder, 15);
    EXPECT_EQ(decoder.predicted_sample, -32768);
    // Code 0 lowers the index by one, so 100 calls are enough to come down from 88.
    for (int i = 0; i < 100; ++i) adpcm_decode_sample(decoder, 0);
    EXPECT_EQ(decoder.step_index, 0);
}
