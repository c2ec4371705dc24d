#include "renderer.h"

#include <soxr.h>

#include <algorithm>
#include <memory>

#include "sample_source.h"
#include "tone_synth.h"

namespace {

constexpr size_t block_samples = 65536;

// The renderer's working state: the output block and the tone phase.
struct render_state {
    const render_settings* settings;
    const sample_sink* sink;
    std::vector<int16_t> block;
    size_t used = 0;
    tone_synth synth;
    std::string error;
    bool failed = false;
};

bool flush(render_state& r) {
    if (r.used != 0 && !r.sink->write(r.sink->context, r.block.data(), r.used)) r.failed = true;
    r.used = 0;
    return !r.failed;
}

// Room for up to `wanted` samples at the end of the block; returns how many.
size_t room(render_state& r, uint64_t wanted) {
    if (r.used == r.block.size()) flush(r);
    return static_cast<size_t>(std::min<uint64_t>(wanted, r.block.size() - r.used));
}

void put_silence(render_state& r, uint64_t count) {
    while (count != 0 && !r.failed) {
        const size_t n = room(r, count);
        std::fill_n(r.block.data() + r.used, n, int16_t{0});
        r.used += n;
        count -= n;
    }
}

void put_tone(render_state& r, const segment& s, uint64_t count) {
    while (count != 0 && !r.failed) {
        const size_t n = room(r, count);
        tone_synth_render(r.synth, s.tone, s.volume, r.block.data() + r.used, n);
        r.used += n;
        count -= n;
    }
}

// Sample data at the chip's rate: the decoded samples themselves.
void put_samples_direct(render_state& r, const segment& s) {
    sample_reader reader;
    sample_reader_start(reader, s);
    for (;;) {
        const size_t n = room(r, s.length - reader.position);
        if (n == 0 || r.failed) break;
        r.used += sample_reader_read(reader, r.block.data() + r.used, n);
    }
}

struct soxr_deleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// A phrase's sample data as one continuous 8 kHz stream, silent between its
// segments, resampled by one resampler: starting a resampler costs more than
// a short sound, and a phrase may hold many of them.
struct sample_channel {
    std::unique_ptr<soxr, soxr_deleter> resampler;
    const segment* next;             // the segment that feeds the stream next
    const segment* end;
    uint64_t tick = 0;               // the next input tick
    sample_reader reader;
    bool reading = false;            // `reader` is inside *next
    bool exhausted = false;          // no sample data after the input held
    std::vector<int16_t> input = std::vector<int16_t>(block_samples);
    size_t input_used = 0, input_length = 0;
    uint64_t produced = 0;           // output samples delivered (or dropped)
    std::vector<int16_t> dropped = std::vector<int16_t>(block_samples);
};

bool start_channel(render_state& r, sample_channel& c, const phrase_timeline& phrase) {
    soxr_io_spec_t io_spec = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io_spec.flags |= SOXR_NO_DITHER;  // the same output on every run
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t failure = nullptr;
    c.resampler.reset(soxr_create(chip_rate, r.settings->rate, 1, &failure, &io_spec, &quality, nullptr));
    c.next = phrase.segments.data();
    c.end = c.next + phrase.segments.size();
    if (!failure) return true;
    r.error = std::string("resampler: ") + failure;
    r.failed = true;
    return false;
}

// The next block of the stream's input: silence up to the next segment, or
// its samples.
void fill_input(sample_channel& c) {
    c.input_used = c.input_length = 0;
    while (c.next != c.end && c.next->kind == SEGMENT_TONE) ++c.next;
    if (c.next == c.end) {
        c.exhausted = true;
        return;
    }
    if (c.tick < c.next->start) {
        c.input_length = static_cast<size_t>(std::min<uint64_t>(c.input.size(), c.next->start - c.tick));
        std::fill_n(c.input.data(), c.input_length, int16_t{0});
    } else {
        if (!c.reading) sample_reader_start(c.reader, *c.next);
        c.input_length = sample_reader_read(c.reader, c.input.data(), c.input.size());
        c.reading = c.reader.position != c.next->length;
        if (!c.reading) ++c.next;
    }
    c.tick += c.input_length;
}

// Runs the stream up to output sample `until` of the phrase: into the output
// when `keep`, else dropped (the time between sample data).
void channel_take(render_state& r, sample_channel& c, uint64_t until, bool keep) {
    while (c.produced < until && !r.failed) {
        if (c.input_used == c.input_length && !c.exhausted) fill_input(c);
        const size_t wanted = keep ? room(r, until - c.produced)
                                   : static_cast<size_t>(std::min<uint64_t>(c.dropped.size(), until - c.produced));
        int16_t* out = keep ? r.block.data() + r.used : c.dropped.data();
        size_t consumed = 0, delivered = 0;
        // Once the input is exhausted, a null input drains what the filter holds.
        const soxr_error_t failure =
            soxr_process(c.resampler.get(), c.exhausted ? nullptr : c.input.data() + c.input_used,
                         c.input_length - c.input_used, &consumed, out, wanted, &delivered);
        if (failure) {
            r.error = std::string("resampler: ") + failure;
            r.failed = true;
            return;
        }
        c.input_used += consumed;
        c.produced += delivered;
        if (keep) r.used += delivered;
        if (c.exhausted && delivered == 0) {  // what the filter did not deliver at the very end
            if (keep) put_silence(r, until - c.produced);
            c.produced = until;
        }
    }
}

void render_phrase(render_state& r, const phrase_timeline& phrase) {
    const uint32_t rate = r.settings->rate;
    uint64_t cursor = 0;  // output samples of this phrase written
    sample_channel channel;
    bool channel_started = false;
    for (const segment& s : phrase.segments) {
        if (r.failed) return;
        const uint64_t begin = tick_to_sample(s.start, rate), end = tick_to_sample(s.start + s.length, rate);
        put_silence(r, begin - cursor);
        if (s.kind == SEGMENT_TONE) {
            put_tone(r, s, end - begin);
        } else if (rate == chip_rate) {
            put_samples_direct(r, s);
        } else {
            if (!channel_started && !(channel_started = start_channel(r, channel, phrase))) return;
            channel_take(r, channel, begin, false);
            channel_take(r, channel, end, true);
        }
        cursor = end;
    }
    put_silence(r, tick_to_sample(phrase.length, rate) - cursor);
}

}  // namespace

uint64_t rendered_length(const std::vector<phrase_timeline>& phrases, const render_settings& settings) {
    uint64_t total = 0;
    for (const phrase_timeline& phrase : phrases) total += tick_to_sample(phrase.length, settings.rate);
    if (!phrases.empty()) total += (phrases.size() - 1) * tick_to_sample(uint64_t{settings.gap_ms} * ticks_per_ms, settings.rate);
    return total;
}

bool render_phrases(const std::vector<phrase_timeline>& phrases, const render_settings& settings,
                    const sample_sink& sink, std::string& error) {
    render_state r;
    r.settings = &settings;
    r.sink = &sink;
    r.block.resize(block_samples);
    tone_synth_start(r.synth, settings.rate);
    const uint64_t gap = tick_to_sample(uint64_t{settings.gap_ms} * ticks_per_ms, settings.rate);
    for (size_t i = 0; i < phrases.size() && !r.failed; ++i) {
        if (i != 0) put_silence(r, gap);
        render_phrase(r, phrases[i]);
    }
    flush(r);
    error = r.error;
    return !r.failed;
}
