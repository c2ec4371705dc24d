// Reads a phrase as the chip plays it.
#include "phrase_reader.h"

#include <algorithm>

uint32_t phrase_limit(const svi_image& image, size_t index) {
    const uint32_t size = static_cast<uint32_t>(image.bytes.size());
    const uint32_t start = std::min(image.phrases[index].address, size);
    uint32_t limit = size;
    for (const svi_phrase& other : image.phrases)
        if (other.address > start && other.address < limit) limit = other.address;
    return limit;
}

uint32_t read_commands(const svi_image& image, uint32_t begin, uint32_t end, bool stop_ends,
                       std::vector<phrase_item>& items) {
    const uint8_t* bytes = image.bytes.data();
    const uint32_t width = address_size(image.address_width);
    uint32_t at = begin;
    while (at < end) {
        if (is_pcm_word_start(bytes[at]) && end - at >= 2) {
            phrase_item run = {ITEM_PCM_RUN, at, 0, {}, 0, 32767, -32768};
            while (end - at >= 2 && is_pcm_word_start(bytes[at])) {
                const int16_t sample = pcm_word_sample(bytes + at);
                run.smallest_sample = std::min(run.smallest_sample, sample);
                run.largest_sample = std::max(run.largest_sample, sample);
                ++run.sample_count;
                at += 2;
            }
            run.length = at - run.address;
            items.push_back(run);
            continue;
        }
        const decoded_command command = decode_command(bytes + at, end - at, width);
        const uint32_t samples = command.kind == KIND_PLAYADPCM ? 2 * command.data_count : 0;
        items.push_back({ITEM_COMMAND, at, command.length, command, samples, 0, 0});
        at += command.length;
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
    reading.stopped = !reading.items.empty() && reading.items.back().kind == ITEM_COMMAND &&
                      reading.items.back().command.kind == KIND_STOP;
    return reading;
}
