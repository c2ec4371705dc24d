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
constexpr double octave_height = 30;
constexpr int lowest_octave = 2;         // C2 at the bottom of the pitch axis
constexpr int highest_octave = 8;        // C8 at the top
constexpr double pitch_height = octave_height * (highest_octave - lowest_octave);
constexpr double band_gap = 8;
constexpr double band_height = 48;
constexpr double axis_height = 22;       // time labels under a row
constexpr double row_gap = 14;
constexpr double row_height = title_height + pitch_height + band_gap + band_height + axis_height + row_gap;
constexpr double bar_height = 2.5;       // one semitone
constexpr double min_bar_width = 0.5;
constexpr double min_grid_spacing = 80;  // pixels between two time labels at least
constexpr size_t name_limit = 100;       // characters of a phrase name shown

const double c2_frequency = 440 * std::pow(2.0, (12 * lowest_octave - 57) / 12.0);  // C2 is 45 semitones below A4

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

// The height of a frequency above C2 on the pitch axis, kept on the axis.
double pitch_offset(double frequency) {
    return std::clamp(std::log2(frequency / c2_frequency) * octave_height, 0.0, pitch_height);
}

void write_tone(svg_out& out, const segment& s, double top, double pixels_per_second) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const double frequency = tone_frequency(s.tone);
    const double seconds = double(s.start) / chip_rate, length = double(s.length) / chip_rate;
    const long key = std::lround(69 + 12 * std::log2(frequency / 440));  // MIDI numbering: 60 is C4
    const double y = top + pitch_height - pitch_offset(frequency) - bar_height / 2;
    print(out, "<rect class=\"tone\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.1f\" fill-opacity=\"%.3f\">",
          left_margin + seconds * pixels_per_second, y, std::max(length * pixels_per_second, min_bar_width),
          bar_height, s.volume / 15.0);
    print(out, "<title>%s%ld %.1f Hz, volume %d, at %.3f s for %.3f s</title></rect>\n",
          names[((key % 12) + 12) % 12], key / 12 - 1 - (key < 0 ? 1 : 0), frequency, s.volume, seconds, length);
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

void write_row(svg_out& out, const phrase_timeline& phrase, size_t index, double top, double pixels_per_second) {
    const double seconds = double(phrase.length) / chip_rate;
    print(out, "<g class=\"phrase\">\n<text class=\"name\" x=\"%.0f\" y=\"%.0f\">%zu: ", left_margin, top + 17, index);
    put(out, xml_text(phrase.name, name_limit));
    print(out, " (%.3f s)</text>\n", seconds);
    const double pitch_top = top + title_height;
    const double band_top = pitch_top + pitch_height + band_gap;
    const double bottom = band_top + band_height;
    // Pitch axis: a line and a name at every C.
    for (int octave = lowest_octave; octave <= highest_octave; ++octave) {
        const double y = pitch_top + pitch_height - (octave - lowest_octave) * octave_height;
        print(out, "<line class=\"grid\" x1=\"%.0f\" y1=\"%.1f\" x2=\"%.0f\" y2=\"%.1f\"/>", left_margin, y,
              left_margin + plot_width, y);
        print(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\">C%d</text>\n", left_margin - 8, y + 4, octave);
    }
    print(out, "<rect class=\"band\" x=\"%.0f\" y=\"%.1f\" width=\"%.0f\" height=\"%.0f\"/>", left_margin, band_top,
          plot_width, band_height);
    print(out, "<text class=\"note\" x=\"%.0f\" y=\"%.1f\">samples</text>\n", left_margin - 8,
          band_top + band_height / 2 + 4);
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
            write_tone(out, s, pitch_top, pixels_per_second);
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
    uint64_t longest = 0;
    for (const phrase_timeline& phrase : phrases) longest = std::max(longest, phrase.length);
    // All rows share one time scale, so that their lengths compare at a glance.
    const double pixels_per_second = plot_width / std::max(double(longest) / chip_rate, 0.001);
    const double width = left_margin + plot_width + right_margin;
    const double height = row_height * std::max<size_t>(phrases.size(), 1);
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
        ".grid { stroke: #ddd; stroke-width: 1; }\n"
        ".band { fill: #f6f6f6; }\n"
        ".tone { fill: #1f5fbf; }\n"
        ".samples { stroke: #c0502a; stroke-width: 1; fill: none; }\n"
        "</style>\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    for (size_t i = 0; i < phrases.size(); ++i)
        write_row(out, phrases[i], indexes[i], i * row_height, pixels_per_second);
    put(out, "</svg>\n");
    flush(out);
    return !out.failed;
}
