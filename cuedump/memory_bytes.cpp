// The memory bytes of an image, raw and as C source.
#include "memory_bytes.h"

#include <array>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "c_header.h"

namespace {

// The words that C or C++ reserve, which no array may take as its name.
const std::set<std::string>& c_keywords() {
    // The set is built on the first call and shared by later ones. It joins the words of both
    // languages because the generated source may be compiled as either.
    static const std::set<std::string> words = {
        "_Alignas", "_Alignof", "_Atomic", "_Bool", "_Complex", "_Generic", "_Imaginary", "_Noreturn",
        "_Static_assert", "_Thread_local", "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor",
        "bool", "break", "case", "catch", "char", "char16_t", "char32_t", "char8_t", "class", "co_await",
        "co_return", "co_yield", "compl", "concept", "const", "const_cast", "consteval", "constexpr", "constinit",
        "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit",
        "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable",
        "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private",
        "protected", "public", "register", "reinterpret_cast", "requires", "restrict", "return", "short", "signed",
        "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
        "throw", "true", "try", "typedef", "typeid", "typename", "typeof", "typeof_unqual", "union", "unsigned",
        "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};
    return words;
}

// The test against 0x80 comes first, so a locale that counts higher bytes as letters cannot let
// them into a name.
bool is_identifier_byte(unsigned char c) { return c < 0x80 && (std::isalnum(c) || c == '_'); }

// "0xAB, " for every byte value, padded to eight bytes for whole-word copies.
constexpr std::array<std::array<char, 8>, 256> array_tokens = [] {
    constexpr char digits[] = "0123456789abcdef";
    // Each entry has six characters that count and two spaces of padding: 0xAB becomes "0xab, "
    // plus two more spaces.
    std::array<std::array<char, 8>, 256> tokens{};
    for (int value = 0; value < 256; ++value)
        tokens[value] = {'0', 'x', digits[value >> 4], digits[value & 0x0F], ',', ' ', ' ', ' '};
    return tokens;
}();

constexpr size_t values_per_line = 16;
// A full line is 4 + 6 * 16 = 100 characters.
constexpr size_t line_chars = 4 + 6 * values_per_line;  // indent, then "0xAB, " each; the last space is a line end

// Formats `count` bytes (at most values_per_line) as one line; returns its length.
size_t format_line(const uint8_t* bytes, size_t count, char* out) {
    // Each copy writes 8 bytes but advances 6, so the next token covers the padding of the one
    // before. The last copy runs two bytes past the returned length, and `out` needs that room.
    // With a count of at least 1, the line end replaces the space after the last comma: two values
    // give 4 + 12 = 16 characters.
    std::memcpy(out, "    ", 4);
    char* p = out + 4;
    for (size_t i = 0; i < count; ++i, p += 6) std::memcpy(p, array_tokens[bytes[i]].data(), 8);
    p[-1] = '\n';
    return static_cast<size_t>(p - out);
}

bool put(FILE* out, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); }

}  // namespace

bool write_raw_bytes(const loaded_image& image, FILE* out) {
    const std::vector<uint8_t>& bytes = image.image.bytes;
    // True means the stream took every byte. Some may still sit in its buffer, so a full disk can
    // first show when the stream is flushed or closed.
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

std::string array_name_from_file(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name is cut at the first dot, so "cue.v2.svi" gives "cue". A dot in first place does not
    // cut: ".cue.svi" becomes "cue_svi".
    const size_t dot = base.find('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    std::string name;
    for (unsigned char c : base) {
        const char kept = is_identifier_byte(c) ? static_cast<char>(c) : '_';
        // An underscore is added only after another kind of character, so the name never starts
        // with one and never holds two in a row: "my--cue 01" becomes "my_cue_01".
        if (kept != '_' || (!name.empty() && name.back() != '_')) name += kept;
    }
    if (name.empty()) return "image";
    // After the loop only a leading digit or a keyword can still fail the check, and the prefix
    // cures both: "3beeps" becomes "image_3beeps".
    return is_plain_c_identifier(name) ? name : "image_" + name;
}

bool is_plain_c_identifier(const std::string& name) {
    // The empty test must come first, since name[0] is read next. The cast matters because isdigit
    // is undefined for negative values.
    if (name.empty() || name[0] == '_' || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    if (name.find("__") != std::string::npos) return false;
    for (unsigned char c : name)
        if (!is_identifier_byte(c)) return false;
    return !c_keywords().count(name);
}

bool write_c_source(const loaded_image& loaded, const std::string& file_name, const std::string& name, FILE* out) {
    const svi_image& image = loaded.image;
    const std::vector<uint8_t>& bytes = image.bytes;
    const std::string size = std::to_string(bytes.size());
    // comment_safe is there because a file name holding the end-of-comment mark would close the
    // comment early. `name`, in contrast, is inserted as given and must already be a valid
    // identifier.
    std::string text = "/* The memory image of " + comment_safe(file_name) + ", as cuedump read it: " + size +
                       " bytes from address 0. */\n\n";
    text += phrase_c_constants(loaded, c_prefix(name));
    text += "#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
    // In C++ a const object at file scope is private to its source file unless declared extern
    // first, so these declarations must come before the definitions. The extern "C" block gives
    // both languages the same link name.
    text += "extern const unsigned char " + name + "[" + size + "];\n";
    text += "extern const unsigned long " + name + "_size;\n\n";
    text += "const unsigned long " + name + "_size = " + size + "UL;\n\n";
    text += "const unsigned char " + name + "[" + size + "] = {\n";
    if (!put(out, text)) return false;

    // The values in large blocks of whole lines.
    constexpr size_t lines_per_block = 8192;
    // The extra 8 bytes take the padding that format_line writes past the last line of a full
    // block.
    std::vector<char> block(lines_per_block * line_chars + 8);
    for (size_t at = 0; at < bytes.size();) {
        size_t used = 0;
        for (size_t line = 0; line < lines_per_block && at < bytes.size(); ++line) {
            // The last line may be short: 20 bytes give a line of 16 values with 100 characters
            // and one of 4 values with 28, so `used` ends at 128.
            const size_t count = bytes.size() - at < values_per_line ? bytes.size() - at : values_per_line;
            used += format_line(bytes.data() + at, count, block.data() + used);
            at += count;
        }
        if (std::fwrite(block.data(), 1, used, out) != used) return false;
    }
    // The comma after the last value stays, as both languages allow it in an initializer.
    return put(out, "};\n\n#ifdef __cplusplus\n}\n#endif\n");
}
