// RTTTL reader. A tune is "name:settings:notes". Settings are d (default
// duration, 4), o (default octave, 6) and b (quarter notes a minute, 63), in
// any order and case, each optional. A note is [duration] letter [#] [.]
// [octave] [.]: durations 1, 2, 4, 8, 16, 32 and 64; letters c d e f g a b
// (h for b) and p for a pause; the dot makes it half as long again. Blanks
// are allowed between all items. A tune begins on a line that holds a colon;
// lines without one continue its notes.
#include "rtttl_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

namespace {

// Parses ring tone text into tune scores, with a cursor for each tune that moves forward through
// the text. read_rtttl cuts the text into tunes at the lines that hold a colon, and read_tune
// splits a tune into name, settings and notes. read_settings supplies the duration and octave that
// read_notes uses for notes without their own. Positions count from the start of the whole text,
// not of the tune, so that fail can turn one into a line and column; each failure goes through it
// and comes back as false.
struct cursor {
    const std::string& text;
    size_t at;
    size_t end;  // the tune's text ends here
    rtttl_error& error;
};

// Sets the error at the byte `offset` of the text.
bool fail(cursor& c, size_t offset, const std::string& message) {
    c.error.offset = offset;
    c.error.line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < offset && i < c.text.size(); ++i)
        if (c.text[i] == '\n') {
            c.error.line++;
            line_start = i + 1;
        }
    c.error.column = offset - line_start + 1;
    c.error.message = message;
    // Constant, so that a caller can report and leave with a single return statement.
    return false;
}

void skip_blanks(cursor& c) {
    while (c.at < c.end && std::isspace(static_cast<unsigned char>(c.text[c.at]))) ++c.at;
}

// The '\0' at the end matches no letter or sign, so callers can compare without testing for the
// end first. Lowering the case here is what makes settings and notes work in either case.
char peek(const cursor& c) { return c.at < c.end ? static_cast<char>(std::tolower(static_cast<unsigned char>(c.text[c.at]))) : '\0'; }

// Digits as a number; false when there are none. Numbers past 9999 read as 10000.
bool read_number(cursor& c, unsigned& value) {
    const size_t start = c.at;
    value = 0;
    while (c.at < c.end && std::isdigit(static_cast<unsigned char>(c.text[c.at]))) {
        // The cap keeps a long run of digits from overflowing, while 10000 is still beyond each
        // limit the callers check, so such a number is refused.
        value = std::min(10000u, value * 10 + static_cast<unsigned>(c.text[c.at] - '0'));
        ++c.at;
    }
    return c.at > start;
}

bool valid_duration(unsigned d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32 || d == 64; }

// Takes a position, not a character, so that the end of the tune can be named too. A byte that
// cannot be printed appears in hex, such as "byte 0x07".
std::string shown(const cursor& c, size_t at) {
    if (at >= c.end) return "the end of the tune";
    const unsigned char ch = static_cast<unsigned char>(c.text[at]);
    if (std::isprint(ch)) return std::string("'") + static_cast<char>(ch) + "'";
    char code[16];
    std::snprintf(code, sizeof code, "byte 0x%02X", ch);
    return code;
}

struct settings {
    unsigned duration = 4;
    unsigned octave = 6;
    unsigned bpm = 63;
};

