// Image files as the tools read them: svi or Intel HEX, told apart by content.
#include "image_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "intel_hex.h"

namespace {

// Asks for huge pages for the whole 2 MiB pages inside a large buffer, so
// that filling it costs a page fault per 2 MiB instead of per 4 KiB.
void advise_huge_pages(uint8_t* data, size_t size) {
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t{2} << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

bool error(const image_host& host, const std::string& what) {
    host.report(host.context, true, what);
    return false;
}

std::string width_text(uint32_t width) { return "-a" + std::to_string(width); }


uint32_t load_address(const std::vector<uint8_t>& bytes, uint64_t at, uint32_t size) {
    uint32_t address = 0;
    for (uint32_t b = 0; b < size; ++b) address |= static_cast<uint32_t>(bytes[at + b]) << (8 * b);
    return address;
}

// How well a HEX image's bytes read as a phrase table of `width` bits.
enum table_fit {
    FIT_NONE,   // the first address does not end a table of whole entries
    FIT_FIRST,  // it does, but some address lies outside the command data
    FIT_ALL,    // every address lies within the command data
};

// The first address ends the table: it must be a nonzero multiple of the
// address size within the image.
table_fit hex_table_fit(const std::vector<uint8_t>& bytes, uint32_t width) {
    const uint32_t size = address_size(width);
    if (bytes.size() < size) return FIT_NONE;
    const uint32_t first = load_address(bytes, 0, size);
    if (first == 0 || first % size != 0 || first > bytes.size()) return FIT_NONE;
    for (uint32_t at = size; at < first; at += size) {
        const uint32_t address = load_address(bytes, at, size);
        if (address < first || address >= bytes.size()) return FIT_FIRST;
    }
    return FIT_ALL;
}

// The phrase table of a HEX image of the chosen width.
bool derive_phrases(const image_host& host, svi_image& image) {
    const uint32_t width = address_size(image.address_width);
    const uint32_t other = image.address_width == 16 ? 24 : 16;
    if (hex_table_fit(image.bytes, image.address_width) == FIT_NONE) {
        std::string what = "inconsistent address table for " + std::to_string(image.address_width) + "-bit addresses: ";
        if (image.bytes.size() < width)
            what += "the image is shorter than one address";
        else
            what += "the first phrase address " + std::to_string(load_address(image.bytes, 0, width)) +
                    " is no multiple of " + std::to_string(width) + " within the image";
        what += hex_table_fit(image.bytes, other) != FIT_NONE ? "; try " + width_text(other)
                                                              : "; " + width_text(other) + " does not fit either";
        return error(host, what);
    }
    const uint32_t count = load_address(image.bytes, 0, width) / width;
    image.phrases.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        image.phrases[i] = {"phrase_" + std::to_string(i) + "()",
                            load_address(image.bytes, uint64_t{i} * width, width)};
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
    uint32_t width = requested_width;
    if (!width) {
        // The width whose table fits best; on a tie, 24 bits when the file
        // has an extended linear address record.
        const table_fit fit16 = hex_table_fit(hex.bytes, 16);
        const table_fit fit24 = hex_table_fit(hex.bytes, 24);
        width = fit16 != fit24 ? (fit16 > fit24 ? 16 : 24) : hex.extended_linear ? 24 : 16;
    }
    image.image.address_width = width;
    image.image.bytes = std::move(hex.bytes);
    image.image.image_size = static_cast<uint32_t>(image.image.bytes.size());
    return derive_phrases(host, image.image);
}

// Whether an svi file's header holds together: a width flag of 0 or 1, at
// least one phrase, a size field that covers the address table and fits the
// address width, and a first phrase address past the table and within the
// size (a flipped width flag fails here). Empty when it does; else which
// check failed.
std::string svi_header_problem(const svi_image& image) {
    const uint64_t table = address_table_size(image);
    if (image.phrases.empty()) return "phrase count 0";
    if (image.image_size < table)
        return "size field " + std::to_string(image.image_size) + " is smaller than the " + std::to_string(table) +
               "-byte address table of " + std::to_string(image.phrases.size()) + " phrases";
    if (uint64_t{image.image_size} > (uint64_t{1} << image.address_width))
        return "size field " + std::to_string(image.image_size) + " exceeds the " +
               std::to_string(image.address_width) + "-bit address space";
    if (image.phrases[0].address < table)
        return "the first phrase address " + std::to_string(image.phrases[0].address) +
               " lies inside the " + std::to_string(table) + "-byte address table of " +
               std::to_string(image.phrases.size()) + " phrases at " + std::to_string(image.address_width) + " bits";
    if (image.phrases[0].address >= image.image_size)
        return "the first phrase address " + std::to_string(image.phrases[0].address) + " lies beyond the " +
               std::to_string(image.image_size) + " bytes of the size field at " +
               std::to_string(image.address_width) + " bits";
    return "";
}

bool not_an_image(const image_host& host, const std::string& svi_problem) {
    return error(host, "neither an svi image (" + svi_problem + ") nor an Intel HEX file");
}

bool parse_svi(std::vector<uint8_t>&& data, uint32_t requested_width, const image_host& host, loaded_image& image) {
    svi_error failure;
    image.format = FORMAT_SVI;
    if (!svi_parse(std::move(data), image.image, failure)) return not_an_image(host, failure.what);
    const std::string problem = svi_header_problem(image.image);
    if (!problem.empty()) return not_an_image(host, problem);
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
    char first_byte[48];
    std::snprintf(first_byte, sizeof first_byte, "first byte 0x%02X, not 0x00", data[0]);
    return not_an_image(host, first_byte);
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
