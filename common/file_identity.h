// Whether two paths name the same file.
//
// A file that exists is known by its device and inode, so hard links,
// symbolic links and spellings such as "./x" or "dir/../x" all match. A file
// that does not exist yet is known by its resolved path: the directory with
// its links resolved, followed by the file's own name.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct file_identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;  // for a file that does not exist; empty when unknown
};

file_identity file_identity_of(const std::string& path);
bool same_file(const file_identity& a, const file_identity& b);

// The files one run reads or writes, each with its name as given.
struct file_set {
    std::vector<std::string> paths;
    std::vector<file_identity> identities;
};

void file_set_add(file_set& set, const std::string& path);
// The name of the first file in `set` that `path` names too, or null.
const std::string* file_set_find(const file_set& set, const std::string& path);
