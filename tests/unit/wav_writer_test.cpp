// The WAV writer's files read back through the WAV reader.
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "wav_reader.h"

namespace {

// ADD_FAILURE only records the failure and returns, so the abort is what keeps the noreturn
// promise.
[[noreturn]] void no_failure(void*, wav_failure kind, uint32_t, const char*) {
    ADD_FAILURE() << "reader failure " << kind;
    std::abort();
}

TEST(WavWriter, WritesWhatTheReaderReads) {
    std::vector<int16_t> samples;
    // The products pass 32767 at i = 886, where 32782 becomes -32754, so negative samples are
    // covered too; 70000 samples make 140000 data bytes, a length that needs more than 16 bits.
    for (int i = 0; i < 70000; ++i) samples.push_back(static_cast<int16_t>(i * 37));
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(wav_write(file, 8000, samples.data(), samples.size()));
    // A stream open for update needs a repositioning call between writing and reading.
    std::rewind(file);
    const wav_host host = {no_failure, nullptr, false};
    auto stream = std::make_unique<wav_stream>();
    wav_stream_open(*stream, file, "t.wav", &host);
    const wav_header header = read_wav_header(*stream);
    EXPECT_EQ(header.data_length, 2 * samples.size());
    EXPECT_EQ(header.channel_count, 1);
    std::vector<int16_t> back(samples.size());
    read_mono_samples(*stream, 1, back.data(), back.size());
    EXPECT_EQ(back, samples);
    wav_stream_detach(*stream);
    std::fclose(file);

    const std::vector<uint8_t> bytes = wav_build(44100, samples.data(), 2);
    // 44 bytes come before the samples, then two samples of 2 bytes each, low byte first.
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);
    EXPECT_EQ(bytes[44] | bytes[45] << 8, 0);
    EXPECT_EQ(bytes[46] | bytes[47] << 8, 37);
}

}  // namespace
