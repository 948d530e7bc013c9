// One lexing session as values: texts from memory, the facts, the limits,
// and a library left clean for the next session.
#include "session/session.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace tplex::session {
namespace {

std::string at(const Place &p) {
    return p.path.substr(p.path.find_last_of("/\\") + 1) + ":" + std::to_string(p.line) + ":" +
           std::to_string(p.column) + "-" + std::to_string(p.end_column);
}

// A session in one line: its failures (code, place, a first #define), the
// #includes, regions and #defines, then the tokens kept and read.
std::string summary(const Result &r) {
    std::string s = r.opened ? "" : "unopened ";
    for (const Failure &f : r.failures)
        s += std::to_string(f.code & 0xFFF) + "@" + at(f.at) +
             (f.name.empty() ? "" : "(" + f.name + ")") +
             (f.first_definition ? "<" + at(*f.first_definition) : "") + " ";
    for (const Include &i : r.includes) s += "include:" + i.written + "@" + at(i.at) + " ";
    for (const Region &g : r.regions) s += "region:" + g.name + (g.closed ? " " : ":open ");
    for (const Define &d : r.defines) s += "define:" + d.name + "=" + d.body + " ";
    return s + std::to_string(r.tokens.size()) + "/" + std::to_string(r.tokens_read) + " " +
           std::to_string(r.failures_dropped) + " dropped";
}

TEST(SessionLayer, Values) {
    const test::TempDir dir;
    const std::string main = dir.path + "/main.tpl", inc = dir.path + "/inc.tpl";
    dir.write("inc.tpl", "on disk: not read\n");
    Options o;
    o.include_dirs = {dir.path};
    o.predefined = {"flag"};
    o.keep_tokens = true;
    o.memory_sources = {
        {main, "#define A 1\n#ifdef FLAG\n#include \"inc.tpl\" // why\n#endif\nA @\n"},
        {inc, "#define A 2\n"}};
    Result r = run(main, o);
    EXPECT_EQ(summary(r),
              "559@inc.tpl:1:9-10(A)<main.tpl:1:9-0 519@main.tpl:5:3-4 "
              "include:inc.tpl@main.tpl:3:10-0 region:FLAG define:A=1  3/3 0 dropped");
    EXPECT_EQ(r.texts.at(r.files.at(1)), "#define A 2\n");
    EXPECT_EQ(r.tokens.at(1).body_of, "A");

    // Nothing stays: the next session reads the disk.
    o.memory_sources.clear();
    r = run(main, o);
    EXPECT_EQ(summary(r), "unopened 550@:0:0-0 0/0 0 dropped");
    EXPECT_FALSE(r.failures.at(0).tried.empty());

    o = {};
    o.memory_sources = {{main, "@ @ @ @ @ 1 2 3\n#ifdef X\n"}};
    o.predefined = {"STATE"};  // known already: said, not fatal
    o.keep_tokens = true;
    o.max_failures = 3;
    o.max_tokens = 2;
    EXPECT_EQ(summary(run(main, o)),
              "1@:0:0-0(STATE) 519@main.tpl:1:1-2 519@main.tpl:1:3-4 "
              "region:X:open 2/4 3 dropped");

    // A source that would run for hours stops the session: uses of names
    // nested too deep, and one use that expands without end.
    o = {};
    o.memory_sources[main] = "#define A A\n";
    for (int i = 0; i < 20; ++i) o.memory_sources[main] += "A\n";
    r = run(main, o);
    EXPECT_EQ(r.failures.size(), max_nesting_failures + 1);
    EXPECT_NE(r.stopped.find("nested too deep"), std::string::npos) << r.stopped;
    RunawayGuard guard(2);
    tplex_token_place body{{"m.tpl", 3}, 5, 6, 1, "B"}, file{{"m.tpl", 4}, 1, 2, 0, ""};
    EXPECT_TRUE(guard.token(body) && guard.token(body) && guard.token(file) && guard.token(body) &&
                guard.token(body));
    EXPECT_FALSE(guard.token(body));
    EXPECT_EQ(guard.why(),
              "m.tpl:3:5: this use of a name expands to more than 2 tokens (the last "
              "from the body of B); stopped");
}

}  // namespace
}  // namespace tplex::session
