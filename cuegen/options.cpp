// Program entry, command line, log file, compile driver and search-path opener.
#include "options.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "chip_commands.h"
#include "codegen.h"
#include "compile_driver.h"
#include "dependency_file.h"
#include "diagnostics.h"
#include "memory_image.h"
#include "tools_version.h"
#include "parser.h"
#include "preprocessor.h"
#include "run_files.h"
#include "scanner.h"
#include "search_path.h"
#include "symbols.h"
#include "syntax_tree.h"

compile_options* run_options = nullptr;

namespace {

const char* const program_name = "CUEGEN";
const char* const program_version = "1.6";
const char* const notice_line = "SV4120 playback script compiler";

compile_options the_options;

// The directory of the path each script or include file was opened by, keyed
// by the name text that nodes and the scanner carry as their file name.
std::unordered_map<const char*, std::string> source_directories;

// The directory part of a path ("" for a bare file name).
std::string path_directory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FILE* script_file = nullptr;
std::string log_name;

// Fails the run for an option parameter that is not a decimal number.
[[noreturn]] void bad_parameter(char letter, const char* parameter) {
    std::fprintf(stderr, "ERROR: Invalid -%c option parameter found, '%s'\n", letter, parameter);
    end_run(-1);
}

uint32_t decimal_parameter(char letter, const char* parameter) {
    uint32_t number = 0;
    if (parse_decimal(parameter, &number) != 0) bad_parameter(letter, parameter);
    return number;
}

void set_output_kind(uint32_t kind) {
    if (run_options->output_kind != OUTPUT_NONE) {
        std::fputs("ERROR: Too many project types (-k and -x options) defined on command-line", stderr);
        end_run(-1);
    }
    run_options->output_kind = kind;
}

// Opens `path` for reading or writing, refusing directories.
FILE* open_regular(const char* path, const char* mode) {
    FILE* file = std::fopen(path, mode);
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The log's name: the input file's name with its last extension replaced by
// ".log" ("" when trace output stays on the console).
std::string log_file_name() {
    const compile_options& options = *run_options;
    if (!options.input_file || !(options.trace || options.show_database)) return "";
    std::string name = options.input_file;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".log";
}

// Registers every file the run will write and refuses, before any of them is
// opened, one that names another output or the script as named.
void register_outputs() {
    const compile_options& options = *run_options;
    log_name = log_file_name();
    if (options.output_file) run_files_add_output(options.output_file);
    if (!log_name.empty()) run_files_add_output(log_name);
    if (options.dependency_file) run_files_add_output(options.dependency_file);
    if (options.input_file) run_files_check_input(options.input_file);
}

// Chooses where trace output goes and opens the log file when needed.
void open_log_file() {
    compile_options& options = *run_options;
    if (log_name.empty()) {
        options.trace_sink = console_writer;
        return;
    }
    if (!open_log_file_named(log_name)) {
        options.error_printer(nullptr, 0, "Can't open the log file");
        end_run(-1);
    }
    options.trace_sink = log_writer;
}

// After a successful run: the make rule of the output and every file read.
void write_dependencies() {
    const compile_options& options = *run_options;
    if (!options.dependency_file || !options.output_file) return;
    switch (write_dependency_file(options.dependency_file, options.output_file, run_files_inputs())) {
    case DEPENDENCY_WRITTEN: return;
    case DEPENDENCY_CANNOT_OPEN: fatal_error(ERR_CANNOT_OPEN_FILE, nullptr, 0, options.dependency_file);
    case DEPENDENCY_WRITE_FAILED: fatal_error(ERR_WRITE_FAILED, nullptr, 0, options.dependency_file);
    }
}

// The long options, after the usage text of --help.
void print_long_options() {
    std::printf("\nLong options:\n");
    std::printf("   --deps=FILE - write the files read as a make rule for the output file\n");
    std::printf("   --help      - display this text and exit\n");
    std::printf("   --version   - display the version and exit\n");
}

// One argument starting with "--".
void parse_long_option(const char* argument) {
    const std::string_view word = argument, deps = "--deps=";
    if (word == "--help") {
        print_usage();
        print_long_options();
        end_run(0);
    } else if (word == "--version") {
        std::printf("cuegen %s\n", tools_version);
        end_run(0);
    } else if (word.size() > deps.size() && word.substr(0, deps.size()) == deps) {
        run_options->dependency_file = argument + deps.size();
    } else {
        std::printf("ERROR: Unknown command-line option (%s)\n", argument);
        end_run(-1);
    }
}

}  // namespace

int parse_decimal(const char* text, uint32_t* number) {
    if (!text || *text < '0' || *text > '9') return -1;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    *number = value;
    return 0;
}

void set_search_path(const char* list) {
    if (!list || !*list) return;
    std::vector<std::string> entries;
    const char* start = list;
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            entries.emplace_back(start, static_cast<size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    if (entries.size() > 255) {
        std::printf("ERROR: Too many directories in the search path (at most 255)\n");
        end_run(-1);
    }
    run_options->search_paths = std::move(entries);
    run_options->search_path_count = static_cast<uint8_t>(run_options->search_paths.size());
}

void add_macro_definition(const char* text) {
    if (run_options->macro_definitions.size() >= 255) {
        std::printf("ERROR: Too many macro definitions on the command line (at most 255)\n");
        end_run(-1);
    }
    run_options->macro_definitions.emplace_back(text);
    run_options->macro_count = static_cast<uint8_t>(run_options->macro_definitions.size());
}

void print_usage() {
    const char* n = program_name;
    std::printf("Usage: %s [-hkmpstwx] [-a#] [-e#] [-dNAME[=VALUE]] [-iPATHLIST] input_file output_file\n", n);
    std::printf("\nOptions:\n");
    std::printf("   a - set addrwidth = # (must be 16 or 24)\n");
    std::printf("   d - define a macro value\n");
    std::printf("   e - report up to # number of syntax errors\n");
    std::printf("   h - display command usage and exit\n");
    std::printf("   i - define the file search path\n");
    std::printf("   k - generate Quillon image output (default)\n");
    std::printf("   m - display MIDI file details\n");
    std::printf("   p - ignore print statements\n");
    std::printf("   s - display the internal script database\n");
    std::printf("   t - enable trace mode\n");
    std::printf("   w - suppress warnings\n");
    std::printf("   x - generate Intel HEX output\n");
    std::printf("   z - set memsize = # (in bytes)\n");
    std::printf("\nExamples:\n");
    std::printf("   %s -dDEBUG -kpt input.svs output.svi\n", n);
    std::printf("   %s -dSTATE=1 -wx input.svs output.hex\n", n);
    std::printf("   %s -dWAVFILE=\\\"audio.wav\\\" input.svs output.svi\n", n);
    std::printf("   %s -iC:\\Dir1;C:\\Dir2 input.svs output.svi\n", n);
}

void parse_options(int argc, char** argv) {
    compile_options& options = *run_options;
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] == '-') {
            parse_long_option(argument);
            continue;
        }
        if (argument[0] != '-') {
            if (!options.input_file) {
                options.input_file = argument;
            } else if (!options.output_file) {
                options.output_file = argument;
            } else {
                std::printf("ERROR: Too many filenames found on command line (starting at '%s')\n", argument);
                end_run(-1);
            }
            continue;
        }
        for (const char* p = argument + 1; *p; ++p) {
            const char* parameter = p + 1;
            bool rest_taken = true;
            switch (std::tolower(static_cast<unsigned char>(*p))) {
            case 'a': {
                uint32_t width = decimal_parameter('a', parameter);
                if (width != 16 && width != 24) {
                    std::fprintf(stderr, "ERROR: Invalid -a value found (must be 16 or 24), '%d'\n",
                                 static_cast<int>(width));
                    end_run(-1);
                }
                options.addrwidth = width;
                break;
            }
            case 'd': add_macro_definition(parameter); break;
            case 'e': options.error_limit = decimal_parameter('e', parameter); break;
            case 'i': set_search_path(parameter); break;
            case 'z': options.memsize = decimal_parameter('z', parameter); break;
            default: rest_taken = false; break;
            }
            if (rest_taken) break;
            switch (std::tolower(static_cast<unsigned char>(*p))) {
            case 'h': print_usage(); end_run(0);
            case 'k': set_output_kind(OUTPUT_IMAGE); break;
            case 'x': set_output_kind(OUTPUT_HEX); break;
            case 'm': options.show_midi_details = true; break;
            case 'p': options.ignore_print = true; break;
            case 's': options.show_database = true; break;
            case 't': options.trace = true; break;
            case 'w': options.suppress_warnings = true; break;
            default:
                std::printf("ERROR: Unknown command-line option (%c)\n", *p);
                end_run(-1);
            }
        }
    }
    if (options.output_kind == OUTPUT_NONE) options.output_kind = OUTPUT_IMAGE;
}

