// cuetune --compat as a property: for every MIDI file the tests make, the
// include that `cuetune --compat -t N` writes, compiled by cuegen, gives the
// very image that playMIDI("f.mid", N) gives; where playMIDI stops with an
// error, cuetune fails too.
//
//   tune_compat --bin DIR --cases DIR
//
// Files: the table of the import tests (each track they list), and every MIDI
// file of the end-to-end cases (each track, and the one past the last).
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include "case_file.h"
#include "driver_support.h"
#include "fixtures.h"
#include "midi_fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string bin_dir;
int checked = 0;
std::vector<std::string> failures;

// Runs a program of the build in `dir`; returns its exit status.
int run(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
    std::string command = "cd " + shell_quoted(dir) + " && " + shell_quoted(bin_dir + "/" + program);
    for (const std::string& a : args) command += " " + shell_quoted(a);
    command += " >>log 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

std::string script(const std::string& body, const std::string& include) {
    return include + "sequence t\n" + body + "    stop;\nend\nplaylist\n    addrwidth = 24;\n"
           "    memsize = 16777216;\n    t;\nend\n";
}

// playMIDI of the tracks against cuetune --compat of the same tracks.
// A script's playMIDI names one track.
void check(const std::string& label, const std::string& dir, uint16_t track) {
    ++checked;
    const std::string number = std::to_string(track);
    write_text_file(dir + "/a.svs", script("    playMIDI(\"f.mid\", " + number + ");\n", ""));
    write_text_file(dir + "/b.svs", script("    f;\n", "#include \"tune.svs\"\n"));
    const std::vector<std::string> tune_args = {"--compat", "-t", number, "-n", "f", "f.mid", "tune.svs"};
    const int played = run(dir, "cuegen", {"a.svs", "a.svi"});
    const int tuned = run(dir, "cuetune", tune_args);
    const std::string where = label + " (track " + number + ", kept in " + dir + ")";
    if (played != 0) {
        if (tuned != 1) failures.push_back(where + ": playMIDI stops with " + std::to_string(played) +
                                           " but cuetune gives status " + std::to_string(tuned));
        return;
    }
    if (tuned != 0 || run(dir, "cuegen", {"b.svs", "b.svi"}) != 0) {
        failures.push_back(where + ": cuetune or the compile of its include failed");
        return;
    }
    if (read_file(dir + "/a.svi") != read_file(dir + "/b.svi")) failures.push_back(where + ": the images differ");
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = driver_options(argc, argv);
    if (!options["--bin"].empty()) bin_dir = fs::absolute(options["--bin"]);
    const std::string cases = options["--cases"];
    if (bin_dir.empty() || cases.empty()) {
        std::fprintf(stderr, "usage: tune_compat --bin DIR --cases DIR\n");
        return 2;
    }
    scratch_folders folders;
    if (!make_scratch_folders("tune_compat", folders)) return 2;
    // A fresh folder holding `midi` as f.mid.
    auto midi_folder = [&](const std::vector<uint8_t>& midi) {
        const std::string dir = fresh_folder(folders);
        write_file(dir + "/f.mid", midi);
        return dir;
    };

    for (const midi_test::midi_fixture& f : midi_test::import_fixtures())
        for (uint16_t t : f.tracks) check(std::string("import fixture \"") + f.name + "\"", midi_folder(f.bytes), t);

    for (const auto& entry : fs::directory_iterator(cases)) {
        if (entry.path().extension() != ".case") continue;
        for (const test_case& c : parse_case_file(entry.path()).cases) {
            for (const block& b : c.inputs) {
                const std::string name = first_name(b.arg);
                if (b.kind != BLOCK_FILE_HEX || name.size() < 4 || name.substr(name.size() - 4) != ".mid") continue;
                const std::vector<uint8_t> midi = parse_hex(b.text);
                const std::string label = entry.path().filename().string() + ": " + c.name + ": " + name;
                // The header's track count, when it has one; at most 8 tracks one by one.
                const size_t tracks = midi.size() >= 12 ? (midi[10] << 8 | midi[11]) : 1;
                for (size_t t = 0; t < std::min<size_t>(tracks + 1, 8); ++t)
                    check(label, midi_folder(midi), static_cast<uint16_t>(t));
            }
        }
    }
    for (const std::string& f : failures) std::fprintf(stderr, "FAIL %s\n", f.c_str());
    std::printf("%d conversions checked, %zu failed\n", checked, failures.size());
    if (failures.empty()) fs::remove_all(folders.root);
    return failures.empty() ? 0 : 1;
}
