/*
 * Finds the one phrase a user's text stands for, as an index or as a name, and words the messages
 * when that fails. choose_phrase settles on the index or the name reading from the characters
 * alone and does not fall back from one to the other, so a phrase whose name is all digits can be
 * picked only by its index. Names pass through shown_phrase_name before they enter a message.
 */
#include "phrase_choice.h"

#include <cstdio>

namespace {

constexpr size_t listed_names = 40;  // phrases named in one message at most

// The name without a trailing argument list: "tune" for "tune(120)".
std::string bare_name(const std::string& name) {
    const size_t open = name.find('(');
    // The cut is at the first '(' and only when ')' ends the name, so "tune(120)" gives "tune" but
    // "a(b" stays whole.
    return open != std::string::npos && !name.empty() && name.back() == ')' ? name.substr(0, open) : name;
}

// "0 a(), 1 b(), ..." for the phrases at `indexes`, the first `listed_names` of them.
std::string name_list(const std::vector<svi_phrase>& phrases, const std::vector<size_t>& indexes) {
    std::string list;
    for (size_t k = 0; k < indexes.size() && k < listed_names; ++k)
        list += (k ? ", " : "") + std::to_string(indexes[k]) + " " + shown_phrase_name(phrases[indexes[k]].name);
    // With 45 phrases the first 40 are listed, followed by ", ... (45 in all)".
    if (indexes.size() > listed_names) list += ", ... (" + std::to_string(indexes.size()) + " in all)";
    return list;
}

}  // namespace

std::string shown_phrase_name(const std::string& name) {
    std::string shown;
    // The unsigned type matters: as a signed char, a byte above 0x7F would be negative and be
    // escaped as a control character.
    for (unsigned char c : name) {
        // Doubling the backslash keeps a name that really contains "\x0A" apart from an escaped
        // line feed.
        if (c == '\\') {
            shown += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

bool choose_phrase(const std::vector<svi_phrase>& phrases, const std::string& wanted, size_t& index,
                   std::vector<std::string>& messages) {
    const size_t count = phrases.size();
    // `wanted` must not be empty, which the option parser ensures for -p.
    if (wanted.find_first_not_of("0123456789") == std::string::npos) {
        // Leading zeros do not count towards the ten digits: "007" is index 7. Ten digits always
        // fit unsigned long long, so stoull cannot overflow.
        const size_t digits = wanted.find_first_not_of('0');
        // Beyond ten digits no index can exist.
        if (digits == std::string::npos || wanted.size() - digits <= 10) {
            const unsigned long long value = std::stoull(wanted);
            if (value < count) {
                index = static_cast<size_t>(value);
                return true;
            }
        }
        messages.push_back("no phrase " + wanted + " (the image has " + std::to_string(count) +
                           (count == 1 ? " phrase)" : " phrases)"));
        return false;
    }
    std::vector<size_t> exact, bare;
    for (size_t i = 0; i < count; ++i) {
        if (phrases[i].name == wanted) exact.push_back(i);
        else if (bare_name(phrases[i].name) == wanted) bare.push_back(i);
    }
    // A full match wins over bare names: with phrases "tune" and "tune(120)", the text "tune"
    // picks the first and is not ambiguous.
    const std::vector<size_t>& matches = exact.empty() ? bare : exact;
    if (matches.size() == 1) {
        index = matches[0];
        return true;
    }
    const std::string shown = shown_phrase_name(wanted);
    if (!matches.empty()) {
        messages.push_back(shown + " names " + std::to_string(matches.size()) + " phrases: " +
                           name_list(phrases, matches) + "; pick one by its index");
        return false;
    }
    std::vector<size_t> all;
    for (size_t i = 0; i < count; ++i) all.push_back(i);
    messages.push_back("no phrase named " + shown);
    messages.push_back(count == 0 ? "the image has no phrases" : "the phrases are " + name_list(phrases, all));
    return false;
}
