// The round trip through the decompiler as a property: every image that
// cuegen makes from a script comes back byte for byte when cuedump -s turns
// it into a script and cuegen compiles that script.
//
//   round_trip --bin DIR [--examples DIR] [--cases DIR] [--json-check SCRIPT]
//
// Sources: the example scripts, every image that a cuegen run of the
// end-to-end cases writes, and generated scripts.
//
// Each image is also written as memory bytes (cuedump -b), which must equal
// the svi file's image and, for a script compiled both ways, the HEX file's
// data; and as a JSON listing (cuedump --json), which --json-check SCRIPT
// (tests/round_trip/check_json.py) reads with a JSON parser at the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "driver_support.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

std::string bin_dir;
int checked = 0;
std::vector<std::string> failures;
std::vector<std::string> json_listings;  // beside each, its memory bytes as .bin

// Runs a program of the build in `dir`; returns its exit status.
int run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
        const std::string& log) {
    // Appended piece by piece: a literal + a temporary draws a false -Wrestrict from GCC 12.
    std::string command = "cd ";
    command += shell_quoted(dir);
    command += " && ";
    command += shell_quoted(bin_dir + "/" + program);
    for (const std::string& a : args) {
        command += ' ';
        command += shell_quoted(a);
    }
    command += " >>";
    command += shell_quoted(log);
    command += " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

// The image bytes of an svi file: what follows the header, the names and
// the size field.
std::vector<uint8_t> svi_image_bytes(const std::vector<uint8_t>& file) {
    if (file.size() < 4) return {};
    size_t at = 4;
    for (unsigned count = file[2] | (file[3] << 8); count > 0 && at < file.size(); --count) at += 1 + file[at];
    at += 4;
    return at <= file.size() ? std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.end())
                             : std::vector<uint8_t>{};
}

// Writes the image's memory bytes and JSON listing into `back`; the bytes
// of an svi image must be its image. Returns the memory bytes' file, or "".
std::string check_outputs(const std::string& label, const std::string& dir, const std::string& image,
                          const std::vector<uint8_t>& original, bool hex, const std::string& back) {
    const std::string log = back + "/log";
    const std::string bytes = back + "/listing.bin";
    if (run(dir, "cuedump", {"-b", image, bytes}, log) != 0 ||
        run(dir, "cuedump", {"--json", image, back + "/listing.json"}, log) != 0) {
        failures.push_back(label + ": cuedump -b or --json failed\n" +
                           std::string(read_file(log).begin(), read_file(log).end()));
        return "";
    }
    json_listings.push_back(back + "/listing.json");
    if (!hex && read_file(bytes) != svi_image_bytes(original))
        failures.push_back(label + ": cuedump -b does not give the svi file's image (kept in " + back + ")");
    return bytes;
}

// Decompiles the image at dir/image, compiles the script in a folder of its
// own and compares the bytes; checks the image's other outputs. Returns the
// file of its memory bytes, or "".
std::string check_image(const std::string& label, const std::string& dir, const std::string& image) {
    const std::vector<uint8_t> original = read_file(dir + "/" + image);
    if (original.empty()) return "";
    ++checked;
    const bool hex = original[0] == ':';
    const std::string back = dir + "/back_" + std::to_string(checked);
    fs::create_directories(back);
    const std::string log = back + "/log";
    const std::string memory_bytes = check_outputs(label, dir, image, original, hex, back);
    if (run(dir, "cuedump", {"-s", image, back + "/back.svs"}, log) != 0) {
        failures.push_back(label + ": cuedump -s failed\n" + std::string(read_file(log).begin(), read_file(log).end()));
        return memory_bytes;
    }
    std::vector<std::string> args = {"-w", "back.svs", hex ? "back.hex" : "back.svi"};
    if (hex) args.insert(args.begin(), "-x");
    if (run(back, "cuegen", args, log) != 0) {
        const std::vector<uint8_t> text = read_file(log);
        failures.push_back(label + ": the decompiled script does not compile\n" + std::string(text.begin(), text.end()));
        return memory_bytes;
    }
    if (read_file(back + "/" + (hex ? "back.hex" : "back.svi")) != original)
        failures.push_back(label + ": the image does not come back byte for byte (kept in " + back + ")");
    return memory_bytes;
}

// Compiles a script (svi and HEX) and checks both images.
void check_script(const std::string& label, const std::string& dir, const std::string& script) {
    std::string memory_bytes[2];  // of the svi and the HEX image
    for (bool hex : {false, true}) {
        const std::string image = std::string("image") + (hex ? ".hex" : ".svi");
        std::vector<std::string> args = {"-w", script, image};
        if (hex) args.insert(args.begin(), "-x");
        if (run(dir, "cuegen", args, dir + "/cuegen.log") != 0) {
            failures.push_back(label + ": the source script does not compile (see " + dir + "/cuegen.log)");
            return;
        }
        memory_bytes[hex] = check_image(label + (hex ? " (HEX)" : " (svi)"), dir, image);
    }
    if (!memory_bytes[0].empty() && !memory_bytes[1].empty() && read_file(memory_bytes[0]) != read_file(memory_bytes[1]))
        failures.push_back(label + ": the svi and the HEX image give different memory bytes (" + memory_bytes[0] + ", " +
                           memory_bytes[1] + ")");
}

