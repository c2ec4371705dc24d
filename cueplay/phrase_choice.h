// The phrases that -p picks from an image.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "svi_format.h"

// The phrase that `wanted` names: all digits is an index; otherwise a name,
// or a name without its argument list ("beep" for "beep()") that one phrase
// alone has. False when there is no such phrase or more than one; then
// `messages` holds the lines that say so and list the candidates.
bool choose_phrase(const std::vector<svi_phrase>& phrases, const std::string& wanted, size_t& index,
                   std::vector<std::string>& messages);

// A phrase name as a message shows it: control characters and backslashes as
// C escapes, so that a name cannot break a line of the report.
std::string shown_phrase_name(const std::string& name);
