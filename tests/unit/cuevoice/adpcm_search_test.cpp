// The lookahead encoder: standard codes, its own reconstruction, its gain,
// and the include that carries its bytes into an image.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "adpcm_decoder.h"
#include "adpcm_encoder.h"
#include "adpcm_search.h"
#include "compile_driver.h"
#include "fixtures.h"
#include "voice_test_support.h"

namespace {

// Speech-like test material: bursts of a few harmonics with a moving pitch,
// silence between them, and full-scale edges that drive the step to its top.
std::vector<int16_t> material(size_t count) {
    std::vector<int16_t> out(count);
    // The fixed seed makes the material the same on each run. Unsigned arithmetic wraps at 32
    // bits, which the generator below relies on.
    uint32_t seed = 99;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000;
        const double pitch = 120 + 40 * std::sin(2 * std::numbers::pi * 1.3 * t);
        double x = 0;
        for (int h = 1; h <= 6; ++h) x += std::sin(2 * std::numbers::pi * pitch * h * t) / h;
        // The half wave at 2.5 Hz is clipped at zero, so a burst of 0.2 s alternates with 0.2 s in
        // which only the noise is left.
        const double envelope = std::max(0.0, std::sin(2 * std::numbers::pi * 2.5 * t));
        seed = seed * 1664525 + 1013904223;
        // The top 16 bits of the seed give 0 to 65535, so the noise spans -512 to just under 512
        // and the pauses are never quite silent.
        x = x * envelope * 9000 + (static_cast<double>(seed >> 16) - 32768) / 64;
        // The first 40 samples of each block of 3000 are replaced: samples 0 to 39 are -32768,
        // 3000 to 3039 are 32767, and so on in turn.
        if (i % 3000 < 40) x = (i / 3000) % 2 ? 32767 : -32768;
        out[i] = static_cast<int16_t>(std::clamp(x, -32768.0, 32767.0));
    }
    return out;
}

// The length comes from the decoded signal, so the reference may be longer, as with 16001 samples
// against 16000, but never shorter.
double snr(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
    double s = 0, n = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        const double r = reference[i], e = decoded[i] - r;
        s += r * r;
        n += e * e;
    }
    return 10 * std::log10(s / n);
}

TEST(AdpcmSearch, AnyStandardDecoderRebuildsTheEncodersOwnReconstruction) {
    const std::vector<int16_t> input = material(16001);  // odd: the last sample is dropped
    double plain_snr = 0;
    for (int level : {0, 1, 2, 8, highest_search_level}) {
        SCOPED_TRACE(level);
        // A byte carries two samples, so 16001 samples give 8000 bytes and the decoder fills 16000
        // samples.
        const adpcm_encoding e = adpcm_search_encode(input.data(), input.size(), level);
        ASSERT_EQ(e.bytes.size(), 8000u);
        std::vector<int16_t> decoded(16000);
        // Each level needs a fresh decoder, because decoding carries its state from one byte to
        // the next.
        adpcm_decoder decoder;
        adpcm_decode_bytes(decoder, e.bytes.data(), e.bytes.size(), decoded.data());
        EXPECT_EQ(decoded, e.reconstruction);
        const double level_snr = snr(input, decoded);
        if (level == 0) {
            // Level 0 is the compiler's encoder, byte for byte.
            adpcm_reset();
            // The pairs go in from the first on, since the encoder keeps its state between calls
            // and starts from the reset above.
            for (size_t i = 0; i < e.bytes.size(); ++i)
                ASSERT_EQ(e.bytes[i], adpcm_encode_pair(input[2 * i], input[2 * i + 1])) << "byte " << i;
            // Level 0 has to stay first in the list: the levels from 2 up are measured against
            // this figure.
            plain_snr = level_snr;
        } else if (level >= 2) {
            EXPECT_GT(level_snr, plain_snr + 0.5);
        }
    }
}

TEST(AdpcmSearch, EmptyAndSingleSampleSoundsHaveNoData) {
    const int16_t one = 1000;
    EXPECT_TRUE(adpcm_search_encode(&one, 0, 8).bytes.empty());
    EXPECT_TRUE(adpcm_search_encode(&one, 1, 8).bytes.empty());
}

// Compiles `script` in the directory with cuegen in-process; returns its status.
int compile(const scratch_dir& dir, const std::string& script) {
    // No case expects -1, so a script that cannot be written fails the caller's check of the
    // status.
    if (!write_text_file(dir.file("s.svs"), script)) return -1;
    // The arguments are strings of their own because argv needs writable characters that live
    // until the call returns.
    std::string program = "cuegen", input = dir.file("s.svs"), output = dir.file("s.svi");
    char* argv[] = {program.data(), input.data(), output.data(), nullptr};
    return cuegen_main(3, argv);
}

