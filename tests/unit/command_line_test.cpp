// The command-line reader: what each argument turns into, values attached or
// following, "--", and the three ways an option can be wrong.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const option_row rows[] = {
    {1, 'c', "channel", true},
    {2, 'q', "quiet", false},
    {3, 0, "no-trim", false},   // long form only
    {4, 'a', nullptr, true},    // short form only
};

// Every argument the reader reports, one "; "-separated item each.
std::string read_all(std::vector<std::string> texts) {
    std::vector<char*> arguments;
    for (std::string& text : texts) arguments.push_back(text.data());
    command_line_reader reader{rows, arguments};
    command_line_argument argument;
    std::string out;
    while (read_argument(reader, argument)) {
        if (!out.empty()) out += "; ";
        switch (argument.kind) {
        case ARGUMENT_POSITIONAL: out += "pos " + std::string(argument.text); break;
        case ARGUMENT_OPTION:
            out += option_name(argument);
            if (argument.row->takes_value) out += (argument.attached ? "=" : " ") + std::string(argument.value);
            break;
        case ARGUMENT_UNKNOWN: out += "unknown " + std::string(argument.text); break;
        case ARGUMENT_UNWANTED_VALUE: out += "unwanted " + std::string(argument.text); break;
        case ARGUMENT_MISSING_VALUE: out += "missing " + option_name(argument); break;
        }
    }
    return out;
}

TEST(CommandLineReader, TurnsEachArgumentIntoWhatItIs) {
    const struct {
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {{}, ""},
        {{"in", "-", "out"}, "pos in; pos -; pos out"},
        {{"-c2", "-c", "3", "--channel=4", "--channel", "5"}, "-c=2; -c 3; --channel=4; --channel 5"},
        // The next argument is the value whatever it looks like.
        {{"-c", "-q", "--channel", "--"}, "-c -q; --channel --"},
        {{"--channel=", "-c", ""}, "--channel=; -c "},
        {{"-q", "--quiet", "--no-trim", "-a16", "-a=16"}, "-q; --quiet; --no-trim; -a=16; -a==16"},
        // "--" is consumed once; after it everything is positional.
        {{"-q", "--", "-q", "--", "--channel=1"}, "-q; pos -q; pos --; pos --channel=1"},
        {{"-x", "--chan", "--=1", "--a", "---"}, "unknown -x; unknown --chan; unknown --=1; unknown --a; unknown ---"},
        {{"-qx", "--quiet=", "--no-trim=yes"}, "unwanted -qx; unwanted --quiet=; unwanted --no-trim=yes"},
        {{"-q", "-c"}, "-q; missing -c"},
        {{"--channel"}, "missing --channel"},
        {{"in", "-a"}, "pos in; missing -a"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " '" + a + "'";
        EXPECT_EQ(read_all(c.arguments), c.expected) << shown;
    }
}

}  // namespace
