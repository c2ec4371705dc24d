// Fuzz target: bytes as RTTTL text or a MIDI file (by the input hash), run
// through cuetune whole in-process: the readers, the arranger or playMIDI's
// rule, and the include text. The options (polyphony rule, shortest note and
// rest, release gap, transposition, tempo, velocity, drums, --compat, tracks)
// are picked from the hash too; the include goes to /dev/null.
#include <string>
#include <vector>

#include "cuetune.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("cuetune_fuzz", argc, argv);
    silence_standard_output();
    link_to_null("out.svs");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = input_hash(data, size);
    const bool midi = size >= 4 && data[0] == 'M' && data[1] == 'T';
    const char* input = midi ? "in.mid" : "in.rtttl";
    if (!write_input_file(input, data, size)) return -1;
    static const char* const rules[] = {"highest", "lowest", "last", "first"};
    static const char* const tempos[] = {"100%", "37%", "250%", "61"};
    std::vector<std::string> args = {"cuetune"};
    if (midi && (hash & 0x1000)) {
        args.insert(args.end(), {"--compat", "-t", std::to_string((hash >> 13) & 3)});
    } else {
        args.insert(args.end(), {"-p", rules[hash & 3], "-m", std::to_string((hash >> 2) & 31), "-s",
                                 std::to_string((hash >> 7) & 15), "-g", std::to_string((hash >> 11) & 15), "-k",
                                 std::to_string(static_cast<int>((hash >> 15) % 97) - 48), "-T", tempos[(hash >> 22) & 3]});
        if (hash & 0x1000000) args.push_back("-e");
        if (hash & 0x2000000) args.push_back("--drums");
        if (midi && (hash & 0x4000000)) args.insert(args.end(), {"-t", "0,2-3"});
    }
    args.insert(args.end(), {input, "out.svs"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    run_cuetune(static_cast<int>(argv.size() - 1), argv.data());
    return 0;
}
