// What an image holds that the chip would not play as its table says: the
// one check that every program reading an image runs after loading it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "image_file.h"

enum image_finding_kind {
    FINDING_WARNING,     // the image plays, but not as its file says
    FINDING_UNPLAYABLE,  // the phrase cannot be played at all
};

struct image_finding {
    image_finding_kind kind;
    size_t phrase;     // the phrase concerned; no_phrase for the whole image
    std::string what;  // the message, without program or file name
};

constexpr size_t no_phrase = static_cast<size_t>(-1);

// The findings, in order: an svi size field that differs from the data; for
// each phrase, an address outside the image's command data (unplayable), an
// address that does not ascend from the previous one, no stop at its end.
std::vector<image_finding> check_image(const loaded_image& image);

// True when the svi size field matches the bytes that follow the header.
inline bool size_field_matches(const loaded_image& image) {
    return image.image.image_size == image.image.bytes.size();
}

// A phrase as messages name it: "phrase 3 (name)", control characters escaped.
std::string phrase_label(const svi_image& image, size_t index);

// A text with its control characters written as \n, \r, \t or \xNN, so that
// it stays on one line of a listing or message.
std::string printable_text(const std::string& text);
