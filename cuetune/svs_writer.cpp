// Writing the include.
#include "svs_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tune_time.h"

namespace {

// Turns the steps of an arrangement into the text of an svs sequence and counts the bytes its
// commands take. command_bytes and write_sequence follow the same rules: a step longer than
// longest_duration is split, and a duration is set only when it changes. A change to one needs the
// same change in the other, or the count no longer fits the text. svs_name builds a sequence name
// and valid_svs_name tests one, by the same characters, keywords and length.
constexpr uint64_t longest_duration = 4095;
constexpr size_t longest_name = 64;
constexpr size_t comment_column = 29;  // statements are padded to here

const char* const keywords[] = {
    "playMIDI", "addrwidth", "memsize", "imagesize", "abort", "if", "else", "reset", "stop", "setduration",
    "playtone", "mute", "unmute", "setvolume", "setoutputs", "setclock", "playADPCM", "playPCM", "inline",
    "print", "length", "sequence", "list", "playlist", "while", "end",
};

bool is_keyword(const std::string& name) {
    for (const char* k : keywords)
        if (name == k) return true;
    return false;
}

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// A statement with a comment beside it.
void statement(std::string& out, const char* text, const std::string& comment) {
    const size_t start = out.size();
    out += "    ";
    out += text;
    if (!comment.empty()) {
        const size_t used = out.size() - start;
        // "playtone(1000);" with its indent takes 19 characters and gets 10 blanks; a statement
        // that reaches the column still gets one.
        out.append(used < comment_column ? comment_column - used : 1, ' ');
        out += "// ";
        out += comment;
    }
    out += '\n';
}

}  // namespace

uint64_t command_bytes(const std::vector<tune_step>& steps) {
    uint64_t bytes = 0;
    // No piece lasts this long, so the first one counts as a change of duration.
    uint64_t last = UINT64_MAX;
    for (const tune_step& step : steps) {
        if (step.volume >= 0) bytes += 1;
        const uint64_t whole = step.ms / longest_duration, part = step.ms % longest_duration;
        if (whole > 0) {
            // 10000 ms is two pieces of 4095 and one of 1810: with both durations new, 2 * 2 + 2
            // bytes here and 2 + 2 below make 10.
            bytes += 2 * whole + (last != longest_duration ? 2 : 0);
            last = longest_duration;
        }
        if (part > 0) {
            bytes += 2 + (last != part ? 2 : 0);
            last = part;
        }
        // Far past any image already: the sum stops before it could wrap.
        if (bytes > largest_tune_bytes) return bytes;
    }
    return bytes;
}

uint64_t total_ms(const std::vector<tune_step>& steps) {
    uint64_t ms = 0;
    for (const tune_step& step : steps) ms += step.ms;
    return ms;
}

bool write_sequence(const tune_score& score, const std::vector<tune_step>& steps, FILE* file) {
    constexpr size_t block = 1 << 16;
    std::string out;
    // The size is compared with `block` only after a tone has been added, so the text can run past
    // it; the extra 1024 leaves room for that.
    out.reserve(block + 1024);
    auto flush = [&] {
        const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
        out.clear();
        return written;
    };
    out += "sequence ";
    out += score.name;
    out += '\n';
    const std::vector<metre_stretch> bars = make_bars(score);
    uint64_t bar = 0;
    uint64_t last_duration = UINT64_MAX;
    char text[48];
    for (const tune_step& step : steps) {
        const uint64_t this_bar = bar_of(bars, step.tick);
        // A bar in which no step begins gets no comment line.
        if (this_bar != bar) {
            out += "    // ";
            out += bar_beat(bars, step.tick);
            out += '\n';
            bar = this_bar;
        }
        if (step.volume >= 0) {
            std::snprintf(text, sizeof text, "setvolume(%d);", step.volume);
            statement(out, text, "");
        }
        std::string comment = step.key >= 0 ? key_name(step.key) : std::string("rest");
        for (uint64_t left = step.ms; left > 0;) {
            const uint64_t d = std::min(left, longest_duration);
            if (d != last_duration) {
                std::snprintf(text, sizeof text, "setduration(%u);", static_cast<unsigned>(d));
                statement(out, text, "");
                last_duration = d;
            }
            std::snprintf(text, sizeof text, "playtone(%u);", static_cast<unsigned>(step.tone));
            statement(out, text, comment);
            // Only the first piece of a split step carries the note's name, so the pieces do not
            // look like repeated notes.
            comment.clear();
            left -= d;
            if (out.size() >= block && !flush()) return false;
        }
    }
    out += "end\n";
    return flush();
}

std::string svs_name(const std::string& text) {
    std::string name;
    // "3 Blind" becomes "_3_Blind" and "end" becomes "end_". Bytes are replaced singly, so a UTF-8
    // letter of two bytes gives two '_'.
    for (char c : text) name += name_char(c) ? c : '_';
    if (name.empty()) return name;
    if (!name_start(name[0])) name.insert(name.begin(), '_');
    if (name.size() > longest_name) name.resize(longest_name);
    if (is_keyword(name)) name += '_';
    return name;
}

bool valid_svs_name(const std::string& name) {
    if (name.empty() || name.size() > longest_name || !name_start(name[0]) || is_keyword(name)) return false;
    return std::all_of(name.begin(), name.end(), name_char);
}