FILE* open_on_search_path(const char* referring_file, long referring_line, const char* name, const char* mode) {
    std::string path = name;
    FILE* file = open_regular(name, mode);
    size_t name_length = std::strlen(name);
    for (size_t i = 0; !file && i < run_options->search_paths.size(); ++i) {
        const std::string& directory = run_options->search_paths[i];
        if (directory.size() + name_length > 255) fatal_error(ERR_PATH_TOO_LONG, nullptr, 0, directory, name);
        path = directory + "/" + name;
        file = open_regular(path.c_str(), mode);
    }
    if (!file && name[0] != '/' && referring_file) {
        // Last, beside the script or include file that names it.
        auto found = source_directories.find(referring_file);
        if (found != source_directories.end() && !found->second.empty()) {
            path = found->second + "/" + name;
            file = open_regular(path.c_str(), mode);
        }
    }
    if (!file) fatal_error(ERR_CANNOT_OPEN_FILE, referring_file, referring_line, name);
    run_files_note_input(path);
    // Scripts and include files may refer to files beside them.
    if (std::strcmp(mode, "r") == 0) source_directories[name] = path_directory(path);
    return file;
}

void define_command_line_macros() {
    for (const std::string& entry : run_options->macro_definitions) {
        const char* text = entry.c_str();
        auto name_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        if (!(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
            fatal_error(ERR_ILLEGAL_MACRO_NAME, nullptr, 0, text);
        size_t length = 0;
        while (text[length] && name_char(text[length])) ++length;
        if (text[length] != '\0' && text[length] != '=') fatal_error(ERR_ILLEGAL_MACRO_NAME, nullptr, 0, text);
        std::string name(text, length);
        const char* value = text[length] == '=' ? text + length + 1 : "";
        if (lookup_symbol(nullptr, name.c_str())) fatal_error(ERR_MACRO_DEFINED_TWICE, nullptr, 0, name);
        symbol* macro = insert_symbol(nullptr, name.c_str());
        macro->definition = make_text_node(NODE_STRING, value);
        macro->value = 1;
    }
}

int compile_script(compile_options* options) {
    run_options = options;
    define_command_line_macros();
    set_memory_config(options->memsize, options->addrwidth);
    if (options->input_file) {
        current_file_name = options->input_file;
        script_file = open_on_search_path(nullptr, 0, options->input_file, "r");
        scanner_set_input(script_file);
    } else {
        fatal_error(ERR_NO_INPUT_FILE, nullptr, 0);
    }
    if (!options->output_file) fatal_error(ERR_NO_OUTPUT_FILE, nullptr, 0);
    current_line = 1;
    error_count = 0;
    int result = parse_script();
    // Syntax errors below the limit let the parse finish, but nothing was
    // written: the run must not end as a success.
    if (error_count != 0) end_run(ERR_SYNTAX);
    return result;
}

namespace {

// The driver's own state: the search directories, the open files, the options.
void driver_reset() {
    source_directories.clear();
    if (script_file) {
        std::fclose(script_file);
        script_file = nullptr;
    }
    abandon_log_file();
    log_name.clear();
    run_options = nullptr;
}

// Every module's reset, in order: the input sources before the tables their
// names and texts point into, the generator and the image before the symbols
// and nodes they refer to, the driver's files and options last.
void (*const module_resets[])() = {
    scanner_reset,     preprocessor_reset, parser_reset,      codegen_reset,     chip_commands_reset,
    memory_image_reset, symbols_reset,     syntax_tree_reset, diagnostics_reset, run_files_reset,
    driver_reset,
};

}  // namespace

void reset_compiler_state() {
    for (void (*reset)() : module_resets) reset();
}

int cuegen_main(int argc, char** argv) {
    reset_compiler_state();
    the_options = compile_options{};
    run_options = &the_options;
    int status = 0;
    try {
        std::printf("\n%s v%s\n%s\n", program_name, program_version, "");
        std::printf("%s\n", notice_line);
        the_options.error_printer = console_error_printer;
        the_options.warning_printer = console_warning_printer;
        the_options.context_sink = console_writer;
        the_options.print_sink = console_writer;
        the_options.info_sink = console_line_writer;
        the_options.trace_sink = console_writer;
        parse_options(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
        register_outputs();
        open_log_file();
        compile_script(&the_options);
        write_dependencies();
    } catch (const run_exit& exit) {
        status = exit.status;
    }
    // A run that refused to replace a file writes no log either.
    if (status == ERR_OUTPUT_IS_INPUT) abandon_log_file();
    else close_log_file();
    if (script_file) {
        std::fclose(script_file);
        script_file = nullptr;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return status & 0xFF;
}
