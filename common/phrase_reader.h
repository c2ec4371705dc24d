// Reads a phrase as the chip plays it: command by command from its address
// until the first stop.
#pragma once
#include <cstdint>
#include <vector>

#include "chip_encoding.h"
#include "svi_format.h"

enum phrase_item_kind {
    ITEM_COMMAND,   // one command; ADPCM with its data; a byte that forms none as inline
    ITEM_PCM_RUN,   // consecutive PCM words
};

struct phrase_item {
    phrase_item_kind kind;
    uint32_t address;          // of the first byte
    uint32_t length;           // bytes
    decoded_command command;   // ITEM_COMMAND
    uint32_t sample_count;     // PCM run: words; ADPCM: two per data byte
};

struct phrase_reading {
    uint32_t start = 0;       // the phrase's address
    uint32_t limit = 0;       // where its bytes end: the next phrase's address, or the image end
    uint32_t played_end = 0;  // the first byte never played (after the stop, or limit)
    bool stopped = false;     // a stop ended it
    std::vector<phrase_item> items;  // what plays, in order
};

// The number of PCM words (at most `most`) that start at `words`.
uint32_t pcm_run_length(const uint8_t* words, uint32_t most);
// The smallest and largest sample of `count` PCM words.
void pcm_range(const uint8_t* words, uint32_t count, int16_t& smallest, int16_t& largest);

// Where the bytes of the phrase at `index` end: the lowest phrase address
// above its own, or the end of the image. Both are kept within the image.
uint32_t phrase_limit(const svi_image& image, size_t index);

// Reads the commands in [begin, end) of the image bytes (end within them); with
// `stop_ends` the reading ends after the first stop. Returns where it ended.
uint32_t read_commands(const svi_image& image, uint32_t begin, uint32_t end, bool stop_ends,
                       std::vector<phrase_item>& items);

// Reads the phrase at `index`. A start address outside the image gives an
// empty reading.
phrase_reading read_phrase(const svi_image& image, size_t index);
