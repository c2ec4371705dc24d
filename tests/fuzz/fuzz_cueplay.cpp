// Fuzz target: bytes as an svi or HEX image played by cueplay's core. Every
// phrase is rendered (at the chip's rate or resampled, picked by the input
// hash) and drawn as a timeline; sound and picture go nowhere.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "image_file.h"
#include "phrase_timeline_builder.h"
#include "renderer.h"
#include "timeline_svg.h"

namespace {

FILE* null_file = nullptr;

void ignore_report(void*, bool, const std::string&) {}

bool ignore_samples(void*, const int16_t*, size_t) { return true; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("cueplay_fuzz", argc, argv);
    null_file = std::fopen("/dev/null", "w");
    return null_file ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = input_hash(data, size);
    static const uint32_t widths[] = {0, 16, 24};
    loaded_image loaded;
    if (!parse_image(data, size, widths[hash % 3], image_host{ignore_report, nullptr}, loaded)) return 0;
    std::vector<phrase_timeline> phrases;
    std::vector<size_t> indexes;
    skipped_counts skipped;
    for (size_t i = 0; i < loaded.image.phrases.size(); ++i) {
        phrases.push_back(build_timeline(loaded.image, i, skipped));
        indexes.push_back(i);
    }
    const render_settings settings{hash & 8 ? 11025u : 8000u, hash % 5};
    // A few minutes of sound at most, so that every input runs quickly.
    if (rendered_length(phrases, settings) > (uint64_t{1} << 21)) return 0;
    std::string error;
    render_phrases(phrases, settings, sample_sink{ignore_samples, nullptr}, error);
    write_timeline_svg(null_file, phrases, indexes);
    return 0;
}
