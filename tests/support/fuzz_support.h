// Shared set-up of the fuzz targets: a private working directory, quiet
// console output and the small sound files that scripts can refer to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Creates a fresh directory under $TMPDIR (or /tmp), makes it the current
// directory for the rest of the process and removes it at normal exit.
// Called from LLVMFuzzerInitialize with its arguments: relative corpus,
// dictionary and artifact paths on the fuzzer's command line are made
// absolute first (libFuzzer reads them after the directory change), and crash
// inputs go to the directory the fuzzer was started in unless
// -artifact_prefix says otherwise.
void enter_work_directory(const char* prefix, int* argc, char*** argv);

// Sends standard output to /dev/null (the compiler prints a banner per run).
void silence_standard_output();

// Makes `name` in the working directory a link to /dev/null, so that
// anything the programs write there (log files, include text) is dropped.
void link_to_null(const char* name);

// Writes a mono and a stereo WAV file and a two-track MIDI file into the
// working directory: a.wav, b.wav, a.mid.
void write_sound_fixtures();

// Replaces the file `name` with `size` bytes of `data`; false on failure.
bool write_input_file(const char* name, const uint8_t* data, size_t size);

// A small hash of the input, used to pick options so that a saved crash
// input reproduces with the same options.
uint32_t input_hash(const uint8_t* data, size_t size);
