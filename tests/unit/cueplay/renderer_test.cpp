// The preview renderer: tone pitch, level and length, silence, sample data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "adpcm_encoder.h"
#include "chip_encoding.h"
#include "renderer.h"

namespace {

bool collect(void* context, const int16_t* samples, size_t count) {
    static_cast<std::vector<int16_t>*>(context)->insert(static_cast<std::vector<int16_t>*>(context)->end(), samples,
                                                        samples + count);
    return true;
}

// Each call also checks that rendered_length predicts the number of samples delivered. The checks
// are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<int16_t> render(const std::vector<phrase_timeline>& phrases, uint32_t rate, uint32_t gap_ms = 500) {
    std::vector<int16_t> out;
    render_settings settings{rate, gap_ms};
    std::string error;
    EXPECT_TRUE(render_phrases(phrases, settings, sample_sink{collect, &out}, error)) << error;
    EXPECT_EQ(out.size(), rendered_length(phrases, settings));
    return out;
}

// A phrase of one tone at a volume.
phrase_timeline tone_phrase(uint16_t tone, uint32_t ms, uint8_t volume) {
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "tone()");
    // Volume and duration are player state that applies to the tones played after them, so both
    // are set before the tone.
    preview_setvolume(player, volume);
    preview_setduration(player, ms);
    preview_playtone(player, tone);
    return timeline;
}

// Covers samples from begin up to but not including end; the range must not be empty, since the
// sum is divided by its length.
double rms(const std::vector<int16_t>& samples, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / (end - begin));
}

// Frequency from the sign changes between the first and the last one.
double crossing_frequency(const std::vector<int16_t>& samples, uint32_t rate) {
    // Zero counts as positive here, so a wave that touches zero without going negative adds no
    // crossing.
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0)) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    }
    // Neighbouring crossings are half a period apart, so n of them span (n - 1) / 2 periods; 881
    // crossings over one second give 440 Hz. At least two crossings are needed for the span to be
    // above zero.
    return (crossings - 1) / 2.0 / (double(last - first) / rate);
}

// An empty range counts as silent, which the gap test relies on for a gap of 0 ms.
bool all_zero(const std::vector<int16_t>& samples, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
        if (samples[i] != 0) return false;
    return true;
}

TEST(CueplayRenderer, A440ToneHasItsLengthPitchAndLevelAtEveryRate) {
    for (uint32_t rate : {8000u, 44100u, 48000u}) {
        SCOPED_TRACE(rate);
        const std::vector<int16_t> full = render({tone_phrase(1802, 1000, 15)}, rate);
        ASSERT_EQ(full.size(), rate);
        EXPECT_NEAR(crossing_frequency(full, rate), 440, 1);
        const double level = rms(full, 0, full.size());
        // A square wave's RMS equals its amplitude, so volume 15 means an amplitude of about
        // 16384.
        EXPECT_NEAR(level, 16384, 16384 * 0.05);
        const std::vector<int16_t> quieter = render({tone_phrase(1802, 1000, 7)}, rate);
        // Volume scales the amplitude linearly: 7 of 15 gives about 0.467 of the full level.
        EXPECT_NEAR(rms(quieter, 0, quieter.size()) / level, 7.0 / 15, 7.0 / 15 * 0.05);
    }
}

TEST(CueplayRenderer, TonesAreBandLimitedWithContinuousPhase) {
    // 7 ms is no whole period: the second tone goes on from mid-wave.
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    preview_setduration(player, 7);
    preview_playtone(player, 1802);
    preview_playtone(player, 1802);
    const std::vector<int16_t> out = render({timeline}, 8000);
    // 7 ms at 8000 Hz are 56 samples, about 3.08 periods of the tone, so the two tones make 112.
    ASSERT_EQ(out.size(), 112u);
    // The square wave's odd harmonics below 4 kHz (up to the 9th), nothing that would alias.
    const double frequency = 1802 / 4.096;
    // One running index covers both tones, so a phase that restarted at sample 56 would miss the
    // expected curve.
    for (size_t i = 0; i < out.size(); ++i) {
        double sum = 0;
        for (int harmonic = 1; harmonic * frequency < 4000; harmonic += 2)
            sum += std::sin(2 * M_PI * harmonic * frequency * i / 8000) / harmonic;
        // 4 / pi times the sum of sin(hx) / h over odd h is the Fourier series of a square wave of
        // amplitude 1. The ninth harmonic, at about 3959 Hz, is the last below half the sample
        // rate.
        ASSERT_NEAR(out[i], 16384 * 4 / M_PI * sum, 16) << i;
    }
}

