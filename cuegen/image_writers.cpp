// The output files of the memory image: svi image file and Intel HEX file.
#include "image_writers.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "diagnostics.h"
#include "memory_image.h"
#include "output_file.h"
#include "svi_format.h"

namespace {

constexpr size_t hex_block_size = 256 * 1024;

// Error 12 positioned at the playlist, naming the output file.
[[noreturn]] void cannot_open(const char* file_name, long line, const char* output_name) {
    fatal_error(ERR_CANNOT_OPEN_FILE, file_name, line,
                output_name);
}

// Error 31 positioned at the playlist, naming the output file.
[[noreturn]] void write_failed(const char* file_name, long line, const char* output_name) {
    fatal_error(ERR_WRITE_FAILED, file_name, line,
                output_name);
}

// The image's configuration and phrase table as an svi value (no image bytes).
svi_image image_value(const memory_image& source) {
    svi_image image;
    image.address_width = source.addrwidth;
    image.image_size = source.imagesize;
    image.phrases.reserve(source.phrases.count);
    for (uint32_t i = 0; i < source.phrases.count; ++i)
        image.phrases.push_back({source.phrases.entries[i].name, source.phrases.entries[i].offset});
    return image;
}

}  // namespace

std::string build_image_header(const memory_image& image) { return svi_build_header(image_value(image)); }

void write_image_file(const memory_image& image, const char* file_name, long line, const char* output_name) {
    std::string header;
    try {
        header = build_image_header(image);
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    output_file out;
    if (!output_open(out, output_name, "wb")) cannot_open(file_name, line, output_name);
    // The command data goes out from the image itself, not from a copy.
    bool ok = std::fwrite(header.data(), 1, header.size(), out.stream) == header.size();
    if (ok && image.bytes.length)
        ok = std::fwrite(image.bytes.data, 1, image.bytes.length, out.stream) == image.bytes.length;
    // A failed write leaves the old file: the error's unwinding abandons the output.
    if (!ok || !output_commit(out)) write_failed(file_name, line, output_name);
    report_image_size(image);
}

void write_hex_records(const memory_image& image, hex_output* out) {
    std::vector<uint32_t> addresses(image.phrases.count);
    for (uint32_t i = 0; i < image.phrases.count; ++i) addresses[i] = image.phrases.entries[i].offset;
    write_hex_image(out, image.addrwidth, addresses.data(), image.phrases.count, image.bytes.data,
                    image.imagesize);
}

void write_hex_file(const memory_image& image, const char* file_name, long line, const char* output_name) {
    hex_output out = {nullptr, static_cast<char*>(std::malloc(hex_block_size)), 0, hex_block_size, false};
    if (!out.text) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    output_file file;
    if (!output_open(file, output_name, "w")) {
        std::free(out.text);
        cannot_open(file_name, line, output_name);
    }
    out.file = file.stream;
    write_hex_records(image, &out);
    bool ok = flush_hex_output(&out);
    std::free(out.text);
    if (!ok || !output_commit(file)) write_failed(file_name, line, output_name);
    report_image_size(image);
}

void report_image_size(const memory_image& image) {
    const long kbytes = static_cast<long>((uint64_t{image.imagesize} + 1023) / 1024);
    const double percent = static_cast<double>(kbytes) * 102400.0 / static_cast<double>(image.memsize);
    info_message("Generated %ld Kbytes of data (%.1f%% of available memory)", kbytes, percent);
}