// The settings section, up to (not including) its closing colon.
bool read_settings(cursor& c, size_t colon, settings& s) {
    skip_blanks(c);
    // c.end lies beyond the colon, so the section's limit has to be tested against `colon`.
    // Skipping blanks or reading digits cannot pass it, as a colon is neither. An empty section
    // keeps the defaults, and a setting given twice takes the later value.
    while (c.at < colon) {
        const size_t key_at = c.at;
        const char key = peek(c);
        if (key != 'd' && key != 'o' && key != 'b')
            return fail(c, key_at, "unknown setting " + shown(c, key_at) + ": expected d, o or b");
        ++c.at;
        skip_blanks(c);
        if (c.at >= colon || c.text[c.at] != '=') return fail(c, c.at, "expected '=' after the setting's name");
        ++c.at;
        skip_blanks(c);
        const size_t value_at = c.at;
        unsigned value;
        if (!read_number(c, value)) return fail(c, value_at, "the setting needs a number");
        if (key == 'd' && !valid_duration(value))
            return fail(c, value_at, "the duration must be 1, 2, 4, 8, 16, 32 or 64");
        if (key == 'o' && value > 8) return fail(c, value_at, "the octave must be 0 to 8");
        if (key == 'b' && (value < 1 || value > 999)) return fail(c, value_at, "the tempo must be 1 to 999 beats a minute");
        (key == 'd' ? s.duration : key == 'o' ? s.octave : s.bpm) = value;
        skip_blanks(c);
        if (c.at < colon) {
            if (c.text[c.at] != ',') return fail(c, c.at, "expected ',' or ':' after a setting, found " + shown(c, c.at));
            ++c.at;
            skip_blanks(c);
            // Unlike the notes, the settings allow no ',' at the end: "d=4,:" fails here.
            if (c.at >= colon) return fail(c, c.at, "a setting is missing after ','");
        }
    }
    return true;
}

// Semitones above C of a note letter, or -1 for a pause.
int letter_semitone(char letter) {
    switch (letter) {
    case 'c': return 0;
    case 'd': return 2;
    case 'e': return 4;
    case 'f': return 5;
    case 'g': return 7;
    case 'a': return 9;
    case 'b':
    case 'h': return 11;
    // -2 marks a character that is no note letter. 'p' would end up here as well, so read_notes
    // sets its -1 before calling.
    default: return -2;
    }
}

bool read_notes(cursor& c, const settings& s, int transpose, tune_score& score) {
    uint64_t tick = 0;
    skip_blanks(c);
    while (c.at < c.end) {
        const size_t note_at = c.at;
        unsigned duration = s.duration;
        unsigned number;
        // A number before the letter is the duration and one after it the octave: "8c5" is an
        // eighth note in octave 5.
        if (read_number(c, number)) {
            if (!valid_duration(number)) return fail(c, note_at, "the duration must be 1, 2, 4, 8, 16, 32 or 64");
            duration = number;
            skip_blanks(c);
        }
        const char letter = peek(c);
        const int semitone = letter == 'p' ? -1 : letter_semitone(letter);
        if (semitone == -2) return fail(c, c.at, "expected a note (c, d, e, f, g, a, b, h or p), found " + shown(c, c.at));
        ++c.at;
        skip_blanks(c);
        bool sharp = false, dotted = false;
        if (peek(c) == '#') {
            if (semitone < 0) return fail(c, c.at, "a pause cannot be sharp");
            sharp = true;
            ++c.at;
            skip_blanks(c);
        }
        if (peek(c) == '.') {
            dotted = true;
            ++c.at;
            skip_blanks(c);
        }
        unsigned octave = s.octave;
        const size_t octave_at = c.at;
        if (read_number(c, number)) {
            if (number > 8) return fail(c, octave_at, "the octave must be 0 to 8");
            octave = number;
            skip_blanks(c);
        }
        // The dot may stand on either side of the octave, so "8c.5" and "8c5." give the same note;
        // `dotted` keeps it from being given on both.
        if (peek(c) == '.') {
            if (dotted) return fail(c, c.at, "a note takes one dot");
            dotted = true;
            ++c.at;
            skip_blanks(c);
        }
        // A whole note is 384 ticks, so "8c." gives 384 / 8 * 3 / 2 = 72. The division is exact
        // down to a dotted 64th, which is 6 * 3 / 2 = 9 ticks.
        const uint64_t length = rtttl_division * 4 / duration * (dotted ? 3 : 2) / 2;
        if (semitone >= 0) {
            score.notes_read++;
            tune_note note;
            note.start = tick;
            note.end = tick + length;
            // Octave 4 with 'a' gives 12 * 5 + 9 = 69, the MIDI number of the A at 440 Hz. A sharp
            // b runs on into the next octave: 60 + 11 + 1 = 72.
            note.key = static_cast<int>(12 * (octave + 1)) + semitone + (sharp ? 1 : 0) + transpose;
            score.notes.push_back(note);
        }
        // A pause adds no note and only moves the tick, so it shows as a gap; end_tick also covers
        // a pause at the end of the tune.
        tick += length;
        score.end_tick = tick;
        if (c.at < c.end) {
            if (c.text[c.at] != ',')
                return fail(c, c.at, "expected ',' between notes, found " + shown(c, c.at));
            ++c.at;
            skip_blanks(c);  // a ',' at the very end is allowed
        }
    }
    return true;
}

