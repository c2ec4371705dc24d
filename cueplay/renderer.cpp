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
void put_samples_direct(render_state& r, const segment* first, const segment* last) {
    for (const segment* s = first; s != last && !r.failed; ++s) {
        sample_reader reader;
        sample_reader_start(reader, *s);
        for (;;) {
            const size_t n = room(r, s->length - reader.position);
            if (n == 0 || r.failed) break;
            r.used += sample_reader_read(reader, r.block.data() + r.used, n);
        }
    }
}

struct soxr_deleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// Sample data that plays without a break, resampled as one stream into
// exactly `count` output samples.
void put_samples_resampled(render_state& r, const segment* first, const segment* last, uint64_t count) {
    soxr_io_spec_t io_spec = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io_spec.flags |= SOXR_NO_DITHER;  // the same output on every run
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t failure = nullptr;
    std::unique_ptr<soxr, soxr_deleter> resampler(
        soxr_create(chip_rate, r.settings->rate, 1, &failure, &io_spec, &quality, nullptr));
    if (failure) {
        r.error = std::string("resampler: ") + failure;
        r.failed = true;
        return;
    }
    std::vector<int16_t> input(block_samples);
    size_t input_used = 0, input_length = 0;
    const segment* source = first;
    sample_reader reader;
    sample_reader_start(reader, *source);
    bool exhausted = false;
    while (count != 0 && !r.failed) {
        while (input_used == input_length && !exhausted) {
            input_used = 0;
            input_length = sample_reader_read(reader, input.data(), input.size());
            if (input_length != 0) break;
            if (++source == last)
                exhausted = true;
            else
                sample_reader_start(reader, *source);
        }
        // Once the input is exhausted, a null input drains what the filter holds.
        const size_t n = room(r, count);
        size_t consumed = 0, produced = 0;
        failure = soxr_process(resampler.get(), exhausted ? nullptr : input.data() + input_used,
                               input_length - input_used, &consumed, r.block.data() + r.used, n, &produced);
        if (failure) {
            r.error = std::string("resampler: ") + failure;
            r.failed = true;
            return;
        }
        input_used += consumed;
        r.used += produced;
        count -= produced;
        if (exhausted && produced == 0) break;
    }
    put_silence(r, count);  // what the filter did not deliver at the very end
}

void render_phrase(render_state& r, const phrase_timeline& phrase) {
    const uint32_t rate = r.settings->rate;
    uint64_t cursor = 0;  // output samples of this phrase written
    const segment* segments = phrase.segments.data();
    const size_t count = phrase.segments.size();
    for (size_t i = 0; i < count && !r.failed;) {
        const segment& s = segments[i];
        const uint64_t begin = tick_to_sample(s.start, rate);
        put_silence(r, begin - cursor);
        if (s.kind == SEGMENT_TONE) {
            const uint64_t end = tick_to_sample(s.start + s.length, rate);
            put_tone(r, s, end - begin);
            cursor = end;
            ++i;
            continue;
        }
        // Sample data up to the next break in it plays as one stream.
        size_t j = i + 1;
        while (j < count && segments[j].kind != SEGMENT_TONE &&
               segments[j].start == segments[j - 1].start + segments[j - 1].length)
            ++j;
        const uint64_t end = tick_to_sample(segments[j - 1].start + segments[j - 1].length, rate);
        if (rate == chip_rate)
            put_samples_direct(r, segments + i, segments + j);
        else
            put_samples_resampled(r, segments + i, segments + j, end - begin);
        cursor = end;
        i = j;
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
