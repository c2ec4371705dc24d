// The output files of the memory image: svi image file and Intel HEX file.
#include "image_writers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#include "byte_order.h"
#include "diagnostics.h"
#include "memory_image.h"
#include "options.h"
#include "output_file.h"
#include "syntax_tree.h"

namespace {

constexpr size_t hex_block_size = 256 * 1024;
// The longest record line: ':', 2 + 4 + 2 digits, 255 data bytes, checksum, line end.
constexpr size_t max_record_text = 1 + 8 + 2 * 255 + 2 + 1;
constexpr uint32_t hex_data_record = 32;
// Appends the two upper-case hex digits of a byte.
inline char* put_hex_byte(char* at, uint8_t byte) {
    std::memcpy(at, hex_pairs[byte].data(), 2);
    return at + 2;
}

// Appends `count` bytes of a little-endian number.
void put_le(std::string& out, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Error 12 positioned at the playlist, naming the output file.
[[noreturn]] void cannot_open(const syntax_node* playlist) {
    fatal_error(ERR_CANNOT_OPEN_FILE, playlist ? playlist->file_name : nullptr, playlist ? playlist->line : 0,
                run_options->output_file);
}

// Error 31 positioned at the playlist, naming the output file.
[[noreturn]] void write_failed(const syntax_node* playlist) {
    fatal_error(ERR_WRITE_FAILED, playlist ? playlist->file_name : nullptr, playlist ? playlist->line : 0,
                run_options->output_file);
}

}  // namespace

std::string build_image_header() {
    const uint32_t width = address_bytes();
    std::string out;
    out += '\0';
    out += static_cast<char>(addrwidth == 16 ? 0 : 1);
    put_le(out, phrase_table.count, 2);
    for (uint32_t i = 0; i < phrase_table.count; ++i) {
        const char* name = phrase_table.entries[i].name;
        const size_t length = std::min<size_t>(std::strlen(name), 255);
        out += static_cast<char>(length);
        out.append(name, length);
    }
    put_le(out, imagesize, 4);
    for (uint32_t i = 0; i < phrase_table.count; ++i) put_le(out, phrase_table.entries[i].offset, static_cast<int>(width));
    return out;
}

std::string build_image_file() {
    std::string out = build_image_header();
    if (image_buffer.length) out.append(reinterpret_cast<const char*>(image_buffer.data), image_buffer.length);
    return out;
}

void write_image_file(const syntax_node* playlist) {
    std::string header;
    try {
        header = build_image_header();
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    output_file out;
    if (!output_open(out, run_options->output_file, "wb")) cannot_open(playlist);
    // The command data goes out from the image itself, not from a copy.
    bool ok = std::fwrite(header.data(), 1, header.size(), out.stream) == header.size();
    if (ok && image_buffer.length)
        ok = std::fwrite(image_buffer.data, 1, image_buffer.length, out.stream) == image_buffer.length;
    // A failed write leaves the old file: the error's unwinding abandons the output.
    if (!ok || !output_commit(out)) write_failed(playlist);
    report_image_size();
}

void write_hex_record(hex_output* out, uint8_t length, uint16_t address, uint8_t type, const uint8_t* data) {
    if (out->capacity - out->used < max_record_text) flush_hex_output(out);
    char* at = out->text + out->used;
    *at++ = ':';
    uint8_t sum = static_cast<uint8_t>(length + (address >> 8) + (address & 0xFF) + type);
    at = put_hex_byte(at, length);
    at = put_hex_byte(at, static_cast<uint8_t>(address >> 8));
    at = put_hex_byte(at, static_cast<uint8_t>(address & 0xFF));
    at = put_hex_byte(at, type);
    for (unsigned i = 0; i < length; ++i) {
        sum = static_cast<uint8_t>(sum + data[i]);
        at = put_hex_byte(at, data[i]);
    }
    at = put_hex_byte(at, static_cast<uint8_t>(-sum));
    *at++ = '\n';
    out->used = static_cast<size_t>(at - out->text);
}

bool flush_hex_output(hex_output* out) {
    if (out->used != 0 && std::fwrite(out->text, 1, out->used, out->file) != out->used) out->failed = true;
    out->used = 0;
    return !out->failed;
}

void write_hex_records(hex_output* out) {
    const uint32_t width = address_bytes();
    const uint8_t* data = image_buffer.data;
    uint32_t address = 0;
    uint32_t next_phrase = 0;
    while (address < imagesize) {
        if ((address & 0xFFFF) == 0 && addrwidth > 16) {
            const uint8_t upper[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
            write_hex_record(out, 2, 0, 0x04, upper);
        }
        for (; next_phrase < phrase_table.count; ++next_phrase) {
            const uint32_t start = phrase_table.entries[next_phrase].offset;
            const uint8_t bytes[3] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                                      static_cast<uint8_t>(start >> 16)};
            write_hex_record(out, static_cast<uint8_t>(width), static_cast<uint16_t>(address), 0x00, bytes);
            address += width;
        }
        uint32_t count = hex_data_record;
        if (((address + hex_data_record) & 0xFFFF) < (address & 0xFFFF)) count = 0x10000 - (address & 0xFFFF);
        if (address + count > imagesize) count = imagesize - address;
        if (count == 0) break;  // an address table without data after it
        write_hex_record(out, static_cast<uint8_t>(count), static_cast<uint16_t>(address), 0x00, data);
        address += count;
        data += count;
    }
    write_hex_record(out, 0, 0, 0x01, nullptr);
}

void write_hex_file(const syntax_node* playlist) {
    hex_output out = {nullptr, static_cast<char*>(std::malloc(hex_block_size)), 0, hex_block_size, false};
    if (!out.text) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    output_file file;
    if (!output_open(file, run_options->output_file, "w")) {
        std::free(out.text);
        cannot_open(playlist);
    }
    out.file = file.stream;
    write_hex_records(&out);
    bool ok = flush_hex_output(&out);
    std::free(out.text);
    if (!ok || !output_commit(file)) write_failed(playlist);
    report_image_size();
}

void report_image_size() {
    const long kbytes = static_cast<long>((uint64_t{imagesize} + 1023) / 1024);
    const double percent = static_cast<double>(kbytes) * 102400.0 / static_cast<double>(memsize);
    info_message("Generated %ld Kbytes of data (%.1f%% of available memory)", kbytes, percent);
}
