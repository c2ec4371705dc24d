// Image files as the tools read them: svi or Intel HEX, told apart by content.
#include "image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "intel_hex.h"
#include "large_buffer.h"

namespace {

bool error(const image_host& host, const std::string& what) {
    host.report(host.context, true, what);
    return false;
}

std::string width_text(uint32_t width) { return "-a" + std::to_string(width); }

// The phrase table of a HEX image: the first address ends the table.
bool derive_phrases(const image_host& host, svi_image& image) {
    const uint32_t width = address_size(image.address_width);
    if (image.bytes.size() < width) return error(host, "image too short for an address table");
    uint32_t first = 0;
    for (uint32_t i = 0; i < width; ++i) first |= static_cast<uint32_t>(image.bytes[i]) << (8 * i);
    if (first == 0 || first % width != 0 || first > image.bytes.size())
        return error(host, "inconsistent address table: the first phrase address " + std::to_string(first) +
                               " is no multiple of " + std::to_string(width) + " within the image");
    const uint32_t count = first / width;
    image.phrases.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t address = 0;
        for (uint32_t b = 0; b < width; ++b)
            address |= static_cast<uint32_t>(image.bytes[uint64_t{i} * width + b]) << (8 * b);
        image.phrases[i] = {"phrase_" + std::to_string(i) + "()", address};
    }
    return true;
}

bool parse_hex(const uint8_t* data, size_t size, uint32_t requested_width, const image_host& host,
               loaded_image& image) {
    hex_image hex;
    std::string what;
    if (!hex_parse(reinterpret_cast<const char*>(data), size, hex, what)) return error(host, what);
    for (const std::string& warning : hex.warnings) host.report(host.context, false, warning);
    image.format = FORMAT_HEX;
    image.image = svi_image{};
    image.image.address_width = requested_width ? requested_width : hex.extended_linear ? 24 : 16;
    image.image.bytes = std::move(hex.bytes);
    image.image.image_size = static_cast<uint32_t>(image.image.bytes.size());
    return derive_phrases(host, image.image);
}

bool parse_svi(std::vector<uint8_t>&& data, uint32_t requested_width, const image_host& host, loaded_image& image) {
    svi_error failure;
    image.format = FORMAT_SVI;
    if (!svi_parse(std::move(data), image.image, failure)) return error(host, failure.what);
    if (requested_width && requested_width != image.image.address_width)
        return error(host, "the image's address width is " + std::to_string(image.image.address_width) +
                               ", not " + std::to_string(requested_width) + " (" + width_text(requested_width) + ")");
    return true;
}

}  // namespace

bool parse_image(const uint8_t* data, size_t size, uint32_t requested_width, const image_host& host,
                 loaded_image& image) {
    return parse_image(std::vector<uint8_t>(data, data + size), requested_width, host, image);
}

bool parse_image(std::vector<uint8_t>&& file, uint32_t requested_width, const image_host& host, loaded_image& image) {
    const uint8_t* data = file.data();
    const size_t size = file.size();
    if (size == 0) return error(host, "empty file");
    if (data[0] == 0) return parse_svi(std::move(file), requested_width, host, image);
    size_t first = 0;
    while (first < size && (data[first] == ' ' || data[first] == '\t' || data[first] == '\r' || data[first] == '\n'))
        ++first;
    if (first < size && data[first] == ':') return parse_hex(data, size, requested_width, host, image);
    return error(host, "neither an svi image nor an Intel HEX file");
}

bool load_image_file(const std::string& path, uint32_t requested_width, const image_host& host,
                     loaded_image& image) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return error(host, std::string("cannot open: ") + std::strerror(errno));
    std::vector<uint8_t> data;
    struct stat status;
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<uint64_t>(status.st_size) < image_file_limit) {
        // A regular file is read in one piece; one more byte tells whether it grew meanwhile.
        data.reserve(static_cast<size_t>(status.st_size) + 1);
        advise_huge_pages(data.data(), data.capacity());
        data.resize(static_cast<size_t>(status.st_size) + 1);
        data.resize(std::fread(data.data(), 1, data.size(), file.get()));
    }
    constexpr size_t block = size_t{1} << 20;
    while (!std::feof(file.get()) && !std::ferror(file.get())) {
        const size_t used = data.size();
        if (used >= image_file_limit) return error(host, "file larger than " + std::to_string(image_file_limit >> 20) + " MiB");
        data.resize(used + block);
        const size_t got = std::fread(data.data() + used, 1, block, file.get());
        data.resize(used + got);
        if (got < block) break;
    }
    if (std::ferror(file.get())) return error(host, std::string("read error: ") + std::strerror(errno));
    return parse_image(std::move(data), requested_width, host, image);
}
