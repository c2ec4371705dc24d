// cuedump: lists, checks and decompiles memory images.
#include "cuedump.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "c_header.h"
#include "chip_encoding.h"
#include "decompiler.h"
#include "dump_options.h"
#include "file_identity.h"
#include "image_check.h"
#include "json_listing.h"
#include "listing.h"
#include "memory_bytes.h"
#include "output_file.h"
#include "tools_version.h"
#include "wav_writer.h"

namespace {

// Parses the options, loads the image, prints the findings of the image check as warnings, then
// writes the result of the one selected mode. The helpers print their own message and return an
// exit status, where 0 means go on, so callers hand any other value straight back. A file set
// holding the image, the output and the planned WAV paths keeps one run from using the same file
// twice. Refusals come before output is opened, and in script mode the WAV files are planned, then
// written, before the script that names them.
struct message_context {
    std::string file;
};

// The image loader calls this through image_host, so context must point to a message_context that
// is still alive.
void report(void* context, bool is_error, const std::string& what) {
    const message_context& c = *static_cast<const message_context*>(context);
    std::fprintf(stderr, "cuedump: %s: %s%s\n", c.file.c_str(), is_error ? "" : "warning: ", what.c_str());
}

int usage_error(const std::string& what) {
    // The precision stops the output just after the first newline of dump_usage, so a mistake
    // shows one line of usage and not the whole help. That text must therefore contain a newline.
    std::fprintf(stderr, "cuedump: %s\n%.*s", what.c_str(), static_cast<int>(std::strchr(dump_usage, '\n') + 1 - dump_usage),
                 dump_usage);
    return 2;
}

int failure(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "cuedump: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// The path without its extension, and its last component.
std::string without_extension(const std::string& path) {
    // A dot counts only when it lies after the last slash and is not the first character there:
    // "out/a.b.svs" gives "out/a.b", while "v1.2/cue" and "out/.cue" stay whole.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot) : path;
}

std::string last_component(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens the output: the named file (through a temporary file) or standard output.
bool open_output(output_file& out, const std::string& path, const char* mode) {
    // An empty path stands for standard output; the option parser also turns "-" into an empty
    // path.
    if (path.empty()) {
        output_open_stdout(out);
        return true;
    }
    return output_open(out, path, mode);
}

// Writes a WAV file of PCM words (their samples, converted a block at a
// time) or of decoded samples.
bool write_side_wav(FILE* file, const side_wav& wav) {
    // A null pcm_words means the sound is in samples; otherwise the words are converted from the
    // image, 32768 at a time, so 70000 words go out as 32768, 32768 and 4464.
    if (!wav.pcm_words) return wav_write(file, 8000, wav.samples.data(), wav.samples.size());
    const std::array<uint8_t, 44> header = wav_header_bytes(8000, wav.pcm_count);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
    std::vector<int16_t> block(32768);
    for (uint32_t done = 0; done < wav.pcm_count;) {
        const uint32_t n = std::min<uint32_t>(wav.pcm_count - done, static_cast<uint32_t>(block.size()));
        // Widening done to size_t before the doubling keeps the byte offset from wrapping at 32
        // bits.
        for (uint32_t i = 0; i < n; ++i) block[i] = pcm_word_sample(wav.pcm_words + 2 * (size_t{done} + i));
        if (!wav_write_samples(file, block.data(), n)) return false;
        done += n;
    }
    return true;
}

// A stream whose writes are compared with the next bytes of `file`.
struct comparing_sink {
    FILE* file = nullptr;
    bool same = true;
    std::vector<char> held;
};

ssize_t compare_with_file(void* cookie, const char* data, size_t size) {
    auto& sink = *static_cast<comparing_sink*>(cookie);
    // After the first difference nothing more is read or compared, and same stays false for good.
    if (sink.same) {
        sink.held.resize(size);
        sink.same = std::fread(sink.held.data(), 1, size, sink.file) == size &&
                    std::memcmp(sink.held.data(), data, size) == 0;
    }
    // The full size is returned even after a mismatch, so the stream sees no write error; the
    // verdict travels in sink.same alone.
    return static_cast<ssize_t>(size);
}

// Whether the file at `path` holds exactly what write_side_wav writes: the
// writer runs into a stream that compares a block at a time, so nothing of
// the size of the sound is held in memory.
bool file_holds_wav(const std::string& path, const side_wav& wav) {
    comparing_sink sink;
    sink.file = std::fopen(path.c_str(), "rb");
    // A file that exists but cannot be read counts as different, which makes plan_wavs refuse it.
    if (!sink.file) return false;
    cookie_io_functions_t functions = {};
    functions.write = compare_with_file;
    FILE* stream = fopencookie(&sink, "wb", functions);
    bool same = false;
    if (stream) {
        std::setvbuf(stream, nullptr, _IOFBF, 1 << 20);
        const bool written = write_side_wav(stream, wav);
        // The order matters: fclose pushes the last buffered bytes through compare_with_file, so
        // sink.same is final only afterwards. The fgetc then catches a file that starts with the
        // right bytes but goes on longer.
        same = std::fclose(stream) == 0 && written && sink.same && std::fgetc(sink.file) == EOF;
    }
    std::fclose(sink.file);
    return same;
}

// Decides, before anything is written, which WAV files to write: each must
// be neither the image nor another output of the run, and an existing one
// is left alone when it already holds what this run would write, refused
// otherwise. `files` holds the run's image and output; the WAVs are added.
int plan_wavs(const std::string& directory, const std::vector<side_wav>& wavs, file_set& files,
              std::vector<bool>& needed) {
    needed.assign(wavs.size(), true);
    for (size_t i = 0; i < wavs.size(); ++i) {
        const std::string path = directory + wavs[i].name;
        if (const std::string* clash = file_set_find(files, path))
            return failure(path, "is the same file as " + *clash + ", which this run also uses: nothing written");
        // Adding the path now lets the check above also catch a later WAV of this run that would
        // land on the same file.
        file_set_add(files, path);
        if (!file_identity_of(path).exists) continue;
        if (!file_holds_wav(path, wavs[i]))
            return failure(path, "exists and holds other data: nothing written (write into a folder of its own)");
        needed[i] = false;
    }
    return 0;
}

int write_wavs(const std::string& directory, const std::vector<side_wav>& wavs, const std::vector<bool>& needed) {
    // Each file is committed by itself, so a failure leaves the earlier ones in place. A repeated
    // run finds them equal in plan_wavs and skips them.
    for (size_t i = 0; i < wavs.size(); ++i) {
        if (!needed[i]) continue;
        const side_wav& wav = wavs[i];
        const std::string path = directory + wav.name;
        output_file out;
        if (!output_open(out, path, "wb")) return failure(path, std::string("cannot open: ") + std::strerror(errno));
        if (!write_side_wav(out.stream, wav)) {
            output_abandon(out);
            return failure(path, "write failed");
        }
        if (!output_commit(out)) return failure(path, "write failed");
    }
    return 0;
}

// Checks what the outputs of --json, -b and -C need before anything is
// written (the output is known not to be the image); a status, or 0 to go on.
int check_image_output(const dump_options& options, const loaded_image& image, std::string& array_name) {
    // JSON leaves before the size check because it describes the image; -b and -C give out the
    // memory bytes and need a matching size field.
    if (options.mode == MODE_JSON) return 0;
    if (!size_field_matches(image))
        return failure(options.image, "the size field does not match the data: no memory bytes are written");
    if (options.mode == MODE_BYTES) {
        if (options.output.empty() && isatty(STDOUT_FILENO))
            return usage_error("-b writes binary data: give an output file or a pipe");
        return 0;
    }
    // C has no arrays of length zero, so an empty image is refused here rather than giving source
    // that does not compile.
    if (image.image.bytes.empty()) return failure(options.image, "the image holds no bytes: no C array can hold it");
    if (options.array_name.empty()) {
        // The default name follows the file being written, or the image when the source goes to
        // standard output.
        array_name = array_name_from_file(options.output.empty() ? options.image : options.output);
    } else if (is_plain_c_identifier(options.array_name)) {
        array_name = options.array_name;
    } else {
        return usage_error("-n " + options.array_name +
                           ": not a plain C identifier (letters, digits and '_', no leading digit or '_', no keyword)");
    }
    return 0;
}

}  // namespace

int run_cuedump(int argc, char** argv) {
    dump_options options;
    std::string error;
    if (!parse_dump_options(argc - 1, argv + 1, options, error)) return usage_error(error);
    if (options.help) {
        std::fputs(dump_usage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("cuedump %s\n", tools_version);
        return 0;
    }
    // No output may be the image itself, under whatever name.
    file_set files;
    // The image goes in first, and the output is looked up before it is added; the other way round
    // it would clash with itself.
    file_set_add(files, options.image);
    if (!options.output.empty() && file_set_find(files, options.output))
        return failure(options.output, "is the same file as the image " + options.image + ": nothing written");
    if (!options.output.empty()) file_set_add(files, options.output);
    message_context messages = {options.image};
    const image_host host = {report, &messages};
    loaded_image image;
    if (!load_image_file(options.image, options.address_width, host, image)) return 1;
    // Findings are only warnings: they do not stop the run or change its exit status.
    for (const image_finding& finding : check_image(image)) report(&messages, false, finding.what);
    // An image of exactly max_bytes passes. Status 3 sets this case apart from a bad image (1) and
    // a bad command line (2).
    if (options.has_max_bytes && image.image.bytes.size() > options.max_bytes) {
        std::fprintf(stderr, "cuedump: %s: the image is %zu bytes, more than the %llu bytes that --max-bytes allows\n",
                     options.image.c_str(), image.image.bytes.size(),
                     static_cast<unsigned long long>(options.max_bytes));
        return 3;
    }
    std::string array_name;
    if (options.mode == MODE_JSON || options.mode == MODE_BYTES || options.mode == MODE_C_SOURCE) {
        if (const int status = check_image_output(options, image, array_name)) return status;
    }

    // The script and header modes fill this sink before any output is open, so an error there
    // leaves an existing output untouched. The stream is attached further down.
    text_sink text;
    decompiled_script script;
    if (options.mode == MODE_SCRIPT) {
        // For "out/tune.svs" the stem is "out/tune", the script name "tune.svs" and the directory
        // "out/", so the first WAV is "out/tune_1.wav" and the script calls it "tune_1.wav".
        const std::string stem = options.output.empty() ? "cuedump" : without_extension(options.output);
        const std::string script_name = options.output.empty() ? "script.svs" : last_component(options.output);
        if (!decompile(image, last_component(options.image), script_name, last_component(stem), script, error))
            return failure(options.image, error);
        // A script without sample data may still go to standard output; only WAV files need a
        // folder to lie in.
        if (!script.wavs.empty() && options.output.empty())
            return usage_error("-s needs an output file: the image holds sample data that goes into WAV files beside it");
        const std::string directory = options.output.substr(0, options.output.size() - script_name.size());
        std::vector<bool> needed;
        // All WAV paths are judged before the first is written, so a clash on the last one leaves
        // the folder as it was. The entries may point into the image's bytes, so image must stay
        // alive and unchanged until write_wavs is done.
        int status = plan_wavs(directory, script.wavs, files, needed);
        if (!status) status = write_wavs(directory, script.wavs, needed);
        if (status) return status;
        text.buffer = std::move(script.text);
    } else if (options.mode == MODE_HEADER) {
        if (!size_field_matches(image))
            return failure(options.image, "the size field does not match the data: no header is written");
        write_c_header(image, last_component(options.image),
                       options.output.empty() ? options.image : options.output, text);
    }

    output_file out;
    const bool binary = options.mode == MODE_BYTES;
    if (!open_output(out, options.output, binary ? "wb" : "w"))
        return failure(options.output, std::string("cannot open: ") + std::strerror(errno));
    text.file = out.stream;
    if (options.mode == MODE_LISTING) write_listing(image, options.image, options.verbose, text);
    if (options.mode == MODE_JSON) write_json_listing(image, options.image, options.verbose, text);
    const std::string shown = options.output.empty() ? "<stdout>" : options.output;
    bool written = true;
    if (options.mode == MODE_BYTES) written = write_raw_bytes(image, out.stream);
    if (options.mode == MODE_C_SOURCE)
        written = write_c_source(image, last_component(options.image), array_name, out.stream);
    // The flush runs in every mode; for -b and -C, which write to the stream directly, the sink
    // has no text of its own. A failure abandons the output instead of committing it.
    if (!written || !sink_flush(text)) {
        output_abandon(out);
        return failure(shown, "write failed");
    }
    if (!output_commit(out)) return failure(shown, "write failed");
    return 0;
}
