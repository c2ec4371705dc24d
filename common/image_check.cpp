// What an image holds that the chip would not play as its table says.
#include "image_check.h"

#include <cstdio>

#include "phrase_reader.h"

std::string printable_text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Reading as unsigned char keeps bytes from 0x80 up out of the control range, so UTF-8 text
    // passes unchanged. A backslash in the text is not escaped either.
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

// The index is not checked, so it must be below the number of phrases.
std::string phrase_label(const svi_image& image, size_t index) {
    return "phrase " + std::to_string(index) + " (" + printable_text(image.phrases[index].name) + ")";
}

std::vector<image_finding> check_image(const loaded_image& loaded) {
    const svi_image& image = loaded.image;
    std::vector<image_finding> findings;
    if (!size_field_matches(loaded))
        findings.push_back({FINDING_WARNING, no_phrase,
                            "the size field says " + std::to_string(image.image_size) + " bytes, the file holds " +
                                std::to_string(image.bytes.size())});
    const uint64_t table = address_table_size(image);
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        const uint32_t address = image.phrases[i].address;
        // Command data runs from the end of the table to the last byte; an address equal to the
        // image size is already outside.
        if (address < table || address >= image.bytes.size()) {
            findings.push_back({FINDING_UNPLAYABLE, i,
                                phrase_label(image, i) + ": address " + std::to_string(address) +
                                    " lies outside the image's command data"});
            // An unplayable phrase gets no further checks, and read_phrase is never called for it.
            continue;
        }
        // Equal addresses are reported too. The comparison uses the previous entry even if that
        // one was unplayable.
        if (i > 0 && address <= image.phrases[i - 1].address)
            findings.push_back({FINDING_WARNING, i,
                                phrase_label(image, i) + ": address " + std::to_string(address) +
                                    " does not ascend from the previous phrase's " +
                                    std::to_string(image.phrases[i - 1].address)});
        // Independent of the order check, so one phrase can receive both warnings.
        if (!read_phrase(image, i).stopped)
            findings.push_back({FINDING_WARNING, i, phrase_label(image, i) + " does not end in a stop"});
    }
    return findings;
}
