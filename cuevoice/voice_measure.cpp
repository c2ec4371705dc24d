/*
 * Measures a sound as PCM or ADPCM by comparing decoded samples with the float reference, and
 * picks the form that fits a budget.
 */
#include "voice_measure.h"

#include <cmath>
#include <limits>

#include "adpcm_decoder.h"

double snr_db(const float* reference, const int16_t* decoded, size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        const double r = reference[i] * 32768.0;
        const double e = decoded[i] - r;
        signal += r * r;
        noise += e * e;
    }
    // Silence is tested first, so a silent reference gives NaN even when the decoded samples match
    // it exactly.
    if (signal <= 0) return std::numeric_limits<double>::quiet_NaN();
    if (noise <= 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(signal / noise);
}

adpcm_result measure_adpcm(const int16_t* input, const float* reference, size_t count, int level) {
    adpcm_result result;
    result.level = level;
    result.encoding = adpcm_search_encode(input, count, level);
    const std::vector<uint8_t>& bytes = result.encoding.bytes;
    // Each byte decodes to two samples, so an odd last input sample is not measured.
    std::vector<int16_t> decoded(bytes.size() * 2);
    adpcm_decoder decoder;
    adpcm_decode_bytes(decoder, bytes.data(), bytes.size(), decoded.data());
    result.snr_db = snr_db(reference, decoded.data(), decoded.size());
    return result;
}

budget_choice choose_for_budget(uint64_t budget, uint64_t pcm, uint64_t adpcm) {
    // For 800 samples and a budget of 1000, PCM needs 1600 bytes and ADPCM 403, so ADPCM is
    // chosen.
    if (pcm <= budget) return {BUDGET_PCM, pcm, 0};
    if (adpcm <= budget) return {BUDGET_ADPCM, adpcm, 0};
    return {BUDGET_TOO_SMALL, adpcm, adpcm - budget};
}
