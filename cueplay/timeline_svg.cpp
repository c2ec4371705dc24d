#include "timeline_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "sample_source.h"

namespace {

// Layout in pixels.
constexpr double left_margin = 70;       // note names
constexpr double plot_width = 1000;
constexpr double right_margin = 30;
constexpr double title_height = 26;
constexpr double pitch_budget = 480;     // height the pitch axis aims at
constexpr double smallest_semitone = 4;  // the axis grows beyond the budget rather than go below
constexpr double largest_semitone = 12;
constexpr double band_gap = 8;
constexpr double band_height = 48;
constexpr double axis_height = 22;       // time labels under a row
constexpr double row_gap = 14;
constexpr double min_bar_width = 0.5;
constexpr double largest_bar_gap = 2.5;  // the gap that ends a bar, so that repeated notes stay apart
constexpr double label_spacing = 14;    // pixels between two note names at least
constexpr double min_grid_spacing = 80;  // pixels between two time labels at least
constexpr size_t name_limit = 100;       // characters of a phrase name shown

// A row's pitch axis, in semitones numbered as MIDI keys
// (60 is C4): a semitone beyond the lowest and the highest tone played, an
// octave at least.
struct pitch_axis {
    int low_key = 60;
    int high_key = 72;
    double semitone = largest_semitone;  // pixels
    double height() const { return (high_key - low_key) * semitone; }
};

// The key of a frequency, not rounded.
double key_of(double frequency) { return 69 + 12 * std::log2(frequency / 440); }

// The picture's text, written to the file in large blocks.
struct svg_out {
    FILE* file;
    std::string buffer;
    bool failed = false;
};

void flush(svg_out& out) {
    if (!out.buffer.empty() && std::fwrite(out.buffer.data(), 1, out.buffer.size(), out.file) != out.buffer.size())
        out.failed = true;
    out.buffer.clear();
}

void put(svg_out& out, const std::string& text) {
    out.buffer += text;
    if (out.buffer.size() >= 65536) flush(out);
}

__attribute__((format(printf, 2, 3))) void print(svg_out& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out.buffer.append(line, std::min<size_t>(static_cast<size_t>(std::max(length, 0)), sizeof line - 1));
    if (out.buffer.size() >= 65536) flush(out);
}

// A time axis step of 1, 2 or 5 times a power of ten seconds, wide enough
// that the labels do not meet, and the decimals its labels need.
double grid_step(double pixels_per_second, int& decimals) {
    for (int exponent = -4;; ++exponent) {
        for (double mantissa : {1.0, 2.0, 5.0}) {
            const double step = mantissa * std::pow(10.0, exponent);
            if (step * pixels_per_second >= min_grid_spacing || exponent > 6) {
                decimals = std::max(0, -exponent);
                return step;
            }
        }
    }
}

// The name of a key: C4, A#-1.
std::string note_name(long key) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const long octave = (key >= 0 ? key / 12 : -((11 - key) / 12)) - 1;
    return names[((key % 12) + 12) % 12] + std::to_string(octave);
}

// A bar one semitone tall, centred on the tone's exact pitch; it ends a
// little early, so that a note and the next one of the same pitch show apart.
void write_tone(svg_out& out, const segment& s, const pitch_axis& axis, double top, double pixels_per_second) {
    const double frequency = tone_frequency(s.tone);
    const double seconds = double(s.start) / chip_rate, length = double(s.length) / chip_rate;
    const double key = key_of(frequency);
    const double bar_height = std::max(axis.semitone - 1, 2.0);
    const double y = top + (axis.high_key - key) * axis.semitone - bar_height / 2;
    const double width = length * pixels_per_second;
    const double drawn = std::max(width - std::min(largest_bar_gap, width / 4), min_bar_width);
    print(out, "<rect class=\"tone\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.1f\" fill-opacity=\"%.3f\">",
          left_margin + seconds * pixels_per_second, y, drawn, bar_height, s.volume / 15.0);
    print(out, "<title>%s %.1f Hz (tone %u), volume %d, at %.3f s for %.3f s</title></rect>\n",
          note_name(std::lround(key)).c_str(), frequency, unsigned{s.tone}, s.volume, seconds, length);
}

