// What conditioning does to a sound: resampling, channels, level, trimming
// and the 12 bits of the chip's PCM words.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "voice_test_support.h"

namespace {

// The amplitude is in 16-bit sample units: 16384 gives -6.02 dB. It must be above zero for a
// finite result.
double dbfs(double amplitude) { return 20 * std::log10(amplitude / 32768); }

// Interleaves channels of equal length.
std::vector<float> interleave(const std::vector<std::vector<float>>& channels) {
    // {l0, l1} and {r0, r1} become l0 r0 l1 r1. At least one channel is needed, and the first
    // one's length is used for all, so a shorter one would be read past its end.
    std::vector<float> out;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& c : channels) out.push_back(c[i]);
    return out;
}

struct format_case {
    const char* file;
    // A libsndfile format: the container combined with the sample encoding.
    int format;
    int rate;
    int channels;
};

TEST(VoiceConditioning, ResampledToneKeepsItsFrequencyAndLevel) {
    const format_case cases[] = {
        {"stereo48k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 2},
        {"mono44k.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 44100, 1},
        {"float22k.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1},
        {"int32_96k.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 96000, 2},
        {"mono8k.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1},
        {"extensible32k.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 32000, 2},
    };
    scratch_dir dir("resample");
    for (const format_case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<float> tone = sine(997, 0.5, 2.0, c.rate);  // -6.02 dBFS
        // Both channels of a stereo file carry the same tone, so mixing them leaves the level at
        // 0.5 and one expectation serves all cases.
        ASSERT_TRUE(write_sound(dir.file(c.file), c.format, c.rate, c.channels,
                                c.channels == 2 ? interleave({tone, tone}) : tone));
        // Normalising would hide a level error of the resampler, and trimming would change the
        // length checked below.
        const run_result r = run_voice({"--keep-gain", "--no-trim", dir.file(c.file), dir.file("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        const read_back out = read_wav_samples(dir.file("out.wav"));
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.rate, 8000);
        EXPECT_EQ(out.channels, 1);
        EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // 2 s at 8000 Hz are 16000 samples whatever the input rate; the resampler may be off by
        // two at the ends.
        EXPECT_NEAR(static_cast<double>(out.samples.size()), 16000, 2);
        // The middle second, away from the filter's edges.
        const int16_t* middle = out.samples.data() + 4000;
        EXPECT_NEAR(zero_crossing_frequency(middle, 8000, 8000), 997, 0.05);
        // Both sides are in dB: half of full scale is -6.02 dBFS, and 0.05 dB is about 0.6 percent
        // in amplitude.
        EXPECT_NEAR(dbfs(tone_amplitude(middle, 8000, 997, 8000)), 20 * std::log10(0.5), 0.05);
    }
}

TEST(VoiceConditioning, ChannelsAreMixedOrOneIsTaken) {
    scratch_dir dir("channels");
    // Each channel has a frequency of its own, so the output's spectrum tells which channels went
    // into it.
    const std::vector<float> left = sine(500, 0.4, 1.0, 16000), right = sine(1500, 0.4, 1.0, 16000);
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2, interleave({left, right})));
    struct {
        std::vector<std::string> option;
        // Mixing takes the mean, so a tone present in one channel only drops from 0.4 to 0.2; a
        // channel taken alone keeps 0.4 and the other tone vanishes.
        double at_500, at_1500;  // amplitudes relative to full scale
    } cases[] = {{{}, 0.2, 0.2}, {{"--channel=1"}, 0.4, 0}, {{"-c", "2"}, 0, 0.4}};
    for (const auto& c : cases) {
        std::vector<std::string> args = c.option;
        for (const char* a : {"--keep-gain", "--no-trim"}) args.push_back(a);
        args.push_back(dir.file("in.wav"));
        args.push_back(dir.file("out.wav"));
        const run_result r = run_voice(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const read_back out = read_wav_samples(dir.file("out.wav"));
        // The first 1000 samples are left out to stay clear of the filter's edge. The 6000 after
        // them hold 375 cycles of 500 Hz and 1125 of 1500 Hz, whole numbers, so neither tone leaks
        // into the other's figure.
        EXPECT_NEAR(tone_amplitude(out.samples.data() + 1000, 6000, 500, 8000) / 32768, c.at_500, 0.002);
        EXPECT_NEAR(tone_amplitude(out.samples.data() + 1000, 6000, 1500, 8000) / 32768, c.at_1500, 0.002);
    }
    // Channels count from 1, so 3 is the first number a stereo file does not have.
    const run_result r = run_voice({"--channel=3", dir.file("in.wav"), dir.file("no.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no channel 3: the file has 2 channels"), std::string::npos) << r.err;
}

TEST(VoiceConditioning, RemovesDcAndNormalisesThePeak) {
    scratch_dir dir("level");
    std::vector<float> signal = sine(300, 0.1, 1.0, 8000);
    // The signal now runs from 0.1 to 0.3. If the level were set before the offset is removed, the
    // peak would be taken as 0.3 and the tone would come out too quiet.
    for (float& x : signal) x += 0.2f;  // an offset twice the tone
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, signal));
    for (double peak : {-1.0, -12.0}) {
        const std::string level = std::to_string(peak);
        const run_result r = run_voice({"--normalize=" + level, "--no-trim", "--json", dir.file("in.wav"),
                                        dir.file("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        const read_back out = read_wav_samples(dir.file("out.wav"));
        double sum = 0, largest = 0;
        for (int16_t s : out.samples) {
            sum += s;
            largest = std::max(largest, std::fabs(s));
        }
        // The mean is in 16-bit units, so 2 is an eighth of a 12-bit step.
        EXPECT_NEAR(sum / static_cast<double>(out.samples.size()), 0, 2);
        // Within one 12-bit step of the wanted peak.
        EXPECT_NEAR(largest, 32768 * std::pow(10, peak / 20), 24) << level;
        EXPECT_NEAR(json_value(r.out, "output", "peak_dbfs"), peak, 0.1);
        // The tone's peak of 0.1 is -20 dBFS, so reaching -1 takes 19 dB and reaching -12 takes 8
        // dB.
        EXPECT_NEAR(json_value(r.out, "output", "gain_db"), peak + 20, 0.1);  // from 0.1 to the peak
    }
}

TEST(VoiceConditioning, TrimmingKeepsItsMargins) {
    scratch_dir dir("trim");
    // Half a second of silence, a quarter second of tone, half a second of silence.
    std::vector<float> signal(4000, 0.0f);
    const std::vector<float> tone = sine(400, 0.5, 0.25, 8000);
    signal.insert(signal.end(), tone.begin(), tone.end());
    // The signal is 4000 + 2000 + 4000 = 10000 samples long.
    signal.resize(signal.size() + 4000, 0.0f);
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, signal));
    // The tone's first and last samples above -40 dBFS.
    size_t loud_first = 0, loud_last = signal.size() - 1;
    while (std::fabs(signal[loud_first]) <= 0.01) ++loud_first;
    while (std::fabs(signal[loud_last]) <= 0.01) --loud_last;
    // 1000 ms ask for 8000 samples, more than the silence on either side has, so this case checks
    // that the margin stops at the recording's ends.
    for (int margin_ms : {0, 50, 100, 1000}) {
        SCOPED_TRACE(margin_ms);
        const run_result r = run_voice({"--dither=none", "--keep-gain", "--margin", std::to_string(margin_ms),
                                        "--trim=-40", dir.file("in.wav"), dir.file("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<int16_t> out = read_wav_samples(dir.file("out.wav")).samples;
        // There are 8 samples to the millisecond: 50 ms are 400 samples.
        const size_t margin = static_cast<size_t>(margin_ms) * 8;
        // One margin before and after the loud part, as far as the recording reaches.
        size_t first = 0, last = out.size() - 1;
        while (first < out.size() && std::abs(out[first]) <= 328) ++first;
        while (last > 0 && std::abs(out[last]) <= 328) --last;
        // The limit of 328 used for the search above is the same -40 dBFS in 16-bit units, 0.01 *
        // 32768 rounded up.
        EXPECT_EQ(first, std::min(margin, loud_first));
        EXPECT_EQ(out.size() - 1 - last, std::min(margin, signal.size() - 1 - loud_last));
        // The length is the loud part from first to last plus both margins, each cut to the
        // silence there is.
        EXPECT_EQ(out.size(), last - first + 1 + std::min(margin, loud_first) +
                                  std::min(margin, signal.size() - 1 - loud_last));
    }
}

// The residual of a fitted tone: what is not the tone.
std::vector<double> residual(const std::vector<int16_t>& samples, double frequency) {
    // A least-squares fit of a sine and a cosine, which together match a tone of any phase.
    // Fitting the two separately is exact only when they are orthogonal, as over a whole number of
    // cycles: 16000 samples of 500 Hz are 1000 cycles.
    double ss = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * frequency * i / 8000;
        ss += std::sin(w) * std::sin(w);
        cc += std::cos(w) * std::cos(w);
        xs += samples[i] * std::sin(w);
        xc += samples[i] * std::cos(w);
    }
    std::vector<double> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const double w = 2 * std::numbers::pi * frequency * i / 8000;
        // The frequency must lie strictly between 0 and 4000 Hz, since at either end the sine is
        // zero at the samples and its sum of squares no longer a usable divisor.
        out[i] = samples[i] - xs / ss * std::sin(w) - xc / cc * std::cos(w);
    }
    return out;
}

TEST(VoiceConditioning, DitherTurnsTruncationDistortionIntoNoise) {
    scratch_dir dir("dither");
    // -70 dBFS is a peak of about 10.4 in 16-bit units, where a 12-bit step is 16. That is above
    // half a step, so plain rounding turns the tone into a wave of -16, 0 and 16 instead of
    // silence. The input file holds floats because 16-bit samples would already round it.
    const double amplitude = std::pow(10, -70.0 / 20);  // below one 12-bit step
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1,
                            sine(500, amplitude, 2.0, 8000, 0.3)));
    std::vector<int16_t> outputs[3];
    const char* modes[] = {"none", "tpdf", "shaped"};
    for (int m = 0; m < 3; ++m) {
        const run_result r = run_voice({std::string("--dither=") + modes[m], "--keep-gain", "--no-trim",
                                        dir.file("in.wav"), dir.file("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        outputs[m] = read_wav_samples(dir.file("out.wav")).samples;
        // The mask also works for negative samples: -16 ends in four zero bits in two's
        // complement.
        for (int16_t s : outputs[m]) ASSERT_EQ(s & 15, 0) << "not a 12-bit value";
    }
    const double wanted = amplitude * 32768;
    const auto level = [](const std::vector<int16_t>& s, double f) {
        return tone_amplitude(s.data(), s.size(), f, 8000);
    };
    // Plain rounding: a stepped wave whose odd harmonics are strong.
    EXPECT_GT(level(outputs[0], 1500), 0.1 * level(outputs[0], 500));
    // Dithered: the tone at its level, harmonics no more than the noise.
    for (int m : {1, 2}) {
        SCOPED_TRACE(modes[m]);
        // Dither has to keep the level of a tone smaller than one step, here to within 1 dB.
        EXPECT_NEAR(20 * std::log10(level(outputs[m], 500) / wanted), 0, 1.0);
        // Shaped noise is stronger at high frequencies by |1 - e^-jw|.
        for (double harmonic : {1500.0, 2500.0, 3500.0}) {
            // With w = 2 pi f / 8000, |1 - e^-jw| equals 2 sin(pi f / 8000): about 1.11 at 1500
            // Hz, 1.66 at 2500 Hz and 1.96 at 3500 Hz, so the limit rises with the harmonic.
            const double shaping = m == 2 ? 2 * std::sin(std::numbers::pi * harmonic / 8000) : 1.0;
            EXPECT_LT(level(outputs[m], harmonic), 0.03 * wanted * shaping) << harmonic;
        }
    }
    // The noise of plain TPDF is white; shaped noise has little low-frequency
    // energy: the sum of neighbours (a low-pass) keeps about 2x, or 1x, its power.
    for (int m : {1, 2}) {
        // The tone would outweigh the low-frequency noise in the sums below, so it is taken out
        // first.
        const std::vector<double> e = residual(outputs[m], 500);
        double power = 0, low = 0;
        for (size_t i = 1; i < e.size(); ++i) {
            power += e[i] * e[i];
            // For white noise of variance v, neighbours are uncorrelated and the sum has 2v, a
            // ratio of 2. Noise shaped by a first difference has variance 2v and a covariance of
            // -v between neighbours, so the sum has 4v - 2v = 2v, a ratio of 1.
            low += (e[i] + e[i - 1]) * (e[i] + e[i - 1]);
        }
        EXPECT_NEAR(low / power, m == 1 ? 2.0 : 1.0, 0.15) << modes[m];
    }
}

TEST(VoiceConditioning, HighPassRemovesRumbleOnlyWhenAsked) {
    scratch_dir dir("highpass");
    std::vector<float> signal = sine(40, 0.3, 1.0, 8000);
    const std::vector<float> voice = sine(1000, 0.3, 1.0, 8000);
    // The two tones add up to 0.6 at most, so the 16-bit file does not clip.
    for (size_t i = 0; i < signal.size(); ++i) signal[i] += voice[i];
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, signal));
    for (bool filtered : {false, true}) {
        std::vector<std::string> args = {"--keep-gain", "--no-trim", dir.file("in.wav"), dir.file("out.wav")};
        // The option goes in front so that the two file names stay last.
        if (filtered) args.insert(args.begin(), "--highpass=200");
        ASSERT_EQ(run_voice(args).status, 0);
        const std::vector<int16_t> out = read_wav_samples(dir.file("out.wav")).samples;
        // The 4000 samples after the first 2000 skip the filter's start and hold 20 whole cycles
        // of 40 Hz and 500 of 1000 Hz.
        const double rumble = tone_amplitude(out.data() + 2000, 4000, 40, 8000) / 32768;
        const double tone = tone_amplitude(out.data() + 2000, 4000, 1000, 8000) / 32768;
        EXPECT_NEAR(tone, 0.3, 0.01);
        // 40 Hz is 2.3 octaves below 200 Hz: about 28 dB down at 12 dB per octave.
        EXPECT_NEAR(rumble, filtered ? 0.3 * std::pow(10, -28.0 / 20) : 0.3, filtered ? 0.006 : 0.01);
    }
}

}  // namespace

namespace {

TEST(VoiceConditioning, BrokenFloatValuesBecomeLimitedSound) {
    scratch_dir dir("float_limits");
    // Values near the float limit and NaN, as a broken float file may hold.
    std::vector<float> signal = sine(200, 0.5, 0.5, 8000);
    signal[100] = 3e38f;
    signal[200] = -3e38f;
    signal[300] = NAN;
    signal[400] = INFINITY;
    // The rate given is 44100, not the 8000 the tone was made for, so the broken values also pass
    // through the resampler, where one NaN or infinity could spread to its neighbours.
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, signal));
    const run_result r = run_voice({"--json", "-s4", dir.file("in.wav"), dir.file("out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    // One NaN or infinity left in the signal would carry into the sums of the ratio, so a finite
    // figure covers every sample that was measured.
    EXPECT_TRUE(std::isfinite(json_value(r.out, "pcm", "snr_db"))) << r.out;
    EXPECT_TRUE(std::isfinite(json_value(r.out, "adpcm_search", "snr_db"))) << r.out;
    // No level option is given, so this is the default peak; the huge values must not upset the
    // gain that leads to it.
    EXPECT_EQ(json_value(r.out, "output", "peak_dbfs"), -1.0);
}

}  // namespace
