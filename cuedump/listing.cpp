// The listing: what an image holds, phrase by phrase, command by command.
#include "listing.h"

#include <cstdio>

#include "command_text.h"
#include "image_check.h"
#include "phrase_reader.h"

namespace {

// Samples per second, for turning sample counts into seconds: 4000 samples are 0.5 s.
constexpr double chip_rate = 8000.0;

// What the line writers share. The image and the sink are held by reference and must outlive it.
struct listing_context {
    const svi_image& image;
    bool verbose;
    int address_digits;  // 4 or 6
    text_sink& out;
};

// "  0004  C3 10        " : the address and up to four raw bytes.
void put_prefix(listing_context& c, uint32_t address, uint32_t length) {
    char text[48];
    int used = std::snprintf(text, sizeof text, "  %0*X  ", c.address_digits, address);
    // The bytes are read straight from the image, so address + shown must not pass its end.
    const uint32_t shown = length > 4 ? 4 : length;
    std::string bytes;
    for (uint32_t i = 0; i < shown; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", c.image.bytes[address + i]);
        bytes += pair;
    }
    // Four pairs take 11 characters and the dots 4 more, 15 in all, so the longest text still
    // leaves a space in the 16-character column.
    if (length > 4) bytes += " ...";
    // The padding makes statements start at the same column however many bytes are shown. `used`
    // is where the first snprintf ended, so this one overwrites its terminator.
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), "%-16s", bytes.c_str());
    sink_put(c.out, text);
}

void put_line(listing_context& c, uint32_t address, uint32_t length, const std::string& statement,
              const std::string& comment) {
    put_prefix(c, address, length);
    std::string text = statement;
    if (!comment.empty()) {
        // Comments line up after a 20-character statement column: a statement of 12 characters
        // gets 8 spaces, and one of 25 is left as it is. resize would cut a longer statement if it
        // were given a plain 20.
        if (!text.empty()) text.resize(text.size() < 20 ? 20 : text.size(), ' ');
        text += (text.empty() ? "// " : " // ") + comment;
    }
    sink_put(c.out, text + "\n");
}

// The time a phrase's commands play, in seconds.
double playing_seconds(const std::vector<phrase_item>& items) {
    // Milliseconds and samples are summed as integers first and turned into seconds once, so
    // rounding does not build up over the items.
    const playing_time time = items_playing_time(items);
    return static_cast<double>(time.milliseconds) / 1000.0 + static_cast<double>(time.samples) / chip_rate;
}

void put_items(listing_context& c, const std::vector<phrase_item>& items) {
    for (const phrase_item& item : items) {
        if (item.kind == ITEM_PCM_RUN) {
            if (c.verbose) {
                // Each word of the run is decoded again from its own two bytes. These lines
                // replace the summary, hence the continue below.
                for (uint32_t at = item.address; at < item.address + item.length; at += 2) {
                    const decoded_command word = decode_command(c.image.bytes.data() + at, 2, 2);
                    put_line(c, at, 2, statement_text(word), "");
                }
                continue;
            }
            int16_t smallest = 0;
            int16_t largest = 0;
            pcm_range(c.image.bytes.data() + item.address, item.sample_count, smallest, largest);
            char text[160];
            std::snprintf(text, sizeof text, "PCM: %u samples, %s, %d..%d", item.sample_count,
                          seconds_text(item.sample_count / chip_rate).c_str(), smallest, largest);
            // A run has no statement, so its summary starts in the statement column.
            put_line(c, item.address, item.length, "", text);
        } else if (item.command.kind == KIND_PLAYADPCM) {
            char text[160];
            std::snprintf(text, sizeof text, "ADPCM: %u bytes, %u samples, %s", item.command.data_count,
                          item.sample_count, seconds_text(item.sample_count / chip_rate).c_str());
            put_line(c, item.address, item.length, "", text);
        } else {
            put_line(c, item.address, item.length, statement_text(item.command), statement_comment(item.command));
        }
    }
}

}  // namespace

playing_time items_playing_time(const std::vector<phrase_item>& items) {
    playing_time time;
    // The duration in force is carried from one item to the next and starts at 0 on each call, so
    // a tone before any duration command adds no time.
    int32_t duration = 0;
    for (const phrase_item& item : items) {
        if (item.kind == ITEM_PCM_RUN) {
            time.samples += item.sample_count;
            continue;
        }
        // A tone lasts as long as the latest duration command says: a duration of 200 followed by
        // two tones adds 400 ms, and a tone after a reset adds 0 until a new duration is set.
        // Kinds that fall to the default add no time.
        switch (item.command.kind) {
        case KIND_RESET: duration = 0; break;
        case KIND_SETDURATION: duration = item.command.operands[0]; break;
        case KIND_PLAYTONE: time.milliseconds += static_cast<uint64_t>(duration); break;
        case KIND_PLAYADPCM: time.samples += item.sample_count; break;
        default: break;
        }
    }
    return time;
}

void write_listing(const loaded_image& loaded, const std::string& file_name, bool verbose, text_sink& out) {
    const svi_image& image = loaded.image;
    // The digits are a minimum width, so a larger address would widen its line but not be cut.
    listing_context c = {image, verbose, image.address_width == 24 ? 6 : 4, out};
    sink_printf(out, "file:          %s\n", printable_text(file_name).c_str());
    sink_printf(out, "format:        %s\n", loaded.format == FORMAT_SVI ? "svi" : "Intel HEX");
    sink_printf(out, "address width: %u bits\n", image.address_width);
    sink_printf(out, "phrases:       %zu\n", image.phrases.size());
    sink_printf(out, "image size:    %u bytes\n", image.image_size);
    sink_printf(out, "address table: %llu bytes\n", static_cast<unsigned long long>(address_table_size(image)));
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        const phrase_reading reading = read_phrase(image, i);
        sink_printf(out, "\nphrase %zu: %s\n", i, printable_text(image.phrases[i].name).c_str());
        // The byte count reaches to the phrase's limit, while the playing time counts only
        // reading.items, so the two can cover different stretches of the phrase.
        sink_printf(out, "  address 0x%0*X, %u bytes, plays %s%s\n", c.address_digits, image.phrases[i].address,
                    reading.limit - reading.start, seconds_text(playing_seconds(reading.items)).c_str(),
                    reading.stopped ? "" : ", no stop");
        put_items(c, reading.items);
        // What lies between the end of play and the limit is decoded separately and listed under
        // its own heading, in the same line format as the played commands.
        if (reading.played_end < reading.limit) {
            sink_printf(out, "  never played (%u bytes):\n", reading.limit - reading.played_end);
            std::vector<phrase_item> rest;
            read_commands(image, reading.played_end, reading.limit, false, rest);
            put_items(c, rest);
        }
    }
}