TEST(CueplayRenderer, TimeIsCountedExactlyFromTheRunningMilliseconds) {
    // 1 ms at 44100 Hz is 44.1 samples: each boundary rounds, the total never drifts.
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    preview_setduration(player, 1);
    for (int i = 0; i < 1000; ++i) preview_playtone(player, i % 2 ? 1802 : 0);
    // Rounding each tone by itself to 44 samples would give only 44000.
    EXPECT_EQ(render({timeline}, 44100).size(), 44100u);
    // Rests add no segment: segments[0] is the tone at 1 ms and segments[1] the one at 3 ms. At 8
    // ticks per millisecond that is tick 24.
    EXPECT_EQ(timeline.segments[1].start, 24u);  // the second tone starts at 3 ms
    EXPECT_EQ(tick_to_sample(24, 44100), 132u);  // round(132.3)
    EXPECT_EQ(tick_to_sample(8, 44100), 44u);    // round(44.1)
    EXPECT_EQ(tick_to_sample(4, 44100), 22u);    // round(22.05)
    EXPECT_EQ(tick_to_sample(1, 22050), 3u);     // round(2.75625)
}

TEST(CueplayRenderer, RestsMutedTimeAndSilentVolumeRenderDigitalSilence) {
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    preview_setduration(player, 100);  // 800 samples per tone at 8000 Hz
    preview_playtone(player, 1802);    // 0 .. 800
    preview_playtone(player, 0);       // rest
    preview_mute(player, true);
    preview_playtone(player, 1802);    // muted
    preview_mute(player, false);
    preview_setvolume(player, 0);
    preview_playtone(player, 1802);    // volume 0
    // The reset leaves a duration of 0, so the next tone adds no samples, and the duration must be
    // set again before the last one.
    preview_reset(player);             // volume 15 and duration 0 again
    preview_playtone(player, 1802);    // 0 ms
    preview_setduration(player, 100);
    preview_playtone(player, 1802);    // 3200 .. 4000
    const std::vector<int16_t> out = render({timeline}, 8000);
    // Rest, muted tone and volume 0 still take their time: five tones of 800 samples each.
    ASSERT_EQ(out.size(), 4000u);
    EXPECT_GT(rms(out, 0, 800), 15000);
    EXPECT_TRUE(all_zero(out, 800, 3200));
    EXPECT_GT(rms(out, 3200, 4000), 15000);
}

TEST(CueplayRenderer, PhrasesAreSeparatedByTheGap) {
    const phrase_timeline a = tone_phrase(1802, 100, 15), b = tone_phrase(1802, 50, 15);
    for (uint32_t gap : {0u, 250u}) {
        const std::vector<int16_t> out = render({a, b}, 8000, gap);
        // There are 8 samples per millisecond, so a gap of 250 ms gives 800 + 2000 + 400 = 3200.
        ASSERT_EQ(out.size(), 800 + 8 * gap + 400);
        EXPECT_TRUE(all_zero(out, 800, 800 + 8 * gap));
        EXPECT_GT(rms(out, 800 + 8 * gap, out.size()), 15000);
    }
    EXPECT_EQ(render({a}, 8000, 250).size(), 800u);  // no gap after the last phrase
}

// PCM words of `samples` as the image stores them.
std::vector<uint8_t> pcm_words(const std::vector<int16_t>& samples) {
    // The buffer gets its full size first because put_pcm_word writes in place, two bytes per
    // sample.
    std::vector<uint8_t> words(2 * samples.size());
    for (size_t i = 0; i < samples.size(); ++i) put_pcm_word(&words[2 * i], samples[i]);
    return words;
}

std::vector<int16_t> test_sound(size_t count) {
    // The squared index makes a sine of rising frequency, and the i % 7 term adds steps from -900
    // to 900. The peak stays within 20900, so the cast to 16 bits cannot overflow.
    std::vector<int16_t> sound(count);
    for (size_t i = 0; i < count; ++i)
        sound[i] = static_cast<int16_t>(20000 * std::sin(i * i * 0.0005) + (i % 7) * 300 - 900);
    return sound;
}

