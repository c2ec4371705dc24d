/*
 * Runs the player from the command line to the written files. Options are read first and the
 * outputs checked against the image, then the image is loaded, phrases are picked and checked, and
 * each picked phrase becomes a timeline. Both writers take the same timelines: the picture is
 * written first, then the WAV file. Each step reports its own failure to stderr and returns false,
 * which run_cueplay turns into exit status 1, so a later step can rely on the earlier ones having
 * succeeded.
 */
#include "cueplay.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cueplay_options.h"
#include "file_identity.h"
#include "image_check.h"
#include "image_file.h"
#include "output_file.h"
#include "phrase_choice.h"
#include "phrase_timeline_builder.h"
#include "renderer.h"
#include "timeline_svg.h"
#include "tools_version.h"
#include "wav_writer.h"

namespace {

void report(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "cueplay: %s: %s\n", file.c_str(), what.c_str());
}

// The callback load_image_file gets through image_host. The context must be a pointer to a const
// std::string holding the image path, which is what run_cueplay passes.
void report_image(void* context, bool is_error, const std::string& what) {
    report(*static_cast<const std::string*>(context), is_error ? what : "warning: " + what);
}

// The phrases to play: the one -p picks, else all of them. False when -p
// names no phrase, or more than one.
bool select_phrases(const cueplay_options& options, const svi_image& image, std::vector<size_t>& indexes) {
    // Without -p the indexes come out in image order, and an image without phrases gives an empty
    // list, which still counts as success.
    if (!options.phrase_given) {
        for (size_t i = 0; i < image.phrases.size(); ++i) indexes.push_back(i);
        return true;
    }
    size_t index = 0;
    std::vector<std::string> messages;
    if (!choose_phrase(image.phrases, options.phrase, index, messages)) {
        for (const std::string& message : messages) report(options.image_path, message);
        return false;
    }
    indexes.push_back(index);
    return true;
}

// Whether an output is the image or the other output, which the run would
// destroy. A device (/dev/null, a terminal) is written, not replaced, and
// may take anything.
bool outputs_collide(const cueplay_options& options) {
    // A path that stat cannot read, such as an output yet to be created, counts as no device and
    // so stays in the checks below.
    auto is_device = [](const std::string& path) {
        struct stat info {};
        return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
    };
    // "-" is standard output for the WAV file, a file of that name for the timeline.
    const bool wav = !options.output_path.empty() && options.output_path != "-" && !is_device(options.output_path);
    const bool svg = !options.timeline_path.empty() && !is_device(options.timeline_path);
    file_set image;
    file_set_add(image, options.image_path);
    if (svg && file_set_find(image, options.timeline_path)) {
        report(options.timeline_path, "the timeline would overwrite the image " + options.image_path);
        return true;
    }
    if (wav && file_set_find(image, options.output_path)) {
        report(options.output_path, "the WAV file would overwrite the image " + options.image_path);
        return true;
    }
    // With "-" as the WAV output `wav` is false, so "-s - image -" passes: the picture goes to a
    // file named "-" and the sound to standard output.
    if (wav && svg) {
        file_set timeline;
        file_set_add(timeline, options.timeline_path);
        if (file_set_find(timeline, options.output_path)) {
            report(options.output_path, "the WAV file and the timeline " + options.timeline_path + " are one file");
            return true;
        }
    }
    return false;
}

// The image check, as cuedump reports it: a finding that leaves a phrase
// to be played unplayable is an error, every other one a warning. False
// after an error.
bool check_loaded_image(const std::string& file, const loaded_image& loaded, const std::vector<size_t>& indexes) {
    // One flag per phrase of the image, not per phrase to be played, because findings carry image
    // indexes. With three phrases and -p 1 the flags are false, true, false.
    std::vector<bool> played(loaded.image.phrases.size(), false);
    for (size_t index : indexes) played[index] = true;
    bool playable = true;
    for (const image_finding& finding : check_image(loaded)) {
        // The test against no_phrase must come before played[...], since a finding that belongs to
        // no phrase has no valid index there. The loop goes on after an error so that the user
        // sees every finding in one run.
        if (finding.kind == FINDING_UNPLAYABLE && finding.phrase != no_phrase && played[finding.phrase]) {
            report(file, finding.what);
            playable = false;
        } else {
            report(file, "warning: " + finding.what);
        }
    }
    return playable;
}

