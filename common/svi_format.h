// The svi image file: a header naming the phrases, then the memory image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct svi_phrase {
    std::string name;  // as stored: at most 255 bytes
    uint32_t address;  // start address in the image
};

// A memory image with its phrase table, as an svi file holds it.
struct svi_image {
    uint32_t address_width = 16;  // 16 or 24
    std::vector<svi_phrase> phrases;
    std::vector<uint8_t> bytes;   // the image from address 0: address table, then command data
    uint32_t image_size = 0;      // the image size as stored; may differ from bytes.size() in a read file
};

// Bytes per phrase address for an address width of 16 or 24.
inline uint32_t address_size(uint32_t address_width) { return address_width == 24 ? 3 : 2; }

// Bytes of the address table of `phrase_count` phrases.
inline uint64_t address_table_size(const svi_image& image) {
    return uint64_t{address_size(image.address_width)} * image.phrases.size();
}

// The svi file's bytes before the command data: header, names (each cut to
// 255 bytes), size field and the address table built from the phrases.
std::string svi_build_header(const svi_image& image);
// The whole svi file: the header, then the image bytes after the address table.
std::string svi_build(const svi_image& image);

// Where and why a file is no svi image.
struct svi_error {
    uint64_t offset = 0;
    std::string what;  // the offset included
};

// Reads an svi file held in memory. False, with `error` filled, when the
// header, a name, the size field or the address table is cut off or the
// header is not that of an svi file. Command data shorter or longer than the
// size field is accepted: `bytes` holds what the file holds.
bool svi_parse(const uint8_t* data, size_t size, svi_image& image, svi_error& error);
// The same for a file read into a vector, whose storage becomes the image bytes.
bool svi_parse(std::vector<uint8_t>&& file, svi_image& image, svi_error& error);
