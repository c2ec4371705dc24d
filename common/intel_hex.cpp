// Intel HEX text: record writer and reader.
#include "intel_hex.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "byte_order.h"

namespace {

// A full data record's byte count; write_hex_image shortens it only at a 64 KiB boundary or at the
// image's end.
constexpr uint32_t hex_data_record = 32;

// hex_parse refuses other types, so a file with segment address (02) or start address (03, 05)
// records fails to load.
enum hex_record_type : uint8_t {
    RECORD_DATA = 0x00,
    RECORD_END = 0x01,
    RECORD_EXTENDED_LINEAR = 0x04,
};

// Appends the two upper-case hex digits of a byte.
inline char* put_hex_byte(char* at, uint8_t byte) {
    std::memcpy(at, hex_pairs[byte].data(), 2);
    return at + 2;
}

// Value of every character as a hex digit, or -1.
constexpr std::array<int8_t, 256> digit_values = [] {
    std::array<int8_t, 256> values{};
    for (int c = 0; c < 256; ++c) values[c] = -1;
    for (int c = 0; c < 10; ++c) values['0' + c] = static_cast<int8_t>(c);
    for (int c = 0; c < 6; ++c) values['A' + c] = values['a' + c] = static_cast<int8_t>(10 + c);
    return values;
}();

// A run of data bytes given by consecutive records, and the line that starts it.
struct covered_run {
    // Half-open range: `end` is the address after the last byte, so a following record continues
    // the run when it starts exactly at `end`.
    uint32_t begin;
    uint32_t end;
    uint64_t line;
};

std::string at_line(uint64_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

std::string hex_text(uint32_t value, int digits) {
    char text[16];
    // The prefix, at most eight digits of a 32-bit value and the terminator take 11 of the 16
    // bytes. `digits` is a minimum width, so larger values are not cut.
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Reports the gaps between the runs and the places where they overlap.
void check_coverage(std::vector<covered_run>& runs, std::vector<std::string>& warnings) {
    // In address order one pass with a single high-water mark finds gaps and overlaps alike. The
    // sort is stable so that, of two runs with the same start, the one read later gets the
    // warning.
    std::stable_sort(runs.begin(), runs.end(), [](const covered_run& a, const covered_run& b) { return a.begin < b.begin; });
    // End of the addresses seen so far. Starting at 0 makes an image whose first byte lies higher
    // report a gap. Runs 0x00..0x1F and 0x40..0x5F give the gap 0x000020..0x00003F.
    uint32_t covered = 0;
    for (const covered_run& run : runs) {
        if (run.begin > covered)
            warnings.push_back(at_line(run.line, "gap: no data for " + hex_text(covered, 6) + ".." + hex_text(run.begin - 1, 6)));
        else if (run.begin < covered)
            warnings.push_back(at_line(run.line, "data overlaps earlier records at " + hex_text(run.begin, 6) + ".." +
                                                     hex_text(std::min(covered, run.end) - 1, 6)));
        // A run inside an earlier one must not lower the mark: after 0x00..0xFF and 0x10..0x1F it
        // stays at 0x100, otherwise a run starting at 0x100 would be reported as following a gap.
        covered = std::max(covered, run.end);
    }
}

// Warns about the first line after the end record that holds more than
// white space: the reader ignores everything there.
void warn_after_end(const char* rest, size_t size, uint64_t end_line, std::vector<std::string>& warnings) {
    uint64_t line = end_line;
    bool at_line_start = true;
    for (size_t i = 0; i < size; ++i) {
        const char c = rest[i];
        // `rest` starts just after the end record's line, so its first character already belongs
        // to line end_line + 1.
        if (at_line_start) ++line;
        at_line_start = c == '\n';
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') {
            warnings.push_back(at_line(line, "text after the end record (line " + std::to_string(end_line) +
                                                 ") is ignored"));
            return;
        }
    }
}

}  // namespace

void write_hex_record(hex_output* out, uint8_t length, uint16_t address, uint8_t type, const uint8_t* data) {
    // Room for the longest record is made up front, so the writes below need no checks; the
    // buffer's capacity must be at least max_record_text. A failed flush is remembered in
    // out->failed.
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
    // The checksum is the negated sum, so all bytes of a record add up to 0 modulo 256. Bytes 02
    // 00 00 04 00 01 sum to 07 and get F9.
    at = put_hex_byte(at, static_cast<uint8_t>(-sum));
    *at++ = '\n';
    out->used = static_cast<size_t>(at - out->text);
}

bool flush_hex_output(hex_output* out) {
    // The failure flag is never cleared here, so one check of the last flush covers all earlier
    // blocks. The buffer is emptied even after a failure, which keeps room for further records.
    if (out->used != 0 && std::fwrite(out->text, 1, out->used, out->file) != out->used) out->failed = true;
    out->used = 0;
    return !out->failed;
}

// The last records stay in the buffer: the caller has to call flush_hex_output afterwards to write
// them and learn whether any write failed.
void write_hex_image(hex_output* out, uint32_t address_width, const uint32_t* phrase_addresses,
                     uint32_t phrase_count, const uint8_t* data, uint32_t image_size) {
    const uint32_t width = address_width / 8;
    uint32_t address = 0;
    uint32_t next_phrase = 0;
    while (address < image_size) {
        // Data records hold only the low 16 address bits, so each 64 KiB block is introduced by
        // its upper half. Address 0 counts too: a 24-bit image starts with a type 04 record of
        // value 0.
        if ((address & 0xFFFF) == 0 && address_width > 16) {
            const uint8_t upper[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
            write_hex_record(out, 2, 0, RECORD_EXTENDED_LINEAR, upper);
        }
        for (; next_phrase < phrase_count; ++next_phrase) {
            const uint32_t start = phrase_addresses[next_phrase];
            // Table entries are stored low byte first, unlike the record's own address field:
            // 0x012345 becomes 45 23 01. With 16-bit addresses only the first two bytes are
            // written.
            const uint8_t bytes[3] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8),
                                      static_cast<uint8_t>(start >> 16)};
            write_hex_record(out, static_cast<uint8_t>(width), static_cast<uint16_t>(address), RECORD_DATA, bytes);
            address += width;
        }
        uint32_t count = hex_data_record;
        // The low 16 bits wrap when a full record would reach or cross the boundary. At 0xFFF0 the
        // sum 0x10010 has low half 0x0010, so only 0x10 bytes are written and the next record
        // starts at 0x10000.
        if (((address + hex_data_record) & 0xFFFF) < (address & 0xFFFF)) count = 0x10000 - (address & 0xFFFF);
        if (address + count > image_size) count = image_size - address;
        if (count == 0) break;  // an address table without data after it
        write_hex_record(out, static_cast<uint8_t>(count), static_cast<uint16_t>(address), RECORD_DATA, data);
        address += count;
        data += count;
    }
    write_hex_record(out, 0, 0, RECORD_END, nullptr);
}

