/*
 * Creates scratch files and synthetic tones, runs the tool inside the test process and measures
 * what it produced. Samples leave as floats through libsndfile and return as 16-bit integers,
 * which go straight into the two tone measurements. A run's two streams are caught in temporary
 * files and returned as strings, from which single JSON numbers can be picked. The helpers share
 * no state, and those that can fail say so in their result: false, a cleared ok flag, NaN or 0.
 */
#include "voice_test_support.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "cuevoice.h"

scratch_dir::scratch_dir(const std::string& name) {
    // The process id keeps test programs running at the same time apart. Within one process the
    // name must be unique among live objects, because the constructor empties the directory first.
    path = (std::filesystem::temp_directory_path() / ("cuevoice_" + name + "_" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

scratch_dir::~scratch_dir() {
    // The overload with an error code does not throw, which matters in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

bool write_sound(const std::string& path, int format, int rate, int channels, const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // libsndfile counts frames here, not samples. An incomplete last frame is dropped: 5 floats in
    // 2 channels make 2 frames.
    const sf_count_t count = static_cast<sf_count_t>(frames.size() / static_cast<size_t>(channels));
    const bool ok = sf_writef_float(file, frames.data(), count) == count;
    // The close comes first in the condition so that the file is closed even after a short write.
    return sf_close(file) == 0 && ok;
}

read_back read_wav_samples(const std::string& path) {
    read_back r;
    // libsndfile wants the format field to be zero when it opens a file for reading, hence the
    // cleared structure.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.format = info.format;
    r.samples.resize(static_cast<size_t>(info.frames * info.channels));
    r.ok = sf_read_short(file, r.samples.data(), static_cast<sf_count_t>(r.samples.size())) ==
           static_cast<sf_count_t>(r.samples.size());
    sf_close(file);
    return r;
}

std::vector<float> sine(double frequency, double amplitude, double seconds, int rate, double phase) {
    // Rounded rather than truncated, so that a product falling just below a whole number does not
    // lose a sample.
    std::vector<float> out(static_cast<size_t>(std::lround(seconds * rate)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate + phase));
    return out;
}

double tone_amplitude(const int16_t* samples, size_t count, double frequency, int rate) {
    // Normal equations of a fit of a sin + b cos.
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 2 * std::numbers::pi * frequency * i / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += samples[i] * s;
        xc += samples[i] * c;
    }
    // Over whole periods the cross sum is near zero; over a partial period it is not, and the
    // determinant corrects for it. It must not vanish, so the fit needs several samples and a
    // frequency strictly between 0 and half the rate.
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    return std::hypot(a, b);
}

double zero_crossing_frequency(const int16_t* samples, size_t count, int rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < count; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Linear interpolation between the two samples: -3 at index 9 and 5 at index 10 give 9
            // + 3/8 = 9.375. The signs differ, so the divisor is at least 1.
            const double at = i - 1 + static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
            if (first < 0) first = at;
            else ++crossings;
            last = at;
        }
    }
    // The first crossing is not counted, so `crossings` is the number of periods between first and
    // last. Crossings at 10, 90 and 170 at 8000 Hz give 2 * 8000 / 160 = 100 Hz; fewer than two
    // crossings give 0.
    return crossings ? crossings * rate / (last - first) : 0;
}

namespace {

std::string read_all(FILE* file) {
    std::string text;
    // Writing left the position at the end. The close further down also deletes the file, since it
    // came from tmpfile.
    std::rewind(file);
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return text;
}

}  // namespace

run_result run_voice(std::vector<std::string> args) {
    args.insert(args.begin(), "cuevoice");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // A null pointer ends the array as it does for main; the count passed below does not include
    // it.
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    run_result r;
    r.status = run_cuevoice(static_cast<int>(args.size()), argv.data(), out, err);
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

double json_value(const std::string& json, const std::string& object, const std::string& key) {
    const size_t at = json.find("\"" + object + "\": {");
    if (at == std::string::npos) return NAN;
    // The search ends at the first closing brace, so the object must not contain another one
    // before the key.
    const size_t end = json.find('}', at);
    const size_t field = json.find("\"" + key + "\": ", at);
    if (field == std::string::npos || field > end) return NAN;
    // The 4 covers the two quotes, the colon and the space: for peak the number starts 8
    // characters after the opening quote. A null there converts nothing, so `stop` stays at
    // `start` and the result is NaN.
    const char* start = json.c_str() + field + key.size() + 4;
    char* stop = nullptr;
    const double value = std::strtod(start, &stop);
    return stop == start ? NAN : value;
}
