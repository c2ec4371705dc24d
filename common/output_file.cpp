// Output files that are replaced whole or not at all.
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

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
    int descriptor = mkstemp(temp.data());
    if (descriptor < 0) return open_direct(out, mode);  // e.g. a directory we may not write
    if (fchmod(descriptor, static_cast<mode_t>(permissions)) != 0 || !(out.stream = fdopen(descriptor, mode))) {
        int saved = errno;
        close(descriptor);
        unlink(temp.c_str());
        errno = saved;
        return open_direct(out, mode);
    }
    out.temp_path = temp;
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
    out.temp_path.clear();
    return ok;
}

void output_abandon(output_file& out) {
    if (out.stream && !out.standard_output) std::fclose(out.stream);
    else if (out.stream) std::fflush(out.stream);
    out.stream = nullptr;
    if (!out.temp_path.empty()) unlink(out.temp_path.c_str());
    out.temp_path.clear();
}
