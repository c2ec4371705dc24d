/*
 * Turns one recording into a conditioned WAV and, when an ADPCM search has run, an include that
 * holds the encoded bytes. run_cuevoice takes one float signal through high-pass, level and trim
 * in place, then quantises a copy to 12 bits; the float signal stays the reference for the SNR
 * figures. What the stages find gathers in a voice_result, from which the two report printers work
 * at the end. Paths are checked before the input is read, and the written names are recorded after
 * each commit, so the reports tell what was really replaced.
 */
#include "cuevoice.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio_input.h"
#include "conditioning.h"
#include "file_identity.h"
#include "output_file.h"
#include "svs_include.h"
#include "tools_version.h"
#include "voice_measure.h"
#include "voice_options.h"
#include "wav_writer.h"


namespace {

// The streams the run was given. Diagnostics and the text report go to `err`, while help, version
// and JSON go to `out`, so JSON is never mixed with messages.
struct run_context {
    FILE* out;
    FILE* err;
};

// Prints one diagnostic and nothing more: it serves for warnings as well as failures, so a caller
// that fails must still return its own status.
void report(const run_context& run, const std::string& file, const std::string& what) {
    std::fprintf(run.err, "cuevoice: %s: %s\n", file.c_str(), what.c_str());
}

// Everything the run found, for the report.
struct voice_result {
    input_stats input;
    uint64_t samples = 0;       // at 8000 Hz, after trimming
    // Less `samples`, this gives the length trimmed; trimming can just shorten the signal, so the
    // unsigned difference cannot wrap.
    uint64_t resampled = 0;     // before trimming
    double gain_db = 0;
    trim_result trim;
    double peak_after = 0;      // 1.0 = full scale
    uint64_t clipped_after = 0;
    double pcm_snr = 0;
    // The level 0 encoding of the quantised samples; `search` encodes the same signal rounded to
    // 16 bits, without dither.
    adpcm_result plain;
    // Guards `search`: while this is false, its level and SNR are defaults and not measurements.
    bool searched = false;
    adpcm_result search;        // the lookahead encoding (or the budget's pick)
    // Guards `budget` in the same way; its default kind would otherwise read as a sound that does
    // not fit.
    bool has_budget = false;
    budget_choice budget;
    // This and the next path stay empty until the file is committed, and the reports take empty as
    // not written.
    std::string wav_written;
    std::string include_written;
};

// Full scale 1.0 gives 0 dB and 0.5 gives about -6.02. Zero has no logarithm and becomes minus
// infinity, which the text report prints as -inf and the JSON as null.
double dbfs(double magnitude) { return magnitude > 0 ? 20 * std::log10(magnitude) : -INFINITY; }

// NaN and infinity are caught before snprintf, whose spelling of them is not the same on every
// platform.
std::string number(double value, int decimals) {
    if (std::isnan(value)) return "n/a";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// JSON has no token for NaN or infinity, so such values become null; the SNR of a silent signal is
// one case.
std::string json_number(double value, int decimals) {
    return std::isfinite(value) ? number(value, decimals) : "null";
}

// Quotes and escapes text for JSON. Bytes from 0x80 up pass unchanged, so a UTF-8 path stays
// UTF-8.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Unsigned, because a signed char above 0x7F would be negative and be taken for a control
    // character below.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// 12000 samples at 8000 Hz give "1.500".
std::string seconds(uint64_t samples, double rate) { return number(static_cast<double>(samples) / rate, 3); }

const char* budget_word(budget_kind kind) {
    return kind == BUDGET_PCM ? "pcm" : kind == BUDGET_ADPCM ? "adpcm" : "none";
}

// Sections that depend on a search or a budget are left out when there was none, unlike in the
// JSON, where their keys remain with null.
void print_text_report(FILE* err, const voice_options& o, const voice_result& r) {
    const input_stats& in = r.input;
    std::fprintf(err, "input:  %s: %s, %d Hz, %d channel%s, %s s, peak %s dBFS, %llu clipped\n",
                 o.input_path.c_str(), in.format.c_str(), in.rate, in.channels, in.channels == 1 ? "" : "s",
                 seconds(in.frames, in.rate).c_str(), number(dbfs(in.peak), 1).c_str(),
                 static_cast<unsigned long long>(in.clipped));
    std::fprintf(err, "output: %s s at 8000 Hz (%s s trimmed), gain %s dB, peak %s dBFS, %llu clipped\n",
                 seconds(r.samples, chip_rate).c_str(), seconds(r.resampled - r.samples, chip_rate).c_str(),
                 number(r.gain_db, 1).c_str(), number(dbfs(r.peak_after), 1).c_str(),
                 static_cast<unsigned long long>(r.clipped_after));
    std::fprintf(err, "PCM:    %llu bytes, SNR %s dB\n", static_cast<unsigned long long>(pcm_bytes(r.samples)),
                 number(r.pcm_snr, 1).c_str());
    std::fprintf(err, "ADPCM:  %llu bytes with addrwidth %d, SNR %s dB\n",
                 static_cast<unsigned long long>(adpcm_bytes(r.samples, o.address_width)), o.address_width,
                 number(r.plain.snr_db, 1).c_str());
    if (r.searched)
        std::fprintf(err, "search: lookahead %d, SNR %s dB, %s dB over the plain encoder\n", r.search.level,
                     number(r.search.snr_db, 1).c_str(), number(r.search.snr_db - r.plain.snr_db, 2).c_str());
    if (r.has_budget) {
        const unsigned long long budget = static_cast<unsigned long long>(o.budget);
        // `needed` is the size of the chosen form, or of ADPCM when neither fits. The excess is
        // turned into time at two samples per ADPCM byte: 400 bytes too many are 800 samples, or
        // 0.100 s.
        if (r.budget.kind == BUDGET_PCM)
            std::fprintf(err, "budget: %llu bytes: PCM fits (%llu bytes): play the WAV with playPCM\n", budget,
                         static_cast<unsigned long long>(r.budget.needed));
        else if (r.budget.kind == BUDGET_ADPCM)
            std::fprintf(err, "budget: %llu bytes: ADPCM fits (%llu bytes), PCM does not; lookahead %d is best\n",
                         budget, static_cast<unsigned long long>(r.budget.needed), r.search.level);
        else
            std::fprintf(err,
                         "budget: %llu bytes: does not fit: ADPCM needs %llu bytes, %llu too many "
                         "(%s s of sound too long)\n",
                         budget, static_cast<unsigned long long>(r.budget.needed),
                         static_cast<unsigned long long>(r.budget.over), seconds(r.budget.over * 2, chip_rate).c_str());
    }
    if (!r.wav_written.empty()) std::fprintf(err, "wrote:  %s\n", r.wav_written.c_str());
    if (!r.include_written.empty()) std::fprintf(err, "wrote:  %s\n", r.include_written.c_str());
}

// Builds the whole object as one string before writing it. Paths and the format name pass through
// json_string; values that may be infinite or NaN pass through json_number.
void print_json_report(FILE* out, const voice_options& o, const voice_result& r) {
    const input_stats& in = r.input;
    std::string j = "{\n";
    j += "  \"input\": {\"file\": " + json_string(o.input_path) + ", \"format\": " + json_string(in.format) +
         ", \"rate\": " + std::to_string(in.rate) + ", \"channels\": " + std::to_string(in.channels) +
         ", \"frames\": " + std::to_string(in.frames) + ", \"duration_s\": " + seconds(in.frames, in.rate) +
         ", \"peak_dbfs\": " + json_number(dbfs(in.peak), 2) + ", \"clipped\": " + std::to_string(in.clipped) +
         "},\n";
    j += "  \"output\": {\"file\": " + (r.wav_written.empty() ? std::string("null") : json_string(r.wav_written)) +
         ", \"rate\": 8000, \"samples\": " + std::to_string(r.samples) +
         ", \"duration_s\": " + seconds(r.samples, chip_rate) +
         ", \"trimmed_s\": " + seconds(r.resampled - r.samples, chip_rate) +
         ", \"gain_db\": " + json_number(r.gain_db, 2) + ", \"peak_dbfs\": " + json_number(dbfs(r.peak_after), 2) +
         ", \"clipped\": " + std::to_string(r.clipped_after) + "},\n";
    j += "  \"pcm\": {\"bytes\": " + std::to_string(pcm_bytes(r.samples)) +
         ", \"snr_db\": " + json_number(r.pcm_snr, 3) + "},\n";
    j += "  \"adpcm\": {\"bytes\": " + std::to_string(adpcm_bytes(r.samples, o.address_width)) +
         ", \"addrwidth\": " + std::to_string(o.address_width) + ", \"snr_db\": " + json_number(r.plain.snr_db, 3) +
         "},\n";
    if (r.searched)
        j += "  \"adpcm_search\": {\"level\": " + std::to_string(r.search.level) +
             ", \"snr_db\": " + json_number(r.search.snr_db, 3) +
             ", \"gain_db\": " + json_number(r.search.snr_db - r.plain.snr_db, 3) + ", \"include\": " +
             (r.include_written.empty() ? std::string("null") : json_string(r.include_written)) + "},\n";
    else
        j += "  \"adpcm_search\": null,\n";
    if (r.has_budget)
        j += "  \"budget\": {\"bytes\": " + std::to_string(o.budget) + ", \"choice\": \"" +
             budget_word(r.budget.kind) + "\", \"needed\": " + std::to_string(r.budget.needed) +
             ", \"over\": " + std::to_string(r.budget.over) + "}\n";
    else
        j += "  \"budget\": null\n";
    j += "}\n";
    std::fputs(j.c_str(), out);
}

// The conditioned signal's samples as the search encoder's target.
std::vector<int16_t> rounded(const std::vector<float>& signal) {
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        // Scaling by 32768 puts a sample of 1.0 one step above the largest int16_t, so it is
        // limited to 32767. The limits must come before the cast, since converting a double
        // outside the range is undefined.
        const double x = std::nearbyint(signal[i] * 32768.0);
        out[i] = static_cast<int16_t>(x > 32767 ? 32767 : x < -32768 ? -32768 : x);
    }
    return out;
}

// An explicit include path wins, then the output's path with its extension replaced. The empty
// string means that there is no include to write.
std::string include_path_for(const voice_options& o) {
    if (!o.include_path.empty()) return o.include_path;
    if (o.output_path.empty()) return "";
    std::string path = o.output_path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must lie in the last path component and not start it when there is a directory:
    // out/voice.wav gives out/voice.inc, a.b/voice gives a.b/voice.inc, and out/.voice gives
    // out/.voice.inc.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) path.erase(dot);
    return path + ".inc";
}

// Reports the failure and discards the unfinished output. errno is read first, because abandoning
// the file may change it, and EIO stands in when no cause was set. The result is always false, so
// that a caller can return it directly.
bool write_failed(const run_context& run, output_file& out, const std::string& path) {
    report(run, path, std::string("cannot write: ") + std::strerror(errno ? errno : EIO));
    output_abandon(out);
    return false;
}

// Opens `path` and writes `bytes` into its temporary file; the caller commits.
bool write_output(const run_context& run, output_file& out, const std::string& path, const void* bytes,
                  size_t size) {
    if (!output_open(out, path, "wb")) {
        report(run, path, std::string("cannot create: ") + std::strerror(errno));
        return false;
    }
    // Cleared so that a short write which sets no errno is not blamed on an error left by an
    // earlier call.
    errno = 0;
    if (std::fwrite(bytes, 1, size, out.stream) != size) return write_failed(run, out, path);
    return true;
}

// Refuses outputs that name the input or each other.
bool check_paths(const run_context& run, const voice_options& o, const std::string& include) {
    // The set grows as the checks proceed: the output is compared with the input, then the include
    // with both.
    file_set inputs;
    file_set_add(inputs, o.input_path);
    if (!o.output_path.empty()) {
        if (const std::string* same = file_set_find(inputs, o.output_path)) {
            report(run, o.output_path, "is the input " + *same + "; refusing to write over it");
            return false;
        }
        file_set_add(inputs, o.output_path);
    }
    if (!include.empty()) {
        if (const std::string* same = file_set_find(inputs, include)) {
            report(run, include, "is also " + *same + "; refusing to write the include over it");
            return false;
        }
    }
    return true;
}

}  // namespace

