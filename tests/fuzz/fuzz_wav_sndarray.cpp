// Fuzz target: bytes as a WAV file converted by sndarray, in-process, in an
// encoding picked from the input hash. The include text goes to a link to
// /dev/null; the converter's messages are dropped.
#include <cstdio>
#include <vector>

#include "convert.h"
#include "converter_errors.h"
#include "converter_options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("sndarray_fuzz_wav", argc, argv);
    link_to_null("out.h");
    silence_standard_output();
    message_stream = std::fopen("/dev/null", "w");
    if (!message_stream) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!write_input_file("f.wav", data, size)) return -1;
    const uint32_t hash = input_hash(data, size);
    static const char* const encodings[] = {"-c", "-a", "-b", "-p", "-w", "-ce", "-pe", "-we"};
    std::vector<const char*> arguments = {"sndarray", encodings[hash % 8], "f.wav", "out.h"};
    run_sndarray(static_cast<int>(arguments.size()), const_cast<char* const*>(arguments.data()));
    return 0;
}