void report_skipped(const std::string& file, const skipped_counts& skipped) {
    if (skipped.setoutputs == 0 && skipped.setclock == 0 && skipped.invalid_bytes == 0) return;
    report(file, "skipped (no sound): setoutputs " + std::to_string(skipped.setoutputs) + ", setclock " +
                     std::to_string(skipped.setclock) + ", bytes that form no command " +
                     std::to_string(skipped.invalid_bytes));
}

// Returns false so that a caller can return its result directly. The message comes first because
// output_abandon may change errno. An errno of 0 means the failure left no reason behind, and EIO
// then stands in for it.
bool write_failed(output_file& out, const std::string& path) {
    report(path, std::string("cannot write: ") + std::strerror(errno ? errno : EIO));
    output_abandon(out);
    return false;
}

// Fits wav_write_samples to the renderer's sample_sink; the context must be the FILE* of the open
// output.
bool write_samples(void* context, const int16_t* samples, size_t count) {
    return wav_write_samples(static_cast<FILE*>(context), samples, count);
}

bool write_wav(const std::string& path, const std::vector<phrase_timeline>& phrases, const render_settings& settings) {
    // The length is worked out before anything is rendered, because the header carries the sample
    // count and is written ahead of the samples. Checking it before output_open means a run that
    // is too long never touches the output path.
    const uint64_t count = rendered_length(phrases, settings);
    if (count > wav_max_samples) {
        report(path, std::to_string(count) + " samples are more than a WAV file holds");
        return false;
    }
    output_file out;
    if (!output_open(out, path, "wb", true)) {
        report(path, std::string("cannot create: ") + std::strerror(errno));
        return false;
    }
    // write_failed reads errno, so a value left over from earlier calls must not pass for the
    // reason of this failure.
    errno = 0;
    const auto header = wav_header_bytes(settings.rate, count);
    if (std::fwrite(header.data(), 1, header.size(), out.stream) != header.size()) return write_failed(out, path);
    std::string error;
    // A failed rendering has two causes. An empty `error` means the sink could not write, so errno
    // tells why; otherwise the text is the renderer's own message and errno has no part in it.
    if (!render_phrases(phrases, settings, sample_sink{write_samples, out.stream}, error)) {
        if (error.empty()) return write_failed(out, path);
        report(path, error);
        output_abandon(out);
        return false;
    }
    if (!output_commit(out)) return write_failed(out, path);
    return true;
}

bool write_svg(const std::string& path, const std::vector<phrase_timeline>& phrases,
               const std::vector<size_t>& indexes) {
    output_file out;
    if (!output_open(out, path, "wb")) {
        report(path, std::string("cannot create: ") + std::strerror(errno));
        return false;
    }
    errno = 0;
    // The short circuit keeps a picture that was only partly written from being committed.
    if (!write_timeline_svg(out.stream, phrases, indexes) || !output_commit(out)) return write_failed(out, path);
    return true;
}

}  // namespace

int run_cueplay(int argc, char** argv) {
    cueplay_options options;
    std::string error;
    if (!parse_cueplay_options(argc, argv, options, error)) {
        std::fprintf(stderr, "cueplay: %s\n%s", error.c_str(), cueplay_synopsis);
        return 2;
    }
    // Help and version must be handled before the paths are used: the parser returns early for
    // them, and the paths may still be empty.
    if (options.help) {
        std::fputs(cueplay_synopsis, stdout);
        std::fputs(cueplay_help, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("cueplay %s\n", tools_version);
        return 0;
    }
    if (outputs_collide(options)) return 1;
    loaded_image loaded;
    const image_host host{report_image, &options.image_path};
    if (!load_image_file(options.image_path, options.address_width, host, loaded)) return 1;
    std::vector<size_t> indexes;
    if (!select_phrases(options, loaded.image, indexes)) return 1;
    if (!check_loaded_image(options.image_path, loaded, indexes)) return 1;
    std::vector<phrase_timeline> phrases;
    skipped_counts skipped;
    // The timelines point into loaded.image, so `loaded` must stay alive and unchanged until both
    // writers are done. `skipped` adds up over all picked phrases, which gives one summary line
    // per run.
    for (size_t index : indexes) phrases.push_back(build_timeline(loaded.image, index, skipped));
    report_skipped(options.image_path, skipped);
    if (!options.timeline_path.empty() && !write_svg(options.timeline_path, phrases, indexes)) return 1;
    const render_settings settings{options.rate, options.gap_ms};
    // By now the picture is committed, so it stays in place when the WAV file fails.
    if (!options.output_path.empty() && !write_wav(options.output_path, phrases, settings)) return 1;
    return 0;
}
