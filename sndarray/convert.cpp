// Driver of the converter: banner, files, WAV header, include text, report.
#include "convert.h"

#include <cstdio>

#include "adpcm_encoder.h"
#include "converter_errors.h"
#include "converter_options.h"
#include "dependency_file.h"
#include "file_identity.h"
#include "include_writer.h"
#include "output_file.h"
#include "wav_reader.h"

namespace {

// The files of the conversion in progress, closed when a run ends early.
struct open_files {
    FILE* input = nullptr;
    output_file output;  // standard output when no output file is named
    wav_stream stream{};
};

// Closes whatever is still open after an error. An output file is abandoned
// (the old file stays as it was); standard output keeps what was written.
void close_after_error(open_files& files) {
    if (files.input) std::fclose(files.input);
    files.input = nullptr;
    output_abandon(files.output);
}

// Refuses an output that names the input or the other output (error 18).
void check_outputs() {
    file_set files;
    file_set_add(files, conversion.input_name);
    for (const char* output : {conversion.output_name, conversion.dependency_file}) {
        if (!output) continue;
        if (file_set_find(files, output)) converter_error(SND_ERR_OUTPUT_IS_INPUT, output);
        file_set_add(files, output);
    }
}

// After a successful conversion: the make rule of the output and its input.
void write_dependencies() {
    if (!conversion.dependency_file) return;
    switch (write_dependency_file(conversion.dependency_file, conversion.output_name, {conversion.input_name})) {
    case DEPENDENCY_WRITTEN: return;
    case DEPENDENCY_CANNOT_OPEN: converter_error(SND_ERR_CANT_OPEN, conversion.dependency_file);
    case DEPENDENCY_WRITE_FAILED: converter_error(SND_ERR_WRITE, conversion.dependency_file);
    }
}

// The conversion itself, with `files` recording what is open.
void convert_with(open_files& files) {
    files.input = std::fopen(conversion.input_name, "rb");
    if (!files.input) converter_error(SND_ERR_CANT_OPEN, conversion.input_name);
    check_outputs();
    if (conversion.output_name) {
        if (!output_open(files.output, conversion.output_name, "w"))
            converter_error(SND_ERR_CANT_OPEN, conversion.output_name);
    } else {
        conversion.output_name = "<stdout>";
        output_open_stdout(files.output);
    }

    wav_stream_open(files.stream, files.input, conversion.input_name, &converter_wav_host);
    const wav_header header = read_wav_header(files.stream);
    const uint32_t byte_count = header.data_length / header.channel_count;
    adpcm_reset();
    long total = write_include_file(files.stream, header.channel_count, files.output.stream, byte_count);

    int input_status = std::fclose(files.input);
    files.input = nullptr;
    if (input_status != 0) converter_error(SND_ERR_UNEXPECTED_EOF, conversion.input_name);

    // An output file replaces the old one only now; standard output is flushed.
    if (!output_commit(files.output)) converter_error(SND_ERR_WRITE, conversion.output_name);
    write_dependencies();

    std::fprintf(message_stream, "\nGenerated %ld bytes of data assigned to %s\n", total, conversion.variable_name);
}

}  // namespace

void convert_wav() {
    open_files files;
    try {
        convert_with(files);
    } catch (const converter_exit&) {
        close_after_error(files);
        throw;
    }
}

int run_sndarray(int argc, char* const* argv) {
    converter_options_reset();  // each run starts from the defaults
    try {
        std::fprintf(message_stream, "\n%s v%s\n%s\n", program_name, "0.1", "SV4120 WAV file to C include file converter");
        std::fputs("Converts 8 kHz 16-bit WAV files for SV4120 projects\n", message_stream);
        std::fprintf(message_stream, "Enter \"%s -h\" for help\n\n", program_name);
        parse_converter_options(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
        convert_wav();
    } catch (const converter_exit& exit) {
        return exit.status;
    }
    std::fflush(message_stream);
    return 0;
}
