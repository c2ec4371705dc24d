// Fuzz target: bytes as a sound file of any format, read by cuevoice's reader
// through libsndfile's virtual I/O (mixed or one channel, resampled), then
// conditioned and encoded as PCM and as ADPCM with lookahead.
#include <cmath>
#include <string>

#include "adpcm_search.h"
#include "audio_input.h"
#include "conditioning.h"
#include "fuzz_support.h"
#include "voice_measure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = input_hash(data, size);
    input_settings settings;
    settings.channel = static_cast<int>(hash % 3);  // mixed, the first or the second
    settings.remove_dc = (hash >> 2) & 1;
    // A compressed file may unpack into hours of sound: a few seconds do.
    settings.max_frames = 1 << 15;
    input_sound sound;
    std::string error;
    if (!read_sound_memory(data, size, settings, sound, error)) return 0;
    std::vector<float>& signal = sound.samples;
    if ((hash >> 3) & 1) high_pass(signal, 80, chip_rate);
    normalise_peak(signal, -1);
    const trim_result trim = find_trim(signal, 0.003, 400);
    signal.erase(signal.begin() + static_cast<ptrdiff_t>(trim.first + trim.count), signal.end());
    signal.erase(signal.begin(), signal.begin() + static_cast<ptrdiff_t>(trim.first));
    const quantised pcm = quantise_12_bits(signal, static_cast<dither_mode>((hash >> 4) % 3));
    snr_db(signal.data(), pcm.samples.data(), pcm.samples.size());
    measure_adpcm(pcm.samples.data(), signal.data(), pcm.samples.size(), static_cast<int>((hash >> 6) % 9));
    return 0;
}
