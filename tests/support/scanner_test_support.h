// Drives the scanner over small script texts written to a temporary folder
// and renders the tokens as one readable line.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "capture.h"
#include "fixtures.h"
#include "compilation.h"
#include "compile_driver.h"
#include "scanner.h"
#include "grammar.hpp"

namespace scanner_test {

// A folder of its own per test process, removed at exit; scripts and
// include files go there.
struct folder_holder {
    std::string path;
    ~folder_holder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

inline std::string test_folder() {
    static folder_holder folder;
    if (folder.path.empty()) {
        folder.path = (std::filesystem::temp_directory_path() / ("scanner_test_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder.path);
    }
    return folder.path;
}

inline void write_script(const std::string& name, const std::string& text) {
    ASSERT_TRUE(write_text_file(test_folder() + "/" + name, text));
}

// How one token reads in the expectations: a keyword or operator as written,
// name(x), string(x), number(5); the value is read from `scan`.
inline std::string token_display(const scanner_state& scan, int code) {
    static const char* const words[] = {
        "playMIDI", "addrwidth", "memsize", "imagesize", "abort", "if", "else", "reset", "stop",
        "setduration", "playtone", "mute", "unmute", "setvolume", "setoutputs", "setclock",
        "playADPCM", "playPCM", "inline", "print", "length", "++", "--", "<=", ">=", "==", "!=",
        "&&", "||", "sequence", "list", "playlist", "while", "end",
    };
    switch (code) {
    case TOKEN_IDENTIFIER: return "name(" + std::string(scan.token_value.text) + ")";
    case TOKEN_STRING: return "string(" + std::string(scan.token_value.text) + ")";
    case TOKEN_CONSTANT: return "number(" + std::to_string(scan.token_value.number) + ")";
    default: break;
    }
    if (code >= TOKEN_PLAYMIDI && code <= TOKEN_END) return words[code - TOKEN_PLAYMIDI];
    return std::string(1, static_cast<char>(code));
}

struct scan_result {
    std::string tokens;  // tokens joined by blanks
    std::string places;  // "file:line" of each token, joined by blanks
    int status;          // exit status, or -1000 when the input ended normally
};

// Writes `text` as the script t.svs, enters the -d `macros` into `unit` (a
// fresh compilation) and makes the script the input of its scanner; returns
// the open script, which the caller closes after the record ends.
inline FILE* begin_scan(compilation& unit, const std::string& text, const std::vector<std::string>& macros = {}) {
    compile_options& options = captured_run_options();
    options.macro_definitions = macros;
    options.search_paths = {test_folder()};
    set_module_options(unit, options);
    write_script("t.svs", text);
    FILE* file = std::fopen((test_folder() + "/t.svs").c_str(), "r");
    define_command_line_macros(unit, options.macro_definitions);
    scanner_open(unit, file, "t.svs");
    return file;
}

// Scans the script `text` (as t.svs) to its end or until the run ends.
// `setup` may change the options before the scan.
template <class F>
scan_result scan_with(const std::string& text, const std::vector<std::string>& macros, F setup) {
    setup(start_captured_run());
    scan_result result{"", "", 0};
    FILE* file = nullptr;
    {
        compilation unit{};
        const scanner_state& scan = unit.scanner;
        result.status = run_status([&] {
            file = begin_scan(unit, text, macros);
            for (int code; (code = next_token(unit)) != 0;) {
                if (!result.tokens.empty()) result.tokens += ' ';
                if (!result.places.empty()) result.places += ' ';
                result.tokens += token_display(scan, code);
                result.places += std::string(scan.position.file_name) + ":" + std::to_string(scan.position.line);
            }
        });
    }
    if (file) std::fclose(file);
    return result;
}

inline scan_result scan(const std::string& text, const std::vector<std::string>& macros = {}) {
    return scan_with(text, macros, [](compile_options&) {});
}

}  // namespace scanner_test