// The waveform of a segment of sample data: the smallest and largest sample
// of every pixel column it covers, as one vertical stroke per column.
void write_waveform(svg_out& out, const segment& s, double band_top, double pixels_per_second) {
    const double middle = band_top + band_height / 2, scale = band_height / 2 / 32768;
    const double column_ticks = chip_rate / pixels_per_second;  // ticks per pixel column
    put(out, "<path class=\"samples\" d=\"");
    sample_reader reader;
    sample_reader_start(reader, s);
    int16_t block[4096];
    int64_t column = -1;
    int smallest = 0, largest = 0;
    auto put_column = [&] {
        if (column < 0) return;
        print(out, "M%.1f %.1fV%.1f", left_margin + column + 0.5, middle - largest * scale - 0.5,
              middle - smallest * scale + 0.5);
    };
    uint64_t tick = s.start;
    for (size_t n; (n = sample_reader_read(reader, block, 4096)) != 0;) {
        for (size_t i = 0; i < n; ++i, ++tick) {
            const int64_t at = static_cast<int64_t>(tick / column_ticks);
            if (at != column) {
                put_column();
                column = at;
                smallest = largest = block[i];
            }
            smallest = std::min<int>(smallest, block[i]);
            largest = std::max<int>(largest, block[i]);
        }
    }
    put_column();
    put(out, "\"/>\n");
}

// The axis for the tones of a phrase; without tones, C4 to C5.
pitch_axis axis_for(const phrase_timeline& phrase) {
    pitch_axis axis;
    double lowest = 0, highest = 0;
    bool any = false;
    for (const segment& s : phrase.segments) {
        if (s.kind != SEGMENT_TONE) continue;
        const double key = key_of(tone_frequency(s.tone));
        lowest = any ? std::min(lowest, key) : key;
        highest = any ? std::max(highest, key) : key;
        any = true;
    }
    if (any) {
        axis.low_key = static_cast<int>(std::lround(lowest)) - 1;
        axis.high_key = static_cast<int>(std::lround(highest)) + 1;
        const int missing = 12 - (axis.high_key - axis.low_key);
        if (missing > 0) {
            axis.low_key -= missing / 2;
            axis.high_key += missing - missing / 2;
        }
    }
    axis.semitone = std::clamp(pitch_budget / (axis.high_key - axis.low_key), smallest_semitone, largest_semitone);
    return axis;
}

// What a row shows: the pitch axis when the phrase plays tones (or plays
// nothing at all), the waveform band when it plays sample data.
struct row_layout {
    bool pitch = false;
    bool band = false;
    pitch_axis axis;
};

row_layout layout_of(const phrase_timeline& phrase) {
    row_layout layout;
    for (const segment& s : phrase.segments) (s.kind == SEGMENT_TONE ? layout.pitch : layout.band) = true;
    if (!layout.band) layout.pitch = true;
    layout.axis = axis_for(phrase);
    return layout;
}

double row_height(const row_layout& layout) {
    return title_height + (layout.pitch ? layout.axis.height() : 0) +
           (layout.band ? (layout.pitch ? band_gap : 0) + band_height : 0) + axis_height + row_gap;
}

