// The listing as one JSON document.
#include "json_listing.h"

#include <cstdio>

#include "byte_order.h"
#include "command_text.h"
#include "image_check.h"
#include "listing.h"
#include "phrase_reader.h"

namespace {

// The length of the valid UTF-8 sequence at `text[at]` (a byte of 0x80 or
// above), or 0: no overlong forms, no surrogates, nothing above U+10FFFF.
size_t utf8_sequence_length(const std::string& text, size_t at) {
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed, which
    // would break the range tests below.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes, and 0x80 to 0xBF are
    // continuation bytes, so the two-byte range starts at 0xC2.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // The second byte alone decides these cases: E0 9F BF would be U+07FF, which fits in two
        // bytes, and ED A0 80 would be the surrogate U+D800.
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // F0 8F BF BF would be U+FFFF, which fits in three bytes, and F4 90 80 80 would be
        // U+110000, one past the last code point.
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected here, before the bytes after the first
    // are read.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

// A number of milliseconds plus samples at 8000 Hz, exactly: eighths of a
// millisecond need at most three decimals.
std::string milliseconds_text(const playing_time& time) {
    // Eight samples last one millisecond. With 5 ms and 804 samples, whole is 5 + 100 = 105 and
    // the remainder 4 picks ".5", giving "105.5". No floating point is involved, so nothing is
    // rounded.
    const uint64_t whole = time.milliseconds + time.samples / 8;
    static const char* const eighths[8] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    return std::to_string(whole) + eighths[time.samples % 8];
}

// A frequency in hertz without trailing zeros (tone / 4.096 has at most nine decimals).
std::string hertz_text(double hz) {
    char text[48];
    // Stripping stops at the decimal point at the latest, so zeros of the integer part stay: 1000
    // goes from "1000.000000000" to "1000." and then "1000", while 244.140625 keeps its six
    // decimals.
    int length = std::snprintf(text, sizeof text, "%.9f", hz);
    while (length > 1 && text[length - 1] == '0') --length;
    if (text[length - 1] == '.') --length;
    return std::string(text, static_cast<size_t>(length));
}

// What the writers below share. It holds references, so the image and the sink must outlive it.
struct json_context {
    const svi_image& image;
    bool verbose;
    text_sink& out;
};

// The start of a command object: its address, length and first bytes (up to
// four, as the listing shows them).
void put_item_start(json_context& c, uint32_t address, uint32_t length, const char* name) {
    // The object is left open: the caller appends its own members and the closing brace. The name
    // goes in unescaped, so it must hold no quote or backslash.
    char text[128];
    std::snprintf(text, sizeof text, "{\"address\": %u, \"bytes\": %u, \"hex\": \"%s\", \"name\": \"%s\"", address,
                  length, hex_digits(c.image.bytes.data() + address, length > 4 ? 4 : length).c_str(), name);
    sink_put(c.out, text);
}

void put_command(json_context& c, uint32_t address, const decoded_command& command) {
    put_item_start(c, address, command.length, command_name(command));
    sink_put(c.out, ", \"operands\": [");
    for (int i = 0; i < command.format->operand_count; ++i)
        sink_printf(c.out, i ? ", %d" : "%d", command.operands[i]);
    sink_put(c.out, "]");
    if (command.kind == KIND_PLAYTONE) {
        // The note member is present for every tone command, as null when the tone value is zero
        // or negative. nearest_pitch is called here for positive values alone.
        if (command.operands[0] <= 0) {
            sink_put(c.out, ", \"note\": null");
        } else {
            const tone_pitch pitch = nearest_pitch(command.operands[0]);
            sink_printf(c.out, ", \"note\": {\"hz\": %s, \"name\": \"%s%ld\", \"cents\": %ld}",
                        hertz_text(pitch.hz).c_str(), pitch.note, pitch.octave, pitch.cents);
        }
    } else if (command.kind == KIND_INLINE && command.reason != INLINE_NONE) {
        // The reason is running text, so it goes through json_quoted, unlike the command name.
        sink_put(c.out, ", \"reason\": " + json_quoted(statement_comment(command)));
    }
    sink_put(c.out, "}");
}

// The commands of `items` as the elements of an array, each on its own line
// after `indent`; `closing` goes before the closing bracket.
void put_items(json_context& c, const std::vector<phrase_item>& items, const char* indent, const char* closing) {
    // The separator is written before an element, because JSON allows no trailing comma. With no
    // items nothing is written, not even `closing`, and the caller's brackets stay together as [].
    bool first = true;
    const auto next = [&] {
        sink_put(c.out, first ? "\n" : ",\n");
        sink_put(c.out, indent);
        first = false;
    };
    for (const phrase_item& item : items) {
        if (item.kind == ITEM_PCM_RUN) {
            if (c.verbose) {
                // A PCM word takes two bytes, so a run of 6 bytes at address 100 gives commands at
                // 100, 102 and 104.
                for (uint32_t at = item.address; at < item.address + item.length; at += 2) {
                    next();
                    put_command(c, at, decode_command(c.image.bytes.data() + at, 2, 2));
                }
                continue;
            }
            int16_t smallest = 0;
            int16_t largest = 0;
            pcm_range(c.image.bytes.data() + item.address, item.sample_count, smallest, largest);
            // Without verbose a run is one element whatever its length. Its duration comes from
            // the sample count, so 12 samples give 1.5 ms.
            next();
            put_item_start(c, item.address, item.length, "playPCM");
            sink_printf(c.out, ", \"samples\": %u, \"duration_ms\": %s, \"min\": %d, \"max\": %d}", item.sample_count,
                        milliseconds_text({0, item.sample_count}).c_str(), smallest, largest);
        } else if (item.command.kind == KIND_PLAYADPCM) {
            // ADPCM data stays one summarized element in verbose mode too.
            next();
            put_item_start(c, item.address, item.length, "playADPCM");
            sink_printf(c.out, ", \"data_bytes\": %u, \"samples\": %u, \"duration_ms\": %s}", item.command.data_count,
                        item.sample_count, milliseconds_text({0, item.sample_count}).c_str());
        } else {
            next();
            put_command(c, item.address, item.command);
        }
    }
    if (!first) sink_put(c.out, closing);
}

}  // namespace

std::string hex_digits(const uint8_t* bytes, size_t count) {
    // The string has its final length from the start, so the digits are stored by index. A count
    // of zero gives an empty string.
    std::string text(2 * count, '0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = hex_pairs[bytes[i]][0];
        text[2 * i + 1] = hex_pairs[bytes[i]][1];
    }
    return text;
}

std::string json_quoted(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            if (const size_t length = utf8_sequence_length(text, at)) {
                out.append(text, at, length);
                at += length;
                continue;
            }
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

void write_json_listing(const loaded_image& loaded, const std::string& file_name, bool verbose, text_sink& out) {
    const svi_image& image = loaded.image;
    json_context c = {image, verbose, out};
    sink_put(out, "{\n  \"file\": " + json_quoted(file_name) + ",\n");
    sink_printf(out, "  \"format\": \"%s\",\n", loaded.format == FORMAT_SVI ? "svi" : "hex");
    sink_printf(out, "  \"address_width\": %u,\n", image.address_width);
    sink_printf(out, "  \"image_size\": %u,\n", image.image_size);
    sink_printf(out, "  \"data_size\": %zu,\n", image.bytes.size());
    // The cast makes the argument match %llu on platforms where uint64_t is unsigned long.
    sink_printf(out, "  \"address_table_bytes\": %llu,\n",
                static_cast<unsigned long long>(address_table_size(image)));
    sink_put(out, "  \"warnings\": [");
    const std::vector<image_finding> findings = check_image(loaded);
    for (size_t i = 0; i < findings.size(); ++i) sink_put(out, (i ? ", " : "") + json_quoted(findings[i].what));
    sink_put(out, "],\n  \"phrases\": [");
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        const svi_phrase& phrase = image.phrases[i];
        const phrase_reading reading = read_phrase(image, i);
        sink_put(out, i ? ",\n    {\n" : "\n    {\n");
        sink_printf(out, "      \"index\": %zu,\n", i);
        sink_put(out, "      \"name\": " + json_quoted(phrase.name) + ",\n");
        // A stray byte E9 and the UTF-8 pair C3 A9 both reach a JSON reader as U+00E9 in "name",
        // so the hex form is what tells the bytes apart.
        sink_put(out, "      \"name_hex\": \"" +
                          hex_digits(reinterpret_cast<const uint8_t*>(phrase.name.data()), phrase.name.size()) + "\",\n");
        sink_printf(out, "      \"address\": %u,\n", phrase.address);
        sink_printf(out, "      \"bytes\": %u,\n", reading.limit - reading.start);
        // The time covers reading.items alone; commands listed under "never_played" add nothing to
        // it.
        sink_printf(out, "      \"duration_ms\": %s,\n", milliseconds_text(items_playing_time(reading.items)).c_str());
        sink_printf(out, "      \"stopped\": %s,\n", reading.stopped ? "true" : "false");
        sink_put(out, "      \"commands\": [");
        put_items(c, reading.items, "        ", "\n      ");
        sink_put(out, "],\n      \"never_played\": [");
        // The bytes between the end of play and the phrase's limit are decoded by a second call. A
        // phrase of 20 bytes that stops playing after 12 gets one entry of 8 bytes here; one
        // played to its limit keeps an empty array.
        if (reading.played_end < reading.limit) {
            std::vector<phrase_item> rest;
            read_commands(image, reading.played_end, reading.limit, false, rest);
            sink_printf(out, "\n        {\"address\": %u, \"bytes\": %u, \"commands\": [", reading.played_end,
                        reading.limit - reading.played_end);
            put_items(c, rest, "          ", "\n        ");
            sink_put(out, "]}\n      ");
        }
        sink_put(out, "]\n    }");
    }
    // Without phrases the array closes on its opening line.
    sink_put(out, image.phrases.empty() ? "]\n}\n" : "\n  ]\n}\n");
}
