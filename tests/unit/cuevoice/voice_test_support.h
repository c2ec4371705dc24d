// Sound files for the conditioner's tests, written and read with libsndfile,
// and the measurements the tests make on what comes out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A scratch directory, removed by the destructor.
struct scratch_dir {
    std::string path;
    explicit scratch_dir(const std::string& name);
    ~scratch_dir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// Writes interleaved frames (1.0 = full scale) in a libsndfile format
// (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
bool write_sound(const std::string& path, int format, int rate, int channels, const std::vector<float>& frames);
// Reads a whole 16-bit file: samples, rate and channels.
struct read_back {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<int16_t> samples;
};
read_back read_wav_samples(const std::string& path);

// amplitude * sin(2 pi f t) for `seconds` at `rate`.
std::vector<float> sine(double frequency, double amplitude, double seconds, int rate, double phase = 0);

// The amplitude of the component at `frequency` (a least-squares fit of a
// sine and a cosine) over samples [first, first + count), in the samples' units.
double tone_amplitude(const int16_t* samples, size_t count, double frequency, int rate);

// The frequency of a clean tone from its upward zero crossings.
double zero_crossing_frequency(const int16_t* samples, size_t count, int rate);

struct run_result {
    int status = 0;
    std::string out;  // JSON
    std::string err;  // report and messages
};

// Runs the conditioner in-process.
run_result run_voice(std::vector<std::string> args);

// The number after "\"key\": " in the first object named `object` of a JSON
// text (NaN when absent or null).
double json_value(const std::string& json, const std::string& object, const std::string& key);
