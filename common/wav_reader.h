// WAV input shared by cuegen and sndarray: chunk search, header, mono samples.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Kinds of trouble the reader reports to its host program.
enum wav_failure {
    WAV_NOT_WAVE,          // RIFF form type is not "WAVE"; name given
    WAV_NOT_PCM,           // format tag is not 1
    WAV_BAD_RATE,          // sample rate is not 8000; value: the rate
    WAV_BAD_BITS,          // bits per sample are not 16; value: the bits
    WAV_TRUNCATED,         // short read or failed seek; name given
    WAV_MERGING_CHANNELS,  // warning: channel count is not 1; value: the count
    WAV_NO_CHANNELS,       // channel count of 0 (checked as soon as it is read); name given
};

// How a program turns reader failures into its own reports. `report` must not
// return for anything but WAV_MERGING_CHANNELS (it ends the run); the reader
// aborts if it does.
struct wav_host {
    void (*report)(void* context, wav_failure kind, uint32_t value, const char* name);
    void* context;
    bool warn_on_channels;  // raise WAV_MERGING_CHANNELS (sndarray does, cuegen does not)
};

// Bytes the reader takes from the file per read.
constexpr size_t wav_block_size = 65536;

// A WAV file opened by the caller, read through a block buffer. The buffer
// always holds file bytes that directly precede the file's own position.
struct wav_stream {
    FILE* file;
    const char* name;       // as the user gave it; used in reports only
    const wav_host* host;
    size_t position;        // next unread byte in buffer
    size_t length;          // bytes valid in buffer
    unsigned char buffer[wav_block_size];
};

struct wav_header {
    uint32_t data_length;    // size field of the "data" chunk as stored
    uint16_t channel_count;  // never 0 on return
};

// Wraps an open file; the caller still owns and closes `file`.
void wav_stream_open(wav_stream& stream, FILE* file, const char* name, const wav_host* host);
// Detaches the stream from its file (does not close the file).
void wav_stream_detach(wav_stream& stream);

// Searches forward for a chunk; returns with the stream at its size field.
void find_chunk(wav_stream& stream, const char identifier[4]);
// Reads and validates the header; the stream then stands at the first data byte.
wav_header read_wav_header(wav_stream& stream);
// Reads one frame and returns the average of its channels, truncated toward zero.
int16_t read_mono_sample(wav_stream& stream, uint16_t channel_count);
// Reads `count` frames into `out`, as read_mono_sample would, in one pass.
void read_mono_samples(wav_stream& stream, uint16_t channel_count, int16_t* out, size_t count);
// Reads up to `count` frames like read_mono_samples, but stops where the file
// ends instead of reporting it; returns the number of frames read.
size_t read_available_mono_samples(wav_stream& stream, uint16_t channel_count, int16_t* out, size_t count);
// Reports WAV_TRUNCATED for the stream (the host ends the run).
[[noreturn]] void report_wav_truncated(const wav_stream& stream);
// Reads `count` bytes as stored (for mono data: little-endian samples) into
// `out`: the buffered bytes first, the rest straight from the file.
void read_raw_bytes(wav_stream& stream, unsigned char* out, size_t count);
