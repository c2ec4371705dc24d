// The svs include that cuetune writes: a header comment, then one sequence
// per tune of setduration/playtone pairs (and setvolume), with the bar:beat
// of the first note of each bar as a comment.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tune_score.h"

// The largest image the chip addresses; a tune that needs more is refused.
constexpr uint64_t largest_tune_bytes = uint64_t{1} << 24;

struct written_tune {
    const tune_score* score;
    const arrangement* voice;
};

// The bytes the commands of the steps take in the image.
uint64_t command_bytes(const std::vector<tune_step>& steps);
// The whole duration of the steps in ms.
uint64_t total_ms(const std::vector<tune_step>& steps);

// Writes one sequence to `file` a block at a time; false when a write failed.
bool write_sequence(const tune_score& score, const std::vector<tune_step>& steps, FILE* file);

// The text made a valid sequence name: other characters become '_', a name
// that begins with a digit or is a keyword gets a '_', at most 64 characters;
// empty stays empty.
std::string svs_name(const std::string& text);
// Whether `name` may name a sequence as it stands.
bool valid_svs_name(const std::string& name);
