// Reads a case file into its cases; every line that is not part of the
// format is reported with the file's name and the line's number.
#include "case_file.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>

#include "fixtures.h"

namespace {

struct block_kind_row {
    block_kind kind;
    const char* name;
};

// Searched by name when a header is read and by kind when block_kind_name writes one back, so a
// new block kind needs a row here to work in both directions.
const block_kind_row block_kinds[] = {
    {BLOCK_FILE, "file"},         {BLOCK_FILE_HEX, "file-hex"},     {BLOCK_WAV, "wav"},
    {BLOCK_STDOUT, "stdout"},     {BLOCK_STDOUT_RAW, "stdout-raw"}, {BLOCK_STDERR, "stderr"},
    {BLOCK_STDERR_RAW, "stderr-raw"}, {BLOCK_OUTPUT, "output"},     {BLOCK_OUTPUT_HEX, "output-hex"},
    {BLOCK_STDOUT_HEX, "stdout-hex"},
};

// Decides where a block is stored: input kinds belong to the whole case, the others to the run
// being described when they appear.
bool is_input(block_kind kind) { return kind == BLOCK_FILE || kind == BLOCK_FILE_HEX || kind == BLOCK_WAV; }

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string trimmed(const std::string& text) {
    size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// Reads the lines of one file and keeps the parser's position.
class parser {
public:
    explicit parser(case_file& file) : file_(file) {}

    // Line numbers are 1-based while the vector index is 0-based. A block still open after the
    // last line is closed here, which reports it as unterminated.
    void parse() {
        for (size_t i = 0; i < file_.lines.size(); ++i) line(static_cast<int>(i) + 1, file_.lines[i]);
        if (block_) end_block(false, static_cast<int>(file_.lines.size()));
    }

private:
    case_file& file_;
    // Points into a vector element, so nothing may be added to that vector, or to the runs or
    // cases that own it, while a block is open. line() keeps to this by closing the open block
    // before it starts a case, block or directive.
    block* block_ = nullptr;  // the open block, or none
    bool block_is_input_ = false;
    bool program_given_ = false, args_given_ = false;
    block ignored_;  // the body of an unknown block

    // Errors are collected rather than thrown, so one pass reports them all. They go to the latest
    // case, or to the file while no case exists yet.
    void error(int number, const std::string& what) {
        std::string text = file_.path + ":" + std::to_string(number) + ": " + what;
        if (file_.cases.empty()) file_.errors.push_back(text);
        else file_.cases.back().errors.push_back(text);
    }

    void end_block(bool seen_end, int number) {
        if (!seen_end)
            error(block_->first_line, "block without \"--- end\" (the file ends or another header follows at line " +
                                          std::to_string(number) + ")");
        block_->last_line = number;
        // line() ends each content line with '\n', so removing one character drops exactly the
        // final line end. A block without content lines stays empty.
        if (block_->noeol && !block_->text.empty()) block_->text.pop_back();
        // The runner inserts missing expectations after the run's last_line. Input blocks, and
        // unknown ones that are treated as input, do not move that point.
        if (!block_is_input_) file_.cases.back().runs.back().last_line = number;
        block_ = nullptr;
    }

    void line(int number, const std::string& text) {
        bool header = starts_with(text, "=== ") || starts_with(text, "--- ");
        if (block_) {
            // Must be tested before the general header case, because "--- end" also begins with
            // "--- ".
            if (text == "--- end") {
                end_block(true, number);
                return;
            }
            if (!header) {
                block_->text += text;
                block_->text += '\n';
                return;
            }
            // Another header closes the block with an error, and the same line is then handled
            // below as the header it is. Content lines therefore cannot begin with "=== " or "---
            // ".
            end_block(false, number);
        }
        if (starts_with(text, "=== ")) {
            start_case(number, text.substr(4));
        } else if (trimmed(text).empty() || text[0] == '#') {
            // blank lines and comments outside blocks
        } else if (file_.cases.empty()) {
            error(number, "text before the first case: [" + text + "]");
        } else if (starts_with(text, "--- ")) {
            start_block(number, text.substr(4));
        } else {
            directive(number, text);
        }
    }

    // Each case starts with one run of cuegen, so runs.back() is valid for all directives and
    // blocks that follow. The given flags stay false, which lets a later "program:" replace the
    // default without an error.
    void start_case(int number, const std::string& name) {
        test_case c;
        c.name = name;
        c.line = number;
        c.runs.emplace_back();
        c.runs.back().program = "cuegen";
        c.runs.back().line = number;
        c.runs.back().last_line = number;
        file_.cases.push_back(c);
        program_given_ = args_given_ = false;
    }

    void start_block(int number, std::string header) {
        block b;
        b.first_line = number;
        // The suffix is cut before the header is split, so it does not end up in the argument:
        // "file a.txt noeol" gives kind "file", argument "a.txt" and noeol set.
        if (header.size() >= 6 && header.compare(header.size() - 6, 6, " noeol") == 0) {
            b.noeol = true;
            header.resize(header.size() - 6);
        }
        size_t space = header.find(' ');
        std::string kind = header.substr(0, space);
        b.arg = space == std::string::npos ? "" : header.substr(space + 1);
        const block_kind_row* row = nullptr;
        for (const block_kind_row& r : block_kinds)
            if (kind == r.name) row = &r;
        if (!row) {
            error(number, "unknown block \"--- " + kind + "\"");
            ignored_ = b;  // its body is read and dropped
            block_ = &ignored_;
            block_is_input_ = true;
            return;
        }
        b.kind = row->kind;
        block_is_input_ = is_input(b.kind);
        bool names_file = b.kind != BLOCK_STDOUT && b.kind != BLOCK_STDOUT_RAW && b.kind != BLOCK_STDOUT_HEX &&
                          b.kind != BLOCK_STDERR && b.kind != BLOCK_STDERR_RAW;
        // The block is stored even after this error, so its body is consumed as content and does
        // not cause further errors line by line.
        if (names_file && first_name(b.arg).empty()) error(number, "\"--- " + kind + "\" needs a file name");
        test_case& c = file_.cases.back();
        std::vector<block>& list = block_is_input_ ? c.inputs : c.runs.back().expected;
        list.push_back(b);
        block_ = &list.back();
    }

    void directive(int number, const std::string& text) {
        test_case& c = file_.cases.back();
        run_spec& run = c.runs.back();
        size_t colon = text.find(':');
        std::string name = colon == std::string::npos ? text : text.substr(0, colon);
        std::string value = colon == std::string::npos ? "" : trimmed(text.substr(colon + 1));
        // Only reports the repetition; the caller still stores the later value.
        auto once = [&](bool& given) {
            if (given) error(number, "a second \"" + name + ":\" for the same run");
            given = true;
        };
        if (colon == std::string::npos) {
            error(number, "unknown line: [" + text + "]");
            return;
        } else if (name == "args") {
            once(args_given_);
            // Kept untrimmed, unlike the other values, because split_args handles spacing itself
            // and an escaped space at the end would lose its meaning if trimmed.
            run.args = text.substr(colon + 1);
        } else if (name == "program") {
            once(program_given_);
            run.program = value;
        } else if (name == "status") {
            try {
                size_t used = 0;
                run.status = std::stoi(value, &used);
                // stoi stops at the first character that is not a digit: for "12x" it returns 12
                // with used = 1 + 1 = 2, not 3. The throw sends that case to the same handler as
                // text with no number or one out of range.
                if (used != value.size()) throw std::invalid_argument(value);
            } catch (const std::exception&) {
                error(number, "status: not a number: [" + value + "]");
            }
            // The line number doubles as the given flag. It is 0 in each new run, so "then:" has
            // nothing to reset for it.
            if (run.status_line) error(number, "a second \"status:\" for the same run");
            run.status_line = number;
        } else if (name == "absent") {
            if (value.empty()) error(number, "absent: needs a file name");
            run.absent.push_back(value);
        } else if (name == "then") {
            if (value.empty()) error(number, "then: needs a program");
            // Growing the vector may move its elements and leave `run` dangling, so from here on
            // the new run is reached through c.runs.back().
            c.runs.emplace_back();
            c.runs.back().program = value;
            c.runs.back().line = number;
            // "then:" already names the program, so a "program:" line after it counts as a second
            // one, while "args:" may be given again.
            program_given_ = true;
            args_given_ = false;
        } else if (name == "link" || name == "symlink") {
            std::istringstream words(value);
            file_link link;
            link.symbolic = name == "symlink";
            if (!(words >> link.name >> link.target)) error(number, name + ": needs a new name and a target");
            c.links.push_back(link);
        } else if (name == "no-trace-rerun") {
            if (value.empty()) error(number, "no-trace-rerun: needs a reason");
            // The runner takes an empty reason to mean that the directive is absent, so a
            // placeholder records that it was there.
            c.untraced_reason = value.empty() ? "?" : value;
        } else {
            error(number, "unknown directive \"" + name + ":\"");
            return;
        }
        // Reads runs.back() afresh so that "then:" marks the new run. As a 0-based index this
        // 1-based number is the line after the directive: with 12, new text goes in before
        // lines[12], the 13th line.
        c.runs.back().last_line = number;
    }
};

}  // namespace

// An unreadable file gives a result with one error and no cases, so callers must look at errors as
// well as cases.
case_file parse_case_file(const std::string& path) {
    case_file file;
    file.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) file.errors.push_back(path + ": cannot read the file");
    std::string text;
    while (std::getline(in, text)) file.lines.push_back(text);
    parser(file).parse();
    return file;
}

