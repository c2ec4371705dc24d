// The preview model's state machine: commands in, timed segments out.
#include "preview_model.h"

#include <utility>

namespace {

// Lets `ticks` of time pass; `audible` sounds in them unless muted.
void advance(preview_player& player, uint64_t ticks, segment audible, bool sounding = true) {
    phrase_timeline& timeline = *player.timeline;
    // The start is the old length, so it must be read before the time is added: at length 100, 50
    // ticks give a segment from 100 and a new length of 150. The length grows even when muted or
    // silent, which keeps later segments in their place.
    audible.start = timeline.length;
    audible.length = ticks;
    timeline.length += ticks;
    if (ticks != 0 && sounding && !player.muted) timeline.segments.push_back(audible);
}

}  // namespace

void preview_begin(preview_player& player, phrase_timeline& timeline, std::string name) {
    timeline = {};
    timeline.name = std::move(name);
    player.timeline = &timeline;
    preview_reset(player);
}

// Leaves the timeline alone, so a reset in mid-phrase takes no time. With the duration at 0, a
// tone before the next setduration adds no segment.
void preview_reset(preview_player& player) {
    player.duration_ms = 0;
    player.volume = 15;
    player.muted = false;
}

void preview_setduration(preview_player& player, uint32_t ms) {
    player.duration_ms = ms;
}

void preview_playtone(preview_player& player, uint16_t tone) {
    segment s{SEGMENT_TONE, 0, 0};
    s.tone = tone;
    // The volume is copied, so a later setvolume does not change this tone.
    s.volume = player.volume;
    // Tone 0 is a rest, and volume 0 is as silent.
    advance(player, uint64_t{player.duration_ms} * ticks_per_ms, s, tone != 0 && player.volume != 0);
}

void preview_setvolume(preview_player& player, uint8_t volume) {
    player.volume = volume;
}

void preview_mute(preview_player& player, bool muted) {
    player.muted = muted;
}

void preview_pcm(preview_player& player, const uint8_t* words, uint64_t count) {
    segment s{SEGMENT_PCM, 0, 0};
    s.data = words;
    advance(player, count, s);
}

void preview_adpcm(preview_player& player, const uint8_t* codes, uint64_t count) {
    segment s{SEGMENT_ADPCM, 0, 0};
    s.data = codes;
    // A count of 100 lasts 200 ticks here, but 100 in preview_pcm.
    advance(player, 2 * count, s);
}
