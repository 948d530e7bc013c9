// Where each token and failure stands, and what a failure concerns, as the
// library tells them after every reading call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tplex/services.h"

namespace tplex::test {
namespace {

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