// Failures return at once with a message and without a report. A budget that is too small is
// different: it sets the status and goes on to the reports.
int run_cuevoice(int argc, char** argv, FILE* out, FILE* err) {
    const run_context run{out, err};
    voice_options o;
    std::string error;
    if (!parse_voice_options(argc, argv, o, error)) {
        std::fprintf(err, "cuevoice: %s\n%s", error.c_str(), cuevoice_synopsis);
        return 2;
    }
    if (o.help) {
        std::fputs(cuevoice_synopsis, out);
        std::fputs(cuevoice_help, out);
        return 0;
    }
    if (o.version) {
        std::fprintf(out, "cuevoice %s\n", tools_version);
        return 0;
    }
    // A negative budget means that none was given. This tells just whether a search is possible: a
    // budget may still choose PCM, and then the include is not written, but its path is checked
    // before the long work starts.
    const bool may_search = o.search_level > 0 || o.budget >= 0;
    const std::string include = may_search ? include_path_for(o) : "";
    if (!check_paths(run, o, include)) return 1;

    input_settings settings;
    settings.channel = o.channel;
    input_sound sound;
    if (!read_sound_file(o.input_path, settings, sound, error)) {
        report(run, o.input_path, error);
        return 1;
    }
    voice_result r;
    r.input = sound.stats;
    // A reference, so the stages below change sound.samples itself.
    std::vector<float>& signal = sound.samples;
    r.resampled = signal.size();

    // The order matters: the filter can change the peak, so it runs before the level is set, and
    // the trim level is in dBFS of the signal after its gain. A cutoff of 0 means no filter.
    if (o.highpass_hz > 0) high_pass(signal, o.highpass_hz, chip_rate);
    if (o.normalise) r.gain_db = normalise_peak(signal, o.peak_dbfs);
    if (o.trim) {
        // Milliseconds to samples: 100 ms at 8000 Hz are 800.
        const size_t margin = static_cast<size_t>(std::lround(o.margin_ms * chip_rate / 1000));
        // The trim level becomes a magnitude: -50 dBFS is 10^-2.5, about 0.00316.
        r.trim = find_trim(signal, std::pow(10.0, o.trim_dbfs / 20), margin);
        if (r.trim.all_quiet && !signal.empty())
            report(run, o.input_path, "warning: nothing reaches the trim level; nothing trimmed");
        // The tail goes first because `first` counts from the original start. With first 100 and
        // count 500, samples from 600 on are erased, then the leading 100; the other way round,
        // the end position would be off by 100.
        signal.erase(signal.begin() + static_cast<ptrdiff_t>(r.trim.first + r.trim.count), signal.end());
        signal.erase(signal.begin(), signal.begin() + static_cast<ptrdiff_t>(r.trim.first));
    }
    r.samples = signal.size();
    const quantised pcm = quantise_12_bits(signal, o.dither);
    r.clipped_after = pcm.clipped;
    // Measured on the quantised samples, so dither and limiting are included. An empty sound
    // leaves the peak at 0.
    for (int16_t s : pcm.samples) r.peak_after = std::max(r.peak_after, std::fabs(s / 32768.0));
    r.pcm_snr = snr_db(signal.data(), pcm.samples.data(), pcm.samples.size());
    // What the compiler's playADPCM makes of the written WAV.
    r.plain = measure_adpcm(pcm.samples.data(), signal.data(), pcm.samples.size(), 0);

    const uint64_t adpcm_size = adpcm_bytes(r.samples, o.address_width);
    if (o.budget >= 0) {
        r.has_budget = true;
        r.budget = choose_for_budget(static_cast<uint64_t>(o.budget), pcm_bytes(r.samples), adpcm_size);
    }
    // An explicit level searches whatever the budget says. A budget alone searches just when ADPCM
    // is the choice, since neither of its other outcomes uses the encoding.
    const bool search_needed = o.search_level > 0 || (r.has_budget && r.budget.kind == BUDGET_ADPCM);
    if (search_needed) {
        const std::vector<int16_t> target = rounded(signal);
        if (o.search_level > 0) {
            r.search = measure_adpcm(target.data(), signal.data(), target.size(), o.search_level);
        } else {
            // The best of the levels tried; the plain encoder's codes count as level 0.
            bool first = true;
            for (int level : budget_levels) {
                adpcm_result tried = measure_adpcm(target.data(), signal.data(), target.size(), level);
                // `first` lets level 0 in whatever its SNR; compared with the default of 0 dB, a
                // negative SNR would be refused. The strict comparison keeps the lower level on a
                // tie, and level 0 for a silent signal, whose NaN is never greater.
                if (first || tried.snr_db > r.search.snr_db) r.search = std::move(tried);
                first = false;
            }
        }
        r.searched = true;
    }

    int status = 0;
    if (r.has_budget && r.budget.kind == BUDGET_TOO_SMALL) {
        status = 1;  // nothing is written for a sound that does not fit
    } else {
        // Both files are written in full before either replaces anything.
        output_file wav_out, include_out;
        std::vector<uint8_t> wav;
        std::string include_text;
        if (!o.output_path.empty()) {
            // Checked before building, because a WAV file's size fields have 32 bits.
            if (pcm.samples.size() > wav_max_samples) {
                report(run, o.output_path, "the sound is longer than a WAV file holds");
                return 1;
            }
            wav = wav_build(chip_rate, pcm.samples.data(), pcm.samples.size());
            if (!write_output(run, wav_out, o.output_path, wav.data(), wav.size())) return 1;
        }
        // The WAV does not depend on this: with a budget that PCM fits and no explicit level,
        // nothing was searched and the WAV is the one output.
        if (r.searched && !include.empty()) {
            // The command's count has at most three bytes, so the limit is 16777215 data bytes, or
            // about 70 minutes at two samples per byte.
            if (r.search.encoding.bytes.size() > largest_adpcm_count) {
                report(run, include, "the sound is too long for one ADPCM command");
                return 1;
            }
            include_notes notes;
            const size_t slash = include.rfind('/');
            // The include names itself without its directories, while the source is quoted as it
            // was given.
            notes.file_name = slash == std::string::npos ? include : include.substr(slash + 1);
            notes.source = o.input_path;
            notes.samples = r.search.encoding.reconstruction.size();
            notes.level = r.search.level;
            notes.snr_text = number(r.search.snr_db, 1) + " dB";
            notes.version = tools_version;
            // Without a given name, out/door.inc yields play_door.
            const std::string name = o.name.empty() ? sequence_name_for(include) : o.name;
            include_text = svs_include_text(name, r.search.encoding.bytes, notes);
            if (!write_output(run, include_out, include, include_text.data(), include_text.size())) return 1;
        }
        // A null stream means that the file was never opened, so either output can be absent. If
        // the WAV cannot be committed, the run returns before the include is.
        if (wav_out.stream) {
            if (!output_commit(wav_out)) {
                write_failed(run, wav_out, o.output_path);
                return 1;
            }
            r.wav_written = o.output_path;
        }
        if (include_out.stream) {
            if (!output_commit(include_out)) {
                write_failed(run, include_out, include);
                return 1;
            }
            r.include_written = include;
        }
    }
    // A nonzero status here can only mean that the budget was too small, since the other failures
    // have returned; the quiet branch can therefore rely on the budget figures.
    if (!o.quiet) {
        print_text_report(err, o, r);
    } else if (status) {
        // A failing run says why even when quiet.
        report(run, o.input_path,
               "does not fit the budget of " + std::to_string(o.budget) + " bytes: ADPCM needs " +
                   std::to_string(r.budget.needed) + ", " + std::to_string(r.budget.over) + " too many");
    }
    // The JSON is written for a sound that does not fit as well, so a script can read by how much.
    if (o.json) print_json_report(out, o, r);
    return status;
}
