// Arranges a tune's notes for one voice: the polyphony rule picks the note
// that sounds at each moment, times are quantised to whole milliseconds, and
// fragments too short to hear are merged away.
#pragma once
#include <cstdint>

#include "tune_options.h"
#include "tune_score.h"

// The chip tone of a key under a 14-bit pitch bend (a whole step either way),
// folded by octaves into 1..16383; `octaves` tells how far (negative: down).
uint16_t arranged_tone(int key, uint16_t bend, int& octaves);

arrangement arrange(const tune_score& score, const tune_options& options);
