// Phrase names read back into calls whose text cuegen makes the same.
#include "call_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct name_case {
    std::string name;
    bool valid;
    std::vector<size_t> counts;  // argument counts that give the name (the first few)
};

TEST(CallText, WhichCallsGiveAName) {
    const name_case cases[] = {
        {"intro()", true, {0}},
        {"tune(3,\"x\")", true, {2}},
        {"u(\"a\",\"b\")", true, {1, 2}},
        {"u(-2147483648,notes)", true, {2}},
        {"u(\"\")", true, {1}},
        {"u(\"a,b\",\"\",1)", true, {2, 3}},
        {"u(007)", false, {}},
        {"u(-0)", false, {}},
        {"u(2147483648)", false, {}},
        {"u(,1)", false, {}},
        {"u(1,)", false, {}},
        {"u(while)", false, {}},
        {"while()", false, {}},
        {"u(1", false, {}},
        {"u(1 )", false, {}},
        {"9u()", false, {}},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        call_shape shape;
        ASSERT_EQ(parse_call_name(c.name, shape), c.valid);
        if (!c.valid) continue;
        for (size_t k : c.counts) EXPECT_TRUE(shape.counts.test(k)) << k;
        EXPECT_EQ(shape.counts.count(), c.counts.size());
        for (size_t k : c.counts) EXPECT_EQ(call_text(shape.sequence, call_arguments(shape, k)), c.name) << k;
    }
}

TEST(CallText, NamesCutTo255BytesComeBackInTheirFirst255) {
    const std::string names[] = {
        "s(\"" + std::string(300, 'x'),                 // cut inside a string
        "s(1," + std::string(251, '9'),                 // cut inside a number too long to be one: no call
        "s(\"" + std::string(249, 'y') + "\",-",        // cut after a minus sign
        "s(\"" + std::string(250, 'y') + "\",",          // cut after a comma
        "n(" + std::string(253, 'l'),                   // cut inside a list name
        std::string(255, 'q'),                          // cut inside the sequence name
    };
    for (const std::string& full : names) {
        ASSERT_GE(full.size(), 255u);
        const std::string name = full.substr(0, 255);
        SCOPED_TRACE(name);
        call_shape shape;
        if (!parse_call_name(name, shape)) {
            EXPECT_EQ(full[2], '1');  // only the overlong number has no call
            continue;
        }
        EXPECT_TRUE(shape.cut);
        size_t count = 0;
        while (!shape.counts.test(count)) ++count;
        for (size_t k : {count, count + 2}) {
            const std::string text = call_text(shape.sequence, call_arguments(shape, k));
            EXPECT_EQ(text.substr(0, 255), name) << k;
        }
    }
}

TEST(CallText, ArgumentsAsScriptSource) {
    EXPECT_EQ(argument_source({ARG_NUMBER, "-5"}), "-5");
    EXPECT_EQ(argument_source({ARG_NUMBER, "-2147483648"}), "(-2147483647 - 1)");
    EXPECT_EQ(argument_source({ARG_LIST, "notes"}), "notes");
    EXPECT_EQ(argument_source({ARG_STRING, "a\"$\n{b"}), "\"a$\"$$$^{b\"");
}

}  // namespace
