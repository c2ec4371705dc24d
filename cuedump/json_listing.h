// The listing as one JSON document, for build tools and scripts.
#pragma once
#include <string>

#include "image_file.h"
#include "text_sink.h"

// Writes the document for `image` (read from `file_name`): the header of the
// listing, the warnings, and each phrase with its commands and the commands
// never played. `verbose` gives every PCM word as its own command.
void write_json_listing(const loaded_image& image, const std::string& file_name, bool verbose, text_sink& out);

// A text as a JSON string literal, quotes included. Valid UTF-8 is kept as
// it is; '"', '\\' and the control characters are escaped; every byte that
// is not part of a valid UTF-8 sequence becomes \u00XX with XX its value.
std::string json_quoted(const std::string& text);

// Bytes as upper-case hexadecimal digit pairs, without separators.
std::string hex_digits(const uint8_t* bytes, size_t count);
