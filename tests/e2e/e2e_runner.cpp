// Runs the end-to-end cases of one .case file against the built programs.
//
// A case file is a table of runs. Lines before the first case starting with
// '#' are comments. Each case:
//
//   === name of the case
//   args: -t song.svs song.svi        program arguments; "..." groups, \" and \\ escape,
//                                     {dir} is the case's temporary directory
//   program: sndarray                 optional; cuegen by default
//   --- file song.svs                 a text file written before the run
//   --- file-hex data.bin             a binary file, as hex bytes
//   --- wav tone.wav channels=2 rate=8000 bits=16 format=1 fmt=16 length=N
//                                     a generated WAV file; body: decimal samples
//   --- status                        expected exit status (0 when absent)
//   --- stdout                        expected standard output; cuegen's banner
//                                     is checked and removed first
//   --- stdout-raw                    expected standard output, banner included
//   --- stdout-hex                    expected bytes of standard output, as hex bytes
//   --- stderr                        expected standard error; sndarray's banner
//                                     is checked and removed first (stderr-raw: whole)
//   --- output song.log               expected contents of a text file after the run
//   --- output-hex song.svi           expected bytes of a file after the run
//   --- absent song.svi               the file must not exist after the run
//
// A block runs to the next line starting with "--- " or "=== "; every line in
// it, blank ones included, is content and ends with a line end, except that
// blank lines at the very end of a case only separate it from the next one.
// So a block whose text must end with an empty line (the last error of a run
// is followed by one) cannot be the last block: put "--- status" last.
// A block header ending in " noeol" drops the final line end. Absent
// stdout/stderr blocks expect empty streams.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

const char* const cuegen_banner = "\nCUEGEN v1.6\n\nSV4120 playback script compiler\n";
const char* const sndarray_banner =
    "\nSNDARRAY v0.1\nSV4120 WAV file to C include file converter\n"
    "Converts 8 kHz 16-bit WAV files for SV4120 projects\n"
    "Enter \"SNDARRAY -h\" for help\n\n";

struct block {
    std::string kind;  // "file", "stdout", ...
    std::string arg;   // file name or options
    std::string text;
    int line;
};

struct test_case {
    std::string name;
    int line = 0;
    std::string args;
    std::string program = "cuegen";
    std::vector<block> blocks;
};

std::vector<test_case> parse_cases(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<test_case> cases;
    std::string line;
    int number = 0;
    block* current = nullptr;
    bool noeol = false;
    // Blank lines that end a case are separators, not content.
    auto strip_case_end = [&]() {
        if (!current) return;
        while (current->text.size() >= 2 && current->text.compare(current->text.size() - 2, 2, "\n\n") == 0)
            current->text.pop_back();
        if (current->text == "\n") current->text.clear();
    };
    auto finish = [&]() {
        if (current && noeol && !current->text.empty() && current->text.back() == '\n') current->text.pop_back();
        current = nullptr;
        noeol = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("=== ", 0) == 0) {
            strip_case_end();
            finish();
            cases.push_back({});
            cases.back().name = line.substr(4);
            cases.back().line = number;
            continue;
        }
        if (cases.empty()) continue;
        test_case& c = cases.back();
        if (line.rfind("--- ", 0) == 0) {
            finish();
            std::string header = line.substr(4);
            if (header.size() >= 6 && header.compare(header.size() - 6, 6, " noeol") == 0) {
                noeol = true;
                header.resize(header.size() - 6);
            }
            block b;
            size_t space = header.find(' ');
            b.kind = header.substr(0, space);
            b.arg = space == std::string::npos ? "" : header.substr(space + 1);
            b.line = number;
            c.blocks.push_back(b);
            current = &c.blocks.back();
            continue;
        }
        if (current) {
            current->text += line;
            current->text += '\n';
        } else if (line.rfind("args:", 0) == 0) {
            c.args = line.substr(5);
        } else if (line.rfind("program:", 0) == 0) {
            std::istringstream s(line.substr(8));
            s >> c.program;
        }
    }
    strip_case_end();
    finish();
    return cases;
}