// Reads every JSON listing with the checker, a few hundred files at a time.
void check_json_listings(const std::string& checker) {
    for (size_t first = 0; first < json_listings.size(); first += 200) {
        std::string command = "python3 " + shell_quoted(checker);
        for (size_t i = first; i < json_listings.size() && i < first + 200; ++i) {
            const std::string& path = json_listings[i];
            command += ' ';
            command += shell_quoted(path);
        }
        const int status = std::system(command.c_str());
        if (status != 0) failures.push_back("JSON listings that the checker refuses (see above)");
    }
}

// A generated script in a fresh folder, with its extra files.
struct generated {
    std::string name;
    std::string script;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

std::string playlist(uint32_t width, const std::string& calls) {
    return "playlist\n    addrwidth = " + std::to_string(width) + ";\n    memsize = " +
           std::to_string(width == 16 ? 65536 : 16777216) + ";\n" + calls + "end\n";
}

std::vector<int16_t> noise(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(random() % 65536) - 32768) / (i % 7 ? 1 : 3);
    return samples;
}

std::vector<generated> generated_scripts() {
    std::vector<generated> out;
    out.push_back({"tones and volumes",
                   "sequence tones(v)\n    setvolume(v);\n    setduration(4095);\n    playtone(16383);\n"
                   "    setduration(0);\n    playtone(0);\n    mute;\n    unmute;\n    setoutputs(7);\n"
                   "    setclock(3, 1, 1);\n    setclock(0, 0, 0);\n    reset;\n    playPCM(-2048);\n"
                   "    playPCM(2047);\n    stop(1);\nend\n" +
                       playlist(16, "    v = 0;\n    while v < 16\n        tones(v);\n        v++;\n    end\n"),
                   {}});

    // Bytes that read as other commands, as stops, as PCM words and as
    // ADPCM headers, stated with inline.
    std::mt19937 random(4120);
    for (int n = 0; n < 12; ++n) {
        std::string body;
        const int count = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const uint32_t pick = random() % 8;
            const uint32_t byte = pick == 0 ? 0x01 : pick == 1 ? 0x11 : pick == 2 ? 0x1A : pick == 3 ? 0x0E : random() % 256;
            body += "    inline(" + std::to_string(byte) + ");\n";
        }
        const std::string stop = n % 2 ? "    stop(1);\n" : "    stop;\n";
        const std::string tail = n % 3 == 0 ? "    playPCM(\"w.wav\");\n" : "";
        out.push_back({"inline bytes " + std::to_string(n),
                       "sequence bytes\n" + body + stop + tail + "end\n" + playlist(n % 4 ? 16 : 24, "    bytes;\n    bytes;\n"),
                       {{"w.wav", make_wav(noise(5, n))}}});
    }

    out.push_back({"PCM and ADPCM from WAV files",
                   "sequence sound(g)\n    playPCM(\"a.wav\", g);\n    playADPCM(\"a.wav\", g);\n"
                   "    playPCM(\"short.wav\");\n    stop;\n    playPCM(\"a.wav\");\nend\n" +
                       playlist(16, "    sound(0);\n    sound(-6);\n    sound(12);\n"),
                   {{"a.wav", make_wav(noise(3001, 1))}, {"short.wav", make_wav({100, -100, 32767})}}});

    out.push_back({"a 24-bit image larger than 64 KiB",
                   "sequence big\n    playPCM(\"big.wav\");\n    setduration(5);\n    playADPCM(\"big.wav\");\n"
                   "    stop;\nend\n" + playlist(24, "    big;\n    big;\n"),
                   {{"big.wav", make_wav(noise(40000, 2))}}});

    std::vector<uint8_t> midi = midi_header(0, 1, 480);
    std::vector<uint8_t> events;
    for (int i = 0; i < 24; ++i) {
        const uint8_t key = static_cast<uint8_t>(40 + (i * 7) % 50);
        for (uint8_t b : midi_vlq(i % 3 ? 120 : 0)) events.push_back(b);
        for (uint8_t b : {uint8_t{0x90}, key, uint8_t{0x40}}) events.push_back(b);
        for (uint8_t b : midi_vlq(240)) events.push_back(b);
        for (uint8_t b : {uint8_t{0x80}, key, uint8_t{0x40}}) events.push_back(b);
    }
    append_bytes(midi, midi_track(events));
    out.push_back({"a MIDI import", "sequence song\n    setvolume(9);\n    playMIDI(\"s.mid\", 0);\n    stop;\nend\n" +
                                        playlist(16, "    song;\n"),
                   {{"s.mid", midi}}});

    out.push_back({"4096 phrases", "sequence p(n)\n    setduration(n);\n    stop;\nend\n" +
                                       playlist(16, "    n = 0;\n    while n < 4096\n        p(n);\n        n++;\n    end\n"),
                   {}});

    const std::string long_text(300, 'x');
    out.push_back({"long names cut to 255 bytes",
                   "# list tune [ 1, 2 ]\n"
                   "sequence s(a, b)\n    stop;\nend\n"
                   "sequence n(a, b, c)\n    playtone(a);\n    stop;\nend\n"
                   "sequence " + std::string(260, 'q') + "\n    stop;\nend\n" +
                       playlist(16, "    s(\"" + long_text + "\", 1);\n"
                                    "    s(\"" + std::string(240, 'y') + "\", 123456789);\n"
                                    "    s(\"" + std::string(247, 'z') + "\", 1);\n"
                                    "    n(" + std::string("1,") + "\"" + std::string(243, 'w') + "\", tune);\n"
                                    "    n(7, \"" + std::string(248, 'v') + "\", -7);\n"
                                    "    " + std::string(260, 'q') + ";\n"),
                   {}});

    // Names that are not UTF-8 (a lone byte, a surrogate, an overlong form, a
    // cut sequence) beside valid UTF-8, a line break, a quote and a backslash.
    out.push_back({"names with bytes that are not UTF-8",
                   "sequence s(t)\n    stop;\nend\n" +
                       playlist(16, "    s(\"caf\xE9 \xC3\xA9 \xED\xA0\x80 $^ \xC0\xAF q$\"b\\ \xF0\x9F\x8E\xB5 \xE2\x82\");\n"
                                    "    s(\"\xFF\xFE\");\n"),
                   {}});

    out.push_back({"repeated call texts with different content",
                   "# list notes [ 1072, 1203 ]\n"
                   "sequence u(x, y)\n    k = k + 1;\n    if k % 2\n        playtone(k);\n    end\n    stop;\nend\n"
                   "sequence w(t)\n    stop;\nend\n" +
                       playlist(16, "    u(\"a\", \"b\");\n    u(\"a$\",$\"b\", 5);\n    u(notes, -2147483647 - 1);\n"
                                    "    u(\"a\", \"b\");\n    u(\"\", \"$${$^\");\n    w(notes);\n    w(-3);\n"),
                   {}});
    return out;
}