// Needs a colon on the cursor's first line, which read_rtttl has checked; first_colon is used
// without a test.
bool read_tune(cursor& c, int transpose, tune_score& score) {
    const size_t first_colon = c.text.find(':', c.at);
    const size_t name_end = first_colon;
    size_t name_start = c.at;
    while (name_start < name_end && std::isspace(static_cast<unsigned char>(c.text[name_start]))) ++name_start;
    size_t name_stop = name_end;
    while (name_stop > name_start && std::isspace(static_cast<unsigned char>(c.text[name_stop - 1]))) --name_stop;
    score.title = c.text.substr(name_start, name_stop - name_start);
    c.at = first_colon + 1;
    const size_t second_colon = c.text.find(':', c.at);
    // The search runs through the whole text and may find a colon of the next tune, hence the
    // comparison with c.end.
    if (second_colon == std::string::npos || second_colon >= c.end) {
        size_t last = c.end;
        while (last > c.at && std::isspace(static_cast<unsigned char>(c.text[last - 1]))) --last;
        return fail(c, last, "expected name:settings:notes, the second ':' is missing");
    }
    settings s;
    if (!read_settings(c, second_colon, s)) return false;
    c.at = second_colon + 1;
    score.division = rtttl_division;
    // 60000000 microseconds are one minute, so this is one quarter note a minute, and the real
    // tempo goes into tempo_scale. Dividing here would round: 60000000 / 63 is not a whole number.
    score.tempos = {{0, 60000000}};
    score.tempo_scale = s.bpm;
    return read_notes(c, s, transpose, score);
}

}  // namespace

bool read_rtttl(const std::string& text, int transpose, std::vector<tune_score>& tunes, rtttl_error& error) {
    tunes.clear();
    // Steps over a UTF-8 byte order mark, which would otherwise become part of the first tune's
    // title.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        // The tune runs to the next line that holds a colon.
        size_t line_end = text.find('\n', at);
        if (line_end == std::string::npos) line_end = text.size();
        const std::string_view line(text.data() + at, line_end - at);
        if (line.find_first_not_of(" \t\r\f\v") == std::string_view::npos) {
            at = line_end + 1;
            continue;
        }
        cursor c{text, at, line_end, error};
        if (line.find(':') == std::string_view::npos)
            return fail(c, at + line.find_first_not_of(" \t\r\f\v"), "expected name:settings:notes, there is no ':'");
        size_t end = line_end;
        // Adds following lines while they hold no colon. In "a::c,\nd\nb::e" the first tune takes
        // the line "d" and stops before "b::e".
        while (end < text.size()) {
            size_t next_end = text.find('\n', end + 1);
            if (next_end == std::string::npos) next_end = text.size();
            if (std::string_view(text.data() + end + 1, next_end - end - 1).find(':') != std::string_view::npos) break;
            end = next_end;
        }
        if (end > text.size()) end = text.size();
        c.end = end;
        // The score joins the list before it is read, so after a failure the list ends with a
        // partly filled tune.
        tune_score& score = tunes.emplace_back();
        if (!read_tune(c, transpose, score)) return false;
        at = end + 1;
    }
    if (tunes.empty()) {
        cursor c{text, text.size(), text.size(), error};
        return fail(c, text.size(), "no tune: expected name:settings:notes");
    }
    return true;
}
