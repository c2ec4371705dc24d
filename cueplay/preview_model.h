// The preview model: what a phrase's commands sound like, as a list of
// timed segments that both the WAV renderer and the timeline picture read.
//
// Time is counted in ticks of 1/8000 s, the chip's sample period: a tone of
// d ms lasts 8 d ticks and every PCM or ADPCM sample one tick, so a phrase's
// running time is always exact and never drifts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "chip_encoding.h"

constexpr uint32_t chip_rate = 8000;     // samples per second of PCM and ADPCM data
constexpr uint32_t ticks_per_ms = chip_rate / 1000;

enum segment_kind {
    SEGMENT_TONE,   // a square wave
    SEGMENT_PCM,    // PCM words, one sample each
    SEGMENT_ADPCM,  // IMA ADPCM codes, two samples per byte, decoded from a fresh state
};

struct segment {
    segment_kind kind;
    uint64_t start;                // ticks from the phrase's start
    uint64_t length;               // ticks; never 0
    uint16_t tone = 0;             // SEGMENT_TONE: the playtone value (not 0)
    uint8_t volume = 0;            // SEGMENT_TONE: 1..15
    const uint8_t* data = nullptr; // sample data in the image (the image outlives the timeline)
};

// Commands that make no sound, counted for one report.
struct skipped_counts {
    uint64_t setoutputs = 0;
    uint64_t setclock = 0;
    uint64_t invalid_bytes = 0;
};

// A phrase as it plays: audible segments in time order, without overlaps;
// rests, muted time and silent volume leave gaps.
struct phrase_timeline {
    std::string name;
    std::vector<segment> segments;
    uint64_t length = 0;  // ticks: the phrase's whole running time
};

// The player's state while a phrase's commands are read in order.
struct preview_player {
    phrase_timeline* timeline;
    uint32_t duration_ms;
    uint8_t volume;
    bool muted;
};

// Starts a phrase: volume 15, duration 0 ms, not muted.
void preview_begin(preview_player& player, phrase_timeline& timeline, std::string name);
void preview_reset(preview_player& player);
void preview_setduration(preview_player& player, uint32_t ms);
// Plays tone `tone` (0: silence) for the current duration.
void preview_playtone(preview_player& player, uint16_t tone);
void preview_setvolume(preview_player& player, uint8_t volume);
void preview_mute(preview_player& player, bool muted);
// `count` PCM words of two bytes each.
void preview_pcm(preview_player& player, const uint8_t* words, uint64_t count);
// `count` bytes of ADPCM codes (2 count samples).
void preview_adpcm(preview_player& player, const uint8_t* codes, uint64_t count);

// The output sample at which a phrase's tick falls at `rate` samples per
// second: round(ticks × rate ÷ 8000), exact in integers.
inline uint64_t tick_to_sample(uint64_t ticks, uint32_t rate) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(ticks) * rate * 2 + chip_rate;
    return static_cast<uint64_t>(scaled / (2 * chip_rate));
}

// The frequency of a playtone value in Hz.
inline double tone_frequency(uint16_t tone) {
    return tone / tone_per_hz;
}