// The written WAV as PCM words (when asked for), then the include's sound.
std::string script_for(int address_width, const std::string& name, bool with_pcm) {
    return "#include \"v.inc\"\n"
           "sequence hello\n" + std::string(with_pcm ? "    playPCM(\"out.wav\");\n" : "") +
           "    setvolume(9);\n    " + name + ";\n    stop;\nend\n"
           "playlist\n    addrwidth = " + std::to_string(address_width) + ";\n    memsize = " +
           (address_width == 16 ? "65536" : "16000000") + ";\n"
           "    hello;\nend\n";
}

TEST(AdpcmSearch, CuegenCompilesTheIncludeIntoOneAdpcmCommand) {
    scratch_dir dir("include");
    struct {
        double seconds;
        int address_width;
        // 17 s at 8000 Hz are 136000 samples or 68000 data bytes, more than a 16-bit count can
        // express, so that sound compiles only with 24-bit addresses.
        int status;  // of cuegen
    } cases[] = {{0.5, 16, 0}, {0.5, 24, 0}, {17.0, 24, 0}, {17.0, 16, 255}, {0.0001, 16, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, addrwidth " + std::to_string(c.address_width));
        std::vector<float> sound = sine(440, 0.5, c.seconds, 8000);
        // A tenth of a millisecond is less than one sample period; the file still gets one sample,
        // which makes a command with a count of 0.
        if (sound.empty()) sound.push_back(0.25f);
        ASSERT_TRUE(write_sound(dir.file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, sound));
        const run_result r = run_voice({"--no-trim", "--adpcm-search=2", "--name=say_it", "--include",
                                        dir.file("v.inc"), dir.file("in.wav"), dir.file("out.wav")});
        ASSERT_EQ(r.status, 0) << r.err;
        // An image left by the case before would otherwise hide that this compilation wrote none.
        std::filesystem::remove(dir.file("s.svi"));
        const bool with_pcm = c.seconds < 1;
        ASSERT_EQ(compile(dir, script_for(c.address_width, "say_it", with_pcm)), c.status);
        if (c.status) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("s.svi")));
            continue;
        }
        // The image holds setvolume, the command, its count, the data and the stop.
        const std::vector<uint8_t> svi = read_file(dir.file("s.svi"));
        // Trimming is off and the input is already at 8000 Hz, so the sample count is that of the
        // input.
        const size_t count = sound.size() / 2;
        // The count is stored low byte first: 2000 is D0 07, and 68000 with 24-bit addresses is A0
        // 09 01.
        std::vector<uint8_t> expected = {0x98, 0x1A, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
        if (c.address_width == 24) expected.push_back(static_cast<uint8_t>(count >> 16));
        const size_t header = expected.size();
        const auto at = std::search(svi.begin(), svi.end(), expected.begin(), expected.end());
        ASSERT_NE(at, svi.end());
        // Before it, the PCM words play the written samples exactly.
        std::vector<int16_t> written;
        if (with_pcm) written = read_wav_samples(dir.file("out.wav")).samples;
        // The PCM words end right where the match begins, at two bytes a sample, so their start is
        // found by counting back.
        const size_t words = static_cast<size_t>(at - svi.begin()) - 2 * written.size();
        for (size_t i = 0; i < written.size(); ++i) {
            ASSERT_EQ(written[i] & 15, 0);
            // A word keeps the sample's upper 12 bits, has 0xE in its low four bits and is stored
            // low byte first: 0x1230 becomes 3E 12.
            ASSERT_EQ(svi[words + 2 * i], (written[i] & 0xF0) | 0x0E);
            ASSERT_EQ(svi[words + 2 * i + 1], static_cast<uint8_t>(static_cast<uint16_t>(written[i]) >> 8));
        }
        const size_t data = static_cast<size_t>(at - svi.begin()) + header;
        // One byte follows the data, so nothing else may stand between the sound and the end of
        // the image.
        ASSERT_EQ(svi.size(), data + count + 1);
        EXPECT_EQ(svi.back(), 0x01);
        // The data decodes to a tone at 440 Hz.
        std::vector<int16_t> decoded(2 * count);
        adpcm_decoder decoder;
        adpcm_decode_bytes(decoder, svi.data() + data, count, decoded.data());
        // The one-sample case has no data to measure; 2000 and 68000 bytes both pass this limit.
        if (count > 1000) {
            EXPECT_NEAR(zero_crossing_frequency(decoded.data(), decoded.size(), 8000), 440, 0.5);
        }
    }
}

}  // namespace
