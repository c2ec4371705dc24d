#include "audio_input.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr size_t block_frames = 8192;
// A sample at or beyond this magnitude sits at full scale (32767 of 32768).
constexpr float full_scale = 32767.0f / 32768.0f;

struct sndfile_closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using sndfile_handle = std::unique_ptr<SNDFILE, sndfile_closer>;

struct soxr_deleter {
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};
using soxr_handle = std::unique_ptr<soxr, soxr_deleter>;

std::string format_name(int format) {
    SF_FORMAT_INFO info{};
    std::string name;
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) name = info.name;
    info = {};
    info.format = format & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        name += name.empty() ? info.name : std::string(", ") + info.name;
    return name;
}

constexpr float largest_input = 1000.0f;

// One mono sample per frame: one channel (from 1), or the mean of all.
// NaN would poison the filters: it becomes silence.
void mix_to_mono(const float* f, size_t count, size_t channels, int channel, float* mono) {
    if (channel > 0) {
        const size_t c = static_cast<size_t>(channel - 1);
        for (size_t i = 0; i < count; ++i) mono[i] = f[i * channels + c];
    } else if (channels == 1) {
        std::copy(f, f + count, mono);
    } else if (channels == 2) {
        for (size_t i = 0; i < count; ++i) mono[i] = (f[2 * i] + f[2 * i + 1]) * 0.5f;
    } else {
        const float gain = 1.0f / static_cast<float>(channels);
        for (size_t i = 0; i < count; ++i) {
            float sum = 0;
            for (size_t c = 0; c < channels; ++c) sum += f[i * channels + c];
            mono[i] = sum * gain;
        }
    }
    // Beyond 60 dB over full scale a float file is broken, and values near the
    // float limit would overflow the filters: limited there.
    for (size_t i = 0; i < count; ++i) {
        const float x = mono[i];
        mono[i] = std::fabs(x) <= largest_input ? x : x > 0 ? largest_input : x < 0 ? -largest_input : 0;
    }
}

// The peak and the clipped samples of a block of any channels. NaN from a
// broken float file is neither a peak nor a clip. Written without branches
// so that it runs on vectors.
void measure_block(const float* f, size_t count, input_stats& stats) {
    float peak = static_cast<float>(stats.peak);
    uint32_t clipped = 0;
    for (size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(f[i]);
        peak = magnitude > peak ? magnitude : peak;
        clipped += magnitude >= full_scale ? 1 : 0;
    }
    stats.peak = peak;
    stats.clipped += clipped;
}

// Feeds mono blocks to the resampler (or straight through at the chip's
// rate) and appends what comes out.
struct resampling {
    soxr_handle resampler;  // null at the chip's rate
    std::vector<float> out_block;
};

bool resampling_start(resampling& r, int rate, std::string& error) {
    if (rate == static_cast<int>(chip_rate)) return true;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // One thread: runs are deterministic and share the machine politely.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failure = nullptr;
    r.resampler.reset(soxr_create(rate, chip_rate, 1, &failure, &io, &quality, &runtime));
    if (failure || !r.resampler) {
        error = std::string("cannot resample: ") + (failure ? failure : "no resampler");
        return false;
    }
    r.out_block.resize(block_frames * chip_rate / static_cast<size_t>(lowest_input_rate) + 64);
    return true;
}

// `in` null: flushes the resampler's tail.
bool resampling_feed(resampling& r, const float* in, size_t count, std::vector<float>& out, std::string& error) {
    if (!r.resampler) {
        if (in) out.insert(out.end(), in, in + count);
        return true;
    }
    for (;;) {
        size_t used = 0, made = 0;
        soxr_error_t failure =
            soxr_process(r.resampler.get(), in, count, &used, r.out_block.data(), r.out_block.size(), &made);
        if (failure) {
            error = std::string("cannot resample: ") + failure;
            return false;
        }
        out.insert(out.end(), r.out_block.data(), r.out_block.data() + made);
        if (in) {
            in += used;
            count -= used;
            if (count == 0) return true;
        } else if (made < r.out_block.size()) {
            return true;
        }
    }
}

