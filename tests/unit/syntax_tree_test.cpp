// Nodes, lists and the script-database dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "compilation.h"
#include "fixtures.h"
#include "syntax_tree.h"

namespace {

// Each test starts a captured run with a fresh compilation.
class SyntaxTree : public ::testing::Test {
protected:
    // Owns the tree that the nodes are made in; a new fixture object for each test means that no
    // node outlives its test.
    compilation unit;
    void SetUp() override { start_captured_run(); }
};

TEST_F(SyntaxTree, MakeNodeStampsThePositionAndCopiesText) {
    const source_position at{"song.svs", 12};
    // A writable array rather than a literal, because the test overwrites it after the node is
    // made. A node that kept the pointer would then show "Xotes".
    char name[] = "notes";
    syntax_node* node = make_text_node(unit.tree, at, NODE_LIST_REFERENCE, name, make_constant_node(unit.tree, at, -3));
    name[0] = 'X';
    EXPECT_STREQ(node->text, "notes");
    EXPECT_STREQ(node_file_name(unit.tree, node), "song.svs");
    EXPECT_EQ(node->line, 12);
    ASSERT_NE(node->operand1, nullptr);
    EXPECT_EQ(node->operand1->value, -3);
    EXPECT_EQ(node->next, nullptr);
}

TEST_F(SyntaxTree, ExtendListLinksNodesAtTheEnd) {
    syntax_node* a = make_constant_node(unit.tree, {}, 1);
    syntax_node* b = make_constant_node(unit.tree, {}, 2);
    syntax_node* c = make_constant_node(unit.tree, {}, 3);
    syntax_node* d = make_constant_node(unit.tree, {}, 4);
    // Adding null to an empty list leaves it empty, so a caller can pass on an absent node without
    // testing for it.
    node_list list = extend_list(node_list{}, nullptr);
    EXPECT_EQ(list.first, nullptr);
    list = extend_list(list, a);
    EXPECT_EQ(list.first, a);
    // The null in the middle must be skipped without cutting the chain or moving last. It needs
    // the cast because all elements of the braced list must have the same type.
    for (syntax_node* n : {b, static_cast<syntax_node*>(nullptr), c, d}) list = extend_list(list, n);
    EXPECT_EQ(list.first, a);
    EXPECT_EQ(list.last, d);
    int expected = 1;
    for (syntax_node* n = a; n; n = n->next) EXPECT_EQ(n->value, expected++);
    // The counter ends at 5 just when four nodes were visited, so a lost node or a chain that ends
    // early fails here.
    EXPECT_EQ(expected, 5);
}

// A script as tools write them: a long list (16 entries a line) walked by
// index, and a long run of statements. The dump and the trace must show
// every node in source order with its own line.
TEST_F(SyntaxTree, LongListsKeepTheirOrderAndLines) {
    constexpr int count = 1000;
    // Gives values from 100 to 3099, as the remainder is taken before 100 is added: k = 1 gives
    // 137 and k = 100 gives 3700 % 3000 + 100 = 800. Neighbouring entries differ, so a swapped
    // order shows.
    auto value = [](int k) { return 100 + k * 37 % 3000; };
    std::string script = "# list notes [";
    for (int k = 0; k < count; ++k) {
        // Appended piece by piece: a literal + a temporary draws a false -Wrestrict from GCC 12.
        script += k % 16 == 0 ? "\n" : " ";
        script += std::to_string(value(k));
        script += k + 1 < count ? "," : "";
    }
    const int list_end = 3 + (count - 1) / 16;  // the line of "]"
    script += "\n]\nsequence melody\n";
    const int first_tone = list_end + 2;
    // The tones play the list backwards, starting with value(999) = 1063, so they cannot be
    // mistaken for the tones that the loop plays from the list later.
    for (int k = 0; k < count; ++k) script += "playtone(" + std::to_string(value(count - 1 - k)) + ");\n";
    const int walk = first_tone + count + 2;  // the loop body's line
    script += "i = 0;\nwhile i < length(notes)\nplaytone(notes[i]); i++;\nend\nstop;\nend\n"
              "playlist\naddrwidth = 24;\nmemsize = 1048576;\nmelody;\nend\n";
    const std::string folder = std::filesystem::temp_directory_path() / ("long_lists_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string input = folder + "/s.svs", output = folder + "/s.svi";
    ASSERT_TRUE(write_text_file(input, script));

    compile_options& options = start_captured_run();
    // The options hold plain pointers into these strings, so input and output must stay alive and
    // unchanged until compile_script returns.
    options.input_file = input.c_str();
    options.output_file = output.c_str();
    options.show_database = true;
    options.trace = true;
    EXPECT_EQ(run_status([&] { compile_script(unit, &options); }), -1000) << captured.errors;
    // The folder can go now: the checks below use just the captured text.
    std::filesystem::remove_all(folder);

    // The dump lines one level down (list entries, the sequence's statements)
    // and the trace lines of list reads and tones, in order.
    std::vector<std::string> dump_entries, dump_tones, traced_entries, traced_tones;
    std::istringstream lines(captured.trace);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests how the line starts. A node one level deeper has six spaces,
        // so the constants under the tones and the tone inside the loop do not match.
        if (line.rfind("   Constant", 0) == 0) dump_entries.push_back(line);
        if (line.rfind("   Playtone", 0) == 0) dump_tones.push_back(line);
        if (line.find(": notes[") != std::string::npos) traced_entries.push_back(line);
        if (line.find(": playtone(") != std::string::npos) traced_tones.push_back(line);
    }
    ASSERT_EQ(dump_entries.size(), size_t{count});
    ASSERT_EQ(dump_tones.size(), size_t{count});
    ASSERT_EQ(traced_entries.size(), size_t{count});
    // The trace follows execution, not the source: 1000 tones written out plus 1000 rounds of the
    // loop. The dump shows the loop's tone once, at a deeper level.
    ASSERT_EQ(traced_tones.size(), size_t{2 * count});
    for (int k = 0; k < count; ++k) {
        const std::string at = input + ":" + std::to_string(first_tone + k);
        EXPECT_EQ(dump_entries[k], "   Constant (" + input + ":" + std::to_string(2 + k / 16) + ") " +
                                       std::to_string(value(k)));
        EXPECT_EQ(dump_tones[k], "   Playtone (" + at + ")");
        EXPECT_EQ(traced_tones[k], at + ": playtone(" + std::to_string(value(count - 1 - k)) + ");");
        EXPECT_EQ(traced_entries[k], input + ":" + std::to_string(walk) + ": notes[" + std::to_string(k) +
                                         "] -> " + std::to_string(value(k)));
        // The second half of the traced tones comes from the loop, so they share one line number
        // and run through the list forwards.
        EXPECT_EQ(traced_tones[count + k], input + ":" + std::to_string(walk) + ": playtone(" +
                                               std::to_string(value(k)) + ");");
    }
    // Builds ":1068: length(notes) -> 1000", the line of the while condition. It is searched for
    // as part of the trace because the file name comes before it.
    std::string length_line = ":";
    length_line += std::to_string(walk - 1);
    length_line += ": length(notes) -> ";
    length_line += std::to_string(count);
    EXPECT_NE(captured.trace.find(length_line), std::string::npos);
}

TEST_F(SyntaxTree, DumpIndentsChildrenAndShowsTextsAndValues) {
    const source_position at{"song.svs", 2};
    syntax_node* tone = make_node(unit.tree, at, NODE_PLAYTONE, make_constant_node(unit.tree, at, -1000));
    syntax_node* call =
        make_text_node(unit.tree, at, NODE_SEQUENCE_CALL, "intro", make_text_node(unit.tree, at, NODE_STRING, "x.wav"));
    syntax_node* length = make_text_node(unit.tree, at, NODE_LENGTH, "notes");
    // Three operators nested in one another, so that the length node ends up four levels below the
    // project and the indent is tested beyond the first step.
    syntax_node* bor = make_node(unit.tree, at, NODE_BITWISE_OR,
                                 make_node(unit.tree, at, NODE_UNARY_MINUS, make_node(unit.tree, at, NODE_UNARY_NOT, length)));
    tone->next = call;
    call->next = bor;
    // The project has tone as its operand; call and bor hang on tone's next link. Siblings linked
    // this way must appear at the same indent, while operands move three spaces to the right.
    syntax_node* playlist = make_node(unit.tree, source_position{"song.svs", 1}, NODE_PROJECT_DEFINITION, tone);
    dump_script_database(unit.tree, playlist);
    // Each entry starts with a line break instead of ending with one, and two more close the dump.
    // The comparison is exact, including the spelling "BItwise OR". The length node shows no text
    // although it was made with "notes".
    EXPECT_EQ(captured.trace,
              "\nInternal Script Database:\n"
              "\nProject Definition (song.svs:1)"
              "\n   Playtone (song.svs:2)"
              "\n      Constant (song.svs:2) -1000"
              "\n   Sequence Call (song.svs:2) \"intro\""
              "\n      String (song.svs:2) \"x.wav\""
              "\n   BItwise OR (song.svs:2)"
              "\n      Unary Minus (song.svs:2)"
              "\n         Unary NOT (song.svs:2)"
              "\n            Length (song.svs:2)"
              "\n\n");
    // The captured trace accumulates, so it is emptied first. A null tree must print nothing, not
    // even the heading.
    captured.trace.clear();
    dump_script_database(unit.tree, nullptr);
    EXPECT_EQ(captured.trace, "");
}

}  // namespace
