// The report's figures against a computation of the test's own, and the
// budget's choice.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "adpcm_decoder.h"
#include "adpcm_encoder.h"
#include "voice_test_support.h"

namespace {

// A rising sweep with some noise: every step size gets used.
std::vector<float> sweep(double seconds, int rate) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    uint32_t seed = 12345;
    double phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * std::numbers::pi * (100 + 3000 * t / seconds) / rate;
        seed = seed * 1664525 + 1013904223;
        const double noise = (static_cast<double>(seed >> 8) / (1 << 24) - 0.5) * 0.02;
        out[i] = static_cast<float>((0.05 + 0.6 * t / seconds) * std::sin(phase) + noise);
    }
    return out;
}

double snr(const std::vector<double>& reference, const std::vector<int16_t>& decoded) {
    double s = 0, n = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        s += reference[i] * reference[i];
        n += (decoded[i] - reference[i]) * (decoded[i] - reference[i]);
    }
    return 10 * std::log10(s / n);
}

// The data bytes of an include: the list's hexadecimal numbers.
std::vector<uint8_t> include_bytes(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t open = s.find("_data [");
    const size_t close = s.find(']', open);
    std::vector<uint8_t> bytes;
    for (size_t at = s.find("0x", open); at < close; at = s.find("0x", at + 1))
        bytes.push_back(static_cast<uint8_t>(std::stoul(s.substr(at + 2, 2), nullptr, 16)));
    return bytes;
}

TEST(VoiceMeasure, FiguresAgreeWithAnIndependentComputation) {
    scratch_dir dir("measure");
    const std::vector<float> input = sweep(1.5, 8000);
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 8000, 1, input));
    // At the chip's rate, with the gain kept and nothing trimmed, the
    // conditioned signal is the input without its mean.
    const run_result r = run_voice({"--keep-gain", "--no-trim", "-s8", "--json", "-i", dir.file("v.inc"),
                                    dir.file("in.wav"), dir.file("out.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    double mean = 0;
    for (float x : input) mean += x;
    mean /= static_cast<double>(input.size());
    std::vector<double> reference;
    for (float x : input) reference.push_back((x - mean) * 32768);

    const std::vector<int16_t> pcm = read_wav_samples(dir.file("out.wav")).samples;
    ASSERT_EQ(pcm.size(), input.size());
    EXPECT_NEAR(json_value(r.out, "pcm", "snr_db"), snr(reference, pcm), 0.01);
    EXPECT_EQ(json_value(r.out, "pcm", "bytes"), 2.0 * 12000);

    // The compiler's ADPCM: the plain encoder over the written WAV.
    adpcm_reset();
    std::vector<uint8_t> plain;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) plain.push_back(adpcm_encode_pair(pcm[i], pcm[i + 1]));
    std::vector<int16_t> decoded(plain.size() * 2);
    adpcm_decoder decoder;
    adpcm_decode_bytes(decoder, plain.data(), plain.size(), decoded.data());
    const double plain_snr = snr(reference, decoded);
    EXPECT_NEAR(json_value(r.out, "adpcm", "snr_db"), plain_snr, 0.01);
    EXPECT_EQ(json_value(r.out, "adpcm", "bytes"), 3.0 + 6000);  // command, 16-bit count, data

    // The lookahead's bytes, as the include holds them.
    const std::vector<uint8_t> searched = include_bytes(dir.file("v.inc"));
    ASSERT_EQ(searched.size(), 6000u);
    adpcm_decoder fresh;
    adpcm_decode_bytes(fresh, searched.data(), searched.size(), decoded.data());
    const double search_snr = snr(reference, decoded);
    EXPECT_NEAR(json_value(r.out, "adpcm_search", "snr_db"), search_snr, 0.01);
    EXPECT_NEAR(json_value(r.out, "adpcm_search", "gain_db"), search_snr - plain_snr, 0.02);

    const run_result wide = run_voice({"--keep-gain", "--no-trim", "--json", "--addrwidth", "24", dir.file("in.wav")});
    EXPECT_EQ(json_value(wide.out, "adpcm", "bytes"), 4.0 + 6000);
}

TEST(VoiceMeasure, BudgetChoosesWhatFitsOrSaysByHowMuchItDoesNot) {
    scratch_dir dir("budget");
    // 1.0 s: 16000 bytes as PCM, 4003 as ADPCM.
    ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, sweep(1.0, 8000)));
    struct {
        const char* budget;
        int status;
        const char* choice;
        double over;
        bool include;
    } cases[] = {
        {"16000", 0, "pcm", 0, false},
        {"15999", 0, "adpcm", 0, true},
        {"4003", 0, "adpcm", 0, true},
        {"4002", 1, "none", 1, false},
        {"0", 1, "none", 4003, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        std::filesystem::remove(dir.file("out.wav"));
        std::filesystem::remove(dir.file("out.inc"));
        const run_result r = run_voice({"--keep-gain", "--no-trim", "--json", std::string("--budget=") + c.budget,
                                        dir.file("in.wav"), dir.file("out.wav")});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(std::string("\"choice\": \"") + c.choice + "\""), std::string::npos) << r.out;
        EXPECT_EQ(json_value(r.out, "budget", "over"), c.over);
        // Nothing is written for a sound that does not fit.
        EXPECT_EQ(std::filesystem::exists(dir.file("out.wav")), c.status == 0);
        EXPECT_EQ(std::filesystem::exists(dir.file("out.inc")), c.include);
        if (c.status) {
            EXPECT_NE(r.err.find("does not fit"), std::string::npos) << r.err;
        }
        if (c.include) {
            // The best level tried is no worse than the plain encoder.
            EXPECT_GE(json_value(r.out, "adpcm_search", "snr_db"), json_value(r.out, "adpcm", "snr_db") - 0.05);
        }
    }
    // Quiet, a budget that is not met still says why.
    const run_result quiet = run_voice({"-q", "--budget=100", dir.file("in.wav"), dir.file("out.wav")});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("does not fit the budget of 100 bytes"), std::string::npos) << quiet.err;
}

}  // namespace
