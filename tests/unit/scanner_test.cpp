// Tokens, strings, line counting, CR LF input and the error context of the
// script scanner.
#include <gtest/gtest.h>

#include <memory>

#include "scanner_test_support.h"

namespace {

using scanner_test::scan;

struct token_case {
    std::string text;
    const char* tokens;
};

TEST(Scanner, TokensByLongestMatchAndRowOrder) {
    const token_case cases[] = {
        {"stop Stop STOP stops end2 if# While playADPCM playadpcm\n",
         "stop name(Stop) name(STOP) name(stops) name(end2) name(if#) name(While) playADPCM name(playadpcm)"},
        {"playMIDI addrwidth memsize imagesize abort if else reset stop setduration playtone mute unmute "
         "setvolume setoutputs setclock playADPCM playPCM inline print length sequence list playlist while end",
         "playMIDI addrwidth memsize imagesize abort if else reset stop setduration playtone mute unmute "
         "setvolume setoutputs setclock playADPCM playPCM inline print length sequence list playlist while end"},
        {"C#4 tone_1 _x #4 # list #list\n#list\n  # list\n",
         "name(C#4) name(tone_1) name(_x) # number(4) # list # list # list # list"},
        {"0x1F 0X1f 0x 0x1G 007 12ab -5\n",
         "number(31) number(31) number(0) name(x) number(1) name(G) number(7) number(12) name(ab) - number(5)"},
        {"4294967295 4294967296 2147483648 0xFFFFFFFF 0x80000000 0x100000001 99999999999\n",
         "number(-1) number(0) number(-2147483648) number(-1) number(-2147483648) number(1) number(1215752191)"},
        {"a<=b a< =b +++ /* x>=y == != && || -- ; , = ( ) [ ] & ! ~ - + * / % < > ^ # |\n",
         "name(a) <= name(b) name(a) < = name(b) ++ + / * name(x) >= name(y) == != && || -- ; , = ( ) [ ] & ! "
         "~ - + * / % < > ^ # |"},
        {"a // x\nb/// y 'anything'\n  // z\nc//\n\t a\t b \n", "name(a) name(b) name(c) name(a) name(b)"},
        {"\"a$$b\" \"x$^y\" \"q$\"q\" \"\" \"a//b\\c\" \"tab\there\"\n",
         "string(a$b) string(x\ny) string(q\"q) string() string(a//b\\c) string(tab\there)"},
        {"\"a\rb\xe9\x01\"\n", "string(a\rb\xe9\x01)"},
        {"", ""},
        {"a b", "name(a) name(b)"},
    };
    for (const token_case& c : cases) {
        scanner_test::scan_result result = scan(c.text);
        EXPECT_EQ(result.status, -1000) << c.text;
        EXPECT_EQ(result.tokens, c.tokens) << c.text;
    }
}

TEST(Scanner, LinesCountLineEndsAndContinuations) {
    scanner_test::scan_result result = scan("a\nb $\nc $  \t\n\nd \"x $\ny\" e\n");
    EXPECT_EQ(result.tokens, "name(a) name(b) name(c) name(d) string(x y) name(e)");
    EXPECT_EQ(result.places, "t.svs:1 t.svs:2 t.svs:3 t.svs:5 t.svs:6 t.svs:6");
}

TEST(Scanner, CrLfIsOneLineEndWhereverTheReadsSplitIt) {
    scanner_test::scan_result result = scan("a\r\nb\r\n\r\n\"c\"\r\n");
    EXPECT_EQ(result.tokens, "name(a) name(b) string(c)");
    EXPECT_EQ(result.places, "t.svs:1 t.svs:2 t.svs:4");
    // Short lines in several alignments put a pair across every block end
    // of the reads in one of them.
    for (size_t prefix = 0; prefix < 6; ++prefix) {
        std::string text(prefix, ' ');
        for (int i = 0; i < 20000; ++i) text += "a\r\n";
        result = scan(text);
        ASSERT_EQ(result.status, -1000) << prefix;
        ASSERT_EQ(result.tokens.size(), 20000 * std::string("name(a) ").size() - 1);
        ASSERT_EQ(result.places.substr(result.places.size() - 12), " t.svs:20000") << prefix;
    }
    // CR CR LF is a stray CR and a line end, also when the pair is split
    // between two reads: the CR before the pair is error 13 in every alignment.
    for (size_t length = 16360; length < 16400; ++length) {
        std::string text = "//" + std::string(length - 3, 'x') + "\n" + "a\r\r\nb\n";
        result = scan(text);
        ASSERT_EQ(result.status, ERR_UNEXPECTED_CHARACTER) << length;
        ASSERT_EQ(result.tokens, "name(a)") << length;
    }
}

TEST(Scanner, StringsHoldAtMost1023Characters) {
    // Named strings: a literal prepended to a temporary string draws a false
    // -Wrestrict from GCC 12 at -O3.
    const std::string full(1023, 'a'), short_a(1021, 'a'), half_a(600, 'a'), half_b(600, 'b');
    scanner_test::scan_result result = scan("\"" + full + "\"\n");
    EXPECT_EQ(result.tokens, "string(" + full + ")");
    result = scan("\"" + short_a + "$$$^\"\n");
    EXPECT_EQ(result.status, -1000);
    for (std::string text : {"\"" + full + "a\"\n", "\"" + full + "$$\"\n", "\"" + half_a + "$$" + half_b + "\"\n"}) {
        result = scan(text);
        EXPECT_EQ(result.status, ERR_LINE_TOO_LONG);
        EXPECT_EQ(captured.errors, "ERROR (t.svs;1): Input line too long\n\n");
        EXPECT_EQ(captured.context, "");
    }
}

TEST(Scanner, NamesLongerThan1023CharactersAreRefused) {
    std::string name(1023, 'n');
    EXPECT_EQ(scan(name + "\n").tokens, "name(" + name + ")");
    scanner_test::scan_result result = scan("x\n" + name + "n\n");
    EXPECT_EQ(result.status, ERR_LINE_TOO_LONG);
    EXPECT_EQ(captured.errors, "ERROR (t.svs;2): Input line too long\n\n");
}

TEST(Scanner, LongCommentsAndLinesAreScannedWhole) {
    scanner_test::scan_result result = scan("a //" + std::string(100000, '/') + "\n" + std::string(50000, ' ') + "b\n");
    EXPECT_EQ(result.tokens, "name(a) name(b)");
    EXPECT_EQ(result.places, "t.svs:1 t.svs:2");
}

// Every match, whichever part of the scanner takes it, is whole when the end
// of a read splits it, and the line record shown with a caret holds the
// whole line: the long remark puts the end of the first read at each
// character of the lines after it in turn.
TEST(Scanner, MatchesAndTheLineRecordAreWholeAcrossReads) {
    const std::string lines = "  ab 1234<=cd; // r\n  # define X 7\n\tX++ 0x1f//\n  // s\n  ef '\n";
    for (size_t length = 16330; length < 16390; ++length) {
        std::string text = "//" + std::string(length - 3, 'x') + "\n" + lines;
        scanner_test::scan_result result = scan(text);
        ASSERT_EQ(result.status, ERR_UNEXPECTED_CHARACTER) << length;
        ASSERT_EQ(result.tokens, "name(ab) number(1234) <= name(cd) ; number(7) ++ number(31) name(ef)") << length;
        ASSERT_EQ(result.places, "t.svs:2 t.svs:2 t.svs:2 t.svs:2 t.svs:2 t.svs:4 t.svs:4 t.svs:4 t.svs:6") << length;
        ASSERT_EQ(captured.context, "\n  ef '\n     ^\n") << length;
    }
}

struct context_case {
    std::string text;
    int status;
    const char* error;
    const char* context;
};

TEST(Scanner, ErrorsShowTheLineWithACaretUnderTheColumn) {
    const context_case cases[] = {
        {"a 'b\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\na 'b\n  ^\n"},
        {"x\n\t.y\n", 13, "ERROR (t.svs;2): Unexpected character\n\n", "\n\t.y\n        ^\n"},
        {"x = \"abc\nnext\n", 25, "ERROR (t.svs;1): Missing end quote\n\n", "\nx = \"abc\n        ^\n"},
        {"a $b\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\na $b\n  ^\n"},
        {"\"a$xb\"\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n\"a$xb\"\n  ^\n"},
        {"\"a${b\"\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\n\"a${b\"\n  ^\n"},
        {"abc '", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\nabc '\n    ^\n"},
        {"a   // c\n'", 13, "ERROR (t.svs;2): Unexpected character\n\n", "\n'\n^\n"},
        {"ab\x01x\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\nab\x01x\n ^\n"},
        {std::string("ab\0cd\n", 6), 13, "ERROR (t.svs;1): Unexpected character\n\n", "\nabcd\n ^\n"},
        {"ab\rcd\n", 13, "ERROR (t.svs;1): Unexpected character\n\n", "\nab\rcd\n ^\n"},
        {"a \"b $ \n c\n", 25, "ERROR (t.svs;2): Missing end quote\n\n", "\n c\n  ^\n"},
    };
    for (const context_case& c : cases) {
        scanner_test::scan_result result = scan(c.text);
        EXPECT_EQ(result.status, c.status) << c.text;
        EXPECT_EQ(captured.errors, c.error) << c.text;
        EXPECT_EQ(captured.context, c.context) << c.text;
    }
}

TEST(Scanner, CharactersOutsideTheLanguageAreErrors) {
    for (const char* text : {"'", ".", ":", "?", "@", "\\", "`", "{", "}", "\x7f", "\x80", "\xff", "\v", "\f"}) {
        scanner_test::scan_result result = scan(std::string("a ") + text + "\n");
        EXPECT_EQ(result.status, ERR_UNEXPECTED_CHARACTER) << int(static_cast<unsigned char>(text[0]));
    }
}

// The parser shows the context between tokens and, below the error limit,
// goes on scanning: the characters read ahead are given back exactly.
TEST(Scanner, ContextBetweenTokensLeavesTheInputAsItWas) {
    start_captured_run();
    std::vector<std::string> seen;
    FILE* file = nullptr;
    auto unit = std::make_unique<compilation>();
    int status = run_status([&] {
        file = scanner_test::begin_scan(*unit, "a b  c\nd\n");
        EXPECT_EQ(next_token(*unit), TOKEN_IDENTIFIER);
        show_error_context(unit->scanner);
        EXPECT_EQ(next_token(*unit), TOKEN_IDENTIFIER);
        show_error_context(unit->scanner);
        for (int code; (code = next_token(*unit)) != 0;) seen.push_back(scanner_test::token_display(unit->scanner, code));
    });
    EXPECT_EQ(status, -1000);
    EXPECT_EQ(captured.context, "\na b  c\n^\n\na b  c\n  ^\n");
    EXPECT_EQ(seen, (std::vector<std::string>{"name(c)", "name(d)"}));
    EXPECT_EQ(unit->scanner.position.line, 3);
    unit.reset();  // the record ends, and with it flex's scanner
    if (file) std::fclose(file);

    start_captured_run();
    seen.clear();
    unit = std::make_unique<compilation>();
    status = run_status([&] {
        file = scanner_test::begin_scan(*unit, "a #else\n");
        EXPECT_EQ(next_token(*unit), TOKEN_IDENTIFIER);
        show_error_context(unit->scanner);
        for (int code; (code = next_token(*unit)) != 0;) seen.push_back(scanner_test::token_display(unit->scanner, code));
    });
    EXPECT_EQ(status, -1000);
    // A line end read ahead does not make the rest of the line a line start.
    EXPECT_EQ(seen, (std::vector<std::string>{"#", "else"}));
    unit.reset();
    if (file) std::fclose(file);
}

}  // namespace
