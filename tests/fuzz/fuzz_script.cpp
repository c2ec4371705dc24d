// Fuzz target: script text through the whole compiler, in-process, with
// options picked from a hash of the input. Any result but a crash is fine.
//
// The compiler only writes its output and log file, both at fixed names in
// a private directory (the log is a link to /dev/null, so trace output of a
// long loop costs no disk). It reads whatever file names a script gives;
// inputs that could name a file outside the directory are skipped: a "/"
// after a double quote on one line (a path inside a string or a macro text
// that could become one), and a "${" insertion of a macro into a string in
// a script that has a "/" anywhere (the macro text could hold a path).
// A script may also loop for ever (while 1 end); run with -timeout and
// treat timeouts as expected (scripts/run_fuzzers.sh does).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compile_driver.h"
#include "fuzz_support.h"

namespace {

// True when the script could make the compiler open a file outside the
// working directory.
bool could_leave_directory(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find("${") != std::string::npos && text.find('/') != std::string::npos) return true;
    // "$", blanks and a line end join two lines into one.
    std::string joined;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$') {
            size_t j = i + 1;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
            if (j < text.size() && text[j] == '\n') {
                i = j;
                continue;
            }
        }
        joined += text[i];
    }
    bool quoted = false;
    for (char c : joined) {
        if (c == '\n') quoted = false;
        if (c == '"') quoted = true;
        if (c == '/' && quoted) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    enter_work_directory("cuegen_fuzz_script", argc, argv);
    write_sound_fixtures();
    link_to_null("s.log");
    silence_standard_output();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (could_leave_directory(data, size)) return -1;
    if (!write_input_file("s.svs", data, size)) return -1;
    // The previous run's output must not be readable as an include: each
    // input behaves the same whatever ran before it.
    std::remove("s.svi");
    std::remove("s.hex");
    const uint32_t hash = input_hash(data, size);
    std::vector<std::string> arguments = {"cuegen"};
    if (hash & 1) arguments.push_back("-x");
    if (hash & 2) arguments.push_back("-t");
    if (hash & 4) arguments.push_back("-s");
    if (hash & 8) arguments.push_back("-m");
    if (hash & 16) arguments.push_back("-e1");
    arguments.push_back("s.svs");
    arguments.push_back(hash & 1 ? "s.hex" : "s.svi");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    cuegen_main(static_cast<int>(arguments.size()), argv.data());
    return 0;
}
