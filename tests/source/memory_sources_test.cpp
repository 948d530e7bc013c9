// Sources from memory: read as the same bytes from disk are, while the files
// on disk hold other text.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "tplex/services.h"

namespace tplex::test {
namespace {

// Keeps only the file name after the last slash or backslash; with neither, find_last_of gives
// npos and npos + 1 wraps to 0, so the whole path stays, as in "eof@:0:0" for an empty path.
std::string at(const tplex_token_place &p) {
    const std::string path = p.at.path;
    return path.substr(path.find_last_of("/\\") + 1) + ":" + std::to_string(p.at.line) + ":" +
           std::to_string(p.column);
}

// Every token with its place (and the name whose body gave it), then the losses counted.
std::string session_text() {
    std::string out;
    // r starts at 0 so the first token is always read; the 4000-character cap ends a session that
    // never reaches end of input.
    for (status_code r = 0; r != tk_end_of_input && out.size() < 4000;) {
        out += describe(r = sc_next_token());
        tplex_token_place p;
        tplex_token_where(&p);
        out += "@" + at(p) + (p.from_body ? "~" + std::string(p.body_of) : "") + " ";
    }
    // One digit-string count per loss kind, joined with no separator; FactsOfTheTexts expects them
    // all to be zero.
    for (int k = 0; k < tplex_loss_kinds; ++k) out += std::to_string(tplex_losses(k, nullptr));
    return out;
}

// The main file and inc/b.tpl (found through the include directory), from
// disk or from memory; on disk they then hold other text.
std::string lex_from(bool memory, const std::string &main, const std::string &include) {
    LexSession s;
    // On the memory run the disk files hold other text, so identical output shows the memory texts
    // were read instead.
    const std::string path = s.dir.write("main.src", memory ? "disk text\n" : main);
    s.dir.write("inc/b.tpl", memory ? "disk include\n" : include);
    if (memory) {
        std::string main_copy = main, include_copy = include;  // gone before the session reads
        EXPECT_EQ(tplex_set_memory_source(path.c_str(), main_copy.data(), main_copy.size()), 0);
        // Registered with backslashes although the include directory is added with "/", so the
        // test expects the lookup to match either separator.
        EXPECT_EQ(tplex_set_memory_source((s.dir.path + "\\inc\\b.tpl").c_str(),
                                          include_copy.data(), include_copy.size()),
                  0);
    }
    if (sc_lex_init_file(path.c_str()) != 1) return "open failed";
    // Added after the main file is open but before any token is read, so the #include is resolved
    // when it is reached.
    add_include_dir((s.dir.path + "/inc").c_str());
    std::string out = session_text();
    sg_closesources();
    EXPECT_EQ(tplex_clear_memory_sources(), 0);
    return out;
}

TEST(MemorySources, ReadAsFromDisk) {
    const std::string cases[][2] = {
        {"a \"s\"\r\n#include \"b.tpl\"\r\nc\n", "#define B 1\r\nB b\x1a ignored"},
        {"", ""},
        {"x\r\r\ny\n\x1a", "\n"},
        {"#include \"b.tpl\"\n", "q \"open"},
        {"#ifdef Q\nz\n#endif\n#include \"b.tpl\"", std::string("w\0v\xff u\n", 7)},
        {"#include \"b.tpl\"\n", std::string(5200, 'x')},
    };
    for (const auto &[main, include] : cases) {
        // The disk run is the reference; the memory run must produce the same tokens, places and
        // loss counts.
        const std::string disk = lex_from(false, main, include);
        EXPECT_EQ(lex_from(true, main, include), disk) << main;
        EXPECT_NE(disk, "open failed");
    }
}

TEST(MemorySources, SetReplaceRemove) {
    LexSession s;
    const std::string path = s.dir.write("m.tpl", "disk\n");
    const std::string long_path(200, 'p');
    EXPECT_EQ(tplex_set_memory_source(nullptr, "x", 1), TPLEX_GENERAL_FAILURE);
    EXPECT_EQ(tplex_set_memory_source(long_path.c_str(), "x", 1), TPLEX_GENERAL_FAILURE);
    EXPECT_EQ(tplex_set_memory_source("p", nullptr, 1), TPLEX_GENERAL_FAILURE);
    const auto lexed = [&]() {
        sc_lex_init_file(path.c_str());
        return rest();
    };
    EXPECT_EQ(tplex_set_memory_source(path.c_str(), "one", 3), 0);
    EXPECT_EQ(lexed(), "id:ONE eof");
    EXPECT_EQ(tplex_set_memory_source(path.c_str(), "two", 3), 0);  // replaced
    EXPECT_EQ(lexed(), "id:TWO eof");
    // Opened and not yet read to the end: while it is open, setting, removing and clearing all
    // return busy, and the remaining tokens still come from "two".
    sc_lex_init_file(path.c_str());  // open: the texts stay as they are
    EXPECT_EQ(tplex_set_memory_source(path.c_str(), "three", 5), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(tplex_remove_memory_source(path.c_str()), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(tplex_clear_memory_sources(), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(rest(), "id:TWO eof");
    // rest() read to end of input above, so the removal now succeeds.
    EXPECT_EQ(tplex_remove_memory_source(path.c_str()), 0);  // read from disk again
    EXPECT_EQ(lexed(), "id:DISK eof");
    // Fills every slot with empty texts named "0", "1" and so on; a new name then fails, but "7"
    // already has a slot.
    for (int i = 0; i < TPLEX_MEMORY_SOURCES; ++i)
        EXPECT_EQ(tplex_set_memory_source(std::to_string(i).c_str(), "", 0), 0);
    EXPECT_EQ(tplex_set_memory_source("one more", "", 0), TPLEX_MEMORY_SOURCES_FULL);
    EXPECT_EQ(tplex_set_memory_source("7", "seven", 5), 0);  // replacing needs no room
    EXPECT_EQ(tplex_clear_memory_sources(), 0);
}

// A main file and an include from memory, the files on disk holding other
// text: the tokens and places, defines, includes and regions of the texts.
TEST(MemorySources, FactsOfTheTexts) {
    LexSession s;
    const std::string main = s.dir.write("main.src", "disk text\n");
    s.dir.write("inc/b.tpl", "#define WRONG 1\n");
    const std::string text =
        "#define LIVE\n#include \"b.tpl\"\n#ifdef LIVE\nx B\n#endif\n#ifdef NOPE\n#define DEAD 2\n"
        "#ifdef INNER\n#endif\n#endif\ny #ifndef OPEN\n";
    ASSERT_EQ(tplex_set_memory_source(main.c_str(), text.data(), text.size()), 0);
    ASSERT_EQ(tplex_set_memory_source((s.dir.path + "/inc/b.tpl").c_str(), "#define B 7\n", 12), 0);
    // Define, include and region facts are recorded only while this is on; it is switched off
    // again before closing.
    tplex_keep_facts(1);
    ASSERT_EQ(sc_lex_init_file(main.c_str()), 1);
    add_include_dir((s.dir.path + "/inc").c_str());
    // Only memory text appears: B expands to 7 from the memory include, and the disk include's
    // WRONG never shows.
    EXPECT_EQ(session_text(),
              "id:X@main.src:4:1 n:7:7@main.src:4:3~B id:Y@main.src:11:1 eof@:0:0 " +
                  std::string(tplex_loss_kinds, '0'));
    std::string out;
    tplex_define_fact d;
    char body[TPLEX_TEXT_SIZE];
    // Indices start at 1 and run up to the count; an index whose lookup fails still adds its
    // space, which gives the empty field in the expected text.
    for (uint32_t i = 1; i <= tplex_defines(nullptr); ++i, out += " ")
        if (tplex_define_at(i, &d, body, sizeof body) == 0)
            out +=
                std::string(d.name) + "@" + at(d.where) + (d.live ? "=" + std::string(body) : "-");
    EXPECT_EQ(out, "LIVE@main.src:1:9= B@b.tpl:1:9=7  DEAD@main.src:7:9- ");
    tplex_include_fact inc;
    ASSERT_EQ(tplex_includes(nullptr), 1u);
    ASSERT_EQ(tplex_include_at(1, &inc), 0);
    // Cuts the temporary directory off the front, leaving the include path as it was recorded.
    EXPECT_EQ(at(inc.where) + " " + std::string(inc.path).substr(s.dir.path.size()),
              "main.src:2:10 /inc\\b.tpl");
    out.clear();
    tplex_region_fact r;
    for (uint32_t i = 1; i <= tplex_regions(nullptr); ++i, out += " ")
        if (tplex_region_at(i, &r) == 0)
            out += std::string(r.name) + "@" + at(r.opened) + "-" + at(r.closed) +
                   (r.live ? "+" : "") + (r.in_dead ? "!" : "");
    // "+" marks a live region and "!" one nested in a dead region; OPEN is never closed, so its
    // close place is empty.
    EXPECT_EQ(out,
              "LIVE@main.src:3:8-main.src:5:1+ NOPE@main.src:6:8-main.src:10:1 "
              "INNER@main.src:8:8-main.src:9:1! OPEN@main.src:11:11-:0:0+ ");
    // Both calls must fail: define index 4 given no body buffer, and region index 0, below the
    // first index.
    EXPECT_EQ(tplex_define_at(4, &d, nullptr, 0) + tplex_region_at(0, &r),
              2 * TPLEX_GENERAL_FAILURE);
    EXPECT_EQ(tplex_open_regions(nullptr, 0) + tplex_comments_past_file_end(nullptr, nullptr), 1u);
    tplex_keep_facts(0);
    sg_closesources();
    EXPECT_EQ(tplex_clear_memory_sources(), 0);
}

}  // namespace
}  // namespace tplex::test
