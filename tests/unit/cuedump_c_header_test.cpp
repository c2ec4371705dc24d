// cuedump's C names: the escape of phrase names is reversible, so names
// that differ give identifiers that differ, and none ends in _ADDRESS.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "c_header.h"

namespace {

TEST(CHeader, EscapedNamesReadWellAndNeverMeet) {
    struct escape_case {
        std::string name;
        std::string escaped;
    } cases[] = {
        {"say_adpcm()", "say_adpcm"},          // a call without arguments drops "()"
        {"beep(1802)", "beep_L1802_R"},
        {"beep_1802(2)", "beep_1802_L2_R"},    // '_' before a digit stays
        {"beep(1802,2)", "beep_L1802_C2_R"},
        {"BEEP(1802)", "BEEP_L1802_R"},        // case is kept
        {"beep_1802", "beep_1802_N"},          // not a call: _N
        {"beep_1802()", "beep_1802"},
        {"a_B()", "a_UB"},                     // '_' before an upper-case letter is a code
        {"a)()", "a_R_L_R"},                   // would end in _R without its "()": kept whole
        {"a)", "a_R"},
        {"a_", "a_U_N"},
        {"say(\"a b\")", "say_L_Qa_Sb_Q_R"},
        {"say(\"a_b\")", "say_L_Qa_b_Q_R"},
        {"x*/y", "x_X2A_X2Fy_N"},
        {"a_ADDRESS", "a_UADDRESS_N"},
    };
    std::set<std::string> seen;
    for (const escape_case& c : cases) {
        EXPECT_EQ(escaped_c_name(c.name), c.escaped) << c.name;
        EXPECT_TRUE(seen.insert(c.escaped).second) << c.escaped;
        EXPECT_EQ(c.escaped.find("__"), std::string::npos) << c.escaped;
        EXPECT_EQ(c.escaped.find("_A"), std::string::npos) << c.escaped;
    }
}

// Every pair of names over a small alphabet, up to three bytes, escapes to
// different identifiers.
TEST(CHeader, NoTwoShortNamesShareAnIdentifier) {
    const std::string alphabet = "aA1_()N";
    std::set<std::string> names = {""};
    std::set<std::string> frontier = {""};
    for (int length = 1; length <= 4; ++length) {
        std::set<std::string> next;
        for (const std::string& stem : frontier)
            for (char c : alphabet) next.insert(stem + c);
        names.insert(next.begin(), next.end());
        frontier = next;
    }
    std::set<std::string> identifiers;
    for (const std::string& name : names)
        EXPECT_TRUE(identifiers.insert(escaped_c_name(name)).second) << "\"" << name << "\"";
}

}  // namespace
