// The svi image file: build and parse.
#include "svi_format.h"

#include <algorithm>
#include <cstdio>

#include "byte_order.h"

namespace {

// Appends `count` bytes of a little-endian number.
void put_le(std::string& out, uint32_t value, uint32_t count) {
    // The lowest byte goes first and bits beyond `count` bytes are dropped: 0x12345 in 2 bytes
    // becomes 45 23.
    for (uint32_t i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t load_le(const uint8_t* p, uint32_t count) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
    return value;
}

bool fail(svi_error& error, uint64_t offset, const std::string& what) {
    error.offset = offset;
    error.what = what + " at byte " + std::to_string(offset);
    return false;
}

}  // namespace

std::string svi_build_header(const svi_image& image) {
    const uint32_t width = address_size(image.address_width);
    std::string out;
    out += '\0';
    out += static_cast<char>(image.address_width == 16 ? 0 : 1);
    // The count field has two bytes, so the header can describe at most 65535 phrases.
    put_le(out, static_cast<uint32_t>(image.phrases.size()), 2);
    for (const svi_phrase& phrase : image.phrases) {
        // The length is stored in a single byte, hence the cut at 255.
        const size_t length = std::min<size_t>(phrase.name.size(), 255);
        out += static_cast<char>(length);
        out.append(phrase.name, 0, length);
    }
    // The size field comes from image_size, not bytes.size(), so a parsed image keeps the size its
    // file stated.
    put_le(out, image.image_size, 4);
    for (const svi_phrase& phrase : image.phrases) put_le(out, phrase.address, width);
    return out;
}

std::string svi_build(const svi_image& image) {
    std::string out = svi_build_header(image);
    // The header already ends with the address table, which is also the start of the image, so
    // those bytes are skipped here: three phrases with 24-bit addresses skip 9.
    const uint64_t table = address_table_size(image);
    if (image.bytes.size() > table)
        out.append(reinterpret_cast<const char*>(image.bytes.data()) + table, image.bytes.size() - table);
    return out;
}

namespace {

// Reads everything before the image bytes; `start` is where they begin.
bool parse_header(const uint8_t* data, size_t size, svi_image& image, svi_error& error, size_t& start) {
    if (size < 4) return fail(error, size, "header cut off");
    if (data[0] != 0) return fail(error, 0, "not an svi image: no 0x00");
    if (data[1] > 1) {
        char text[64];
        std::snprintf(text, sizeof text, "unknown address width flag 0x%02X", data[1]);
        return fail(error, 1, text);
    }
    // Earlier failures leave the caller's image as it was; a later one leaves it partly filled.
    image = svi_image{};
    image.address_width = data[1] ? 24 : 16;
    const uint32_t count = load_le16(data + 2);
    image.phrases.resize(count);
    size_t position = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (position >= size) return fail(error, position, "name of phrase " + std::to_string(i) + " cut off");
        const size_t length = data[position];
        // position is below size here, so the subtraction cannot wrap. A name may end exactly at
        // the file's end, and position never exceeds size.
        if (size - position - 1 < length)
            return fail(error, position, "name of phrase " + std::to_string(i) + " runs past the end of the file");
        image.phrases[i].name.assign(reinterpret_cast<const char*>(data) + position + 1, length);
        position += 1 + length;
    }
    if (size - position < 4) return fail(error, position, "image size field cut off");
    image.image_size = load_le32(data + position);
    position += 4;
    const uint32_t width = address_size(image.address_width);
    const uint64_t table = uint64_t{width} * count;
    if (size - position < table) return fail(error, position, "address table cut off");
    for (uint32_t i = 0; i < count; ++i) image.phrases[i].address = load_le(data + position + uint64_t{width} * i, width);
    // The table belongs to the image, so start is before it: one 16-bit phrase with a three-letter
    // name gives 4 + 4 + 4 = 12, the table taking bytes 12 and 13.
    start = position;
    return true;
}

}  // namespace

bool svi_parse(const uint8_t* data, size_t size, svi_image& image, svi_error& error) {
    size_t start = 0;
    if (!parse_header(data, size, image, error, start)) return false;
    image.bytes.assign(data + start, data + size);
    return true;
}

bool svi_parse(std::vector<uint8_t>&& file, svi_image& image, svi_error& error) {
    size_t start = 0;
    // The names and addresses are copied into image before the erase below overwrites the header;
    // on failure the caller's vector is not touched.
    if (!parse_header(file.data(), file.size(), image, error, start)) return false;
    // The image bytes stay where the file was read: the header is moved out of the way.
    file.erase(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
    image.bytes = std::move(file);
    return true;
}
