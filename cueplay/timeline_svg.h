// The timeline picture: a standalone SVG with one row per phrase, tones as
// bars on a logarithmic pitch axis and sample data as a waveform band.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "preview_model.h"

// Writes the picture of `phrases` (with their indexes in the image) to
// `file`; false when a write failed.
bool write_timeline_svg(FILE* file, const std::vector<phrase_timeline>& phrases, const std::vector<size_t>& indexes);

// `text` made safe as XML character data or attribute value: markup
// characters as entities, control characters and bytes that are not UTF-8
// as '?', cut to `limit` characters with "..." after it.
std::string xml_text(const std::string& text, size_t limit);
