// The symbol table: scoped keys, buckets, declarations, string arguments.
#include "symbols.h"

#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "scanner.h"
#include "syntax_tree.h"

namespace {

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
