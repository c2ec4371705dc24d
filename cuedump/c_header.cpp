// A C header for firmware: the image's configuration and its phrases.
#include "c_header.h"

#include <cctype>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

namespace {

// The file name without directories and extension.
std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::string c_prefix(const std::string& prefix_source) {
    // Runs of '_' become one: C++ reserves names that hold "__".
    std::string prefix;
    for (char c : c_identifier(base_name(prefix_source)))
        if (c != '_' || prefix.empty() || prefix.back() != '_') prefix += c;
    if (prefix.empty()) prefix = "SV4120";
    if (prefix[0] == '_') prefix = "IMAGE" + prefix;
    return prefix;
}

namespace {

bool is_lower_or_digit(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_letter_or_digit(unsigned char c) { return is_lower_or_digit(c) || (c >= 'A' && c <= 'Z'); }

// Every byte of `text` escaped: letters and digits as they are; '_' as it
// is before a lower-case letter or digit; everything else '_' and an
// upper-case code letter (X with two hex digits for the rare bytes).
std::string escape_bytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (is_letter_or_digit(c)) {
            out += static_cast<char>(c);
            continue;
        }
        out += '_';
        if (c == '_' && i + 1 < text.size() && is_lower_or_digit(static_cast<unsigned char>(text[i + 1]))) continue;
        switch (c) {
            case '(': out += 'L'; break;
            case ')': out += 'R'; break;
            case ',': out += 'C'; break;
            case '"': out += 'Q'; break;
            case ' ': out += 'S'; break;
            case '_': out += 'U'; break;
            case '-': out += 'M'; break;
            case '.': out += 'D'; break;
            default: {
                char code[4];
                std::snprintf(code, sizeof code, "X%02X", c);
                out += code;
            }
        }
    }
    return out;
}

}  // namespace

std::string escaped_c_name(const std::string& name) {
    // Three kinds of name, told apart by how the result ends: a call without
    // arguments loses its "()" (and never ends in _R or _N), any other name
    // that ends in ')' ends in _R, and the rest get _N.
    const size_t size = name.size();
    if (size > 2 && name.compare(size - 2, 2, "()") == 0 && name[size - 3] != ')')
        return escape_bytes(name.substr(0, size - 2));
    if (size > 0 && name.back() == ')') return escape_bytes(name);
    return escape_bytes(name) + (size > 0 ? "_N" : "");
}

std::vector<phrase_c_name> phrase_c_names(const loaded_image& loaded, const std::string& prefix) {
    const svi_image& image = loaded.image;
    std::vector<phrase_c_name> names(image.phrases.size());
    std::set<std::string> named;  // names already given to an earlier phrase
    for (size_t i = 0; i < names.size(); ++i) {
        names[i].index = prefix + "_PHRASE_" + std::to_string(i);
        names[i].address = names[i].index + "_ADDRESS";
        const std::string& name = image.phrases[i].name;
        if (loaded.format != FORMAT_SVI || name.empty() || !is_letter_or_digit(static_cast<unsigned char>(name[0])) ||
            !named.insert(name).second)
            continue;
        names[i].named = prefix + "_CALL_" + escaped_c_name(name);
        names[i].named_address = names[i].named + "_ADDRESS";
    }
    return names;
}

std::string c_identifier(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += std::isalnum(c) && c < 0x80 ? static_cast<char>(std::toupper(c)) : '_';
    while (!out.empty() && out.back() == '_') out.pop_back();
    if (!out.empty() && std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
    return out;
}

std::string comment_safe(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            out += '?';
        } else if ((c == '/' && !out.empty() && out.back() == '*') || (c == '*' && !out.empty() && out.back() == '/')) {
            out += ' ';
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string phrase_c_constants(const loaded_image& loaded, const std::string& prefix) {
    const svi_image& image = loaded.image;
    const std::vector<phrase_c_name> names = phrase_c_names(loaded, prefix);
    const int digits = image.address_width == 24 ? 6 : 4;
    std::string text = "#define " + prefix + "_ADDRESS_WIDTH " + std::to_string(image.address_width) + "\n";
    text += "#define " + prefix + "_IMAGE_SIZE " + std::to_string(image.image_size) + "\n";
    text += "#define " + prefix + "_PHRASE_COUNT " + std::to_string(image.phrases.size()) + "\n\n";
    if (names.empty()) return text;
    // The enumerators, each index with the phrase name as its comment; no
    // comma after the last, which C89 does not allow.
    std::vector<std::pair<std::string, std::string>> lines;  // enumerator, comment
    for (size_t i = 0; i < names.size(); ++i) {
        lines.emplace_back(names[i].index + " = " + std::to_string(i),
                           " /* " + comment_safe(image.phrases[i].name) + " */");
        if (!names[i].named.empty()) lines.emplace_back(names[i].named + " = " + std::to_string(i), "");
    }
    text += "enum {\n";
    for (size_t i = 0; i < lines.size(); ++i)
        text += "    " + lines[i].first + (i + 1 < lines.size() ? "," : "") + lines[i].second + "\n";
    text += "};\n\n";
    char value[16];
    for (size_t i = 0; i < names.size(); ++i) {
        std::snprintf(value, sizeof value, " 0x%0*X\n", digits, image.phrases[i].address);
        text += "#define " + names[i].address + value;
        if (!names[i].named.empty()) text += "#define " + names[i].named_address + value;
    }
    return text + "\n";
}

void write_c_header(const loaded_image& loaded, const std::string& file_name, const std::string& prefix_source,
                    text_sink& out) {
    const std::string prefix = c_prefix(prefix_source);
    sink_printf(out, "/* The phrases of %s, as cuedump read them. */\n", comment_safe(file_name).c_str());
    sink_printf(out, "#ifndef %s_H\n#define %s_H\n\n", prefix.c_str(), prefix.c_str());
    sink_put(out, phrase_c_constants(loaded, prefix));
    sink_printf(out, "#endif /* %s_H */\n", prefix.c_str());
}
