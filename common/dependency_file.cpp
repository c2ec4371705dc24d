// Dependency files in make's rule format.
#include "dependency_file.h"

#include <cstdio>

#include "output_file.h"

std::string make_escaped(const std::string& path) {
    std::string out;
    // Needed because backslashes are doubled only when a blank follows; elsewhere they are copied
    // once. A name with one backslash before a space comes out with three: the one copied, its
    // double and the one that escapes the space.
    size_t backslashes = 0;  // the run of backslashes just copied
    for (char c : path) {
        switch (c) {
        case ' ':
        case '\t':
            // make reads 2N+1 backslashes and a blank as N backslashes and the blank.
            out.append(backslashes, '\\');
            out += '\\';
            break;
        case '#':
        case ':': out += '\\'; break;
        case '$': out += '$'; break;
        default: break;
        }
        out += c;
        backslashes = c == '\\' ? backslashes + 1 : 0;
    }
    return out;
}

std::string dependency_rules(const std::string& target, const std::vector<std::string>& prerequisites) {
    std::string text = make_escaped(target);
    text += ':';
    for (const std::string& prerequisite : prerequisites) {
        // A backslash and line end continue the rule, putting each prerequisite on its own line
        // without ending the list.
        text += " \\\n  ";
        text += make_escaped(prerequisite);
    }
    text += '\n';
    for (const std::string& prerequisite : prerequisites) {
        text += '\n';
        text += make_escaped(prerequisite);
        text += ":\n";
    }
    return text;
}

dependency_status write_dependency_file(const std::string& path, const std::string& target,
                                        const std::vector<std::string>& prerequisites) {
    // The whole text is built before the file is opened, so one write covers it.
    std::string text = dependency_rules(target, prerequisites);
    output_file out;
    if (!output_open(out, path, "w")) return DEPENDENCY_CANNOT_OPEN;
    bool ok = std::fwrite(text.data(), 1, text.size(), out.stream) == text.size();
    // The commit is reached only after a complete write; a short write returns failure without it.
    if (!ok || !output_commit(out)) return DEPENDENCY_WRITE_FAILED;
    return DEPENDENCY_WRITTEN;
}
