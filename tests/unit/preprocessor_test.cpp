// Directives, macro replacement, conditional groups, include files and the
// trace lines of the preprocessor inside the scanner.
#include <gtest/gtest.h>

#include "scanner_test_support.h"

namespace {

using scanner_test::scan;
using scanner_test::scan_result;
using scanner_test::write_script;

// Feeds short scripts to the scanner and compares the tokens, their places, the status and the
// captured messages with expected text. Directives never appear as tokens themselves; they show
// through what they replace, leave out, include or report. The captured messages belong to the
// latest scan, so they are checked before the next one starts. Script files named in #include have
// to be written first.
struct token_case {
    std::string text;
    // Definitions as given on a command line: a bare name, or a name, an equals sign and the
    // replacement text.
    std::vector<std::string> macros;
    // The tokens joined by single blanks, with the value of names, numbers and strings in
    // parentheses.
    const char* tokens;
};

TEST(Preprocessor, DefinesAndMacroReplacement) {
    // Replacement text is scanned again, so A becomes B + 1 and then 2 + 1. Inside a string, ${N}
    // inserts the text of N, and the escapes in inserted text still work: a$$b$^ adds a$b and a
    // line end. Keywords are matched before macros, so defining stop has no effect. A # after
    // other text on its line, or before an unknown word, is an ordinary token.
    const token_case cases[] = {
        {"#define X 5\nX + 1\n", {}, "number(5) + number(1)"},
        {"#define E\n#define B   \t \n#define R   // remark\na E B R b\n", {}, "name(a) name(b)"},
        {"#define S \"a//b\"  // r\nS\n", {}, "string(a//b)"},
        {"#  define   N   7  \n N\n", {}, "number(7)"},
        {"#define M a b\nM M\n", {}, "name(a) name(b) name(a) name(b)"},
        {"#define A B + 1\n#define B 2\nA\n", {}, "number(2) + number(1)"},
        {"#define N abc\n#define T a$$b$^\n\"x${N}y${T}\"\n", {}, "string(xabcya$b\n)"},
        // A quote in the inserted text ends the string.
        {"#define Q \"q\" r\n\"x${Q}\"\n", {}, "string(x) name(q) string( r)"},
        {"#define stop 1\nstop\n", {}, "stop"},
        {"V\n", {"V=\"v\" w"}, "string(v) name(w)"},
        {"a #define X 1\n#definex 1\n#elsewhere\n#\tlist\n", {},
         "name(a) # name(define) name(X) number(1) # name(definex) number(1) # name(elsewhere) # list"},
        {"#define\n", {}, "# name(define)"},
        {"#define H #\nH list\n", {}, "# list"},
    };
    for (const token_case& c : cases) {
        scan_result result = scan(c.text, c.macros);
        // The status of a scan that reached the end of its input without an error.
        EXPECT_EQ(result.status, -1000) << c.text;
        EXPECT_EQ(result.tokens, c.tokens) << c.text;
    }
}

TEST(Preprocessor, ConditionalGroups) {
    // Each #else flips the group again, so with U undefined the parts a, b, c, d are left out,
    // kept, left out and kept. A group inside a kept part is decided on its own: with D defined,
    // the inner #ifndef drops a and keeps b, and c follows.
    const token_case cases[] = {
        {"#ifdef DEBUG\na\n#else\nb\n#endif\n", {"DEBUG"}, "name(a)"},
        {"#ifdef DEBUG\na\n#else\nb\n#endif\n", {}, "name(b)"},
        {"#ifndef DEBUG\na\n#else\nb\n#endif\n", {"DEBUG"}, "name(b)"},
        {"#ifndef DEBUG\na\n#endif\n", {}, "name(a)"},
        {"#ifdef U\na\n#else\nb\n#else\nc\n#else\nd\n#endif\n", {}, "name(b) name(d)"},
        {"#ifdef D\n#ifndef D\na\n#else\nb\n#endif\nc\n#endif\n", {"D"}, "name(b) name(c)"},
        {"  #  ifdef   D  // r\na\n #endif // done\n", {"D"}, "name(a)"},
        // Left-out text may hold anything; nested groups are counted, but a
        // malformed #ifdef opens none, so the next #endif closes the outer one.
        {"#ifdef U\n \"open ' $x {\n#ifdef V\n#else\nx\n#endif\n#ifdef bad! \ny\n#endif\nz\n", {}, "name(z)"},
        // A continuation makes the next line a line start.
        {"#ifdef U\na $\n#endif\nb\n", {}, "name(b)"},
        {"#define X\n#ifdef X\na\n#endif\n#ifndef X\nb\n#endif\n", {}, "name(a)"},
    };
    for (const token_case& c : cases) {
        scan_result result = scan(c.text, c.macros);
        EXPECT_EQ(result.status, -1000) << c.text;
        EXPECT_EQ(result.tokens, c.tokens) << c.text;
    }
}

TEST(Preprocessor, PositionsFollowDirectivesContinuationsAndMacros) {
    scan_result result = scan("#ifdef $\n\n D\na\n#endif\n#define M x $\n y\nb M\n", {"D"});
    EXPECT_EQ(result.tokens, "name(a) name(b) name(x) name(y)");
    EXPECT_EQ(result.places, "t.svs:4 t.svs:8 t.svs:8 t.svs:8");
}

TEST(Preprocessor, RedefinitionWarnings) {
    scan_result result = scan("#define X 5\n#define X $\n 6\nX\n");
    EXPECT_EQ(result.tokens, "number(6)");
    EXPECT_EQ(captured.warnings, "WARNING (t.svs;3): Redefined #define, \"X\"\n");
    // A command-line definition outranks the script's, so X stays 1 and the #define is only
    // reported.
    result = scan("#define X 5\nX\n", {"X=1"});
    EXPECT_EQ(result.tokens, "number(1)");
    EXPECT_EQ(captured.warnings, "WARNING (t.svs;1): Define statement ignored due to command-line definition, \"X\"\n");
    result = scan("#define X 5\nX\n", {});
    // No warning here shows that neither the script's X nor the command-line X of the scans before
    // is still defined.
    EXPECT_EQ(captured.warnings, "");
}

TEST(Preprocessor, DefineTextsHoldAtMost1023Characters) {
    std::string text(1023, 'a');
    // The continuation directly after the name keeps any blank out of the text, so the 1023
    // characters just fit.
    EXPECT_EQ(scan("#define L$\n" + text + "\nL\n").tokens, "name(" + text + ")");
    // The blank after the name belongs to the collected text.
    scan_result result = scan("#define L " + text + "\n");
    // One blank and 1023 characters make 1024, one too many.
    EXPECT_EQ(result.status, ERR_LINE_TOO_LONG);
    EXPECT_EQ(captured.context, "");
}

struct error_case {
    std::string text;
    // Given as plain numbers, so renumbering an error constant makes these cases fail.
    int status;
    const char* error;
    // The line read so far, with the caret under the last character matched: #else has five
    // characters, so four blanks come before the caret. Empty for errors that show no line.
    const char* context;
};

TEST(Preprocessor, ErrorsWithTheirContext) {
    write_script("fine.svs", "x\n");
    // An #endif counts only once its line end is read, so one at the very end of the input still
    // leaves the group open. A macro that names itself runs into the nesting limit instead of
    // looping. The case with a NUL passes its length, 14, because a plain literal would end at the
    // NUL; the context shows the line without it.
    const error_case cases[] = {
        {"#else\n", 23, "ERROR (t.svs;1): Unexpected #else\n\n", "\n#else\n    ^\n"},
        {"a\n #endif // x\n", 24, "ERROR (t.svs;2): Unexpected #endif\n\n", "\n #endif // x\n           ^\n"},
        {"#ifdef X\n", 22, "ERROR (t.svs;2): End-of-input reached when expecting a #endif\n\n", ""},
        {"#ifdef X\n#endif", 22, "ERROR (t.svs;2): End-of-input reached when expecting a #endif\n\n", ""},
        {"#define Q \"abc\nnext\n", 25, "ERROR (t.svs;1): Missing end quote\n\n", "\n#define Q \"abc\n              ^\n"},
        {"#define A A\nA\n", 11, "ERROR (t.svs;2): Too many nested includes or defines\n\n", ""},
        {"x = \"a${NOPE}b\"\n", 3, "ERROR (t.svs;1): Undefined symbol, \"NOPE\"\n\n", "\nx = \"a${NOPE}b\"\n            ^\n"},
        {"#include\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n#include\n       ^\n"},
        {"#include \"fine.svs\" x\n", 13, "ERROR (t.svs;1): Unexpected character\n\n",
         "\n#include \"fine.svs\" x\n                    ^\n"},
        {"#include Z\n", 3, "ERROR (t.svs;1): Undefined symbol, \"Z\"\n\n", "\n#include Z\n         ^\n"},
        {"\n#include \"missing.svs\"\n", 12, "ERROR (t.svs;2): Can't open file \"missing.svs\"\n\n", ""},
        {"#ifdef X junk\n#endif\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n#ifdef X junk\n       ^\n"},
        {"#define 5\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n#define 5\n        ^\n"},
        {std::string("#define Z a\0b\n", 14), 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n#define Z ab\n          ^\n"},
    };
    for (const error_case& c : cases) {
        scan_result result = scan(c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(captured.errors, c.error) << c.text;
        EXPECT_EQ(captured.context, c.context) << c.text;
    }
}

TEST(Preprocessor, IncludedFilesAndTheirPositions) {
    // No line end after d: the end of the file must still close the token, and b in the includer
    // keeps its own line, 3.
    write_script("inc1.svs", "c\nd");
    scan_result result = scan("a\n#include \"inc1.svs\"  // remark\nb\n");
    EXPECT_EQ(result.tokens, "name(a) name(c) name(d) name(b)");
    EXPECT_EQ(result.places, "t.svs:1 inc1.svs:1 inc1.svs:2 t.svs:3");

    // The file name comes from a macro whose string holds another macro: inc${G}.svs with G as 1
    // gives inc1.svs.
    result = scan("#include F\nb\n", {"F=\"inc${G}.svs\"", "G=1"});
    EXPECT_EQ(result.tokens, "name(c) name(d) name(b)");

    // A file that ends inside a string or a group goes on in the includer.
    write_script("open_string.svs", "\"abc");
    result = scan("#include \"open_string.svs\"\ndef\" x\n");
    EXPECT_EQ(result.tokens, "string(abcdef) name(x)");
    EXPECT_EQ(result.places, "t.svs:2 t.svs:2");
    write_script("open_group.svs", "#ifdef U\n");
    EXPECT_EQ(scan("#include \"open_group.svs\"\na\n#endif\nb\n").tokens, "name(b)");
    result = scan("#include \"open_group.svs\"\n");
    EXPECT_EQ(result.status, ERR_MISSING_ENDIF);
    // Nothing is reported when the included file ends; the open group is an error only at the end
    // of the outermost script.
    EXPECT_EQ(captured.errors, "ERROR (t.svs;2): End-of-input reached when expecting a #endif\n\n");
}

TEST(Preprocessor, TenNestedIncludesAtMost) {
    for (int i = 1; i <= 11; ++i)
        write_script("chain" + std::to_string(i) + ".svs",
                     i < 11 ? "#include \"chain" + std::to_string(i + 1) + ".svs\"\n" : "x\n");
    // chain2 to chain11 are ten includes, which is the limit. Starting at chain1 makes eleven, and
    // the error names chain10, the file that asks for the eleventh.
    scan_result result = scan("#include \"chain2.svs\"\n");
    EXPECT_EQ(result.tokens, "name(x)");
    EXPECT_EQ(result.places, "chain11.svs:1");
    result = scan("#include \"chain1.svs\"\n");
    EXPECT_EQ(result.status, ERR_NESTING_TOO_DEEP);
    EXPECT_EQ(captured.errors, "ERROR (chain10.svs;1): Too many nested includes or defines\n\n");
}

TEST(Preprocessor, TraceLinesForReplacementsAndIncludes) {
    write_script("inc1.svs", "c\n");
    scan_result result = scanner_test::scan_with("#define X 5\n#define F \"inc1.svs\"\nX\n#include F\n\"${X}\"\n", {},
                                                 [](compile_options& options) { options.trace = true; });
    EXPECT_EQ(result.tokens, "number(5) name(c) string(5)");
    // An include through a macro leaves two lines, one for the replacement and one for the file.
    // The dot before X marks a replacement inside a string.
    EXPECT_EQ(captured.trace,
              "t.svs:3: X -> 5\n"
              "t.svs:4: F -> \"inc1.svs\"\n"
              "t.svs:4: Including file \"inc1.svs\"\n"
              "t.svs:5: .X -> 5\n");
    scan("#define X 5\nX\n");
    EXPECT_EQ(captured.trace, "");
}

TEST(Preprocessor, ResetAfterAnErrorDeepInsideStartsClean) {
    // The stray quote is met inside a macro, in an included file, within an open group, so all
    // three are unfinished when the error ends the scan.
    write_script("bad.svs", "#ifdef U\n#else\n#define M x '\nM\n");
    scan_result result = scan("#define Y 1\n#include \"bad.svs\"\n");
    EXPECT_EQ(result.status, ERR_UNEXPECTED_CHARACTER);
    EXPECT_EQ(captured.context, "\nx '\n  ^\n");
    result = scan("a\n#else\n");
    // A group left over from the failed scan would accept this #else.
    EXPECT_EQ(result.status, ERR_UNEXPECTED_ELSE);
    result = scan("Y M\n");
    // Y and M come out as plain names, so the definitions made before the error are gone.
    EXPECT_EQ(result.tokens, "name(Y) name(M)");
    EXPECT_EQ(result.places, "t.svs:1 t.svs:1");
}

}  // namespace