std::vector<std::string> split_args(const std::string& text, const std::string& dir) {
    std::vector<std::string> out;
    std::string cur;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '\\' && i + 1 < text.size()) {
            cur += text[++i];
            in_word = true;
        } else if (ch == '"') {
            quoted = !quoted;
            in_word = true;
        } else if ((ch == ' ' || ch == '\t') && !quoted) {
            if (in_word) out.push_back(cur);
            cur.clear();
            in_word = false;
        } else if (ch == '{' && text.compare(i, 5, "{dir}") == 0) {
            cur += dir;
            i += 4;
            in_word = true;
        } else {
            cur += ch;
            in_word = true;
        }
    }
    if (in_word) out.push_back(cur);
    return out;
}

std::vector<uint8_t> parse_hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream s(text);
    std::string word;
    while (s >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

std::string hex_of(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string out;
    char buf[4];
    for (size_t i = from; i < bytes.size() && i < from + count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        out += buf;
    }
    return out;
}

std::vector<uint8_t> make_wav_block(const block& b) {
    wav_layout layout;
    std::istringstream opts(b.arg);
    std::string word;
    opts >> word;  // the file name
    while (opts >> word) {
        size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        long long value = std::stoll(word.substr(eq + 1));
        if (key == "channels") layout.channels = static_cast<uint16_t>(value);
        else if (key == "rate") layout.rate = static_cast<uint32_t>(value);
        else if (key == "bits") layout.bits = static_cast<uint16_t>(value);
        else if (key == "format") layout.format_tag = static_cast<uint16_t>(value);
        else if (key == "fmt") layout.fmt_size = static_cast<uint32_t>(value);
        else if (key == "length") layout.data_length = value;
    }
    std::vector<int16_t> samples;
    std::istringstream body(b.text);
    long long s;
    while (body >> s) samples.push_back(static_cast<int16_t>(s));
    return make_wav(samples, layout);
}

std::string first_name(const std::string& arg) {
    std::istringstream s(arg);
    std::string name;
    s >> name;
    return name;
}

// Describes the first difference between two texts, by line.
std::string text_difference(const std::string& expected, const std::string& actual) {
    size_t line = 1, start = 0;
    for (size_t i = 0;; ++i) {
        bool end_e = i >= expected.size(), end_a = i >= actual.size();
        if (end_e && end_a) return "";
        if (end_e || end_a || expected[i] != actual[i]) {
            auto line_at = [&](const std::string& t) {
                size_t e = t.find('\n', start);
                return start > t.size() ? std::string("<end>")
                                        : t.substr(start, e == std::string::npos ? std::string::npos : e - start + 1);
            };
            std::ostringstream out;
            out << "first difference at line " << line << ", byte " << i << "\n  expected: ["
                << line_at(expected) << "]\n  actual:   [" << line_at(actual) << "]\n--- whole actual text ---\n"
                << actual << "--- end ---\n";
            return out.str();
        }
        if (expected[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
}

std::string bytes_difference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
    size_t n = std::min(expected.size(), actual.size());
    size_t i = 0;
    while (i < n && expected[i] == actual[i]) ++i;
    if (i == n && expected.size() == actual.size()) return "";
    size_t from = i >= 8 ? i - 8 : 0;
    std::ostringstream out;
    out << "first differing byte at offset " << i << " (sizes " << expected.size() << " expected, "
        << actual.size() << " actual)\n  expected from " << from << ": " << hex_of(expected, from, 24)
        << "\n  actual from " << from << ":   " << hex_of(actual, from, 24) << "\n";
    return out.str();
}

std::string read_text(const std::string& path) {
    auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

struct run_result {
    int status;
    std::string out, err;
};

run_result run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
                       const std::string& capture_dir) {
    std::string out_path = capture_dir + "/stdout", err_path = capture_dir + "/stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int nul = open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(e, 2);
        dup2(nul, 0);
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(exe.c_str()));
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        alarm(120);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.out = read_text(out_path);
    r.err = read_text(err_path);
    return r;
}

bool run_case(const test_case& c, const std::string& bin_dir, const std::string& case_file) {
    char tmpl[] = "/tmp/e2e_XXXXXX";
    char* base = mkdtemp(tmpl);
    if (!base) {
        std::perror("mkdtemp");
        return false;
    }
    std::string dir = std::string(base) + "/work", capture = std::string(base) + "/capture";
    fs::create_directories(dir);
    fs::create_directories(capture);

    std::vector<std::string> failures;
    for (const block& b : c.blocks) {
        std::string path = dir + "/" + first_name(b.arg);
        if (b.kind == "file" || b.kind == "file-hex" || b.kind == "wav")
            fs::create_directories(fs::path(path).parent_path());
        if (b.kind == "file") write_text_file(path, b.text);
        else if (b.kind == "file-hex") write_file(path, parse_hex(b.text));
        else if (b.kind == "wav") write_file(path, make_wav_block(b));
    }

    std::string exe = bin_dir + "/" + c.program;
    run_result r = run_program(exe, split_args(c.args, dir), dir, capture);

    int expected_status = 0;
    bool saw_stdout = false, saw_stderr = false;
    auto check_banner = [&](std::string& stream, const char* banner, const char* what) {
        if (stream.compare(0, std::strlen(banner), banner) != 0) {
            failures.push_back(std::string(what) + ": banner missing\n" + text_difference(banner, stream));
            return;
        }
        stream.erase(0, std::strlen(banner));
    };
    for (const block& b : c.blocks) {
        std::string path = dir + "/" + first_name(b.arg);
        if (b.kind == "status") {
            expected_status = std::stoi(b.text);
        } else if (b.kind == "stdout-hex") {
            saw_stdout = true;
            std::string d = bytes_difference(parse_hex(b.text), std::vector<uint8_t>(r.out.begin(), r.out.end()));
            if (!d.empty()) failures.push_back("stdout-hex: " + d);
        } else if (b.kind == "stdout" || b.kind == "stdout-raw") {
            saw_stdout = true;
            std::string actual = r.out;
            if (b.kind == "stdout" && c.program == "cuegen") check_banner(actual, cuegen_banner, "stdout");
            std::string d = text_difference(b.text, actual);
            if (!d.empty()) failures.push_back("stdout: " + d);
        } else if (b.kind == "stderr" || b.kind == "stderr-raw") {
            saw_stderr = true;
            std::string actual = r.err;
            if (b.kind == "stderr" && c.program == "sndarray") check_banner(actual, sndarray_banner, "stderr");
            std::string d = text_difference(b.text, actual);
            if (!d.empty()) failures.push_back("stderr: " + d);
        } else if (b.kind == "output") {
            bool ok = false;
            auto bytes = read_file(path, &ok);
            if (!ok) {
                failures.push_back("output " + b.arg + ": file missing");
                continue;
            }
            std::string d = text_difference(b.text, std::string(bytes.begin(), bytes.end()));
            if (!d.empty()) failures.push_back("output " + b.arg + ": " + d);
        } else if (b.kind == "output-hex") {
            bool ok = false;
            auto bytes = read_file(path, &ok);
            if (!ok) {
                failures.push_back("output-hex " + b.arg + ": file missing");
                continue;
            }
            std::string d = bytes_difference(parse_hex(b.text), bytes);
            if (!d.empty()) failures.push_back("output-hex " + b.arg + ": " + d);
        } else if (b.kind == "absent") {
            if (fs::exists(path)) failures.push_back("absent " + b.arg + ": file exists");
        } else if (b.kind != "file" && b.kind != "file-hex" && b.kind != "wav") {
            failures.push_back("unknown block kind '" + b.kind + "' at line " + std::to_string(b.line));
        }
    }
    if (!saw_stdout) {
        std::string actual = r.out;
        if (c.program == "cuegen") check_banner(actual, cuegen_banner, "stdout");
        if (!actual.empty()) failures.push_back("stdout: expected nothing more, got:\n" + actual);
    }
    if (!saw_stderr) {
        std::string actual = r.err;
        if (c.program == "sndarray") check_banner(actual, sndarray_banner, "stderr");
        if (!actual.empty()) failures.push_back("stderr: expected nothing more, got:\n" + actual);
    }
    if (r.status != expected_status)
        failures.push_back("status: expected " + std::to_string(expected_status) + ", got " +
                           std::to_string(r.status));

    if (!failures.empty()) {
        std::printf("FAIL %s:%d: %s\n", case_file.c_str(), c.line, c.name.c_str());
        for (auto& f : failures) std::printf("  %s\n", f.c_str());
        std::printf("  (files kept in %s)\n", base);
        return false;
    }
    fs::remove_all(base);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bin_dir = ".";
    std::vector<std::string> files;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bin" && i + 1 < argc) bin_dir = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else files.push_back(a);
    }
    bin_dir = fs::absolute(bin_dir).string();
    int failed = 0, passed = 0;
    for (auto& f : files) {
        for (auto& c : parse_cases(f)) {
            if (!only.empty() && c.name.find(only) == std::string::npos) continue;
            if (run_case(c, bin_dir, f)) ++passed;
            else ++failed;
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
