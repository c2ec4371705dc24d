// WAV reader: chunk search, header checks and channel averaging, including
// chunks and frames that straddle the reader's block buffer.
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

// What a fatal report carried; thrown by the capturing host.
struct captured_failure {
    wav_failure kind;
    // The number that goes with the kind: the rate for WAV_BAD_RATE, the sample size for
    // WAV_BAD_BITS, the channel count for the merging warning. The other failures checked here
    // carry 0.
    uint32_t value;
    std::string name;
};

struct capture {
    std::vector<captured_failure> warnings;
};

// A warning is noted and control goes back to the reader, which carries on. For a failure this
// function must not return; the exception leaves the reader at the point of the report, so no code
// there runs on with bad data.
void capture_report(void* context, wav_failure kind, uint32_t value, const char* name) {
    if (kind == WAV_MERGING_CHANNELS) {
        static_cast<capture*>(context)->warnings.push_back({kind, value, name});
        return;
    }
    throw captured_failure{kind, value, name};
}

// A reader over in-memory bytes, with a host that records warnings and throws on failures.
struct reader {
    // Declared ahead of host, which stores its address. The stream in turn is opened with the
    // address of host, so a reader has to stay where it was built and must not be copied or moved.
    capture seen;
    wav_host host;
    FILE* file;
    wav_stream stream;

    explicit reader(const std::vector<uint8_t>& bytes, bool warn = false)
        : host{capture_report, &seen, warn}, file(std::tmpfile()) {
        // An empty vector may have a null data pointer, so nothing is written for it. The rewind
        // is needed both to start at byte 0 and because C requires repositioning between writing
        // and reading the same stream.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::rewind(file);
        // The name given here is what failures carry back, which is how the header tests can
        // expect "in.wav".
        wav_stream_open(stream, file, "in.wav", &host);
    }
    ~reader() { std::fclose(file); }
};

// Runs `action` and returns the failure it raised (fails the test when none).
template <class F>
captured_failure failure_of(F action) {
    try {
        action();
    } catch (const captured_failure& f) {
        return f;
    }
    // Reached just when the action ended without a report. ADD_FAILURE marks the test as failed
    // but does not leave the function, so a value is still returned; its kind is one that
    // capture_report does not throw, so it cannot pass for an expected failure.
    ADD_FAILURE() << "no failure reported";
    return {WAV_MERGING_CHANNELS, 0, ""};
}

std::vector<uint8_t> bytes_of(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Keeps the low 16 bits, low byte first: the sample -2 arrives as 0xFFFE and becomes FE FF.
std::vector<uint8_t> le16(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// The body of a "fmt " chunk: PCM, given channels, 8000 Hz, 16 bits, `size` bytes.
std::vector<uint8_t> fmt_body(uint16_t channels, size_t size) {
    std::vector<uint8_t> body = {1, 0};
    append_bytes(body, le16(channels));
    // 0x1F40 is 8000, the rate in four bytes. The byte rate and block size that follow stay zero,
    // so the reader must not depend on them.
    append_bytes(body, {0x40, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0});
    append_bytes(body, le16(16));
    // Sizes above 16 add zero bytes at the end, while 14 cuts off the two bytes that hold the bits
    // per sample.
    body.resize(size, 0);
    return body;
}

// A RIFF/WAVE file made of the given chunks, in order.
std::vector<uint8_t> riff_of(const std::vector<std::vector<uint8_t>>& chunks, const char form[4] = "WAVE") {
    // Takes exactly four characters and no terminator, so form must have at least four.
    std::vector<uint8_t> body(form, form + 4);
    for (const auto& c : chunks) append_bytes(body, c);
    return make_chunk("RIFF", body, false);
}

std::vector<uint8_t> data_chunk(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> body;
    for (int16_t s : samples) append_bytes(body, le16(static_cast<uint16_t>(s)));
    return make_chunk("data", body, false);
}

}  // namespace

TEST(WavReader, AcceptsPcmFilesAndSkipsOtherChunks) {
    // Includes both ends of the 16-bit range, so a wrong sign or byte order shows. Five samples
    // make the data length of 10 checked below.
    const std::vector<int16_t> samples = {1, -2, 3, 32767, -32768};
    // The samples are the same in each layout, and just the chunks around them change, so one loop
    // can check them all. The 200000-byte chunk forces the skip to go beyond what is buffered.
    struct layout {
        const char* what;
        std::vector<uint8_t> file;
    } layouts[] = {
        {"plain", make_wav(samples)},
        {"18-byte fmt", make_wav(samples, {.fmt_size = 18})},
        {"40-byte fmt", make_wav(samples, {.fmt_size = 40})},
        {"LIST before fmt, fact between",
         riff_of({make_chunk("LIST", bytes_of("INFOsome"), false), make_chunk("fmt ", fmt_body(1, 16), false),
                  make_chunk("fact", {1, 2, 3, 4}, false), data_chunk(samples)})},
        {"odd chunk sizes skipped without padding",
         riff_of({make_chunk("junk", {9, 9, 9}, false), make_chunk("fmt ", fmt_body(1, 17), false),
                  make_chunk("odd ", {7}, false), data_chunk(samples)})},
        {"chunk larger than the block buffer",
         riff_of({make_chunk("LIST", std::vector<uint8_t>(200000, 0xAB), false),
                  make_chunk("fmt ", fmt_body(1, 16), false), data_chunk(samples)})},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.what);
        reader r(l.file);
        wav_header h = read_wav_header(r.stream);
        EXPECT_EQ(h.data_length, 10u);
        EXPECT_EQ(h.channel_count, 1u);
        for (int16_t expected : samples) EXPECT_EQ(read_mono_sample(r.stream, 1), expected);
        // The data chunk ends the file, so a sixth read finds no more bytes.
        EXPECT_EQ(failure_of([&] { read_mono_sample(r.stream, 1); }).kind, WAV_TRUNCATED);
    }
}

