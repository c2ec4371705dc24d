// Nodes, lists, the symbol table and the script-database dump.
#include <gtest/gtest.h>

#include "capture.h"
#include "scanner.h"
#include "symbols.h"
#include "syntax_tree.h"

namespace {

TEST(SyntaxTree, MakeNodeStampsThePositionAndCopiesText) {
    start_captured_run();
    current_file_name = "song.svs";
    current_line = 12;
    char name[] = "notes";
    syntax_node* node = make_text_node(NODE_LIST_REFERENCE, name, make_constant_node(-3));
    name[0] = 'X';
    EXPECT_STREQ(node->text, "notes");
    EXPECT_STREQ(node->file_name, "song.svs");
    EXPECT_EQ(node->line, 12);
    ASSERT_NE(node->operand1, nullptr);
    EXPECT_EQ(node->operand1->value, -3);
    EXPECT_EQ(node->next, nullptr);
}

TEST(SyntaxTree, AppendLinksChainsAtTheEnd) {
    start_captured_run();
    syntax_node* a = make_constant_node(1);
    syntax_node* b = make_constant_node(2);
    syntax_node* c = make_constant_node(3);
    syntax_node* d = make_constant_node(4);
    EXPECT_EQ(append_node(nullptr, a), a);
    append_node(c, d);
    EXPECT_EQ(append_node(append_node(a, b), c), a);
    int expected = 1;
    for (syntax_node* n = a; n; n = n->next) EXPECT_EQ(n->value, expected++);
    EXPECT_EQ(expected, 5);
}

TEST(SyntaxTree, DumpIndentsChildrenAndShowsTextsAndValues) {
    start_captured_run();
    current_file_name = "song.svs";
    current_line = 2;
    syntax_node* tone = make_node(NODE_PLAYTONE, make_constant_node(-1000));
    syntax_node* call = make_text_node(NODE_SEQUENCE_CALL, "intro", make_text_node(NODE_STRING, "x.wav"));
    syntax_node* length = make_text_node(NODE_LENGTH, "notes");
    syntax_node* bor = make_node(NODE_BITWISE_OR, make_node(NODE_UNARY_MINUS, make_node(NODE_UNARY_NOT, length)));
    append_node(tone, call);
    append_node(tone, bor);
    current_line = 1;
    syntax_node* playlist = make_node(NODE_PROJECT_DEFINITION, tone);
    dump_script_database(playlist);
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
    captured.trace.clear();
    dump_script_database(nullptr);
    EXPECT_EQ(captured.trace, "");
}

TEST(Symbols, KeysSeparateScopesAndBucketsKeepNamesApart) {
    start_captured_run();
    symbol* global = insert_symbol(nullptr, "N");
    symbol* parameter = insert_symbol("S", "N");
    EXPECT_STREQ(global->key, ".N");
    EXPECT_STREQ(parameter->key, "S.N");
    EXPECT_EQ(lookup_symbol("", "N"), global);
    EXPECT_EQ(lookup_symbol("S", "N"), parameter);
    EXPECT_EQ(lookup_symbol("T", "N"), nullptr);
    // ".ab" and ".ba" share a bucket; so do keys whose sums differ by 256.
    symbol* ab = insert_symbol(nullptr, "ab");
    symbol* ba = insert_symbol(nullptr, "ba");
    EXPECT_EQ(symbol_hash(".ab"), symbol_hash(".ba"));
    EXPECT_EQ(lookup_symbol(nullptr, "ab"), ab);
    EXPECT_EQ(lookup_symbol(nullptr, "ba"), ba);
    EXPECT_EQ(symbol_hash(".\x01"), symbol_hash(".\x01\xff\x01"));
    EXPECT_EQ(lookup_symbol(nullptr, nullptr), nullptr);
    EXPECT_EQ(insert_symbol(nullptr, nullptr), nullptr);
    std::string long_name(600, 'x');
    symbol* long_symbol = insert_symbol("S", long_name.c_str());
    EXPECT_EQ(lookup_symbol("S", long_name.c_str()), long_symbol);
    EXPECT_EQ(lookup_symbol("S", std::string(599, 'x').c_str()), nullptr);
}

TEST(Symbols, DeclareSymbolsRefusesASecondDefinition) {
    start_captured_run();
    current_file_name = "a.svs";
    current_line = 3;
    syntax_node* list = make_text_node(NODE_SEQUENCE_DEFINITION, "intro");
    append_node(list, make_text_node(NODE_LIST_DEFINITION, "notes", make_constant_node(1)));
    append_node(list, make_node(NODE_PROJECT_DEFINITION));
    declare_symbols(nullptr, list);
    EXPECT_EQ(kind_of_symbol(lookup_symbol(nullptr, "intro")), SYMBOL_SEQUENCE);
    EXPECT_EQ(kind_of_symbol(lookup_symbol(nullptr, "notes")), SYMBOL_LIST);
    current_line = 9;
    syntax_node* again = make_text_node(NODE_LIST_DEFINITION, "intro", make_constant_node(1));
    EXPECT_EQ(run_status([&] { declare_symbols(nullptr, again); }), ERR_SYMBOL_ALREADY_DEFINED);
    EXPECT_EQ(captured.errors, "ERROR (a.svs;9): Symbol already defined, \"intro\"\n\n");
}

TEST(Symbols, StringArgumentLooksOnlyInTheGivenScope) {
    start_captured_run();
    syntax_node* text = make_text_node(NODE_STRING, "x.wav");
    insert_symbol("S", "file")->definition = text;
    insert_symbol("S", "number");
    insert_symbol(nullptr, "file")->definition = make_text_node(NODE_STRING, "global.wav");
    EXPECT_STREQ(string_argument("S", text), "x.wav");
    EXPECT_STREQ(string_argument("S", make_text_node(NODE_IDENTIFIER, "file")), "x.wav");
    EXPECT_STREQ(string_argument(nullptr, make_text_node(NODE_IDENTIFIER, "file")), "global.wav");
    EXPECT_EQ(string_argument("T", make_text_node(NODE_IDENTIFIER, "file")), nullptr);
    EXPECT_EQ(string_argument("S", make_text_node(NODE_IDENTIFIER, "number")), nullptr);
    EXPECT_EQ(string_argument("S", make_constant_node(1)), nullptr);
    EXPECT_EQ(string_argument("S", nullptr), nullptr);
}

}  // namespace
