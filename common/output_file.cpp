// Output files that are replaced whole or not at all.
#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The temporary files that are open, in a table that a signal handler can
// read without allocating or locking. A slot's name is written while the
// cleanup signals are blocked, before the slot is marked used; a slot is
// released by clearing its mark once its file is renamed or removed.
constexpr int temp_slot_count = 32;
char temp_names[temp_slot_count][PATH_MAX];
volatile sig_atomic_t temp_used[temp_slot_count];
bool cleanup_installed = false;
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void remove_temp_files() {
    for (int i = 0; i < temp_slot_count; ++i)
        if (temp_used[i]) unlink(temp_names[i]);
}

// Removes the temporary files, then ends the process by the same signal with
// its default action, so that the parent sees how the run ended.
void remove_temp_files_and_die(int signal_number) {
    remove_temp_files();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
    raise(signal_number);  // pending while the handler blocks it
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal_number);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
}

sigset_t cleanup_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : cleanup_signals) sigaddset(&set, signal_number);
    return set;
}

// The handlers, once per process; a signal the process ignores (a program
// started with nohup, or in the background) stays ignored.
void install_cleanup() {
    if (cleanup_installed) return;
    cleanup_installed = true;
    std::atexit(remove_temp_files);
    struct sigaction action {};
    action.sa_handler = remove_temp_files_and_die;
    action.sa_mask = cleanup_signal_set();  // one cleanup at a time
    for (int signal_number : cleanup_signals) {
        struct sigaction previous {};
        if (sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

// Records `path` for the handlers; -1 when the table is full or the name too
// long (the file is then only removed by the normal paths). Called with the
// cleanup signals blocked.
int record_temp(const std::string& path) {
    install_cleanup();
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < temp_slot_count; ++i) {
        if (temp_used[i]) continue;
        path.copy(temp_names[i], path.size());
        temp_names[i][path.size()] = '\0';
        temp_used[i] = 1;
        return i;
    }
    return -1;
}

void forget_temp(output_file& out) {
    if (out.temp_slot >= 0) temp_used[out.temp_slot] = 0;
    out.temp_slot = -1;
    out.temp_path.clear();
}

// The permission bits a newly created file gets: 0666 less the umask.
unsigned default_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool open_direct(output_file& out, const char* mode) {
    out.stream = std::fopen(out.path.c_str(), mode);
    return out.stream != nullptr;
}

}  // namespace

output_file::~output_file() { output_abandon(*this); }

void output_open_stdout(output_file& out) {
    out.path.assign(1, '-');  // not = "-": GCC 12 warns -Wrestrict about that at -O3
    out.stream = stdout;
    out.standard_output = true;
}

bool output_open(output_file& out, const std::string& path, const char* mode, bool dash_is_stdout) {
    if (dash_is_stdout && path == "-") {
        output_open_stdout(out);
        return true;
    }
    out.path = path;
    out.target = path;
    struct stat info {};
    unsigned permissions = 0;
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // Replace the file the link leads to, not the link itself.
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved)) return open_direct(out, mode);
        out.target = resolved;
    }
    if (stat(out.target.c_str(), &info) == 0) {
        // Not a regular file, or one we may not write: opened directly, so
        // that it is written as it is or refused as it would be.
        if (!S_ISREG(info.st_mode) || access(out.target.c_str(), W_OK) != 0) return open_direct(out, mode);
        permissions = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return open_direct(out, mode);
    } else {
        permissions = default_mode();
    }

    std::string temp = directory_of(out.target) + "/." + base_name_of(out.target) + ".XXXXXX";
    // No signal between making the file and recording it.
    const sigset_t blocked = cleanup_signal_set();
    sigset_t previous_mask;
    sigprocmask(SIG_BLOCK, &blocked, &previous_mask);
    int descriptor = mkstemp(temp.data());
    if (descriptor >= 0) out.temp_slot = record_temp(temp);
    sigprocmask(SIG_SETMASK, &previous_mask, nullptr);
    if (descriptor < 0) return open_direct(out, mode);  // e.g. a directory we may not write
    out.temp_path = temp;
    if (fchmod(descriptor, static_cast<mode_t>(permissions)) != 0 || !(out.stream = fdopen(descriptor, mode))) {
        int saved = errno;
        close(descriptor);
        unlink(temp.c_str());
        forget_temp(out);
        errno = saved;
        return open_direct(out, mode);
    }
    return true;
}

bool output_commit(output_file& out) {
    if (!out.stream) return false;
    FILE* stream = out.stream;
    out.stream = nullptr;
    if (out.standard_output) return std::fflush(stream) == 0 && !std::ferror(stream);
    bool ok = !std::ferror(stream);
    ok = std::fclose(stream) == 0 && ok;
    if (out.temp_path.empty()) return ok;
    if (ok) ok = std::rename(out.temp_path.c_str(), out.target.c_str()) == 0;
    if (!ok) unlink(out.temp_path.c_str());
    forget_temp(out);
    return ok;
}

void output_abandon(output_file& out) {
    if (out.stream && !out.standard_output) std::fclose(out.stream);
    else if (out.stream) std::fflush(out.stream);
    out.stream = nullptr;
    if (!out.temp_path.empty()) unlink(out.temp_path.c_str());
    forget_temp(out);
}
