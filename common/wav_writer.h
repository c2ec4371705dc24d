// 16-bit mono PCM WAV output.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The most samples one WAV file can hold (its sizes are 32-bit).
constexpr uint64_t wav_max_samples = (uint64_t{0xFFFFFFFF} - 36) / 2;

// The 44-byte RIFF header of a file of `sample_count` samples at `rate` Hz.
std::array<uint8_t, 44> wav_header_bytes(uint32_t rate, uint64_t sample_count);
// Writes samples little-endian, in large blocks; false when a write failed.
bool wav_write_samples(FILE* file, const int16_t* samples, size_t count);
// Writes a whole file: header and samples; false when a write failed or
// there are more than wav_max_samples.
bool wav_write(FILE* file, uint32_t rate, const int16_t* samples, size_t count);
// The bytes of a whole file.
std::vector<uint8_t> wav_build(uint32_t rate, const int16_t* samples, size_t count);
