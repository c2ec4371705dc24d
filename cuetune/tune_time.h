// Ticks to milliseconds through a tempo map, and ticks to bar:beat through
// the metre map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tune_score.h"

struct tune_clock {
    uint64_t denominator = 1;  // division x 1000 x tempo_scale
    std::vector<tempo_change> tempos;
    std::vector<unsigned __int128> elapsed;  // ticks x tempo summed up to each change
};

tune_clock make_clock(const tune_score& score);
// The time of a tick in whole milliseconds, rounded half up from the exact
// time, so that differences of these never drift.
uint64_t clock_ms(const tune_clock& clock, uint64_t tick);

// The metre map as stretches: each begins a bar, at a metre change.
struct metre_stretch {
    uint64_t start = 0;      // tick
    uint64_t first_bar = 1;  // the bar number at start
    uint64_t bar_ticks = 0;
    uint64_t beat_ticks = 0;
};

std::vector<metre_stretch> make_bars(const tune_score& score);
// The bar (from 1) that holds the tick.
uint64_t bar_of(const std::vector<metre_stretch>& bars, uint64_t tick);
// "bar:beat", both from 1; a tick between beats gets two decimals ("3:2.50").
std::string bar_beat(const std::vector<metre_stretch>& bars, uint64_t tick);

// "C4", "F#5", ... for a key (60: C4).
std::string key_name(int key);
