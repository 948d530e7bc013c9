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

TEST(SessionLayer, MemoryTextsAndFacts) {
    const test::TempDir dir;
    const std::string main = dir.path + "/main.tpl", inc = dir.path + "/inc.tpl";
    dir.write("inc.tpl", "on disk: not read\n");
    Options o;
    o.include_dirs = {dir.path};
    o.predefined = {"flag"};
    o.keep_tokens = true;
    o.memory_sources = {{main, "#define A 1\n#ifdef FLAG\n#include \"inc.tpl\"\n#endif\nA @\n"},
                        {inc, "#define A 2\n"}};
    const Result r = run(main, o);
    ASSERT_TRUE(r.opened);
    ASSERT_EQ(r.failures.size(), 2u);
    EXPECT_EQ(r.failures[0].code, TPLEX_BAD_HASH_WORD);  // A has a body: it expands
    EXPECT_EQ(at(r.failures[0].at), "inc.tpl:1:9-10");
    ASSERT_TRUE(r.failures[0].first_definition);
    EXPECT_EQ(at(*r.failures[0].first_definition), "main.tpl:1:9-0");  // a fact: no end
    EXPECT_EQ(r.failures[1].code, TPLEX_BAD_CHARACTER);
    EXPECT_EQ(at(r.failures[1].at), "main.tpl:5:3-4");
    EXPECT_EQ(r.failures[1].source, "A @");
    ASSERT_EQ(r.includes.size(), 1u);
    EXPECT_EQ(r.includes[0].written, "inc.tpl");
    EXPECT_EQ(at(r.includes[0].at), "main.tpl:3:10-0");
    ASSERT_EQ(r.regions.size(), 1u);
    EXPECT_EQ(r.regions[0].name, "FLAG");
    EXPECT_TRUE(r.regions[0].closed && r.regions[0].live);
    ASSERT_EQ(r.defines.size(), 1u);
    EXPECT_EQ(r.defines[0].body, "1 ");
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.texts.at(r.files[1]), "#define A 2\n");
    ASSERT_EQ(r.tokens.size(), r.tokens_read);
    EXPECT_EQ(r.tokens.at(r.tokens.size() - 2).body_of, "A");
    EXPECT_EQ(r.tokens.back().kind, tk_end_of_input);

    // Nothing stays: the next session reads the disk.
    o.memory_sources.clear();
    const Result next = run(main, o);
    EXPECT_FALSE(next.opened);
    ASSERT_EQ(next.failures.size(), 1u);
    EXPECT_EQ(next.failures[0].code, TPLEX_CANNOT_OPEN_SOURCE);
    EXPECT_FALSE(next.failures[0].tried.empty());
}

TEST(SessionLayer, Limits) {
    const test::TempDir dir;
    const std::string main = dir.path + "/m.tpl";
    Options o;
    o.memory_sources = {{main, "@ @ @ @ @ 1 2 3\n"}};
    o.keep_tokens = true;
    o.max_failures = 3;
    o.max_tokens = 2;
    const Result r = run(main, o);
    EXPECT_EQ(r.failures.size(), 3u);
    EXPECT_EQ(r.failures_dropped, 2u);
    EXPECT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(r.tokens_read, 4u);
    // A name the library knows already cannot be predefined: said, not fatal.
    o.predefined = {"STATE"};
    const Result known = run(main, o);
    EXPECT_TRUE(known.opened);
    EXPECT_EQ(known.failures.at(0).code, TPLEX_ALREADY_DEFINED);
    EXPECT_EQ(known.failures.at(0).name, "STATE");
}

}  // namespace
}  // namespace tplex::session