const char* block_kind_name(block_kind kind) {
    for (const block_kind_row& r : block_kinds)
        if (r.kind == kind) return r.name;
    return "?";
}

std::string first_name(const std::string& arg) {
    std::istringstream s(arg);
    std::string name;
    s >> name;
    return name;
}

// "a\nb" gives two lines and sets noeol, "a\n" gives one line and clears it, and empty text gives
// no lines and clears it. The pointer is written unconditionally, so it must not be null.
std::vector<std::string> text_lines(const std::string& text, bool* noeol) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    *noeol = start < text.size();
    if (*noeol) lines.push_back(text.substr(start));
    return lines;
}

// Each word becomes one byte, so bytes must be separated by whitespace: "0A FF" gives 10 and 255.
// Line ends count as separators too.
std::vector<uint8_t> parse_hex(const std::string& text) {
    std::vector<uint8_t> out;
    std::istringstream s(text);
    std::string word;
    while (s >> word) out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

namespace {

// The bytes of a generated WAV file: its layout from the header, samples from the body.
std::vector<uint8_t> make_wav_block(const block& b) {
    // Fields without an option in the header keep the defaults of wav_layout. The samples come
    // from the body whether or not "length" is given.
    wav_layout layout;
    std::istringstream opts(b.arg);
    std::string word;
    opts >> word;  // the file name
    while (opts >> word) {
        size_t eq = word.find('=');
        std::string key = word.substr(0, eq);
        long long value = std::stoll(word.substr(eq + 1));
        if (key == "channels") layout.channels = static_cast<uint16_t>(value);
        else if (key == "rate") layout.rate = static_cast<uint32_t>(value);
        else if (key == "bits") layout.bits = static_cast<uint16_t>(value);
        else if (key == "format") layout.format_tag = static_cast<uint16_t>(value);
        else if (key == "fmt") layout.fmt_size = static_cast<uint32_t>(value);
        else if (key == "length") layout.data_length = value;
    }
    std::vector<int16_t> samples;
    std::istringstream body(b.text);
    long long s;
    while (body >> s) samples.push_back(static_cast<int16_t>(s));
    return make_wav(samples, layout);
}

}  // namespace

void write_case_inputs(const test_case& c, const std::string& dir) {
    for (const block& b : c.inputs) {
        std::string path = dir + "/" + first_name(b.arg);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (b.kind == BLOCK_FILE) write_text_file(path, b.text);
        else if (b.kind == BLOCK_FILE_HEX) write_file(path, parse_hex(b.text));
        else write_file(path, make_wav_block(b));
    }
    // Links come after all files because a hard link needs its target to exist. A hard link's
    // target is looked up under `dir`, while a symbolic link stores the target text as written, to
    // be resolved from the link's own folder.
    for (const file_link& link : c.links) {
        std::filesystem::path path = std::filesystem::path(dir) / link.name;
        std::filesystem::create_directories(path.parent_path());
        if (link.symbolic) std::filesystem::create_symlink(link.target, path);
        else std::filesystem::create_hard_link(std::filesystem::path(dir) / link.target, path);
    }
}
