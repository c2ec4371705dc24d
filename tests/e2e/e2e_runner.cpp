// Runs the end-to-end cases of .case files against the built programs.
//
//   e2e_runner --bin DIR [--only TEXT] [--rebase] FILE.case...
//   e2e_runner --extract-scripts DIR FILE.case...
//
// A case file is a table of cases. Outside blocks, blank lines and lines
// starting with '#' are comments; any other line that is not listed below
// fails the case (or the file, before the first case) with its line number.
//
//   === name of the case
//   program: sndarray                 the program of the first run; cuegen by default
//   args: -t song.svs song.svi        its arguments; "..." groups, \" and \\ escape,
//                                     {dir} is the case's temporary directory
//   status: 255                       its expected exit status (0 when absent)
//   absent: song.svi                  the file must not exist after the run
//   --- file song.svs                 a text file written before the first run
//   --- file-hex data.bin             a binary file, as hex bytes
//   --- wav tone.wav channels=2 rate=8000 bits=16 format=1 fmt=16 length=N
//                                     a generated WAV file; body: decimal samples
//   --- stdout                        expected standard output; the program's banner,
//                                     if it prints one there, is checked and removed first
//   --- stdout-raw                    expected standard output, banner included
//   --- stdout-hex                    expected bytes of standard output, as hex bytes
//   --- stderr                        expected standard error (stderr-raw: whole), likewise
//   --- output song.log               expected text of a file after the run
//   --- output-hex song.svi           expected bytes of a file after the run
//   then: cuedump                     a chained run: the next program, in the same
//                                     directory after the runs before it; the args:,
//                                     status:, absent: and expected blocks that follow
//                                     belong to it
//   link: copy.svs song.svs           a hard link made after the input files
//   symlink: alias.svs song.svs       a symbolic link (the second word is its text)
//   no-trace-rerun: reason            see the traced second run below
//
// Every block ends with a line "--- end"; each line between the header and
// that line, blank ones included, is content and ends with a line end. A
// header ending in " noeol" drops the final line end. Input files are written
// before the first run wherever they stand in the case. An absent stdout or
// stderr block expects an empty stream (after the banner). Each run is
// compared with its expectations as soon as it ends. A chained case, for
// instance the image that cuegen writes read back by another program:
//
//   === compile, then read the image back
//   args: s.svs s.svi
//   --- file s.svs
//   ...
//   --- end
//   --- stdout
//   Generating image file "s.svi"
//   --- end
//   then: cuedump
//   args: s.svi
//   --- stdout
//   ...
//   --- end
//
// The traced second run: a case that runs a program with a trace option (the
// tool table below: cuegen's -t) runs all its runs a second time in a fresh
// directory of the same name, with the option added in front of their
// arguments. Every run must give the same status, stdout and stderr as in the
// first pass, and afterwards the directory must hold the same files with the
// same bytes, except the log file that each traced run writes (a log that a
// case compares, from -t or -s, is checked in the first pass). A case whose
// traced run legitimately differs says why with "no-trace-rerun: reason".
//
// --rebase rewrites the expectations that failed (status:, stdout, stderr and
// output blocks) from the actual results, in place; review it in the diff.
// --extract-scripts writes the body of every "--- file NAME.svs" block into
// DIR as FILEBASE_NNN.svs (the fuzzers' seeds).
//
// A failing case prints the first differing line or byte and keeps its files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

enum stream_kind { STREAM_NONE, STREAM_STDOUT, STREAM_STDERR };

std::string cuegen_log_name(const std::vector<std::string>& args);

// The programs the cases run. A new program is one more row.
struct tool {
    const char* program;
    stream_kind banner_stream;  // where the banner goes
    const char* banner;
    const char* trace_option;   // added for the traced second run; none: no second run
    std::string (*log_name)(const std::vector<std::string>& args);  // the file the traced run writes
};

const tool tools[] = {
    {"cuegen", STREAM_STDOUT, "\nCUEGEN v1.6\n\nSV4120 playback script compiler\n", "-t", cuegen_log_name},
    {"sndarray", STREAM_STDERR,
     "\nSNDARRAY v0.1\nSV4120 WAV file to C include file converter\n"
     "Converts 8 kHz 16-bit WAV files for SV4120 projects\n"
     "Enter \"SNDARRAY -h\" for help\n\n",
     nullptr, nullptr},
    {"cuedump", STREAM_NONE, "", nullptr, nullptr},
    {"cueplay", STREAM_NONE, "", nullptr, nullptr},
    {"cuetune", STREAM_NONE, "", nullptr, nullptr},
    {"cuevoice", STREAM_NONE, "", nullptr, nullptr},
};

const tool* find_tool(const std::string& program) {
    for (const tool& t : tools)
        if (program == t.program) return &t;
    return nullptr;
}

