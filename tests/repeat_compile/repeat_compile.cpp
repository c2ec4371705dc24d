// Compiles every example and the first cuegen run of each end-to-end case
// twice in this one process, each time from a fresh state, and checks that
// each in-process compile gives what a separate run of the cuegen program
// gives: the same status, console text and files. A value left over from an
// earlier compile (a table, a flag, a cache, an open file) shows up as a
// difference in the second compile.
//   repeat_compile --bin DIR --examples DIR --cases DIR
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "case_file.h"
#include "driver_support.h"
#include "compile_driver.h"
#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

// What one compile gave: its status, its console text and every file of its folder.
struct outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::map<std::string, std::vector<uint8_t>> files;
};

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The files of `dir` and its subfolders, by relative name; the captured
// console streams are left out.
std::map<std::string, std::vector<uint8_t>> folder_files(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = fs::relative(entry.path(), dir).string();
        if (name == ".stdout" || name == ".stderr") continue;
        files[name] = read_file(entry.path().string());
    }
    return files;
}

// Runs the cuegen program in `dir`.
outcome run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& dir) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    result.out = read_text(dir + "/.stdout");
    result.err = read_text(dir + "/.stderr");
    result.files = folder_files(dir);
    return result;
}

// Runs cuegen_main in this process, in `dir`, with the console streams sent to files there.
outcome run_in_process(const std::vector<std::string>& args, const std::string& dir) {
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(1), saved_err = dup(2);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
    std::vector<char*> argv{const_cast<char*>("cuegen")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    outcome result;
    result.status = cuegen_main(static_cast<int>(args.size() + 1), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    close(saved_out);
    close(saved_err);
    fs::current_path(home);
    result.out = read_text(dir + "/.stdout");
    result.err = read_text(dir + "/.stderr");
    result.files = folder_files(dir);
    return result;
}

// The first difference between two outcomes, or "".
std::string difference(const outcome& expected, const outcome& got) {
    if (expected.status != got.status)
        return "status " + std::to_string(got.status) + ", expected " + std::to_string(expected.status);
    if (expected.out != got.out) return "standard output differs:\n" + got.out + "\nexpected:\n" + expected.out;
    if (expected.err != got.err) return "standard error differs:\n" + got.err + "\nexpected:\n" + expected.err;
    for (const auto& [name, bytes] : expected.files) {
        auto found = got.files.find(name);
        if (found == got.files.end()) return "file " + name + " is missing";
        if (found->second != bytes) return "file " + name + " differs";
    }
    for (const auto& [name, bytes] : got.files)
        if (!expected.files.count(name)) return "file " + name + " was not expected";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = driver_options(argc, argv);
    const std::string examples = options["--examples"], cases = options["--cases"];
    if (options["--bin"].empty()) {
        std::fprintf(stderr, "usage: repeat_compile --bin DIR [--examples DIR] [--cases DIR]\n");
        return 2;
    }
    const std::string bin_dir = fs::absolute(options["--bin"]).string();
    scratch_folders folders;
    if (!make_scratch_folders("repeat_compile", folders)) return 2;
    std::vector<std::string> failures;
    int checked = 0;

    // Three fresh folders made alike by `prepare`: the program runs in the
    // first, the two in-process compiles in the others.
    auto check = [&](const std::string& name, const std::vector<std::string>& args, auto prepare) {
        std::vector<std::string> dirs;
        for (int i = 0; i < 3; ++i) {
            dirs.push_back(fresh_folder(folders));
            prepare(dirs.back());
        }
        const outcome expected = run_program(bin_dir + "/cuegen", args, dirs[0]);
        for (int i = 1; i <= 2; ++i) {
            const std::string problem = difference(expected, run_in_process(args, dirs[i]));
            if (!problem.empty()) failures.push_back(name + ", compile " + std::to_string(i) + ": " + problem);
        }
        ++checked;
    };

    if (!examples.empty()) {
        for (const auto& entry : fs::directory_iterator(examples)) {
            if (entry.path().extension() != ".svs") continue;
            const std::string script = entry.path().filename().string();
            const std::string image = entry.path().stem().string() + ".svi";
            check("example " + script, {"-t", script, image}, [&](const std::string& dir) {
                for (const auto& file : fs::directory_iterator(examples)) fs::copy(file.path(), dir);
            });
        }
    }
    if (!cases.empty()) {
        for (const auto& entry : fs::directory_iterator(cases)) {
            if (entry.path().extension() != ".case") continue;
            for (const test_case& c : parse_case_file(entry.path().string()).cases) {
                std::vector<std::string> args;
                if (c.runs.empty() || c.runs[0].program != "cuegen" || !simple_args(c.runs[0].args, args)) continue;
                check(entry.path().filename().string() + ": " + c.name, args,
                      [&](const std::string& dir) { write_case_inputs(c, dir); });
            }
        }
    }
    for (const std::string& f : failures) std::fprintf(stderr, "FAIL %s\n", f.c_str());
    std::printf("%d scripts compiled twice in one process, %zu differences\n", checked, failures.size());
    if (failures.empty()) fs::remove_all(folders.root);
    return failures.empty() ? 0 : 1;
}