// One row, on a time scale of its own: the phrase fills the plot's width.
void write_row(svg_out& out, const phrase_timeline& phrase, size_t index, double top) {
    const double seconds = double(phrase.length) / chip_rate;
    const double pixels_per_second = plot_width / std::max(seconds, 0.001);
    const row_layout layout = layout_of(phrase);
    const pitch_axis& axis = layout.axis;
    print(out, "<g class=\"phrase\">\n<text class=\"name\" x=\"%.0f\" y=\"%.0f\">%zu: ", left_margin, top + 17, index);
    put(out, xml_text(phrase.name, name_limit));
    print(out, " (%.3f s)</text>\n", seconds);
    const double pitch_top = top + title_height;
    const double pitch_bottom = pitch_top + (layout.pitch ? axis.height() : 0);
    const double band_top = layout.band ? (layout.pitch ? pitch_bottom + band_gap : pitch_bottom) : pitch_bottom;
    const double bottom = layout.band ? band_top + band_height : pitch_bottom;
    if (layout.pitch) {
        // Pitch axis: a line and a name at every C, a fainter line at every
        // other semitone, names at both ends too where they leave room.
        const int room = static_cast<int>(std::ceil(label_spacing / axis.semitone));
        for (int key = axis.low_key; key <= axis.high_key; ++key) {
            const double y = pitch_bottom - (key - axis.low_key) * axis.semitone;
            const int below = ((key % 12) + 12) % 12, above = 12 - below;  // keys to the C below and the C above
            const bool is_c = below == 0;
            const bool named = is_c || (key == axis.low_key && above >= room) || (key == axis.high_key && below >= room);
            print(out, "<line class=\"%s\" x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>", is_c ? "grid" : "semitone",
                  left_margin, y, left_margin + plot_width, y);
            if (named)
                print(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\">%s</text>", left_margin - 8, y + 4, note_name(key).c_str());
            put(out, "\n");
        }
    }
    if (layout.band) {
        print(out, "<rect class=\"band\" x=\"%.0f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\"/>", left_margin, band_top,
              plot_width, band_height);
        print(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\">samples</text>\n", left_margin - 8,
              band_top + band_height / 2 + 4);
    }
    // Time axis: a line and a label at every step.
    int decimals = 0;
    const double step = grid_step(pixels_per_second, decimals);
    for (long k = 0; k * step * pixels_per_second <= plot_width + 0.01; ++k) {
        const double x = left_margin + k * step * pixels_per_second;
        print(out, "<line class=\"grid\" x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\"/>", x, pitch_top, x, bottom);
        print(out, "<text class=\"time\" x=\"%.2f\" y=\"%.1f\">%.*f s</text>\n", x, bottom + 15, decimals, k * step);
    }
    for (const segment& s : phrase.segments) {
        if (s.kind == SEGMENT_TONE)
            write_tone(out, s, axis, pitch_top, pixels_per_second);
        else
            write_waveform(out, s, band_top, pixels_per_second);
    }
    put(out, "</g>\n");
}

}  // namespace

std::string xml_text(const std::string& text, size_t limit) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        if (characters == limit) {
            out += "...";
            break;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length of a well-formed UTF-8 sequence starting here, 0 if none.
        size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length > 1) {
            if (i + length > text.size()) length = 0;
            for (size_t k = 1; k < length; ++k)
                if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) length = 0;
            if (length != 0) {
                const unsigned char next = static_cast<unsigned char>(text[i + 1]);
                // No overlong forms, surrogates or code points above U+10FFFF.
                if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0) || (c == 0xF0 && next < 0x90) ||
                    (c == 0xF4 && next >= 0x90))
                    length = 0;
            }
        }
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7F))) {
            out += '?';
            ++i;
            continue;
        }
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

bool write_timeline_svg(FILE* file, const std::vector<phrase_timeline>& phrases, const std::vector<size_t>& indexes) {
    svg_out out{file, {}};
    double height = 0;
    for (const phrase_timeline& phrase : phrases) height += row_height(layout_of(phrase));
    const double width = left_margin + plot_width + right_margin;
    height = std::max(height, title_height);
    print(out,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\">\n",
          width, height, width, height);
    put(out,
        "<style>\n"
        "text { font-family: sans-serif; font-size: 11px; fill: #333; }\n"
        ".name { font-size: 13px; font-weight: bold; }\n"
        ".note { text-anchor: end; }\n"
        ".time { text-anchor: middle; }\n"
        ".grid { stroke: #ccc; stroke-width: 1; }\n"
        ".semitone { stroke: #f0f0f0; stroke-width: 1; }\n"
        ".band { fill: #f6f6f6; }\n"
        ".tone { fill: #1f5fbf; }\n"
        ".samples { stroke: #c0502a; stroke-width: 1; fill: none; }\n"
        "</style>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    double top = 0;
    for (size_t i = 0; i < phrases.size(); ++i) {
        write_row(out, phrases[i], indexes[i], top);
        top += row_height(layout_of(phrases[i]));
    }
    put(out, "</svg>\n");
    flush(out);
    return !out.failed;
}
