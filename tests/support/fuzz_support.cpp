/*
 * Gives a fuzz target a scratch directory, quiet output and ready input files.
 * enter_work_directory comes first: it makes relative paths in the arguments absolute while the
 * start directory is still current, then moves into a new temporary directory and keeps its name
 * for removal at exit. The functions that write files and links use the names they get as they
 * are, so they depend on that move. write_input_file reports failure to its caller, while a link
 * or fixture that cannot be made aborts the process.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "fixtures.h"

namespace {

std::string work_directory;

// Removes the working directory (registered with atexit).
void remove_work_directory() {
    if (work_directory.empty()) return;
    std::error_code error;
    // Step out first, since some systems refuse to remove a current directory; the error_code
    // forms keep a failure from throwing during exit.
    std::filesystem::current_path("/", error);
    std::filesystem::remove_all(work_directory, error);
}

// `path` made absolute against `base` (ends in '/'); kept as it is when
// empty or already absolute.
std::string absolute_path(const std::string& base, const std::string& path) {
    return path.empty() || path[0] == '/' ? path : base + path;
}

// Rewrites the fuzzer's arguments so that none depends on the current
// directory; the new texts live for the whole process.
void make_paths_absolute(int* argc, char*** argv) {
    static const char* const path_flags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                             "-merge_control_file=", "-features_dir=", "-seed_inputs="};
    std::error_code error;
    std::string base = std::filesystem::current_path(error).string();
    if (error) return;
    if (base.back() != '/') base += '/';
    // Static, because argv points into these strings after the function has returned.
    static std::vector<std::string> texts;
    static std::vector<char*> arguments;
    texts.reserve(static_cast<size_t>(*argc) + 1);
    bool has_artifact_prefix = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (i > 0 && argument[0] != '-') {
            argument = absolute_path(base, argument);
        } else {
            for (const char* flag : path_flags) {
                const size_t length = std::strlen(flag);
                if (argument.compare(0, length, flag) != 0) continue;
                if (argument.compare(0, length, "-artifact_prefix=") == 0) has_artifact_prefix = true;
                // A seed list is comma-separated; only a single relative entry is rewritten.
                if (argument.compare(0, length, "-seed_inputs=") == 0 && argument.find(',') != std::string::npos) break;
                // Started in /home/x, "-dict=words.txt" becomes "-dict=/home/x/words.txt".
                argument = flag + absolute_path(base, argument.substr(length));
            }
        }
        texts.push_back(argument);
    }
    if (!has_artifact_prefix) texts.push_back("-artifact_prefix=" + base);
    // The pointers are taken only once texts is complete: growing the vector could move the
    // characters of short strings and leave earlier pointers dangling.
    for (std::string& text : texts) arguments.push_back(text.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(texts.size());
    *argv = arguments.data();
}

}  // namespace

void enter_work_directory(const char* prefix, int* argc, char*** argv) {
    make_paths_absolute(argc, argv);
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data()) || chdir(path.data()) != 0) {
        std::perror("fuzz work directory");
        std::abort();
    }
    work_directory = path.data();
    std::atexit(remove_work_directory);
}

void silence_standard_output() {
    std::fflush(stdout);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

void link_to_null(const char* name) {
    // symlink fails when the name exists; a name that is not there yet is no error here.
    std::remove(name);
    if (symlink("/dev/null", name) != 0) std::abort();
}

void write_sound_fixtures() {
    std::vector<int16_t> mono;
    for (int i = 0; i < 64; ++i) mono.push_back(static_cast<int16_t>((i * 977) % 30000 - 15000));
    wav_layout stereo_spec;
    stereo_spec.channels = 2;
    std::vector<uint8_t> midi = midi_header(1, 2, 96);
    // The tempo 0x07A120 is 500000 microseconds per quarter note, so the 144 ticks of the next
    // track, at 96 per quarter, last 750 ms.
    append_bytes(midi, midi_track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    append_bytes(midi, midi_track({0x00, 0x90, 60, 100, 0x30, 0x90, 64, 100, 0x30, 0x80, 64, 0,
                                   0x10, 0xE0, 0x00, 0x50, 0x20, 0x80, 60, 0}));
    if (!write_file("a.wav", make_wav(mono)) || !write_file("b.wav", make_wav(mono, stereo_spec)) ||
        !write_file("a.mid", midi))
        std::abort();
}

bool write_input_file(const char* name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail only now.
    return std::fclose(file) == 0 && ok;
}

uint32_t input_hash(const uint8_t* data, size_t size) {
    // 32-bit FNV-1a: the product wraps modulo 2^32, and empty input returns this start value.
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}
