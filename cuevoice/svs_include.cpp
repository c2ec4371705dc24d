/*
 * Writes the text of a script that plays ADPCM data: a heading of comments, a list of the bytes,
 * and a sequence that emits the command, its count and the list. The address width is tested by
 * the script itself, so one include serves both widths. File names are made harmless for the
 * comments, and sequence_name_for turns a path into a usable name.
 */
#include "svs_include.h"

#include <cstdio>

namespace {

// Keeps the low byte alone, so callers can pass a shifted count without masking it.
std::string hex_byte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value & 0xFF);
    return text;
}

// Text for a comment: control characters would end it or break the line.
std::string comment_safe(const std::string& text) {
    std::string out = text;
    // Bytes above 0x7F are kept, so names in UTF-8 stay readable.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

std::string svs_include_text(const std::string& name, const std::vector<uint8_t>& bytes, const include_notes& notes) {
    const uint64_t count = bytes.size();
    const std::string list = name + "_data";
    std::string text;
    // A listed byte takes about six characters, as in "0x1A, ", and the rest covers the fixed
    // text.
    text.reserve(count * 6 + 1024);
    text += "// " + comment_safe(notes.file_name) + ": made by cuevoice " + notes.version + " from \"" +
            comment_safe(notes.source) + "\".\n";
    text += "// " + std::to_string(notes.samples) + " samples at 8000 Hz as IMA ADPCM, " +
            (notes.level > 0 ? "lookahead " + std::to_string(notes.level) : std::string("plain encoder")) +
            ", SNR " + notes.snr_text + ".\n";
    // The command adds its code and a count of two or three bytes: 100 data bytes make 103 or 104.
    text += "// Call " + name + " from a sequence: it appends one ADPCM command with its\n"
            "// " + std::to_string(count) + " data bytes (" + std::to_string(count + 3) + " bytes with addrwidth 16, " +
            std::to_string(count + 4) + " with 24) and returns;\n"
            "// the calling sequence ends its phrase with stop.\n";
    // With no data, both the list and the loop over it are left out, and the sequence still emits
    // a command with count 0.
    if (count) {
        text += "# list " + list + " [";
        for (uint64_t i = 0; i < count; ++i) {
            // Starts a new line before every sixteenth byte, the first included.
            text += i % 16 ? " " : "\n    ";
            text += hex_byte(bytes[i]);
            if (i + 1 < count) text += ',';
        }
        text += "\n]\n";
    }
    text += "\nsequence " + name + "\n";
    // Two count bytes reach 65535. For longer data the script stops with a message instead of
    // emitting a truncated count.
    if (count > 0xFFFF) {
        text += "    if addrwidth == 16\n"
                "        print \"" + name + ": " + std::to_string(count) + " ADPCM bytes need addrwidth 24\";\n"
                "        abort;\n"
                "    end\n";
    }
    text += "    inline(0x1A);                   // the ADPCM command\n";
    // The count goes out low byte first: 0x012345 becomes 0x45, 0x23 and, with 24-bit addresses,
    // 0x01.
    text += "    inline(" + hex_byte(static_cast<unsigned>(count)) + ");                   // its data byte count " +
            std::to_string(count) + ", low byte first\n";
    text += "    inline(" + hex_byte(static_cast<unsigned>(count >> 8)) + ");\n";
    text += "    if addrwidth == 24\n"
            "        inline(" + hex_byte(static_cast<unsigned>(count >> 16)) + ");\n"
            "    end\n";
    if (count) {
        text += "    i = 0;\n"
                "    while i < length(" + list + ")\n"
                "        inline(" + list + "[i]);\n"
                "        i++;\n"
                "    end\n";
    }
    text += "end\n";
    return text;
}

std::string sequence_name_for(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A dot at the start of the name is not taken for an extension.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    // With the prefix, the name has at most 105 characters, within the 200 that is_script_name
    // accepts.
    if (base.size() > 100) base.resize(100);
    // The prefix also allows a file name that starts with a digit: "2-door.inc" gives play_2_door.
    std::string name = "play_";
    for (char c : base) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        name += keep ? c : '_';
    }
    return name;
}
