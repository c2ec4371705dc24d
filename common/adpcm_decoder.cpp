// IMA ADPCM decoding with the standard index and step-size tables.
#include "adpcm_decoder.h"

#include "adpcm_tables.h"

// The prediction and step index carry over from call to call, so codes must arrive in the order
// they were encoded.
int16_t adpcm_decode_sample(adpcm_decoder& decoder, int code) {
    // The delta uses the step index left by the previous code; this code's adjustment only affects
    // the next sample.
    int32_t sample = decoder.predicted_sample + adpcm_delta(adpcm_step_table[decoder.step_index], code);
    if (sample > 32767) sample = 32767;
    if (sample < -32768) sample = -32768;
    decoder.predicted_sample = sample;
    int32_t index = decoder.step_index + adpcm_index_adjust[code & 15];
    // Clamping keeps the next call's lookup inside the 0 to 88 range of step indexes.
    if (index < 0) index = 0;
    if (index > 88) index = 88;
    decoder.step_index = index;
    return static_cast<int16_t>(sample);
}

void adpcm_decode_bytes(adpcm_decoder& decoder, const uint8_t* bytes, size_t count, int16_t* samples) {
    for (size_t i = 0; i < count; ++i) {
        samples[2 * i] = adpcm_decode_sample(decoder, bytes[i] & 0x0F);
        samples[2 * i + 1] = adpcm_decode_sample(decoder, bytes[i] >> 4);
    }
}