TEST(WavReader, ReportsEachBadHeader) {
    // With two bytes missing from the chunk, the bits field takes the first two of the next
    // chunk's id: 0x64 and 0x61, low byte first, make 0x6164 = 24932.
    const uint32_t bits_from_data_id = 'd' | ('a' << 8);  // a 14-byte fmt reads "da" as the bits
    std::vector<uint8_t> cut = make_wav({0});
    // A plain PCM header takes 44 bytes, so the file ends before the header is complete.
    cut.resize(30);
    std::vector<uint8_t> midi = midi_header(0, 1, 96);
    append_bytes(midi, midi_track({0x00, 0x90, 60, 100}));
    // Input without a RIFF id counts as truncated, because the search for the id runs until the
    // bytes are used up. Data before fmt ends the same way, as the search does not go back. The
    // case at index 11 is patched by number after the table, so a new case placed before it shifts
    // that index.
    struct bad {
        const char* what;
        std::vector<uint8_t> file;
        wav_failure kind;
        uint32_t value;
    } cases[] = {
        {"not RIFF at all", midi, WAV_TRUNCATED, 0},
        {"text file", bytes_of("hello, this is not a sound file\n"), WAV_TRUNCATED, 0},
        {"empty file", {}, WAV_TRUNCATED, 0},
        {"RIFF of another form", riff_of({make_chunk("avih", {0, 0}, false)}, "AVI "), WAV_NOT_WAVE, 0},
        {"data before fmt", riff_of({data_chunk({1, 2}), make_chunk("fmt ", fmt_body(1, 16), false)}),
         WAV_TRUNCATED, 0},
        {"float samples", make_wav({0}, {.format_tag = 3}), WAV_NOT_PCM, 0},
        {"IMA ADPCM", make_wav({0}, {.format_tag = 0x11}), WAV_NOT_PCM, 0},
        {"44.1 kHz", make_wav({0}, {.rate = 44100}), WAV_BAD_RATE, 44100},
        {"8-bit", make_wav({0}, {.bits = 8}), WAV_BAD_BITS, 8},
        {"14-byte fmt", make_wav({0}, {.fmt_size = 14}), WAV_BAD_BITS, bits_from_data_id},
        {"no channels", make_wav({}, {.channels = 0}), WAV_NO_CHANNELS, 0},
        {"chunk size beyond the end", riff_of({make_chunk("LIST", {}, false)}), WAV_TRUNCATED, 0},
        {"header cut short", cut, WAV_TRUNCATED, 0},
    };
    // A chunk whose size field says 4 GiB - 1: the search moves past the end.
    cases[11].file[16] = cases[11].file[17] = cases[11].file[18] = cases[11].file[19] = 0xFF;
    // Each file is made to fail for one reason, and kind, value and name are compared separately,
    // so a mismatch tells which of them is wrong.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reader r(c.file);
        captured_failure f = failure_of([&] { read_wav_header(r.stream); });
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.value, c.value);
        EXPECT_EQ(f.name, "in.wav");
    }
}

