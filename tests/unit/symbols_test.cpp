// The symbol table: scoped keys, buckets, declarations, string arguments.
#include "symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "scanner.h"
#include "syntax_tree.h"

namespace {

TEST(Symbols, KeysSeparateScopes) {
    start_captured_run();
    symbol* global = insert_symbol(nullptr, "N");
    symbol* parameter = insert_symbol("S", "N");
    EXPECT_STREQ(global->key, ".N");
    EXPECT_STREQ(parameter->key, "S.N");
    EXPECT_EQ(lookup_symbol("", "N"), global);
    EXPECT_EQ(lookup_symbol("S", "N"), parameter);
    EXPECT_EQ(lookup_symbol("T", "N"), nullptr);
    EXPECT_EQ(lookup_symbol(nullptr, nullptr), nullptr);
    EXPECT_EQ(insert_symbol(nullptr, nullptr), nullptr);
    std::string long_name(600, 'x');
    symbol* long_symbol = insert_symbol("S", long_name.c_str());
    EXPECT_EQ(lookup_symbol("S", long_name.c_str()), long_symbol);
    EXPECT_EQ(lookup_symbol("S", std::string(599, 'x').c_str()), nullptr);
}

// Far more names than the first buckets hold, so that chains share buckets
// and the table doubles several times: every name still finds its own
// symbol, and a name entered twice finds the newer one before and after each
// growth.
TEST(Symbols, CollidingNamesAndGrowthKeepEveryNameAndTheNewestFirst) {
    start_captured_run();
    symbol* first_shadowed = insert_symbol("S", "twice");
    std::vector<symbol*> made;
    symbol* newer = nullptr;
    for (int i = 0; i < 5000; ++i) {
        made.push_back(insert_symbol(i % 2 ? "S" : nullptr, ("n" + std::to_string(i)).c_str()));
        if (i == 300) newer = insert_symbol("S", "twice");
    }
    for (int i = 0; i < 5000; ++i) {
        std::string name = "n" + std::to_string(i);
        ASSERT_EQ(lookup_symbol(i % 2 ? "S" : nullptr, name.c_str()), made[static_cast<size_t>(i)]) << name;
        ASSERT_EQ(lookup_symbol(i % 2 ? nullptr : "S", name.c_str()), nullptr) << name;
    }
    ASSERT_NE(newer, first_shadowed);
    EXPECT_EQ(lookup_symbol("S", "twice"), newer);
    // A fresh run starts from an empty table.
    start_captured_run();
    EXPECT_EQ(lookup_symbol("S", "n1"), nullptr);
}

TEST(Symbols, DeclareSymbolsRefusesASecondDefinition) {
    start_captured_run();
    current_file_name = "a.svs";
    current_line = 3;
    syntax_node* list = make_text_node(NODE_SEQUENCE_DEFINITION, "intro");
    append_node(list, make_text_node(NODE_LIST_DEFINITION, "notes", make_constant_node(1)));
    append_node(list, make_node(NODE_PROJECT_DEFINITION));
    declare_symbols(nullptr, list);
    EXPECT_EQ(lookup_symbol(nullptr, "intro")->definition, list);
    EXPECT_EQ(lookup_symbol(nullptr, "notes")->definition, list->next);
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