// cuegen's log: the input file (the first argument that is not an option)
// with the text from its last '.' replaced by ".log".
std::string cuegen_log_name(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (!a.empty() && a[0] == '-') continue;
        std::string name = a.substr(0, a.rfind('.'));
        return name + ".log";
    }
    return "";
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

std::string hex_of(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string out;
    char buf[4];
    for (size_t i = from; i < bytes.size() && i < from + count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
        out += buf;
    }
    return out;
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

// A stream of a run as a block compares it: without the banner when the
// block is not raw and the program prints its banner there. `banner_ok` is
// cleared when that banner is missing.
std::string stream_text(const run_result& r, const tool& t, stream_kind stream, bool raw, bool* banner_ok) {
    const std::string& whole = stream == STREAM_STDOUT ? r.out : r.err;
    *banner_ok = true;
    if (raw || t.banner_stream != stream) return whole;
    size_t length = std::strlen(t.banner);
    if (whole.compare(0, length, t.banner) != 0) {
        *banner_ok = false;
        return whole;
    }
    return whole.substr(length);
}

// A change to a case file for --rebase: its lines [from, to) (0-based) are
// replaced by `lines`; from == to inserts them.
struct edit {
    int from, to;
    std::vector<std::string> lines;
};

std::vector<std::string> block_lines(block_kind kind, const std::string& arg, const std::string& text) {
    bool noeol = false;
    std::vector<std::string> body = text_lines(text, &noeol);
    std::vector<std::string> lines{std::string("--- ") + block_kind_name(kind) + (arg.empty() ? "" : " " + arg) +
                                   (noeol ? " noeol" : "")};
    lines.insert(lines.end(), body.begin(), body.end());
    lines.push_back("--- end");
    return lines;
}

// An output-hex block holding `bytes`, 16 to a line.
std::vector<std::string> hex_block_lines(const std::string& arg, const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines{"--- output-hex " + arg};
    for (size_t i = 0; i < bytes.size(); i += 16) {
        lines.push_back(hex_of(bytes, i, 16));
        lines.back().pop_back();
    }
    lines.push_back("--- end");
    return lines;
}

// Compares one stream of a run with its block, or with nothing when the run
// has no block for it; with `edits`, records the block that says what the
// stream holds.
void check_stream(const run_spec& run, const tool& t, const run_result& r, stream_kind stream, const block* b,
                  std::vector<std::string>& failures, std::vector<edit>* edits) {
    bool raw = b && (b->kind == BLOCK_STDOUT_RAW || b->kind == BLOCK_STDERR_RAW), banner_ok = true;
    std::string actual = stream_text(r, t, stream, raw, &banner_ok);
    std::string d = banner_ok ? text_difference(b ? b->text : "", actual)
                              : "banner missing\n" + text_difference(t.banner, actual);
    if (d.empty()) return;
    failures.push_back(std::string(stream == STREAM_STDOUT ? "stdout: " : "stderr: ") + d);
    if (!edits) return;
    raw = raw || !banner_ok;
    block_kind kind = stream == STREAM_STDOUT ? (raw ? BLOCK_STDOUT_RAW : BLOCK_STDOUT)
                                              : (raw ? BLOCK_STDERR_RAW : BLOCK_STDERR);
    std::vector<std::string> lines;
    if (!actual.empty()) lines = block_lines(kind, "", actual);
    if (b) edits->push_back({b->first_line - 1, b->last_line, lines});
    else edits->push_back({run.last_line, run.last_line, lines});
}

// Compares one run with its expectations; with `edits`, records how the
// case file would say what actually happened.
void check_run(const run_spec& run, const tool& t, const run_result& r, const std::string& dir,
               std::vector<std::string>& failures, std::vector<edit>* edits) {
    bool saw[2] = {false, false};
    for (const block& b : run.expected) {
        if (b.kind == BLOCK_STDOUT_HEX) {  // binary output, such as a WAV file
            saw[0] = true;
            std::string d = bytes_difference(parse_hex(b.text), std::vector<uint8_t>(r.out.begin(), r.out.end()));
            if (!d.empty()) failures.push_back("stdout-hex: " + d);
            continue;
        }
        if (b.kind == BLOCK_STDOUT || b.kind == BLOCK_STDOUT_RAW || b.kind == BLOCK_STDERR ||
            b.kind == BLOCK_STDERR_RAW) {
            stream_kind stream = b.kind == BLOCK_STDOUT || b.kind == BLOCK_STDOUT_RAW ? STREAM_STDOUT : STREAM_STDERR;
            saw[stream == STREAM_STDERR] = true;
            check_stream(run, t, r, stream, &b, failures, edits);
            continue;
        }
        bool ok = false;
        auto bytes = read_file(dir + "/" + first_name(b.arg), &ok);
        std::string what = std::string(block_kind_name(b.kind)) + " " + b.arg + ": ";
        if (!ok) {
            failures.push_back(what + "file missing");
            continue;
        }
        std::string text(bytes.begin(), bytes.end());
        std::string d = b.kind == BLOCK_OUTPUT ? text_difference(b.text, text) : bytes_difference(parse_hex(b.text), bytes);
        if (d.empty()) continue;
        failures.push_back(what + d);
        if (edits)
            edits->push_back({b.first_line - 1, b.last_line,
                              b.kind == BLOCK_OUTPUT ? block_lines(b.kind, b.arg, text) : hex_block_lines(b.arg, bytes)});
    }
    if (!saw[0]) check_stream(run, t, r, STREAM_STDOUT, nullptr, failures, edits);
    if (!saw[1]) check_stream(run, t, r, STREAM_STDERR, nullptr, failures, edits);
    for (const std::string& name : run.absent)
        if (fs::exists(dir + "/" + name)) failures.push_back("absent " + name + ": file exists");
    if (r.status != run.status) {
        failures.push_back("status: expected " + std::to_string(run.status) + ", got " + std::to_string(r.status));
        std::vector<std::string> line;
        if (r.status != 0) line.push_back("status: " + std::to_string(r.status));
        if (edits && run.status_line) edits->push_back({run.status_line - 1, run.status_line, line});
        else if (edits) edits->push_back({run.last_line, run.last_line, line});
    }
}

// Every regular file under `dir`, by its path relative to `dir`.
std::map<std::string, std::vector<uint8_t>> files_under(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file(entry.path().string());
    return files;
}

// The traced second pass: the runs again, in a fresh directory of the same
// name, with the trace option of each program that has one.
void check_traced(const test_case& c, const std::vector<const tool*>& run_tools, const std::vector<run_result>& first,
                  const std::string& bin_dir, const std::string& dir, const std::string& capture,
                  std::vector<std::string>& failures) {
    std::string untraced = dir + ".untraced";
    fs::rename(dir, untraced);
    fs::create_directories(dir);
    write_case_inputs(c, dir);
    std::vector<std::string> logs;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const tool& t = *run_tools[i];
        std::vector<std::string> args = split_args(c.runs[i].args, dir);
        if (t.trace_option) {
            std::string log = fs::path(t.log_name(args)).lexically_normal().string();
            logs.push_back(log.rfind(dir + "/", 0) == 0 ? log.substr(dir.size() + 1) : log);
            args.insert(args.begin(), t.trace_option);
        }
        run_result r = run_program(bin_dir + "/" + t.program, args, dir, capture);
        std::string what = "traced rerun (" + std::string(t.program) + " " + (t.trace_option ? t.trace_option : "") +
                           "): ";
        if (r.status != first[i].status)
            failures.push_back(what + "status " + std::to_string(r.status) + ", untraced " +
                               std::to_string(first[i].status));
        std::string d = text_difference(first[i].out, r.out);
        if (!d.empty()) failures.push_back(what + "stdout differs (expected: untraced, actual: traced): " + d);
        d = text_difference(first[i].err, r.err);
        if (!d.empty()) failures.push_back(what + "stderr differs (expected: untraced, actual: traced): " + d);
    }
    auto before = files_under(untraced), after = files_under(dir);
    for (const std::string& log : logs) {
        before.erase(log);
        after.erase(log);
    }
    for (const auto& [name, bytes] : after) {
        auto it = before.find(name);
        if (it == before.end()) failures.push_back("traced rerun: wrote " + name + ", the untraced run did not");
        else if (std::string d = bytes_difference(it->second, bytes); !d.empty())
            failures.push_back("traced rerun: " + name + " differs from the untraced run: " + d);
    }
    for (const auto& entry : before)
        if (!after.count(entry.first)) failures.push_back("traced rerun: did not write " + entry.first);
}

