// The listing: what an image holds, phrase by phrase, command by command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_file.h"
#include "phrase_reader.h"
#include "text_sink.h"

// The time commands play: tone durations in milliseconds, and samples at
// 8000 Hz (PCM words and ADPCM).
struct playing_time {
    uint64_t milliseconds = 0;
    uint64_t samples = 0;
};
playing_time items_playing_time(const std::vector<phrase_item>& items);

// Writes the listing of `image` (read from `file_name`); `verbose` lists
// every PCM word on its own line.
void write_listing(const loaded_image& image, const std::string& file_name, bool verbose, text_sink& out);
