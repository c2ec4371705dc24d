// IMA ADPCM encoding with the standard index and step-size tables.
#include "adpcm_encoder.h"

#include "adpcm_tables.h"

int adpcm_encode_sample(adpcm_encoder& s, int16_t sample) {
    // The difference is taken from the decoder's prediction, not the previous input, so rounding
    // errors do not pile up.
    int32_t difference = sample - s.predicted_sample;
    int code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    // Each bit is worth half the one before. With step 7 and difference 10, 7 fits and leaves 3,
    // then 3 fits and leaves 0, which gives code 6.
    int32_t trial = s.step_size;
    for (int mask = 4; mask != 0; mask >>= 1) {
        if (difference >= trial) {
            code |= mask;
            difference -= trial;
        }
        trial >>= 1;
    }
    // The decoder's step, built exactly as it rebuilds it.
    s.predicted_sample += adpcm_delta(s.step_size, code);
    if (s.predicted_sample > 32767) s.predicted_sample = 32767;
    if (s.predicted_sample < -32768) s.predicted_sample = -32768;
    s.step_index += adpcm_index_adjust[code];
    if (s.step_index < 0) s.step_index = 0;
    if (s.step_index > 88) s.step_index = 88;
    s.step_size = adpcm_step_table[s.step_index];
    return code;
}

uint8_t adpcm_encode_pair(adpcm_encoder& encoder, int16_t earlier, int16_t later) {
    // Separate statements fix the order: the second code depends on the state the first one
    // leaves.
    int first = adpcm_encode_sample(encoder, earlier);
    int second = adpcm_encode_sample(encoder, later);
    return static_cast<uint8_t>(first + 16 * second);
}
