// The scanner and the directive filter through sc_next_token, tokens in their short form, and
// the places of tokens and failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/platform.h"
#include "test_support.h"
#include "tplex/services.h"

namespace tplex::test {
namespace {

const std::string bad = err(TPLEX_BAD_CHARACTER), bad_digit = err(TPLEX_BAD_DIGIT);

std::string repeat(const std::string &s, int n) {
    return n > 0 ? s + repeat(s, n - 1) : "";
}

using Cases = std::vector<std::pair<std::string, std::string>>;  // text, tokens

void expect_tokens(const Cases &cases) {
    for (const auto &[text, tokens] : cases) EXPECT_EQ(lex(text), tokens) << text;
}

TEST(Scanner, Tokens) {
    // clang-format off
    expect_tokens({
        {"abc Zq x_1 protocol State window", "id:ABC id:ZQ id:X_1 rw:0 rw:2 rw:117 eof"},
        {"0 7 007 12 0x1F 0X00ff 0b101 0B0",
         "n:0:0 n:7:7 n:7:007 n:12:12 n:31:1F n:255:00ff n:5:101 n:0:0 eof"},
        {"-3 - 3 -0x10 a-1 -0", "n:-3:3 op:45 n:3:3 n:-16:10 id:A n:-1:1 n:0:0 eof"},
        {"4294967295 4294967296", "n:-1:4294967295 n:0:4294967296 eof"},
        // Around the lengths taken in one piece: 8 digits, 16 binary ones, 15 characters.
        {"12345678 123456789 0xabcdef12 0x123456789 0b1111111111111111 0b10000000000000001 1f 0x",
         "n:12345678:12345678 n:123456789:123456789 n:-1412567278:abcdef12 n:591751049:123456789 "
         "n:65535:1111111111111111 n:65537:10000000000000001 " + bad_digit + " " + bad_digit +
             " eof"},
        {"abcdefghijklmno ABCDEFGHIJKLMNOp", "id:ABCDEFGHIJKLMNO id:ABCDEFGHIJKLMNOP eof"},
        {"12ab 0b102 0x 9", bad_digit + " id:B " + bad_digit + " " + bad_digit + " n:9:9 eof"},
        {"% ( ) * + , : ; = [ ] { } ~ ! & - . / < > ^ | <=>",
         "op:37 op:40 op:41 op:42 op:43 op:44 op:58 op:59 op:61 op:91 op:93 op:123 op:125 op:126 "
         "op:33 op:38 op:45 op:46 op:47 op:60 op:62 op:94 op:124 op:5 op:62 eof"},
        {"/= || && <= >= << >> .. ^^ != ->",
         "op:2 op:3 op:4 op:5 op:6 op:7 op:8 op:9 op:10 op:11 op:45 op:62 eof"},
        {"\"a b\" \"say \"\"hi\"\"\" \"\" \"x\ny\" \"/* c */ //\"",
         "s:a b s:say \"hi\" s: s:x\ny s:\xfb c \xfc \xfd eof"},
        {"<\"p\"> <\"a\"\"b\"> <\"\"> <\"x\"y \"open", "pdf:p pdf:a\"b pdf: " +
         err(TPLEX_BAD_PDF_STRING) + " id:Y " + err(TPLEX_END_OF_LINE_IN_STRING) + " eof"},
        {"'c' '\"' ''' 'ab\n'", "ch:c ch:\" ch:' " + bad + " " +
         err(TPLEX_END_OF_LINE_IN_CHAR) + " eof"},
        // In a block comment "/*" and "//" are one pair each: "/*/" closes nothing.
        {"a /* b */ c // d\ne /* x\ny */ f/**/g /* h /*/ i */ j",
         "id:A id:C id:E id:F id:G id:J eof"},
        {"a */ b / * c /* open", "id:A " + bad + " id:B op:47 op:42 id:C eof"},
        {"$ ? @ \\ ` _ \x7f \x80 \xfe \r", repeat(bad + " ", 10) + "eof"},
        // Marker bytes in the text: 251 opens a comment, 253 a line comment, 255 ends the input.
        {"a\xfb b */ c\xfd d\ne \xfc f\xff g", "id:A id:C id:E " + bad + " id:F eof"},
        // Tabs on every path: before a directive, after a comment, in a dead region, a long run.
        {"\t#define T 1\n\tT\t/* c */\tT // x\n\t\t#ifdef Q\n\tQ\t\n\t#endif\n" + std::string(20, '\t') +
         "a\t-\t1", "n:1:1 n:1:1 id:A op:45 n:1:1 eof"},
        // An operator that ends a buffer (a body, a cut piece of a long line, the file) is
        // complete: nothing after the buffer's end pairs with it or continues it.
        {"#define L <\n#define S /\nL= S* S/ L\"x\"\n" + std::string(4998, ' ') + "<= x <",
         "op:60 op:61 op:47 op:42 op:47 op:47 op:60 s:x op:60 op:61 id:X op:60 eof"},
        {"#foo a # b", err(TPLEX_EXTRA_ENDIF) + " id:A " + err(TPLEX_EXTRA_ENDIF) + " id:B eof"},
        // Text mode: CR LF is LF, a lone CR a character, 0x1A the end, a NUL ends its line.
        {std::string("a\r\nb \"c\r\nd\"\r\ne\0f\ng\x1a h", 21), "id:A id:B s:c\nd id:E id:G eof"}});
    // clang-format on
}

// Runs of empty and blank lines, LF and CR LF, each passed over in a loop: the sanitizer
// build makes no call a jump, so a call nested for each line would overflow its stack.
TEST(Scanner, RunsOfEmptyLinesNestNoCalls) {
    for (const std::string line : {"\n", " \t \n", "\r\n"}) {
        std::string text = "a\n";
        for (int i = 0; i < 400000; ++i) text += line;
        EXPECT_EQ(lex(text + "b"), "id:A id:B eof") << line.size();
    }
}

TEST(Scanner, LongTokensKeepTheirFirstCharacters) {
    const std::string digits = std::string(125, '0') + "12345",
                      body = std::string(2000, 'a') + std::string(3200, 'b');
    expect_tokens({{digits + " x", "n:12345:" + digits.substr(0, 128) + " id:X eof"},
                   {std::string(130, 'w') + " x", "id:" + std::string(128, 'W') + " id:X eof"},
                   {"\"" + body + "\" x", "s:" + body.substr(0, 2499) + " id:X eof"}});
}

// What follows a number in its buffer is not its text: after a full line's
// last number it would be the frame's other fields, the stream's address too.
TEST(Scanner, NumbersPadTheirTextWithZeros) {
    for (const std::string &line :
         {std::string("12 abcdefghijklmnopqrst"), std::string(4990, 'x') + " 0x1F 7\n"}) {
        LexSession s;
        token_record *t = nullptr;
        sc_lex_setup(&t, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(s.open(line), 1);
        for (status_code r = sc_next_token(); r != tk_end_of_input; r = sc_next_token()) {
            if (r != tk_number) continue;
            const std::size_t k = std::strlen(t->text);
            EXPECT_EQ(std::string(t->text + k, 16), std::string(16, '\0')) << t->text;
        }
    }
}

TEST(Directives, Regions) {
    const std::string extra = err(TPLEX_EXTRA_ENDIF), bad_word = err(TPLEX_BAD_HASH_WORD);
    const std::string open20 = repeat("#ifndef N\n", 20), close20 = repeat("#endif\n", 20);
    expect_tokens({{"#define F\n#ifdef F\na\n#endif\n#ifndef F\nb\n#endif\nc", "id:A id:C eof"},
                   {"#ifdef N\na\n#ifndef N\nb\n#endif\nc\n#endif\nd", "id:D eof"},
                   {"#define 5\n#ifdef 5\na\n#endif\nb", bad_word + " " + bad_word + " id:B eof"},
                   {"#define F\n#define F\na", err(TPLEX_UNEXPECTED_HASH_WORD) + " id:A eof"},
                   {"#ifdef N\n#define 5\n#endif\na", "id:A eof"},
                   // #define with no name takes nothing from the next line.
                   {"#define\nSTATE x #define", bad_word + " rw:2 id:X " + bad_word + " eof"},
                   {"#ifdef N\n#define\n#endif\na", "id:A eof"},
                   {open20 + "a\n" + close20 + "b", "id:A id:B eof"},
                   {open20 + "#ifndef N\na\n" + close20 + "#endif\nb",
                    err(TPLEX_TOO_MANY_COND_LEVELS) + " id:A " + extra + " id:B eof"}});
}

TEST(Directives, Defines) {
    std::string chain;  // M1 -> M2 -> ... -> M20 -> M21: twenty bodies pending at once
    for (int i = 0; i <= 20; ++i)
        chain += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    std::string tree;  // L12 multiplies out into 4^12 leaves: past the bound of 4^11 a call
    for (int i = 12; i > 0; --i)
        tree += "#define L" + std::to_string(i) + repeat(" L" + std::to_string(i - 1), 4) + "\n";
    const std::string too_long = err(TPLEX_MACRO_TOO_LONG),
                      levels = err(TPLEX_TOO_MANY_MACRO_LEVELS), s2496(2496, 's');
    // clang-format off
    expect_tokens({
        {"#define F\n#define F 2\nF", err(TPLEX_MACRO_REDEFINED) + " def:F:0 eof"},
        {"#define X 1\n#define X 2\nX", err(TPLEX_BAD_HASH_WORD) + " n:2:2 n:1:1 eof"},  // expanded
        {"#define B 'c' x\nB", "ch:c id:X eof"},  // and each name its own body, every time:
        {"#define A 1\n#define B 2 3\nA B A B", repeat("n:1:1 n:2:2 n:3:3 ", 2) + "eof"},
        {"#define B x 'c'\nB", err(TPLEX_MACRO_BAD_TOKEN) + " id:B eof"},
        {"#define A x A\nA b", repeat("id:X ", 20) + levels + " id:B eof"},
        {chain + "M1 M20", "id:M21 id:M21 eof"}, {chain + "M0 z", levels + " id:Z eof"},
        {"#define S \"" + s2496 + "\"\nS", "s:" + s2496 + " eof"},  // a first string fills the body
        {"#define S \"" + s2496.substr(1) + "\"\"\"\nS", too_long + " id:S eof"},
        {"#define P <\"" + std::string(2495, 'p') + "\">\nP", too_long + " id:P eof"},
        // A body used in a body does not end it. A failed scan fails the directive (if live).
        {"#define B 10\n#define L B + 4\nx = L;", "id:X op:61 n:10:10 op:43 n:4:4 op:59 eof"},
        {"#define Y $$$\nY", repeat(bad + " ", 3) + "id:Y eof"},
        {"#define $ 5\n#ifdef NO\n#define Z $\n#endif\nZ", bad + " n:5:5 id:Z eof"},
        {tree + "#define L0 INCLUDE\n#ifdef OFF\nL12\n#endif\nafter", levels + " id:AFTER eof"},
        {tree + "#define L0 A B\n#define A IFNDEF Z\n#define B ENDIF\nL12 after",
         levels + " id:AFTER eof"},  // in a live region too, where the directives deliver nothing
        // A name nested too deep in a dead region drops its own push only: C still ends it.
        {"#define P A B C\n#define A IFDEF OFF\n#define B B\n#define C ENDIF\nP\nlive", "id:LIVE eof"},
        // Switched off, uses of names (even self-naming ones) cost and report nothing.
        {"#define X 1 2 3\n#define A a A\n#ifdef NO\nX A\n#endif\nz", "id:Z eof"}});
    // clang-format on
    // Predefined names: in upper case (code 2), up to the first one already known.
    EXPECT_EQ(lex("trace a c", {"a", "Trace", "protocol", "c"}),
              "defines: " + err(TPLEX_ALREADY_DEFINED) + " def:TRACE:2 def:A:2 id:C eof");
}

// A body read through its name gives the tokens it gives written in place.
TEST(Directives, BodiesReadBackAsWritten) {
    for (const std::string &body : std::vector<std::string>{
             "0x1F -0x10 0b101 -3 12 0 0X00ff 007 -0 4294967295 0b0 x",
             std::string(130, '7') + " x",  // a value that needs digits beyond the 128 kept
             "\"a\" \"say \"\"hi\"\"\" \"\" \"\"\"\" \"/* c */ //\" \"a\nb\"",
             "/= || && <= >= << >> .. ^^ != % ( ) * + , : ; = [ ] { } ~ ! & - . / < > ^ | - 5",
             "'\"' <\"pdf\"> x <\"a\"\"b\"> <\"\"> protocol State x_1 abc",
             "\"" + std::string(2496, '"') + "\""})
        EXPECT_EQ(lex("#define N " + body + "\nN"), lex(body)) << body;
    // 2488 characters spelled, then a word of 9 fits, of 10 not.
    const std::string words = "a" + repeat(" wwwwwwwwww", 226);
    EXPECT_EQ(lex("#define L " + words + " zzzzzzzzz\nL"), lex(words + " zzzzzzzzz"));
    EXPECT_EQ(lex("#define L " + words + " zzzzzzzzzz\nL"),
              err(TPLEX_MACRO_TOO_LONG) + " id:L eof");
}

// texts[0] is the main file, texts[1...] f1.src, f2.src... beside it; "@1".."@9" their paths.
std::string lex_files(std::vector<std::string> texts) {
    LexSession s;
    for (std::string &t : texts)
        for (std::size_t at; (at = t.find('@')) != std::string::npos;)
            t.replace(at, 2, s.dir.path + "/f" + t[at + 1] + ".src");
    for (std::size_t i = 1; i < texts.size(); ++i)
        s.dir.write("f" + std::to_string(i) + ".src", texts[i]);
    return s.open(texts[0]) == 1 ? rest() : "open failed";
}

TEST(Directives, Include) {
    const std::string cannot = err(TPLEX_CANNOT_OPEN_SOURCE);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        // Nested files end into their includers' next lines; an #include line's rest is not read.
        {{"a\n#include \"@1\" NOTREAD\nb", "m1\n#include \"@2\" $ \"\nm2\n", "i1\ni2"},
         "id:A id:M1 id:I1 id:I2 id:M2 id:B eof"},
        // A string, a word, a #define run on into the includer's next line.
        {{"#include \"@1\"\nxyz\" q", "\"abc"}, "s:abcxyz id:Q eof"},
        {{"#include \"@1\"\ncd", "ab"}, "id:AB id:CD eof"},
        {{"#include \"@1\"\n#ifdef DEBUG\nx\n#endif\ny", "#define DEBUG"},
         "id:X " + err(TPLEX_EXTRA_ENDIF) + " id:Y eof"},
        // Definitions and regions carry across files.
        {{"#include \"@1\"\nV\n#endif\nV", "#define V 42\n#ifdef NO\n"}, "n:42:42 eof"},
        {{"#ifdef NO\n#include \"@1\"\n#endif\nb", "x\n"}, "id:B eof"},
        // A name that fails to scan opens nothing; its failure is reported.
        {{"#include $ x\nb"}, bad + " id:X id:B eof"},
        {{"#include \"@9\" x\nb"}, cannot + " id:X id:B eof"},
        // No name (an end of line, an operator, the end of input): nothing is opened.
        {{"#include\nb #include ; c #include"},
         cannot + " id:B " + cannot + " id:C " + cannot + " eof"}};
    for (const auto &[files, tokens] : cases) EXPECT_EQ(lex_files(files), tokens) << files[0];
}

#ifdef TPLEX_ALLOC_HOOK
// A read error ends its file there: the read that meets it fails, once, with that file and its
// last line shown, and reading goes on in the includer. (Read 4 is f1's second line.) The
// same for a file read from memory.
TEST(Directives, ReadErrorFailsOnce) {
    for (const bool memory : {false, true}) {
        LexSession s;
        s.dir.write("f1.src", memory ? "disk\n" : "c\nd\n");
        ChangeDir here(s.dir.path);
        if (memory) {
            ASSERT_EQ(tplex_set_memory_source("f1.src", "c\nd\n", 4), 0);
        }
        ASSERT_EQ(s.open("a\n#include \"f1.src\"\nb"), 1);
        platform::fail_read_at(4);
        EXPECT_EQ(next(), "id:A");
        EXPECT_EQ(next(), "id:C");
        EXPECT_EQ(next(), err(TPLEX_CANNOT_OPEN_SOURCE));
        tplex_diagnostic d{};
        tplex_diagnose(TPLEX_CANNOT_OPEN_SOURCE, &d);
        EXPECT_STREQ(d.path, "f1.src");
        EXPECT_EQ(d.line, 1u);
        EXPECT_EQ(rest(), "id:B eof");
        platform::fail_read_at(0);
        EXPECT_EQ(tplex_losses(tplex_loss_read_error, nullptr), 1u);
        sg_closesources();
        EXPECT_EQ(tplex_clear_memory_sources(), 0);
    }
}
#endif

TEST(BackToken, TheSameTokenOrFailureAgain) {
    LexSession s;
    ASSERT_EQ(s.open("abc #ifndef X #endif $ d"), 1);
    EXPECT_EQ(next(), "id:ABC");
    back_token(), back_token();  // a second call changes nothing
    EXPECT_EQ(next(), "id:ABC");
    EXPECT_EQ(next(), bad);
    back_token();  // the failure comes back, not the #endif the record holds
    EXPECT_EQ(next(), bad);
    back_token();
    EXPECT_EQ(rest(), bad + " id:D eof");
    back_token();
    EXPECT_EQ(rest(), "eof");
}

// Where each token and failure stands, and what a failure concerns, as the library tells
// them after every reading call.
// Each call's place up to the end of input: LINE:COLUMN-END, "!" before a
// failure's and "/SOURCE_COLUMN" after it (0: the frame has read on), "~NAME"
// after a token out of NAME's body, the file's last path part when it is not main.src.
std::string places(const std::string &text, const std::string &include = "") {
    LexSession s;
    if (!include.empty()) s.dir.write("inc.tpl", include), add_include_dir(s.dir.path.c_str());
    s.open(text);
    std::string out;
    for (int i = 0; i < 40; ++i) {
        const status_code r = sc_next_token();
        if (r == tk_end_of_input) break;
        tplex_token_place p;
        EXPECT_EQ(tplex_token_where(&p), 0);
        const std::string path = p.at.path;
        out += std::string(out.empty() ? "" : " ") + (r < 0 ? "!" : "") +
               (path.size() > 7 && path.substr(path.size() - 7) == "inc.tpl" ? "inc:" : "") +
               std::to_string(p.at.line) + ":" + std::to_string(p.column) + "-" +
               std::to_string(p.end_column) + (p.from_body ? "~" + std::string(p.body_of) : "");
        if (r < 0) {  // the diagnostic stands at the same place
            tplex_diagnostic d;
            EXPECT_EQ(tplex_diagnose(r, &d), 0);
            EXPECT_EQ(std::to_string(d.line) + ":" + std::to_string(d.column),
                      std::to_string(p.at.line) + ":" + std::to_string(p.column))
                << text;
            out += "/" + std::to_string(d.source_column);
        }
    }
    return out;
}

TEST(Places, EachTokenAndFailure) {
    const std::string long_line(5000, ' ');
    const std::vector<std::vector<std::string>> cases = {
        // text, places (an include's text third)
        {"ab  12 \"s\" <= -3", "1:1-3 1:5-7 1:8-11 1:12-14 1:15-17"},
        {"a #define X 1 $\n", "1:1-2 !1:15-16/1"},
        {"a #include $\n", "1:1-2 !1:12-13/1"},
        {"#ifndef Q\n#endif $\n", "!2:8-9/1"},
        {"A /* start\n  end */ $\n", "1:1-2 !2:10-11/1"},
        {"a\r\n\tb\r\n", "1:1-2 2:2-3"},
        {"x\n  \"abc\n\nz\n", "1:1-2 !2:3-0/0"},  // open to the end: where it opened, its line gone
        {"#include \"inc.tpl\"\nq\n", "inc:1:1-2 !inc:1:3-0/1", "y \"abc\n"},
        {"#define TWO 1 + 1\n#define FOUR TWO*TWO\nx FOUR\n",
         "3:1-2 3:3-7~FOUR 3:3-7~FOUR 3:3-7~FOUR 3:3-7~FOUR 3:3-7~FOUR 3:3-7~FOUR 3:3-7~FOUR"},
        {"#define TWO 2\n#ifdef TWO\n", "!2:8-11~TWO/1"},  // a name with a body is expanded
        // A line read in two pieces counts once; the record holds the piece.
        {"one\n" + long_line + "x $\n  $\n", "1:1-4 2:5001-5002 !2:5003-5004/5000 !3:3-4/1"},
    };
    for (const auto &c : cases) EXPECT_EQ(places(c[0], c.size() > 2 ? c[2] : ""), c[1]) << c[0];
}

// What the failure r concerns: "DIRECTIVE NAME|FIRST DEFINITION|TRIED...|PLACE".
std::string concern_of(status_code r) {
    tplex_diagnostic d;
    tplex_diagnose(r, &d);
    std::string out = std::to_string(d.directive) + std::string(d.name) + "|";
    if (d.first_definition.at.line != 0)
        out += std::to_string(d.first_definition.at.line) + ":" +
               std::to_string(d.first_definition.column);
    for (std::uint32_t i = 0; i < d.tried_count; ++i) {
        const std::string path = d.tried[i].path;
        out += "|" +
               (path.size() == TPLEX_PATH_SIZE - 1 ? "cut" : path.substr(path.rfind('/') + 1)) +
               ":" + std::to_string(d.tried[i].reason);
    }
    return out + "|" + std::to_string(d.line) + ":" + std::to_string(d.column) +
           (d.written[0] != '\0' ? "=" + std::string(d.written) : "");
}

// What the first failure of text concerns; with no text, what the failed open of the main
// file named main concerns, and then that it concerns no later failure.
std::string concern(const std::string &text, const std::vector<std::string> &dirs = {},
                    const std::string &main = "") {
    LexSession s;
    s.dir.write("d2/y.tpl/x", "");  // a directory where a file is looked for
    for (const auto &d : dirs) add_include_dir((s.dir.path + "/" + d).c_str());
    if (!main.empty()) {
        const std::string failed = concern_of(sc_lex_init_file((s.dir.path + main).c_str()));
        return s.open("$\n"), sc_next_token(), failed + " then " + concern_of(TPLEX_BAD_CHARACTER);
    }
    s.open(text);
    status_code r = 0;
    for (int i = 0; i < 20 && r >= 0 && r != tk_end_of_input; ++i) r = sc_next_token();
    return concern_of(r);
}

TEST(Places, WhatAFailureConcerns) {
    const std::string long_dir(190, 'l');  // joined, too long for a path
    EXPECT_EQ(concern("/* define it */ #define MASKX 2\n#define MASKX 3\n"), "201MASKX|1:25|2:9");
    EXPECT_EQ(concern("#define A\n#define A\n"), "201A|1:9|2:9");
    EXPECT_EQ(concern("#define A 1\n#ifdef A\n"), "202A|1:9|2:8");
    EXPECT_EQ(concern("#define STATE 1\n"), "201STATE||1:9");  // a reserved word: no #define
    EXPECT_EQ(concern("#define Q 1 $\n"), "201Q||1:13");
    EXPECT_EQ(concern("#ifdef 5\n#endif\n"), "2025||1:8");
    EXPECT_EQ(concern("#ifndef\n"), "203||1:8");
    // Each path in the order tried, with its reason: not found, a directory, too long.
    EXPECT_EQ(concern("#include \"y.tpl\"\n", {"d1", "d2", long_dir}),
              "205||d1\\y.tpl:1|d2\\y.tpl:2|cut:4|1:10");
    EXPECT_EQ(concern("#include \"C:y.tpl\"\n", {"inc"}), "205||inc\\C:y.tpl:1|1:10");
    EXPECT_EQ(concern("#include dir.tpl; x\n"), "205||DIR:1|1:10=dir.tpl");  // unquoted, as written
    EXPECT_EQ(concern("#define A 1\n$ #include \"nothing\"\n"), "-1||2:1");  // nothing left over
    // The main file, as given: why it could not be opened.
    EXPECT_EQ(concern("", {}, "/none.tpl"), "-1||none.tpl:1|0:0 then -1||1:1");
    EXPECT_EQ(concern("", {}, "/d2"), "-1||d2:2|0:0 then -1||1:1");
    EXPECT_EQ(concern("", {}, "/" + long_dir), "-1||cut:4|0:0 then -1||1:1");
}

}  // namespace
}  // namespace tplex::test