void write_files(const std::string& dir, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    for (const auto& [name, bytes] : files) {
        fs::create_directories(fs::path(dir + "/" + name).parent_path());
        write_file(dir + "/" + name, bytes);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = driver_options(argc, argv);
    if (!options["--bin"].empty()) bin_dir = fs::absolute(options["--bin"]);
    const std::string examples = options["--examples"], cases = options["--cases"], json_check = options["--json-check"];
    if (bin_dir.empty()) {
        std::fprintf(stderr, "usage: round_trip --bin DIR [--examples DIR] [--cases DIR] [--json-check SCRIPT]\n");
        return 2;
    }
    scratch_folders folders;
    if (!make_scratch_folders("round_trip", folders)) return 2;

    if (!examples.empty()) {
        for (const auto& entry : fs::directory_iterator(examples)) {
            if (entry.path().extension() != ".svs") continue;
            const std::string dir = fresh_folder(folders);
            for (const auto& file : fs::directory_iterator(examples)) fs::copy(file.path(), dir);
            check_script("example " + entry.path().filename().string(), dir, entry.path().filename());
        }
    }
    for (const generated& g : generated_scripts()) {
        const std::string dir = fresh_folder(folders);
        write_files(dir, g.files);
        write_text_file(dir + "/g.svs", g.script);
        check_script(g.name, dir, "g.svs");
    }
    if (!cases.empty()) {
        for (const auto& entry : fs::directory_iterator(cases)) {
            if (entry.path().extension() != ".case") continue;
            for (const test_case& c : parse_case_file(entry.path()).cases) {
                // The first run of each case, when it is a cuegen run that succeeds.
                std::vector<std::string> args;
                if (c.runs.empty() || c.runs[0].program != "cuegen" || c.runs[0].status != 0 ||
                    !simple_args(c.runs[0].args, args))
                    continue;
                const std::string dir = fresh_folder(folders);
                write_case_inputs(c, dir);
                if (run(dir, "cuegen", args, dir + "/cuegen.log") != 0) continue;
                const std::string& output = args.back();
                bool given = false;  // a file the case wrote before the run is no image of cuegen's
                for (const block& b : c.inputs) given = given || first_name(b.arg) == output;
                if (!given && fs::is_regular_file(dir + "/" + output))
                    check_image(entry.path().filename().string() + ": " + c.name, dir, output);
            }
        }
    }
    if (!json_check.empty()) check_json_listings(json_check);
    for (const std::string& f : failures) std::fprintf(stderr, "FAIL %s\n", f.c_str());
    std::printf("%d images checked, %zu JSON listings, %zu failed\n", checked, json_listings.size(), failures.size());
    if (failures.empty()) fs::remove_all(folders.root);
    return failures.empty() ? 0 : 1;
}
