// The symbol table: scoped keys, buckets, declarations, string arguments.
#include "symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compilation.h"
#include "syntax_tree.h"

namespace {

// Each test starts a captured run with a fresh compilation.
class Symbols : public ::testing::Test {
protected:
    // The framework builds a new fixture object for each test, so the symbols and the tree nodes
    // of one test are gone before the next begins. Both live inside this compilation.
    compilation unit;
    void SetUp() override { start_captured_run(); }
};

TEST_F(Symbols, KeysSeparateScopes) {
    symbol* global = insert_symbol(unit.symbols, unit.tree, nullptr, "N");
    symbol* parameter = insert_symbol(unit.symbols, unit.tree, "S", "N");
    // A key is the scope, a dot and the name. A null scope counts as empty, which is why the
    // lookup with "" below finds the symbol entered with nullptr.
    EXPECT_STREQ(global->key, ".N");
    EXPECT_STREQ(parameter->key, "S.N");
    EXPECT_EQ(lookup_symbol(unit.symbols, "", "N"), global);
    EXPECT_EQ(lookup_symbol(unit.symbols, "S", "N"), parameter);
    // A lookup in an unknown scope gives null even though a global N exists: there is no fallback
    // to the global scope.
    EXPECT_EQ(lookup_symbol(unit.symbols, "T", "N"), nullptr);
    EXPECT_EQ(lookup_symbol(unit.symbols, nullptr, nullptr), nullptr);
    EXPECT_EQ(insert_symbol(unit.symbols, unit.tree, nullptr, nullptr), nullptr);
    // A 600-character name would show a key cut to some shorter length, since the 599-character
    // name would then find the same symbol.
    std::string long_name(600, 'x');
    symbol* long_symbol = insert_symbol(unit.symbols, unit.tree, "S", long_name.c_str());
    EXPECT_EQ(lookup_symbol(unit.symbols, "S", long_name.c_str()), long_symbol);
    EXPECT_EQ(lookup_symbol(unit.symbols, "S", std::string(599, 'x').c_str()), nullptr);
}

// Far more names than the first buckets hold, so that chains share buckets
// and the table doubles several times: every name still finds its own
// symbol, and a name entered twice finds the newer one before and after each
// growth.
TEST_F(Symbols, CollidingNamesAndGrowthKeepEveryNameAndTheNewestFirst) {
    // This first "twice" goes in ahead of the loop and the second at i = 300, so thousands of
    // later names make the table grow while both are in it. Moving the chains must not reverse
    // their order, or the older symbol would surface.
    symbol* first_shadowed = insert_symbol(unit.symbols, unit.tree, "S", "twice");
    std::vector<symbol*> made;
    symbol* newer = nullptr;
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "n" + std::to_string(i);
        // Odd numbers go to scope S and even ones to the global scope, so n1 is stored as S.n1 and
        // n2 as .n2. The second loop can then check that asking in the opposite scope finds
        // nothing.
        made.push_back(insert_symbol(unit.symbols, unit.tree, i % 2 ? "S" : nullptr, name.c_str()));
        if (i == 300) newer = insert_symbol(unit.symbols, unit.tree, "S", "twice");
    }
    for (int i = 0; i < 5000; ++i) {
        std::string name = "n" + std::to_string(i);
        // Compares pointers, not contents: growth may relink the symbols but must leave them at
        // the address that insert_symbol returned.
        ASSERT_EQ(lookup_symbol(unit.symbols, i % 2 ? "S" : nullptr, name.c_str()), made[static_cast<size_t>(i)])
            << name;
        ASSERT_EQ(lookup_symbol(unit.symbols, i % 2 ? nullptr : "S", name.c_str()), nullptr) << name;
    }
    ASSERT_NE(newer, first_shadowed);
    EXPECT_EQ(lookup_symbol(unit.symbols, "S", "twice"), newer);
    // A fresh compilation starts from an empty table.
    compilation fresh;
    // n1 has an odd number and was entered in scope S of the other compilation, so a table shared
    // between compilations would find it here.
    EXPECT_EQ(lookup_symbol(fresh.symbols, "S", "n1"), nullptr);
}

TEST_F(Symbols, DeclareSymbolsRefusesASecondDefinition) {
    const source_position at{"a.svs", 3};
    // declare_symbols follows the next links, so the three definitions form one list. The last has
    // no name, and the walk has to cope with that.
    syntax_node* list = make_text_node(unit.tree, at, NODE_SEQUENCE_DEFINITION, "intro");
    list->next = make_text_node(unit.tree, at, NODE_LIST_DEFINITION, "notes", make_constant_node(unit.tree, at, 1));
    list->next->next = make_node(unit.tree, at, NODE_PROJECT_DEFINITION);
    declare_symbols(unit.symbols, unit.tree, nullptr, list);
    // The definition is the very node passed in, not a copy, so the tree must live as long as its
    // symbols are used.
    EXPECT_EQ(lookup_symbol(unit.symbols, nullptr, "intro")->definition, list);
    EXPECT_EQ(lookup_symbol(unit.symbols, nullptr, "notes")->definition, list->next);
    const source_position later{"a.svs", 9};
    syntax_node* again =
        make_text_node(unit.tree, later, NODE_LIST_DEFINITION, "intro", make_constant_node(unit.tree, later, 1));
    EXPECT_EQ(run_status([&] { declare_symbols(unit.symbols, unit.tree, nullptr, again); }),
              ERR_SYMBOL_ALREADY_DEFINED);
    EXPECT_EQ(captured.errors, "ERROR (a.svs;9): Symbol already defined, \"intro\"\n\n");
}

TEST_F(Symbols, StringArgumentLooksOnlyInTheGivenScope) {
    syntax_node* text = make_text_node(unit.tree, {}, NODE_STRING, "x.wav");
    insert_symbol(unit.symbols, unit.tree, "S", "file")->definition = text;
    // This symbol gets no definition, unlike the two named "file", so that an identifier can
    // resolve to a symbol and still yield no string.
    insert_symbol(unit.symbols, unit.tree, "S", "number");
    insert_symbol(unit.symbols, unit.tree, nullptr, "file")->definition =
        make_text_node(unit.tree, {}, NODE_STRING, "global.wav");
    // A string node gives its own text without a lookup; an identifier node is looked up and gives
    // the text of the string node that defines it.
    EXPECT_STREQ(string_argument(unit.symbols, "S", text), "x.wav");
    EXPECT_STREQ(string_argument(unit.symbols, "S", make_text_node(unit.tree, {}, NODE_IDENTIFIER, "file")), "x.wav");
    EXPECT_STREQ(string_argument(unit.symbols, nullptr, make_text_node(unit.tree, {}, NODE_IDENTIFIER, "file")),
                 "global.wav");
    // Null is the answer in each of these cases: a name known just in other scopes, a symbol
    // without a definition, a constant, and no node at all.
    EXPECT_EQ(string_argument(unit.symbols, "T", make_text_node(unit.tree, {}, NODE_IDENTIFIER, "file")), nullptr);
    EXPECT_EQ(string_argument(unit.symbols, "S", make_text_node(unit.tree, {}, NODE_IDENTIFIER, "number")), nullptr);
    EXPECT_EQ(string_argument(unit.symbols, "S", make_constant_node(unit.tree, {}, 1)), nullptr);
    EXPECT_EQ(string_argument(unit.symbols, "S", nullptr), nullptr);
}

}  // namespace
