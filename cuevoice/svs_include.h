// An svs include that plays ADPCM data: a list of the bytes and a sequence
// that appends the ADPCM command, its count and the bytes with inline.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct include_notes {
    std::string file_name;    // the include's own name, for its first line
    std::string source;       // the recording it was made from
    uint64_t samples = 0;
    int level = 0;            // lookahead; 0: plain encoder
    std::string snr_text;     // "24.1 dB"
    std::string version;
};

// The longest data an ADPCM command can count (24-bit addresses).
constexpr uint64_t largest_adpcm_count = 0xFFFFFF;

// The include's text. `bytes` must not be longer than largest_adpcm_count.
std::string svs_include_text(const std::string& sequence_name, const std::vector<uint8_t>& bytes,
                             const include_notes& notes);

// A sequence name made from a file name: "play_" and its base name without
// extension, with every character that cannot be in a name as "_".
std::string sequence_name_for(const std::string& path);
