// Fuzz target: bytes as a WAV file read by the compiler. Each input is read
// twice: directly through the shared reader with the compiler's host (one
// frame at a time or in blocks), and by a whole compile that plays the file
// as PCM or ADPCM into a 24-bit or 16-bit image.
#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "compile_driver.h"
#include "fuzz_support.h"
#include "wav_host.h"
#include "wav_reader.h"

namespace {

// Reads the header and every frame the header promises, ending in the host's
// error report at the first fault.
void read_whole_file(FILE* file, bool in_blocks) {
    wav_statement_position position{"s.svs", 3};
    const wav_host host = make_wav_host(&position);
    static wav_stream stream;
    wav_stream_open(stream, file, "f.wav", &host);
    const wav_header header = read_wav_header(stream);
    uint64_t frames = header.data_length / 2 / header.channel_count;
    static int16_t samples[4096];
    while (frames > 0) {
        size_t count = frames < 4096 ? static_cast<size_t>(frames) : 4096;
        if (in_blocks) {
            read_mono_samples(stream, header.channel_count, samples, count);
        } else {
            for (size_t i = 0; i < count; ++i) samples[i] = read_mono_sample(stream, header.channel_count);
        }
        frames -= count;
    }
    wav_stream_detach(stream);
}

// The script that plays f.wav, chosen by the input hash.
std::string playing_script(uint32_t hash) {
    std::string command = hash & 2 ? "playADPCM" : "playPCM";
    std::string gain = hash & 4 ? ", 6" : hash & 8 ? ", -12" : "";
    return "sequence s\n  " + command + "(\"f.wav\"" + gain + ");\n  stop;\nend\n" +
           "playlist\n  addrwidth = " + (hash & 16 ? "16" : "24") + ";\n  s;\nend\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("cuegen_fuzz_wav", argc, argv);
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t hash = input_hash(data, size);

    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (size == 0 || !file) file = std::fopen("/dev/null", "rb");
    start_captured_run();
    run_status([&] { read_whole_file(file, hash & 1); });
    std::fclose(file);

    if (!write_input_file("f.wav", data, size)) return -1;
    const std::string script = playing_script(hash);
    if (!write_input_file("s.svs", reinterpret_cast<const uint8_t*>(script.data()), script.size())) return -1;
    char program[] = "cuegen", input[] = "s.svs", output[] = "s.svi";
    char* argv[] = {program, input, output, nullptr};
    cuegen_main(3, argv);
    return 0;
}
