// A C header for firmware: the image's configuration and its phrases.
#include "c_header.h"

#include <cctype>
#include <set>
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

std::vector<std::string> phrase_identifiers(const svi_image& image, const std::string& prefix) {
    std::set<std::string> taken = {prefix + "_H", prefix + "_ADDRESS_WIDTH", prefix + "_IMAGE_SIZE",
                                   prefix + "_PHRASE_COUNT"};
    std::vector<std::string> names;
    for (size_t i = 0; i < image.phrases.size(); ++i) {
        std::string stem = c_identifier(image.phrases[i].name);
        if (stem.empty() || stem == "_") stem = std::to_string(i);
        const std::string base = prefix + "_PHRASE_" + stem;
        std::string name = base;
        for (int n = 2; taken.count(name) || taken.count(name + "_ADDRESS"); ++n) name = base + "_" + std::to_string(n);
        taken.insert(name);
        taken.insert(name + "_ADDRESS");
        names.push_back(name);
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

void write_c_header(const loaded_image& loaded, const std::string& file_name, const std::string& prefix_source,
                    text_sink& out) {
    const svi_image& image = loaded.image;
    std::string prefix = c_identifier(base_name(prefix_source));
    if (prefix.empty()) prefix = "SV4120";
    if (prefix[0] == '_') prefix = "IMAGE" + prefix;
    const std::vector<std::string> names = phrase_identifiers(image, prefix);
    const int digits = image.address_width == 24 ? 6 : 4;
    sink_printf(out, "/* The phrases of %s, as cuedump read them. */\n", comment_safe(file_name).c_str());
    sink_printf(out, "#ifndef %s_H\n#define %s_H\n\n", prefix.c_str(), prefix.c_str());
    sink_printf(out, "#define %s_ADDRESS_WIDTH %u\n", prefix.c_str(), image.address_width);
    sink_printf(out, "#define %s_IMAGE_SIZE %u\n", prefix.c_str(), image.image_size);
    sink_printf(out, "#define %s_PHRASE_COUNT %zu\n\n", prefix.c_str(), image.phrases.size());
    if (!image.phrases.empty()) {
        sink_put(out, "enum {\n");
        for (size_t i = 0; i < names.size(); ++i)
            sink_printf(out, "    %s = %zu, /* %s */\n", names[i].c_str(), i, comment_safe(image.phrases[i].name).c_str());
        sink_put(out, "};\n\n");
        for (size_t i = 0; i < names.size(); ++i)
            sink_printf(out, "#define %s_ADDRESS 0x%0*X\n", names[i].c_str(), digits, image.phrases[i].address);
        sink_put(out, "\n");
    }
    sink_printf(out, "#endif /* %s_H */\n", prefix.c_str());
}
