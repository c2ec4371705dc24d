// The listing: what an image holds, phrase by phrase, command by command.
#pragma once
#include <string>

#include "image_file.h"
#include "text_sink.h"

// Writes the listing of `image` (read from `file_name`); `verbose` lists
// every PCM word on its own line.
void write_listing(const loaded_image& image, const std::string& file_name, bool verbose, text_sink& out);