TEST(WavReader, WarnsAboutChannelsOnlyWhenTheHostAsks) {
    for (bool warn : {false, true}) {
        // The file has two channels and also a bad rate. The warning is recorded although the
        // header is then refused, which fixes the order: channels are reported before the rate is
        // checked.
        reader r(make_wav({0, 0}, {.channels = 2, .rate = 44100}), warn);
        EXPECT_EQ(failure_of([&] { read_wav_header(r.stream); }).kind, WAV_BAD_RATE);
        ASSERT_EQ(r.seen.warnings.size(), warn ? 1u : 0u);
        if (warn) {
            EXPECT_EQ(r.seen.warnings[0].value, 2u);
        }
    }
    // Warnings are switched on here, so an empty list shows that zero channels is refused first
    // and not that the host did not ask.
    reader none(make_wav({}, {.channels = 0}), true);
    EXPECT_EQ(failure_of([&] { read_wav_header(none.stream); }).kind, WAV_NO_CHANNELS);
    EXPECT_TRUE(none.seen.warnings.empty());  // refused before any warning
}

TEST(WavReader, ReturnsTheDataLengthAsStored) {
    // The file holds 8 data bytes. The lengths 7, 0 and 4 GiB - 1 all disagree with that, and 7 is
    // not even a whole number of 4-byte frames, yet the header read hands each one back without a
    // failure.
    for (int64_t length : {int64_t{7}, int64_t{0}, int64_t{0xFFFFFFFF}}) {
        reader r(make_wav({1, 2, 3, 4}, {.channels = 2, .data_length = length}));
        wav_header h = read_wav_header(r.stream);
        EXPECT_EQ(h.data_length, static_cast<uint32_t>(length));
        EXPECT_EQ(h.channel_count, 2u);
    }
}

TEST(WavReader, AveragesChannelsTowardZero) {
    struct frame {
        // The average drops its fraction toward zero: -3 / 2 is -1, where a right shift would give
        // -2, and -65535 / 2 is -32767. The pairs at the limits have sums beyond 16 bits, so the
        // reader must add in a wider type.
        int16_t left, right, expected;
    } frames[] = {{-3, 0, -1}, {3, 0, 1}, {32767, 32767, 32767}, {-32768, -32767, -32767}, {-32768, -32768, -32768}};
    std::vector<int16_t> samples;
    for (const auto& f : frames) samples.insert(samples.end(), {f.left, f.right});
    reader r(make_wav(samples, {.channels = 2}));
    // The header is not looked at, but the call is needed: it leaves the stream at the first
    // sample.
    read_wav_header(r.stream);
    for (const auto& f : frames) EXPECT_EQ(read_mono_sample(r.stream, 2), f.expected);
}

// The fmt body crosses the block boundary at every offset, so the move back of
// a short chunk must reach bytes that are no longer in the buffer.
TEST(WavReader, ShortFmtChunkAcrossTheBlockBoundary) {
    // The RIFF, LIST and fmt headers take 28 bytes besides the filler, so the fmt body starts
    // anywhere from 32 bytes before the boundary to 17 bytes after it. That covers a body wholly
    // before it, each split across it and one wholly behind it.
    for (size_t filler = wav_block_size - 60; filler < wav_block_size - 10; ++filler) {
        SCOPED_TRACE(filler);
        reader r(riff_of({make_chunk("LIST", std::vector<uint8_t>(filler, 0), false),
                          make_chunk("fmt ", fmt_body(1, 14), false), data_chunk({5})}));
        captured_failure f = failure_of([&] { read_wav_header(r.stream); });
        EXPECT_EQ(f.kind, WAV_BAD_BITS);
        EXPECT_EQ(f.value, uint32_t('d' | ('a' << 8)));
    }
}

