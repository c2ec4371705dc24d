// What an image holds that the chip would not play as its table says.
#pragma once
#include <string>
#include <vector>

#include "image_file.h"

// Warnings: an svi size field that differs from the data, phrase addresses
// outside the image or not ascending, phrases that do not end in a stop.
std::vector<std::string> image_warnings(const loaded_image& image);

// True when the svi size field matches the bytes that follow the header.
inline bool size_field_matches(const loaded_image& image) {
    return image.image.image_size == image.image.bytes.size();
}

// A phrase as messages name it: "phrase 3 (name)".
std::string phrase_label(const svi_image& image, size_t index);
