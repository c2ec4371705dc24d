// Whether two paths name the same file.
#include "file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

// "a/b/../c/./d" as "a/c/d", for a directory that cannot be resolved on disk.
std::string lexically_normal(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the end of the path, so the last part is handled too; empty parts are
    // dropped.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            // ".." removes the named part before it. With none left, a relative path keeps it and
            // an absolute one drops it: "../a" stays, "/../a" becomes "/a".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (path.empty() || path[0] != '/') parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) result += (i ? "/" : "") + parts[i];
    return result.empty() ? "." : result;
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

file_identity file_identity_of(const std::string& path) {
    file_identity id;
    struct stat info {};
    // stat follows links, so a link to an existing file gets that file's identity.
    if (stat(path.c_str(), &info) == 0) {
        id.exists = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        return id;
    }
    // A dangling symbolic link stands for the file it would create.
    std::string full = absolute(path);
    // lstat looks at the link itself, and the limit of 40 ends a cycle of links.
    for (int depth = 0; depth < 40 && lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode); ++depth) {
        char target[PATH_MAX];
        ssize_t length = readlink(full.c_str(), target, sizeof target - 1);
        if (length < 0) break;
        // readlink writes no terminating zero, so the length must be passed on.
        std::string next(target, static_cast<size_t>(length));
        // A relative target counts from the link's directory: "/a/link" pointing to "b/c" gives
        // "/a/b/c".
        full = next[0] == '/' ? next : full.substr(0, full.rfind('/') + 1) + next;
    }
    size_t slash = full.rfind('/');
    // For a file directly under the root, the slash itself is the directory.
    std::string directory = full.substr(0, slash == 0 ? 1 : slash);
    std::string name = full.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved)) directory = resolved;
    else directory = lexically_normal(directory);
    id.resolved = directory == "/" ? "/" + name : directory + "/" + name;
    return id;
}

bool same_file(const file_identity& a, const file_identity& b) {
    if (a.exists != b.exists) return false;
    if (a.exists) return a.device == b.device && a.inode == b.inode;
    // An empty resolved path means unknown and matches nothing, not even another empty one.
    return !a.resolved.empty() && a.resolved == b.resolved;
}

void file_set_add(file_set& set, const std::string& path) {
    set.paths.push_back(path);
    // The identity is taken at this moment and stored at the same index as the path; the two
    // vectors must grow together.
    set.identities.push_back(file_identity_of(path));
}

// The result points into the set, so a later file_set_add may invalidate it.
const std::string* file_set_find(const file_set& set, const std::string& path) {
    file_identity id = file_identity_of(path);
    for (size_t i = 0; i < set.paths.size(); ++i)
        if (same_file(id, set.identities[i])) return &set.paths[i];
    return nullptr;
}
