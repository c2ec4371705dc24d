// Phrase names as call texts, read back into calls.
#include "call_text.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// The script language's keywords, which cannot be list names.
const char* const keywords[] = {
#define SV_KEYWORD(word, token) word,
#include "script_keywords.def"
#undef SV_KEYWORD
};

bool name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#'; }

// One way an argument can start at a position: where it ends and what it is.
struct token {
    size_t end;             // position after the token's text in `rest`
    call_argument argument; // with any completion applied
};

// The arguments that can start at `at`.
std::vector<token> tokens_at(const call_shape& shape, size_t at) {
    const std::string& s = shape.rest;
    const size_t length = s.size();
    std::vector<token> out;
    auto ends_argument = [&](size_t end) { return end == length || s[end] == ','; };
    if (at >= length) {
        if (shape.cut) out.push_back({length, {ARG_NUMBER, "0"}});  // the cut fell right after a comma
        return out;
    }
    if (s[at] == '"') {
        for (size_t j = at + 1; j < length; ++j)
            if (s[j] == '"' && ends_argument(j + 1)) out.push_back({j + 1, {ARG_STRING, s.substr(at + 1, j - at - 1)}});
        if (shape.cut) out.push_back({length, {ARG_STRING, s.substr(at + 1)}});
    } else if (s[at] == '-' || std::isdigit(static_cast<unsigned char>(s[at]))) {
        size_t end = at + (s[at] == '-');
        while (end < length && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
        std::string text = s.substr(at, end - at);
        if (text == "-" && shape.cut && end == length) text = "-1";
        if (ends_argument(end) && text != "-" && text.size() <= 11) {
            const long long value = std::stoll(text);
            if (value >= INT32_MIN && value <= INT32_MAX && std::to_string(value) == text)
                out.push_back({end, {ARG_NUMBER, text}});
        }
    } else if (name_start(s[at])) {
        size_t end = at + 1;
        while (end < length && name_char(s[end])) ++end;
        const std::string word = s.substr(at, end - at);
        if (ends_argument(end) && !is_keyword(word)) out.push_back({end, {ARG_LIST, word}});
    }
    for (const token& t : out)
        if (t.argument.text.find('\0') != std::string::npos) return {};
    return out;
}

// counts[i]: the argument counts with which rest[i..] can be read.
std::vector<std::bitset<256>> count_table(const call_shape& shape) {
    const size_t length = shape.rest.size();
    std::vector<std::bitset<256>> counts(length + 2);
    for (size_t i = length + 1; i-- > 0;) {
        for (const token& t : tokens_at(shape, i)) {
            if (t.end >= length)
                counts[i].set(1);
            else
                counts[i] |= counts[t.end + 1] << 1;
        }
    }
    return counts;
}

}  // namespace

bool is_keyword(const std::string& word) {
    for (const char* k : keywords)
        if (word == k) return true;
    return false;
}

bool parse_call_name(const std::string& name, call_shape& shape) {
    shape = call_shape{};
    const bool may_be_cut = name.size() >= stored_name_limit;
    const size_t open = name.find('(');
    const std::string sequence = name.substr(0, open);
    if (sequence.empty() || !name_start(sequence[0]) || is_keyword(sequence)) return false;
    for (char c : sequence)
        if (!name_char(c)) return false;
    shape.sequence = sequence;
    if (open == std::string::npos) {
        // Cut inside the sequence name: NAME() gives the stored bytes.
        shape.cut = true;
        shape.counts.set(0);
        return may_be_cut;
    }
    if (name.back() == ')' && name.size() > open + 1) {
        shape.rest = name.substr(open + 1, name.size() - open - 2);
        shape.counts = shape.rest.empty() ? std::bitset<256>(1) : count_table(shape)[0];
        if (shape.counts.any()) return true;
    }
    if (!may_be_cut) return false;
    shape.cut = true;
    shape.rest = name.substr(open + 1);
    shape.counts = shape.rest.empty() ? std::bitset<256>(1) : count_table(shape)[0];
    // After the cut any further arguments may follow.
    size_t lowest = 0;
    while (lowest < 256 && !shape.counts.test(lowest)) ++lowest;
    for (size_t k = lowest; k < 256; ++k) shape.counts.set(k);
    return shape.counts.any();
}

std::vector<call_argument> call_arguments(const call_shape& shape, size_t count) {
    std::vector<call_argument> arguments;
    if (shape.rest.empty()) {
        // No stored arguments: a cut name takes any, all of them zeros.
        arguments.assign(count, {ARG_NUMBER, "0"});
        return arguments;
    }
    const std::vector<std::bitset<256>> counts = count_table(shape);
    // The fewest arguments that read the stored text; a cut text takes zeros after them.
    size_t exact = count;
    while (exact > 0 && !counts[0].test(exact)) --exact;
    size_t at = 0;
    size_t left = exact;
    while (left > 0) {
        for (const token& t : tokens_at(shape, at)) {
            const bool last = t.end >= shape.rest.size();
            if ((last && left == 1) || (!last && left > 1 && counts[t.end + 1].test(left - 1))) {
                arguments.push_back(t.argument);
                at = t.end + 1;
                break;
            }
        }
        --left;
    }
    while (arguments.size() < count) arguments.push_back({ARG_NUMBER, "0"});
    return arguments;
}

std::string call_text(const std::string& sequence, const std::vector<call_argument>& arguments) {
    std::string text = sequence + "(";
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i) text += ',';
        const call_argument& a = arguments[i];
        text += a.kind == ARG_STRING ? "\"" + a.text + "\"" : a.text;
    }
    return text + ")";
}

std::string argument_source(const call_argument& argument) {
    switch (argument.kind) {
    case ARG_NUMBER: return argument.text == "-2147483648" ? "(-2147483647 - 1)" : argument.text;
    case ARG_LIST: return argument.text;
    case ARG_STRING: break;
    }
    std::string out = "\"";
    for (char c : argument.text) {
        if (c == '$')
            out += "$$";
        else if (c == '"')
            out += "$\"";
        else if (c == '\n')
            out += "$^";
        else
            out += c;
    }
    return out + "\"";
}
