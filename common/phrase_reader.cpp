// Reads a phrase as the chip plays it.
#include "phrase_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A 64-bit value loaded from memory as little-endian.
uint64_t le64(uint64_t loaded) {
    if constexpr (std::endian::native == std::endian::little) return loaded;
    uint64_t value = 0;
    // On a big-endian host the first byte in memory arrives in the top bits; this reverses the
    // eight bytes so that byte i lands at bit 8 * i.
    for (int i = 0; i < 8; ++i) value |= ((loaded >> (8 * i)) & 0xFF) << (56 - 8 * i);
    return value;
}

}  // namespace

uint32_t phrase_limit(const svi_image& image, size_t index) {
    const uint32_t size = static_cast<uint32_t>(image.bytes.size());
    // An address past the end is pulled back to the size; no other phrase then lies between start
    // and limit, so the range is empty.
    const uint32_t start = std::min(image.phrases[index].address, size);
    uint32_t limit = size;
    // The table need not be sorted, so every phrase is tried. Phrases sharing an address get the
    // same limit: with addresses 6, 20, 6 and 50 bytes, the limits are 20, 50, 20.
    for (const svi_phrase& other : image.phrases)
        if (other.address > start && other.address < limit) limit = other.address;
    return limit;
}

uint32_t pcm_run_length(const uint8_t* words, uint32_t most) {
    // Four words at a time while all four are PCM words (their first bytes' low nibbles are 0xE).
    constexpr uint64_t nibbles = 0x000F000F000F000Full;
    constexpr uint64_t pcm = 0x000E000E000E000Eull;
    uint32_t count = 0;
    while (most - count >= 4) {
        uint64_t block;
        std::memcpy(&block, words + 2 * count, sizeof block);
        // The single-word loop finishes a mixed block: of six PCM words, four are counted here and
        // two there.
        if ((le64(block) & nibbles) != pcm) break;
        count += 4;
    }
    while (count < most && is_pcm_word_start(words[2 * count])) ++count;
    return count;
}

void pcm_range(const uint8_t* words, uint32_t count, int16_t& smallest, int16_t& largest) {
    // With count 0 these starting values remain, smallest above largest.
    smallest = 32767;
    largest = -32768;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t sample = pcm_word_sample(words + 2 * i);
        smallest = sample < smallest ? sample : smallest;
        largest = sample > largest ? sample : largest;
    }
}

uint32_t read_commands(const svi_image& image, uint32_t begin, uint32_t end, bool stop_ends,
                       std::vector<phrase_item>& items) {
    const uint8_t* bytes = image.bytes.data();
    const uint32_t width = address_size(image.address_width);
    uint32_t at = begin;
    while (at < end) {
        // A lone last byte cannot be a PCM word and goes to decode_command.
        if (is_pcm_word_start(bytes[at]) && end - at >= 2) {
            const uint32_t count = pcm_run_length(bytes + at, (end - at) / 2);
            items.push_back({ITEM_PCM_RUN, at, 2 * count, {}, count});
            at += 2 * count;
            continue;
        }
        const decoded_command command = decode_command(bytes + at, end - at, width);
        const uint32_t samples = command.kind == KIND_PLAYADPCM ? 2 * command.data_count : 0;
        items.push_back({ITEM_COMMAND, at, command.length, command, samples});
        at += command.length;
        // The stop is already stored and passed, so the return value is the byte after it.
        if (stop_ends && command.kind == KIND_STOP) break;
    }
    return at;
}

phrase_reading read_phrase(const svi_image& image, size_t index) {
    phrase_reading reading;
    const uint32_t size = static_cast<uint32_t>(image.bytes.size());
    reading.start = std::min(image.phrases[index].address, size);
    reading.limit = phrase_limit(image, index);
    reading.played_end = read_commands(image, reading.start, reading.limit, true, reading.items);
    // A stop can end exactly at the limit, so the last item decides, not played_end.
    reading.stopped = !reading.items.empty() && reading.items.back().kind == ITEM_COMMAND &&
                      reading.items.back().command.kind == KIND_STOP;
    return reading;
}