TEST(CueplayRenderer, PcmWordsPlayTheirTwelveBitsUnscaled) {
    std::vector<int16_t> sound = test_sound(1001);
    // The two extremes and -1 check the sign and the cut of the low bits at the edges of the
    // range.
    sound[0] = -32768;
    sound[1] = 32767;
    sound[2] = -1;
    const std::vector<uint8_t> words = pcm_words(sound);
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    preview_setvolume(player, 3);  // does not apply to sample data
    // The count is in samples and the pointer in bytes: 500 samples take 1000 bytes, where the
    // second piece starts.
    preview_pcm(player, words.data(), 500);
    preview_pcm(player, words.data() + 1000, 501);
    const std::vector<int16_t> out = render({timeline}, 8000);
    ASSERT_EQ(out.size(), sound.size());
    // The low four bits are lost: 32767 comes back as 32752 and -1 as -16, while -32768 is
    // unchanged. At 8000 Hz each stored sample gives exactly one output sample.
    for (size_t i = 0; i < sound.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>(sound[i] & ~0xF)) << i;
}

TEST(CueplayRenderer, AdpcmPlaysWhatTheEncoderReconstructed) {
    const std::vector<int16_t> sound = test_sound(2000);
    std::vector<uint8_t> codes;
    std::vector<int16_t> reconstructed;
    // Two sounds, each encoded (and decoded) from a fresh state.
    for (size_t begin : {0u, 1000u}) {
        // A new encoder for each sound means playback must also reset its decoder at each
        // preview_adpcm call to match.
        adpcm_encoder encoder;
        for (size_t i = begin; i < begin + 1000; i += 2) {
            // predicted_sample is read right after each code, before the next call changes it.
            const int low = adpcm_encode_sample(encoder, sound[i]);
            reconstructed.push_back(static_cast<int16_t>(encoder.predicted_sample));
            const int high = adpcm_encode_sample(encoder, sound[i + 1]);
            reconstructed.push_back(static_cast<int16_t>(encoder.predicted_sample));
            // The earlier sample goes into the low four bits of the byte.
            codes.push_back(static_cast<uint8_t>(low | high << 4));
        }
    }
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    // Here the count is in bytes, two samples each, so 500 bytes play 1000 samples.
    preview_adpcm(player, codes.data(), 500);
    preview_adpcm(player, codes.data() + 500, 500);
    EXPECT_EQ(render({timeline}, 8000), reconstructed);
}

TEST(CueplayRenderer, SampleDataIsResampledToTheOutputRate) {
    // A second of a 500 Hz sine in two pieces, 100 ms muted, the second again.
    std::vector<int16_t> sine(8000);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 500 * i / 8000));
    const std::vector<uint8_t> words = pcm_words(sine);
    phrase_timeline timeline;
    preview_player player;
    preview_begin(player, timeline, "p()");
    // The split at 3999 falls inside a 16-sample period, so a break between the pieces would
    // disturb the sine.
    preview_pcm(player, words.data(), 3999);
    preview_pcm(player, words.data() + 2 * 3999, 4001);
    preview_mute(player, true);
    preview_pcm(player, words.data(), 800);
    preview_mute(player, false);
    preview_pcm(player, words.data(), 8000);
    const std::vector<int16_t> out = render({timeline}, 44100);
    ASSERT_EQ(out.size(), 2 * 44100u + 4410);
    // The second playing starts after 44100 samples of sound and 4410 muted ones, at 48510.
    for (size_t begin : {0u, 48510u}) {
        const std::vector<int16_t> played(out.begin() + begin, out.begin() + begin + 44100);
        EXPECT_NEAR(crossing_frequency(played, 44100), 500, 1);
        // A sine's RMS is its amplitude over the square root of 2, here about 11314; the outermost
        // samples next to the joins are left out.
        EXPECT_NEAR(rms(played, 100, 44000), 16000 / std::sqrt(2.0), 16000 * 0.02);
    }
    // The muted stretch must be exactly zero up to both borders, so resampling may not spill sound
    // into it.
    EXPECT_TRUE(all_zero(out, 44100, 48510));
}

}  // namespace
