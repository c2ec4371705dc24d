// The command line of cuetune.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Which of several sounding notes the one voice plays.
enum polyphony_rule {
    RULE_HIGHEST,  // the highest key
    RULE_LOWEST,   // the lowest key
    RULE_LAST,     // the note that started last
    RULE_FIRST,    // the note held longest
};

struct tune_options {
    std::string input;
    std::string output;            // empty or "-": standard output
    std::string name;              // -n; empty: after the input file
    std::vector<uint16_t> tracks;  // -t, in the order given; empty: every track
    uint16_t channels = 0;         // -c, bit n for channel n + 1; 0: every channel
    bool drums = false;            // --drums: channel 10 too
    int transpose = 0;             // semitones
    uint32_t tempo_percent = 100;  // --tempo N%
    uint32_t fixed_bpm = 0;        // --tempo N: quarter notes per minute; 0: the file's
    polyphony_rule rule = RULE_HIGHEST;
    uint32_t release_gap_ms = 10;
    uint32_t min_note_ms = 20;
    uint32_t min_rest_ms = 10;
    bool velocity = false;         // velocity to setvolume
    bool report = false;
    bool compat = false;           // exactly as playMIDI plays the tracks
    bool help = false;
    bool version = false;
};

constexpr int largest_transpose = 48;
constexpr uint32_t largest_tempo = 1000;     // percent or quarter notes per minute
constexpr uint32_t longest_option_ms = 10000;

extern const char* const tune_usage;

// Reads the arguments after the program name. False with `error` set when
// the command line cannot work.
bool parse_tune_options(int count, char* const* arguments, tune_options& options, std::string& error);

// The text of a rule for messages ("highest", ...).
const char* rule_name(polyphony_rule rule);