bool read_open_file(SNDFILE* file, const SF_INFO& info, const input_settings& settings, input_sound& sound,
                    std::string& error) {
    input_stats& stats = sound.stats;
    stats.rate = info.samplerate;
    stats.channels = info.channels;
    stats.format = format_name(info.format);
    if (info.channels < 1) {
        error = "the file has no channels";
        return false;
    }
    if (info.samplerate < lowest_input_rate || info.samplerate > highest_input_rate) {
        error = "unsupported sample rate " + std::to_string(info.samplerate) + " Hz (" +
                std::to_string(lowest_input_rate) + " to " + std::to_string(highest_input_rate) + " Hz work)";
        return false;
    }
    if (settings.channel > info.channels) {
        error = "there is no channel " + std::to_string(settings.channel) + ": the file has " +
                std::to_string(info.channels) + (info.channels == 1 ? " channel" : " channels");
        return false;
    }
    resampling resample;
    if (!resampling_start(resample, info.samplerate, error)) return false;
    // Float files may go beyond full scale: read as they are.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);

    const size_t channels = static_cast<size_t>(info.channels);
    std::vector<float> frames(block_frames * channels);
    std::vector<float> mono(block_frames);
    if (info.frames > 0 && info.samplerate > 0) {
        // A hint only: the header's count is not trusted beyond a few minutes.
        const double expected = static_cast<double>(info.frames) * chip_rate / info.samplerate;
        sound.samples.reserve(static_cast<size_t>(std::min(expected, 8000.0 * 600)) + 64);
    }
    // One pass over the file: each block of frames goes to `use` as mono.
    const auto pass = [&](auto&& use) {
        uint64_t done = 0;
        for (;;) {
            size_t wanted = block_frames;
            if (settings.max_frames) {
                if (done >= settings.max_frames) break;
                wanted = static_cast<size_t>(std::min<uint64_t>(wanted, settings.max_frames - done));
            }
            const sf_count_t got = sf_readf_float(file, frames.data(), static_cast<sf_count_t>(wanted));
            if (got <= 0) break;
            const size_t count = static_cast<size_t>(got);
            done += count;
            mix_to_mono(frames.data(), count, channels, settings.channel, mono.data());
            if (!use(count)) return false;
        }
        return true;
    };
    // The mean comes from a first pass when the file can be rewound.
    float dc = 0;
    const bool dc_first = settings.remove_dc && info.seekable;
    if (dc_first) {
        double sum = 0;
        uint64_t count = 0;
        pass([&](size_t n) {
            // Four partial sums in registers: the loop does not wait on one.
            double part[4] = {0, 0, 0, 0};
            size_t i = 0;
            for (; i + 4 <= n; i += 4)
                for (size_t k = 0; k < 4; ++k) part[k] += mono[i + k];
            for (; i < n; ++i) part[0] += mono[i];
            sum += (part[0] + part[1]) + (part[2] + part[3]);
            count += n;
            return true;
        });
        if (sf_error(file) != SF_ERR_NO_ERROR || sf_seek(file, 0, SEEK_SET) != 0) {
            error = "cannot read the file a second time";
            return false;
        }
        if (count) stats.dc = sum / static_cast<double>(count);
        dc = static_cast<float>(stats.dc);
    }
    const bool ok = pass([&](size_t count) {
        stats.frames += count;
        measure_block(frames.data(), count * channels, stats);
        for (size_t i = 0; i < count; ++i) mono[i] -= dc;
        return resampling_feed(resample, mono.data(), count, sound.samples, error);
    });
    if (!ok) return false;
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = std::string("cannot read: ") + sf_strerror(file);
        return false;
    }
    if (!resampling_feed(resample, nullptr, 0, sound.samples, error)) return false;
    if (settings.remove_dc && !dc_first && !sound.samples.empty()) {
        double sum = 0;
        for (float x : sound.samples) sum += x;
        stats.dc = sum / static_cast<double>(sound.samples.size());
        const float mean = static_cast<float>(stats.dc);
        for (float& x : sound.samples) x -= mean;
    }
    return true;
}

// Bytes in memory as a libsndfile virtual file.
struct memory_file {
    const uint8_t* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t memory_length(void* user) { return static_cast<memory_file*>(user)->size; }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
    memory_file& m = *static_cast<memory_file*>(user);
    sf_count_t base = whence == SEEK_CUR ? m.position : whence == SEEK_END ? m.size : 0;
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    const sf_count_t target = base + offset;
    if (target < 0 || target > m.size) return -1;
    m.position = target;
    return m.position;
}

sf_count_t memory_read(void* out, sf_count_t count, void* user) {
    memory_file& m = *static_cast<memory_file*>(user);
    if (count <= 0) return 0;
    const sf_count_t n = std::min(count, m.size - m.position);
    if (n > 0) std::memcpy(out, m.data + m.position, static_cast<size_t>(n));
    m.position += n;
    return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return static_cast<memory_file*>(user)->position; }

}  // namespace

bool read_sound_file(const std::string& path, const input_settings& settings, input_sound& sound, std::string& error) {
    SF_INFO info{};
    sndfile_handle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = std::string("cannot read: ") + sf_strerror(nullptr);
        return false;
    }
    return read_open_file(file.get(), info, settings, sound, error);
}

bool read_sound_memory(const uint8_t* data, size_t size, const input_settings& settings, input_sound& sound,
                       std::string& error) {
    memory_file m{data, static_cast<sf_count_t>(size), 0};
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    SF_INFO info{};
    sndfile_handle file(sf_open_virtual(&io, SFM_READ, &info, &m));
    if (!file) {
        error = std::string("cannot read: ") + sf_strerror(nullptr);
        return false;
    }
    return read_open_file(file.get(), info, settings, sound, error);
}
