// RTTTL ring tones ("name:d=4,o=6,b=63:8c,8d#.,p,2a5"), one or more to a
// text, as tune scores on a grid of 96 ticks to the quarter note.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "tune_score.h"

struct rtttl_error {
    size_t line = 0;    // from 1
    size_t column = 0;  // from 1, in bytes
    size_t offset = 0;  // from 0
    std::string message;
};

constexpr uint32_t rtttl_division = 96;

// Reads every tune of the text; each score gets its title (the RTTTL name)
// but no sequence name. False with `error` at the first fault.
bool read_rtttl(const std::string& text, int transpose, std::vector<tune_score>& tunes, rtttl_error& error);