bool hex_parse(const char* text, size_t size, hex_image& image, std::string& error) {
    image = hex_image{};
    std::vector<covered_run> runs;
    uint32_t upper = 0;  // from the last extended linear address record
    uint64_t line = 0;
    size_t position = 0;
    // Layout: length, address high, address low, type, data, checksum.
    uint8_t record[1 + 2 + 1 + 255 + 1];
    while (position < size) {
        ++line;
        const char* begin = text + position;
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', size - position));
        const char* end = newline ? newline : text + size;
        // Set before trailing white space is trimmed, so the next line is found from the real line
        // end. The last line may lack a newline.
        position = static_cast<size_t>(end - text) + (newline ? 1 : 0);
        while (end > begin && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) --end;
        if (end == begin) continue;  // blank line
        if (*begin != ':') {
            error = at_line(line, "not a record (no ':' at the start)");
            return false;
        }
        const size_t digits = static_cast<size_t>(end - begin - 1);
        if (digits % 2 != 0) {
            error = at_line(line, "odd number of hex digits");
            return false;
        }
        const size_t count = digits / 2;
        // Five bytes are the minimum: length, two address bytes, type and checksum. The upper
        // bound keeps the loop below inside `record`.
        if (count < 5 || count > sizeof record) {
            error = at_line(line, count < 5 ? "record too short" : "record too long");
            return false;
        }
        uint8_t sum = 0;
        for (size_t i = 0; i < count; ++i) {
            // The cast keeps characters above 0x7F from becoming negative indexes where char is
            // signed.
            const int high = digit_values[static_cast<uint8_t>(begin[1 + 2 * i])];
            const int low = digit_values[static_cast<uint8_t>(begin[2 + 2 * i])];
            if (high < 0 || low < 0) {
                error = at_line(line, "not a hex digit");
                return false;
            }
            record[i] = static_cast<uint8_t>(high * 16 + low);
            sum = static_cast<uint8_t>(sum + record[i]);
        }
        const uint32_t length = record[0];
        if (length + 5 != count) {
            error = at_line(line, "record length " + std::to_string(length) + " does not match its " +
                                      std::to_string(count - 5) + " data bytes");
            return false;
        }
        if (sum != 0) {
            const uint8_t stored = record[count - 1];
            // Taking the excess off the stored byte gives the right one: with F8 stored where F9
            // belongs, the sum is FF and F8 - FF is F9 modulo 256.
            error = at_line(line, "checksum error: " + hex_text(stored, 2) + " stored, " +
                                      hex_text(static_cast<uint8_t>(stored - sum), 2) + " expected");
            return false;
        }
        const uint32_t offset = (uint32_t{record[1]} << 8) | record[2];
        const uint8_t type = record[3];
        const uint8_t* data = record + 4;
        if (type == RECORD_END) {
            // Records may come in any address order and a later one can fill a gap, so coverage is
            // judged only once all are read.
            check_coverage(runs, image.warnings);
            warn_after_end(text + position, size - position, line, image.warnings);
            return true;
        }
        if (type == RECORD_EXTENDED_LINEAR) {
            if (length != 2) {
                error = at_line(line, "extended linear address record with " + std::to_string(length) + " bytes");
                return false;
            }
            // Stays in force for the data records that follow, until the next record of this type.
            upper = (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16);
            image.extended_linear = true;
            continue;
        }
        if (type != RECORD_DATA) {
            error = at_line(line, "unknown record type " + hex_text(type, 2));
            return false;
        }
        if (length == 0) continue;
        // Added in 64 bits, since upper half 0xFFFF with a high offset and length would wrap in 32
        // bits and pass the limit check.
        const uint64_t start = uint64_t{upper} + offset;
        if (start + length > hex_address_limit) {
            error = at_line(line, "data beyond " + hex_text(hex_address_limit - 1, 6));
            return false;
        }
        const uint32_t first = static_cast<uint32_t>(start);
        const uint32_t last = first + length;
        // Grows only: a record at a lower address leaves the size alone. Skipped bytes become
        // 0xFF, and where records overlap the later one wins.
        if (image.bytes.size() < last) image.bytes.resize(last, 0xFF);
        std::memcpy(image.bytes.data() + first, data, length);
        // Only the latest run is extended, so ordinary ascending records collapse into one: 32
        // bytes at 0x00 and 32 at 0x20 become 0x00..0x3F, keeping the first record's line.
        if (!runs.empty() && runs.back().end == first)
            runs.back().end = last;
        else
            runs.push_back({first, last, line});
    }
    error = at_line(line, "no end record");
    return false;
}
