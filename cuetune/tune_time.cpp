// Ticks to milliseconds and to bar:beat.
#include "tune_time.h"

#include <algorithm>
#include <cstdio>

tune_clock make_clock(const tune_score& score) {
    tune_clock clock;
    // Sums of ticks times tempo divided by this give milliseconds. At division 96 and scale 1 it
    // is 96000, so 96 ticks at tempo 500000 give 48000000 / 96000 = 500 ms.
    clock.denominator = uint64_t{score.division} * 1000 * score.tempo_scale;
    clock.tempos = score.tempos;
    // An entry at tick 0 must exist: clock_ms steps back one from its search result and would
    // otherwise land before the first element.
    if (clock.tempos.empty() || clock.tempos[0].tick != 0) clock.tempos.insert(clock.tempos.begin(), {0, 500000});
    unsigned __int128 sum = 0;
    for (size_t i = 0; i < clock.tempos.size(); ++i) {
        if (i > 0) sum += static_cast<unsigned __int128>(clock.tempos[i].tick - clock.tempos[i - 1].tick) *
                          clock.tempos[i - 1].tempo;
        // Kept parallel to tempos: each entry is the sum up to that change, before its own tempo
        // applies, so the first is 0.
        clock.elapsed.push_back(sum);
    }
    return clock;
}

uint64_t clock_ms(const tune_clock& clock, uint64_t tick) {
    // Finds the last change at or before the tick; of several at one tick, the last one rules.
    auto after = std::upper_bound(clock.tempos.begin(), clock.tempos.end(), tick,
                                  [](uint64_t t, const tempo_change& c) { return t < c.tick; });
    const size_t i = static_cast<size_t>(after - clock.tempos.begin()) - 1;
    const unsigned __int128 exact =
        clock.elapsed[i] + static_cast<unsigned __int128>(tick - clock.tempos[i].tick) * clock.tempos[i].tempo;
    const unsigned __int128 ms = (exact + clock.denominator / 2) / clock.denominator;
    // Far beyond any tune a memory image can hold; kept finite for the checks.
    return ms > (uint64_t{1} << 62) ? (uint64_t{1} << 62) : static_cast<uint64_t>(ms);
}

std::vector<metre_stretch> make_bars(const tune_score& score) {
    auto lengths = [&](uint32_t numerator, uint32_t power, metre_stretch& m) {
        // The product is taken before the shift: 96 * 4 >> 3 is 48 ticks for an eighth. At least
        // 1, since bar_of and bar_beat divide by these lengths.
        m.beat_ticks = std::max<uint64_t>(1, uint64_t{score.division} * 4 >> power);
        m.bar_ticks = m.beat_ticks * std::max<uint32_t>(1, numerator);
    };
    std::vector<metre_stretch> bars(1);
    // 4/4 holds until the first change; a change at tick 0 overwrites it in place, as does a later
    // change at the same tick as the one before.
    lengths(4, 2, bars[0]);
    for (const meter_change& change : score.meters) {
        metre_stretch& last = bars.back();
        if (change.tick > last.start) {
            // A change inside a bar starts a new bar.
            metre_stretch next = last;
            // Rounds up, so a cut-off bar still uses a number. With 384-tick bars from bar 1, a
            // change at tick 768 starts bar 3, one at 800 starts bar 4.
            next.first_bar += (change.tick - last.start + last.bar_ticks - 1) / last.bar_ticks;
            next.start = change.tick;
            bars.push_back(next);
        }
        lengths(change.numerator, change.denominator_power, bars.back());
    }
    return bars;
}

namespace {

const metre_stretch& stretch_at(const std::vector<metre_stretch>& bars, uint64_t tick) {
    // Needs the list from make_bars, whose first stretch starts at tick 0, so there is an element
    // to step back to.
    auto after = std::upper_bound(bars.begin(), bars.end(), tick,
                                  [](uint64_t t, const metre_stretch& m) { return t < m.start; });
    return *(after - 1);
}

}  // namespace

uint64_t bar_of(const std::vector<metre_stretch>& bars, uint64_t tick) {
    const metre_stretch& m = stretch_at(bars, tick);
    return m.first_bar + (tick - m.start) / m.bar_ticks;
}

std::string bar_beat(const std::vector<metre_stretch>& bars, uint64_t tick) {
    const metre_stretch& m = stretch_at(bars, tick);
    const uint64_t in_bar = (tick - m.start) % m.bar_ticks;
    const uint64_t bar = m.first_bar + (tick - m.start) / m.bar_ticks;
    char text[64];
    if (in_bar % m.beat_ticks == 0)
        std::snprintf(text, sizeof text, "%llu:%llu", static_cast<unsigned long long>(bar),
                      static_cast<unsigned long long>(in_bar / m.beat_ticks + 1));
    else
        std::snprintf(text, sizeof text, "%llu:%.2f", static_cast<unsigned long long>(bar),
                      1.0 + static_cast<double>(in_bar) / static_cast<double>(m.beat_ticks));
    return text;
}

std::string key_name(int key) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Division truncates towards zero, so negative keys are shifted by 11 to round down: key -1
    // gives -12 / 12 - 1 = -2, and the name index below wraps to 11, hence "B-2".
    const int octave = (key >= 0 ? key / 12 : (key - 11) / 12) - 1;
    return names[((key % 12) + 12) % 12] + std::to_string(octave);
}