bool run_case(const test_case& c, const std::string& bin_dir, const std::string& case_file_path,
              std::vector<edit>* edits) {
    std::vector<std::string> failures = c.errors;
    std::vector<const tool*> run_tools;
    bool traced = false;
    for (const run_spec& run : c.runs) {
        run_tools.push_back(find_tool(run.program));
        if (!run_tools.back())
            failures.push_back(case_file_path + ":" + std::to_string(run.line) + ": unknown program \"" +
                               run.program + "\"");
        else if (run_tools.back()->trace_option)
            traced = true;
    }
    if (!c.untraced_reason.empty() && !traced)
        failures.push_back("no-trace-rerun: no run of this case has a traced rerun");
    if (!failures.empty()) {
        std::printf("FAIL %s:%d: %s\n", case_file_path.c_str(), c.line, c.name.c_str());
        for (auto& f : failures) std::printf("  %s\n", f.c_str());
        return false;
    }

    std::string tmpl = (fs::temp_directory_path() / "e2e_XXXXXX").string();
    char* base = mkdtemp(tmpl.data());
    if (!base) {
        std::perror("mkdtemp");
        return false;
    }
    std::string dir = std::string(base) + "/work", capture = std::string(base) + "/capture";
    fs::create_directories(dir);
    fs::create_directories(capture);
    write_case_inputs(c, dir);

    std::vector<run_result> results;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        const run_spec& run = c.runs[i];
        results.push_back(run_program(bin_dir + "/" + run.program, split_args(run.args, dir), dir, capture));
        std::vector<std::string> run_failures;
        check_run(run, *run_tools[i], results.back(), dir, run_failures, edits);
        for (const std::string& f : run_failures)
            failures.push_back(c.runs.size() == 1 ? f : "run " + std::to_string(i + 1) + " (" + run.program + "): " + f);
    }
    if (traced && c.untraced_reason.empty()) check_traced(c, run_tools, results, bin_dir, dir, capture, failures);

    if (!failures.empty()) {
        std::printf("FAIL %s:%d: %s\n", case_file_path.c_str(), c.line, c.name.c_str());
        for (auto& f : failures) std::printf("  %s\n", f.c_str());
        std::printf("  (files kept in %s)\n", base);
        return false;
    }
    fs::remove_all(base);
    return true;
}

