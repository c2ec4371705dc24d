// 16-bit mono PCM WAV output.
#include "wav_writer.h"

#include <algorithm>

namespace {

// Encodes 16-bit samples as a mono PCM WAV, written to an open file or built in memory. Both
// whole-file paths take their header from wav_header_bytes and their sample bytes from
// put_samples, so the layout is the same. wav_write_samples adds no header.
constexpr size_t block_samples = 32768;

// Shifting makes the byte order independent of the host: 0x46464952 with count 4 is stored as 52
// 49 46 46, the letters RIFF.
void put_le(uint8_t* at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_samples(uint8_t* out, const int16_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) put_le(out + 2 * i, static_cast<uint16_t>(samples[i]), 2);
}

}  // namespace

std::array<uint8_t, 44> wav_header_bytes(uint32_t rate, uint64_t sample_count) {
    // Clamping before doubling keeps both size fields within 32 bits: 2147483629 samples give
    // 4294967258 data bytes, and 36 more make 4294967294.
    const uint32_t data_length = static_cast<uint32_t>(std::min(sample_count, wav_max_samples) * 2);
    std::array<uint8_t, 44> h{};
    put_le(h.data(), 0x46464952, 4);  // "RIFF"
    put_le(h.data() + 4, 36 + data_length, 4);
    put_le(h.data() + 8, 0x45564157, 4);   // "WAVE"
    put_le(h.data() + 12, 0x20746D66, 4);  // "fmt "
    put_le(h.data() + 16, 16, 4);
    put_le(h.data() + 20, 1, 2);  // PCM
    put_le(h.data() + 22, 1, 2);  // mono
    put_le(h.data() + 24, rate, 4);
    put_le(h.data() + 28, rate * 2, 4);
    put_le(h.data() + 32, 2, 2);
    put_le(h.data() + 34, 16, 2);
    put_le(h.data() + 36, 0x61746164, 4);  // "data"
    put_le(h.data() + 40, data_length, 4);
    return h;
}

bool wav_write_samples(FILE* file, const int16_t* samples, size_t count) {
    uint8_t block[2 * block_samples];
    while (count) {
        const size_t n = std::min(count, block_samples);
        put_samples(block, samples, n);
        // After a short write, the blocks written earlier stay in the file.
        if (std::fwrite(block, 1, 2 * n, file) != 2 * n) return false;
        samples += n;
        count -= n;
    }
    return true;
}

bool wav_write(FILE* file, uint32_t rate, const int16_t* samples, size_t count) {
    // Checked before the header goes out, so a refused call writes nothing.
    if (count > wav_max_samples) return false;
    const std::array<uint8_t, 44> header = wav_header_bytes(rate, count);
    return std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
           wav_write_samples(file, samples, count);
}

std::vector<uint8_t> wav_build(uint32_t rate, const int16_t* samples, size_t count) {
    const std::array<uint8_t, 44> header = wav_header_bytes(rate, count);
    std::vector<uint8_t> out(header.begin(), header.end());
    out.resize(header.size() + 2 * count);
    put_samples(out.data() + header.size(), samples, count);
    return out;
}
