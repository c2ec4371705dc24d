// A tune as notes on a tick grid, with the tempo and metre maps that time
// them, and what the arranger makes of it: timed steps for one voice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct tune_note {
    uint64_t start = 0;     // ticks
    uint64_t end = 0;       // ticks, after start
    int key = 0;            // MIDI key, transposed (may lie outside 0..127)
    uint16_t bend = 8192;   // 14-bit pitch bend of the channel at the start
    uint8_t velocity = 0;   // 1..127; 0 when the input has none
    uint8_t channel = 0;    // 0..15
    uint16_t track = 0;
};

// Tempo from `tick` on, in 1/tempo_scale microseconds per quarter note.
struct tempo_change {
    uint64_t tick;
    uint64_t tempo;
};

struct meter_change {
    uint64_t tick;
    uint32_t numerator;
    uint32_t denominator_power;  // the beat is a 1/2^power note
};

// Why a note of the input does not sound.
enum drop_reason {
    DROP_TRACK,       // its track was not chosen
    DROP_CHANNEL,     // its channel was not chosen
    DROP_DRUMS,       // channel 10 without --drums
    DROP_EMPTY,       // it ends where it starts
    DROP_HIDDEN,      // the polyphony rule never picks it
    DROP_SHORT,       // shorter than the minimum note length, with rests around it
    DROP_MERGED,      // shorter than the minimum note length, merged into a neighbour
    DROP_REASON_COUNT,
};

struct dropped_note {
    uint64_t tick;
    uint64_t ms;
    int key;
    drop_reason reason;
};

struct tune_score {
    std::string name;                  // the sequence's name
    std::string title;                 // what the input calls the tune (RTTTL name, MIDI track name)
    uint32_t division = 96;            // ticks per quarter note
    uint64_t tempo_scale = 1;          // divides every tempo value
    std::vector<tempo_change> tempos;  // by tick, the first at tick 0
    std::vector<meter_change> meters;  // by tick; none: 4/4
    std::vector<tune_note> notes;      // by start
    uint64_t end_tick = 0;             // a rest after the last note lasts up to here
    uint64_t notes_read = 0;
    uint64_t filtered[DROP_REASON_COUNT] = {};  // notes left out before the arrangement
};

// One piece of the voice: a tone (0: a rest) for a time.
struct tune_step {
    uint64_t ms = 0;
    uint16_t tone = 0;
    int volume = -1;    // setvolume before the tone; -1: none
    uint64_t tick = 0;  // where it begins, for the bar comments
    int key = -1;       // the key it sounds, for the comments; -1: a rest
};

// What became of the notes, for --report.
struct fold_count {
    int key;
    int octaves;  // negative: folded down
    uint64_t notes;
};

struct arrangement {
    std::vector<tune_step> steps;
    uint64_t kept = 0;
    std::vector<dropped_note> dropped;
    std::vector<fold_count> folds;
};