// Applies the edits to the file's lines and writes the file again.
bool rewrite_case_file(const case_file& file, std::vector<edit> edits) {
    std::stable_sort(edits.begin(), edits.end(), [](const edit& a, const edit& b) { return a.from < b.from; });
    std::string text;
    size_t next = 0;
    int line = 0;
    int count = static_cast<int>(file.lines.size());
    while (line <= count) {
        bool replaced = false;
        for (; next < edits.size() && edits[next].from == line; ++next) {
            for (const std::string& l : edits[next].lines) text += l + "\n";
            if (edits[next].to > line) {
                line = edits[next].to;
                replaced = true;
            }
        }
        if (replaced) continue;
        if (line < count) text += file.lines[static_cast<size_t>(line)] + "\n";
        ++line;
    }
    return write_text_file(file.path, text);
}

// Writes every script of the case files into `dir`, for the fuzzers.
int extract_scripts(const std::string& dir, const std::vector<std::string>& files) {
    fs::create_directories(dir);
    for (const std::string& path : files) {
        case_file file = parse_case_file(path);
        for (const std::string& e : file.errors) std::fprintf(stderr, "%s\n", e.c_str());
        if (!file.errors.empty()) return 1;
        int count = 0;
        for (const test_case& c : file.cases) {
            for (const block& b : c.inputs) {
                if (b.kind != BLOCK_FILE || b.arg.find(' ') != std::string::npos || !b.arg.ends_with(".svs")) continue;
                char name[32];
                std::snprintf(name, sizeof name, "_%03d.svs", ++count);
                if (!write_text_file(dir + "/" + fs::path(path).stem().string() + name, b.text)) return 1;
            }
        }
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: e2e_runner --bin DIR [--only TEXT] [--rebase] FILE.case...\n"
                 "       e2e_runner --extract-scripts DIR FILE.case...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string bin_dir = ".", only, extract_dir;
    bool rebase = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bin" && i + 1 < argc) bin_dir = argv[++i];
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--extract-scripts" && i + 1 < argc) extract_dir = argv[++i];
        else if (a == "--rebase") rebase = true;
        else if (a.rfind("--", 0) == 0) return usage();
        else files.push_back(a);
    }
    if (files.empty()) return usage();
    if (!extract_dir.empty()) return extract_scripts(extract_dir, files);
    bin_dir = fs::absolute(bin_dir).string();
    int failed = 0, passed = 0;
    for (auto& path : files) {
        case_file file = parse_case_file(path);
        for (const std::string& e : file.errors) std::printf("FAIL %s\n", e.c_str());
        failed += static_cast<int>(file.errors.size());
        std::vector<edit> edits;
        for (auto& c : file.cases) {
            if (!only.empty() && c.name.find(only) == std::string::npos) continue;
            if (run_case(c, bin_dir, path, rebase && c.errors.empty() ? &edits : nullptr)) ++passed;
            else ++failed;
        }
        if (!edits.empty()) {
            if (!rewrite_case_file(file, edits)) std::printf("FAIL %s: cannot write the file\n", path.c_str());
            else std::printf("rebased %s: %zu expectation(s) rewritten\n", path.c_str(), edits.size());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
