// Reading a sound file of any format libsndfile knows, mixed to mono (or one
// channel taken) and resampled to the chip's 8000 Hz.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t chip_rate = 8000;
// The input rates accepted; outside them resampling makes no sense.
constexpr int lowest_input_rate = 1000;
constexpr int highest_input_rate = 768000;

struct input_settings {
    int channel = 0;            // 1..channels: take that one; 0: mix all to mono
    uint64_t max_frames = 0;    // stop reading after this many frames; 0: no limit
    bool remove_dc = true;      // subtract the mean before resampling
};

// What the file held, measured before any processing.
struct input_stats {
    int rate = 0;
    int channels = 0;
    uint64_t frames = 0;        // frames read
    double peak = 0;            // largest magnitude of any channel, 1.0 = full scale
    uint64_t clipped = 0;       // samples of any channel at or beyond full scale
    std::string format;         // the container and encoding as libsndfile names them
    double dc = 0;              // the mean of the mono signal, removed
};

struct input_sound {
    input_stats stats;
    std::vector<float> samples;  // mono at chip_rate, 1.0 = full scale
};

// Reads and resamples the file at `path`. The mean is removed before
// resampling, so that an offset does not become a step at the ends: the file
// is read twice, or, when it cannot be rewound, the mean of the resampled
// signal is removed instead.
//
// Reads and resamples the file at `path`. False with `error` set when it
// cannot be read, is not a sound file, or cannot be handled.
bool read_sound_file(const std::string& path, const input_settings& settings, input_sound& sound, std::string& error);
// The same over bytes in memory.
bool read_sound_memory(const uint8_t* data, size_t size, const input_settings& settings, input_sound& sound,
                       std::string& error);
