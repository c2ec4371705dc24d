// What an image holds that the chip would not play as its table says.
#include "image_checks.h"

#include "phrase_reader.h"

std::string phrase_label(const svi_image& image, size_t index) {
    return "phrase " + std::to_string(index) + " (" + image.phrases[index].name + ")";
}

// Warnings follow table order, after the one for the size field. One phrase can add more than one,
// and an image without findings gives an empty vector.
std::vector<std::string> image_warnings(const loaded_image& loaded) {
    const svi_image& image = loaded.image;
    std::vector<std::string> warnings;
    if (!size_field_matches(loaded))
        warnings.push_back("the size field says " + std::to_string(image.image_size) + " bytes, the file holds " +
                           std::to_string(image.bytes.size()));
    const uint64_t table = address_table_size(image);
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        const uint32_t address = image.phrases[i].address;
        // The first byte after the address table is the lowest address accepted, and an address
        // equal to the data size is already outside. The continue keeps read_phrase from being
        // called with such a start.
        if (address < table || address >= image.bytes.size()) {
            warnings.push_back(phrase_label(image, i) + ": address " + std::to_string(address) +
                               " lies outside the image's command data");
            continue;
        }
        // Equal addresses also count as not ascending. The previous entry is compared even when it
        // was itself out of range.
        if (i > 0 && address <= image.phrases[i - 1].address)
            warnings.push_back(phrase_label(image, i) + ": address " + std::to_string(address) +
                               " does not ascend from the previous phrase's " +
                               std::to_string(image.phrases[i - 1].address));
        if (!read_phrase(image, i).stopped) warnings.push_back(phrase_label(image, i) + " does not end in a stop");
    }
    return warnings;
}
