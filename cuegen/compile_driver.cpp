// The compile driver: the phases of one compile in order, and the program entry.
#include "compile_driver.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "codegen.h"
#include "dependency_file.h"
#include "compilation.h"
#include "diagnostics.h"
#include "log_file.h"
#include "memory_image.h"
#include "options.h"
#include "parser.h"
#include "run_files.h"
#include "scanner.h"
#include "search_path.h"
#include "symbols.h"
#include "syntax_tree.h"

namespace {

const char* const program_name = "CUEGEN";
const char* const program_version = "1.6";
const char* const notice_line = "SV4120 playback script compiler";

FILE* script_file = nullptr;

void close_script_file() {
    if (script_file) {
        std::fclose(script_file);
        script_file = nullptr;
    }
}

// The driver's own state: the open files.
void driver_reset() {
    close_script_file();
    abandon_log_file();
}

// Registers every file the run will write and refuses, before any of them is
// opened, one that names another output or the script as named.
void register_outputs(run_files& files, const compile_options& options, const std::string& log_name) {
    if (options.output_file) run_files_add_output(files, options.output_file);
    if (!log_name.empty()) run_files_add_output(files, log_name);
    if (options.dependency_file) run_files_add_output(files, options.dependency_file);
    if (options.input_file) run_files_check_input(files, options.input_file);
}

// After a successful run: the make rule of the output and every file read.
void write_dependencies(const run_files& files, const compile_options& options) {
    if (!options.dependency_file || !options.output_file) return;
    switch (write_dependency_file(options.dependency_file, options.output_file, run_files_inputs(files))) {
    case DEPENDENCY_WRITTEN: return;
    case DEPENDENCY_CANNOT_OPEN: fatal_error(ERR_CANNOT_OPEN_FILE, nullptr, 0, options.dependency_file);
    case DEPENDENCY_WRITE_FAILED: fatal_error(ERR_WRITE_FAILED, nullptr, 0, options.dependency_file);
    }
}

// The resets of the modules whose state is not a record of the compilation,
// in order: the driver's files last.
void (*const module_resets[])() = {
    diagnostics_reset, driver_reset,
};

}  // namespace

void set_module_options(compilation& unit, const compile_options& options) {
    set_diagnostic_settings(options.diagnostics);
    unit.search_path.directories = &options.search_paths;
    unit.preprocessor.tracing = options.trace;
}

void define_command_line_macros(compilation& unit, const std::vector<std::string>& definitions) {
    for (const std::string& entry : definitions) {
        const char* text = entry.c_str();
        auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (!(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
            fatal_error(ERR_ILLEGAL_MACRO_NAME, nullptr, 0, text);
        size_t length = 0;
        while (text[length] && name_char(text[length])) ++length;
        if (text[length] != '\0' && text[length] != '=') fatal_error(ERR_ILLEGAL_MACRO_NAME, nullptr, 0, text);
        std::string name(text, length);
        const char* value = text[length] == '=' ? text + length + 1 : "";
        if (lookup_symbol(unit.symbols, nullptr, name.c_str())) fatal_error(ERR_MACRO_DEFINED_TWICE, nullptr, 0, name);
        symbol* macro = insert_symbol(unit.symbols, unit.tree, nullptr, name.c_str());
        macro->definition = make_text_node(unit.tree, source_position{}, NODE_STRING, value);
        macro->value = 1;
    }
}

int compile_script(compilation& unit, compile_options* options) {
    set_module_options(unit, *options);
    define_command_line_macros(unit, options->macro_definitions);
    set_memory_config(unit.image, options->memsize, options->addrwidth);
    if (!options->input_file) fatal_error(ERR_NO_INPUT_FILE, nullptr, 0);
    script_file = open_on_search_path(unit.search_path, unit.files, nullptr, 0, options->input_file, "r");
    scanner_open(unit, script_file, options->input_file);
    if (!options->output_file) fatal_error(ERR_NO_OUTPUT_FILE, nullptr, 0);
    error_count = 0;

    // The phases, each run only when the one before reported nothing.
    syntax_node* script = parse_script(unit);
    // Syntax errors below the limit let the parse finish, but nothing is
    // written: the run must not end as a success.
    if (error_count != 0) end_run(ERR_SYNTAX);
    if (!script) return 1;
    if (options->show_database) dump_script_database(unit.tree, script);
    declare_symbols(unit.symbols, unit.tree, nullptr, script);
    generator_settings generation;
    generation.trace = options->trace;
    generation.ignore_print = options->ignore_print;
    generation.show_midi_details = options->show_midi_details;
    generation.hex_output = options->output_kind != OUTPUT_IMAGE;
    generation.output_file = options->output_file;
    generate_output(unit, script, generation);
    return 0;
}

void reset_compiler_state() {
    for (void (*reset)() : module_resets) reset();
}

int cuegen_main(int argc, char** argv) {
    reset_compiler_state();
    compile_options options;
    // The compile's record, fresh for this run; it ends with this frame.
    compilation unit{};
    int status = 0;
    try {
        std::printf("\n%s v%s\n%s\n", program_name, program_version, "");
        std::printf("%s\n", notice_line);
        options.diagnostics.error_printer = console_error_printer;
        options.diagnostics.warning_printer = console_warning_printer;
        options.diagnostics.context_sink = console_writer;
        options.diagnostics.print_sink = console_writer;
        options.diagnostics.info_sink = console_line_writer;
        options.diagnostics.trace_sink = console_writer;
        set_diagnostic_settings(options.diagnostics);
        parse_options(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0), options);
        const std::string log_name = log_file_name(options);
        register_outputs(unit.files, options, log_name);
        open_log_file(options, log_name);
        set_diagnostic_settings(options.diagnostics);
        compile_script(unit, &options);
        write_dependencies(unit.files, options);
    } catch (const run_exit& exit) {
        status = exit.status;
    }
    // A run that refused to replace a file writes no log either.
    if (status == ERR_OUTPUT_IS_INPUT) abandon_log_file();
    else close_log_file();
    close_script_file();
    // Nothing keeps pointing into the options, which end with this frame: the
    // printers and sinks may write to the log file, now closed.
    set_diagnostic_settings(diagnostic_settings{});
    std::fflush(stdout);
    std::fflush(stderr);
    return status & 0xFF;
}
