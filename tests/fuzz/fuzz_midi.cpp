// Fuzz target: bytes as a MIDI file imported into a 24-bit, 16 MiB image
// inside one phrase, in-process. The track list (1 to 3 tracks of 0..3) and
// the details listing (-m) are picked from the input hash.
#include <cstdio>

#include "capture.h"
#include "compilation.h"
#include "fuzz_support.h"
#include "memory_image.h"
#include "midi_import.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("cuegen_fuzz_midi", argc, argv);
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!write_input_file("f.mid", data, size)) return -1;
    const uint32_t hash = input_hash(data, size);
    uint16_t tracks[3];
    const uint32_t count = 1 + hash % 3;
    for (uint32_t i = 0; i < count; ++i) tracks[i] = static_cast<uint16_t>((hash >> (2 + 2 * i)) & 3);

    start_captured_run();
    compilation unit;
    midi_import_listing listing;
    listing.show_details = (hash & 0x100) != 0;
    listing.trace = (hash & 0x200) != 0;
    set_memory_config(unit.image, 16u << 20, 24);
    run_status([&] {
        reset_image(unit.image);
        begin_phrase(unit.image, "s.svs", 1, "song");
        import_midi(unit, "s.svs", 2, "f.mid", count, tracks, listing);
    });
    return 0;
}