// Block reads agree with frame-by-frame averaging, for frames that straddle
// the buffer and for frames larger than the whole buffer.
TEST(WavReader, BlockReadsMatchSingleFrames) {
    for (uint16_t channels : {uint16_t{1}, uint16_t{3}, uint16_t{40000}}) {
        SCOPED_TRACE(channels);
        // One frame of 40000 channels is 80000 bytes, so three frames are plenty of data; the
        // smaller frames need 50000 to fill the buffer repeatedly.
        const size_t frames = channels == 40000 ? 3 : 50000;
        std::vector<int16_t> samples(frames * channels);
        uint32_t seed = 12345;
        for (auto& s : samples) {
            // The arithmetic wraps at 32 bits and the start value is fixed, so each run tests the
            // same samples. The upper half is used because the low bits of such a generator repeat
            // after a short cycle.
            seed = seed * 1103515245u + 12345u;
            s = static_cast<int16_t>(seed >> 16);
        }
        std::vector<int16_t> expected(frames);
        for (size_t i = 0; i < frames; ++i) {
            // 40000 samples of -32768 add up to -1310720000, which still fits in 32 bits. The
            // uint16_t channel count is promoted to int, so the division below stays signed and
            // rounds toward zero as the reader does.
            int32_t sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += samples[i * channels + c];
            expected[i] = static_cast<int16_t>(sum / channels);
        }
        reader r(make_wav(samples, {.channels = channels}));
        read_wav_header(r.stream);
        std::vector<int16_t> got(frames);
        size_t done = 0;
        // The steps grow as 1, 4, 13, 40 and so on, which puts the start of a read at many
        // different places in the buffer. The last one is cut to what is left: after 44281 frames,
        // 5719 remain instead of a step of 88573.
        for (size_t step = 1; done < frames; step = step * 3 + 1) {
            size_t n = std::min(step, frames - done);
            read_mono_samples(r.stream, channels, got.data() + done, n);
            done += n;
        }
        EXPECT_EQ(got, expected);
        int16_t extra;
        EXPECT_EQ(failure_of([&] { read_mono_samples(r.stream, channels, &extra, 1); }).kind, WAV_TRUNCATED);
    }
}

// Raw reads hand over the buffered bytes first and take the rest straight from
// the file; reads through the buffer after that continue where they ended.
TEST(WavReader, RawReadsFollowTheFileAcrossTheBuffer) {
    // At two bytes a frame this is four blocks plus 2002 bytes, enough for the reads below to
    // cross the buffer more than once and end within a block.
    const size_t frames = wav_block_size * 2 + 1001;
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(i * 2654435761u >> 16);
    const std::vector<uint8_t> wav = make_wav(samples);
    // The samples are the last thing in the file, so the final 2 * frames bytes are the expected
    // raw data, whatever the header's length.
    const std::vector<uint8_t> data(wav.end() - static_cast<long>(2 * frames), wav.end());
    reader r(wav);
    read_wav_header(r.stream);
    std::vector<uint8_t> got(data.size());
    size_t done = 0;
    // Inside the buffer, across its end, nothing, with the buffer empty, a whole block.
    for (size_t step : {size_t{6}, wav_block_size + 10, size_t{0}, size_t{2}, wav_block_size}) {
        read_raw_bytes(r.stream, got.data() + done, step);
        done += step;
    }
    // The steps add up to two blocks plus 18 bytes, an even number, so the stream stands at a
    // sample boundary and done / 2 is the next sample's index.
    EXPECT_EQ(read_mono_sample(r.stream, 1), samples[done / 2]);
    // The single-sample read used two bytes that did not go into got. They are filled in from the
    // expected data so that the comparison of the whole vector still holds.
    got[done] = data[done];
    got[done + 1] = data[done + 1];
    done += 2;
    // A single read for the remaining two blocks and more, starting from a buffer that the sample
    // read has just refilled.
    read_raw_bytes(r.stream, got.data() + done, got.size() - done);
    EXPECT_EQ(got, data);
    uint8_t extra[2];
    // Nothing is left after the last byte, and a raw read reports that as truncation just as the
    // sample reads do.
    EXPECT_EQ(failure_of([&] { read_raw_bytes(r.stream, extra, 2); }).kind, WAV_TRUNCATED);
}
