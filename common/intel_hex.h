// Intel HEX text: record writer and reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// HEX text collected in a large buffer and written to `file` in big blocks.
struct hex_output {
    FILE* file;
    char* text;
    size_t used;
    size_t capacity;
    bool failed;  // a block write failed
};

// The longest record line: ':', 2 + 4 + 2 digits, 255 data bytes, checksum, line end.
constexpr size_t max_record_text = 1 + 8 + 2 * 255 + 2 + 1;

// Appends one record line ":LLAAAATT<data>CC" to the HEX text.
void write_hex_record(hex_output* out, uint8_t length, uint16_t address, uint8_t type, const uint8_t* data);
// Writes the collected HEX text to the file; returns false when the write failed.
bool flush_hex_output(hex_output* out);
// Writes a memory image as records: type 04 at every 64 KiB boundary when
// `address_width` is 24, one record per address-table entry (the addresses
// of `phrase_count` phrases), data records of up to 32 bytes that never cross
// a 64 KiB boundary, then the end record. `data` holds the image bytes after
// the address table; `image_size` counts the table too.
void write_hex_image(hex_output* out, uint32_t address_width, const uint32_t* phrase_addresses,
                     uint32_t phrase_count, const uint8_t* data, uint32_t image_size);

// What a HEX file holds, from address 0.
struct hex_image {
    std::vector<uint8_t> bytes;      // bytes no record gives are 0xFF
    bool extended_linear = false;    // an extended linear address record was seen
    std::vector<std::string> warnings;  // gaps, overlaps, text after the end record, each "line N: ..."
};

// The highest address a HEX image may reach: 16 MiB, the 24-bit address space.
constexpr uint32_t hex_address_limit = uint32_t{1} << 24;

// Reads HEX text. False, with `error` ("line N: ..."), for a line that is no
// record, an odd digit count, a bad checksum, an unknown record type, data
// beyond hex_address_limit or a missing end record (at the file's last line).
bool hex_parse(const char* text, size_t size, hex_image& image, std::string& error);
