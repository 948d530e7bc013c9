// The source layer: text-mode reading on the host (CR LF, 0x1A, the line limit and the
// boundaries of the 32 KiB blocks the reader works in), the source stack over real files, and
// sources from memory, read as the same bytes from disk are while the files hold other text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "scan/reader.h"
#include "source/platform.h"
#include "source/source_stack.h"
#include "test_support.h"
#include "tplex/services.h"

namespace tplex::test {
namespace {

constexpr std::size_t block = 32 * 1024;
TempDir tmp;

// Every line of a stream joined by "|" (a filler byte behind each line
// gives its length, NUL bytes included); the facts of each read into *facts.
// With frame, read as the frames read (capacity line_size).
std::string read_all(std::FILE *file, std::size_t capacity, int (*close)(std::FILE *) = nullptr,
                     std::string *facts = nullptr, bool frame = false) {
    std::string lines;
    std::vector<char> buf(capacity + 1);
    for (std::string sep;; sep = "|") {
        std::memset(buf.data(), '\xEE', buf.size());
        const platform::frame_read r = frame ? platform::read_frame_line(file, buf.data())
                                       : platform::read_line(file, buf.data(), capacity)
                                           ? platform::line_read
                                           : platform::no_line_read;
        const bool read = r != platform::no_line_read;
        const unsigned fact = r == platform::ordinary_line_read ? 0 : sources.host.line_facts;
        if (facts != nullptr) *facts += std::to_string(fact) + " ";
        if (!read) break;
        lines += sep + std::string(buf.begin(), std::find(buf.begin(), buf.end(), '\xEE') - 1);
    }
    EXPECT_FALSE(platform::read_line(file, buf.data(), capacity));  // the end stays the end
    EXPECT_EQ(buf[0], '\xEE') << "a read that gets nothing leaves the line as it was";
    EXPECT_EQ(close == nullptr ? 0 : close(file), 0);
    return lines;
}

// The lines of a file opened here, by a path written with "\"; the same bytes read from
// memory give the same lines with the same facts.
std::string lines_of(const std::string &bytes, std::size_t cap = 3 * block, const char *name = "f",
                     std::string *facts_read = nullptr) {
    std::string path = tmp.write(name, bytes), lines[2], facts[2];
    std::replace(path.begin() + tmp.path.size(), path.end(), '/', '\\');
    for (const bool memory : {false, true})
        lines[memory] = read_all(memory ? platform::open_memory(bytes.data(), bytes.size())
                                        : platform::open_source(path.c_str()),
                                 cap, platform::close_source, &facts[memory]);
    EXPECT_EQ(lines[1] + "/" + facts[1], lines[0] + "/" + facts[0]) << "read from memory";
    if (cap == line_size) {  // and as the frames read them
        facts[1].clear();
        lines[1] = read_all(platform::open_source(path.c_str()), cap, platform::close_source,
                            &facts[1], true);
        EXPECT_EQ(lines[1] + "/" + facts[1], lines[0] + "/" + facts[0]) << "read as frames";
    }
    if (facts_read != nullptr) *facts_read = facts[0];
    return lines[0];
}

// Also: streams not opened here are read a byte at a time; 24 read slots; a
// stream closed behind the layer's back leaves no stale bytes.
TEST(TextMode, Lines) {
    const std::string x(block - 1, 'x'), w(block - 2, 'w'), l(3 * block, 'l');
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\r\nb\r\n", "a\n|b\n"}, {"a\r\r\n\r", "a\r\n|\r"}, {"last", "last"}, {"", ""},
        {std::string("a\0b\n\0", 5), std::string("a\0b\n|\0", 6)}, {"a\x1Az\n", "a"},
        {"a\n\x1A\nb\x1A", "a\n"}, {l + "\nt", l.substr(1) + "|l\n|t"} /* longer than 3 blocks */,
        // Across the end of the first block.
        {x + "\r\ny\r\n", x + "\n|y\n"}, {x + "\rz\n", x + "\rz\n"}, {x + "\r", x + "\r"},
        {x + "\r\x1A\n", x + "\r"}, {x + "\x1Azz", x}, {x + "y\x1Azz", x + "y"},
        {x + "\r\n" + w + "\r\nend", x + "\n|" + w + "\n|end"}};
    // clang-format on
    for (const auto &[in, out] : cases) EXPECT_EQ(lines_of(in), out) << in.substr(0, 20);
    for (const auto &c : cases) lines_of(c.first, line_size);
    // Short CR LF lines whose CR or LF is a block's last byte, or its first.
    for (std::size_t at = block - 3; at < block + 3; ++at) {
        std::string in, out;
        for (std::size_t n = at % 97 + 2; in.size() + n < at; n = 97) {
            in += std::string(n - 2, 'c') + "\r\n";
            out += std::string(n - 2, 'c') + "\n|";
        }
        out += std::string(at - in.size(), 'd') + "\n|z\n";
        in += std::string(at - in.size(), 'd') + "\r\nz\r\n";
        EXPECT_EQ(lines_of(in, line_size), out) << at;
    }
    // At most capacity - 1 characters a line.
    EXPECT_EQ(lines_of("a\nbcdef\n", 4) + lines_of("ab\r\nd", 2), "a\n|bcd|ef\na|b|\n|d");
    EXPECT_EQ(read_all(nullptr, 8), "");
    const std::string b = tmp.write("b", "a\r\nb\rc\x1Az\n");
#ifndef _WIN32  // on Windows text mode belongs to the C runtime, and so do the streams
    EXPECT_EQ(read_all(std::fopen(b.c_str(), "rb"), 5000, std::fclose), "a\n|b\rc");
    const std::size_t opens = 24;
#else
    const std::size_t opens = 30;  // a file past the 24 slots is read a character at a time
#endif
    std::vector<std::FILE *> open;
    while (std::FILE *f = open.size() < 30 ? platform::open_source(b.c_str()) : nullptr)
        open.push_back(f);
    EXPECT_EQ(open.size(), opens);
    EXPECT_EQ(read_all(open.back(), 5000, platform::close_source), "a\n|b\rc");
    EXPECT_NE(open.back() = platform::open_source(b.c_str()), nullptr);
    for (std::FILE *f : open) EXPECT_EQ(platform::close_source(f), 0);
    std::FILE *closed = platform::open_source(tmp.write("d/c", "first\nsecond\n").c_str());
    EXPECT_TRUE(platform::read_line(closed, std::string(3, ' ').data(), 3));
    std::fclose(closed);
    EXPECT_EQ(lines_of("first\nsecond\n", 100, "d/c"), "first\n|second\n");
}

// A NUL or a 0xFF is noted in its line wherever it stands: at each offset around the end of
// the first block, in a line that crosses it, and in a last line with and without its line feed.
TEST(TextMode, OddBytesNotedWhereverTheyStand) {
    std::string facts;
    for (const char odd : {'\0', '\xFF'}) {
        const std::string fact =
            std::to_string(odd == 0 ? platform::line_has_nul : platform::line_has_end_byte);
        for (std::size_t at = block - 20; at < block + 20; ++at) {
            std::string bytes = "a\n" + std::string(block + 40, 'x') + "\nb\n";
            bytes[at] = odd;
            lines_of(bytes, 3 * block, "f", &facts);
            EXPECT_EQ(facts, "0 " + fact + " 0 0 ") << at;
        }
        for (const char *end : {"", "\n"}) {
            lines_of("A\nSTATE " + std::string(1, odd) + "B;" + end, 3 * block, "f", &facts);
            EXPECT_EQ(facts, "0 " + fact + " 0 ");
        }
    }
}

// A cut line goes on in its stream's next read, also when another stream's cut line was
// read in between (an #include inside a long line of a file that has one too), that
// stream reading a text from memory.
TEST(TextMode, CutLinesGoOnPerStream) {
    std::FILE *a = platform::open_source(tmp.write("ca", std::string(6000, 'a') + "\n").c_str());
    const std::string text = std::string(6000, 'b') + "\n";
    std::FILE *b = platform::open_memory(text.data(), text.size());
    std::string facts;
    for (std::FILE *f : {a, b, b, a}) {
        char line[5000];
        EXPECT_TRUE(platform::read_line(f, line, sizeof line));
        facts += std::to_string(sources.host.line_facts) + " ";
    }
    EXPECT_EQ(facts, "1 1 16 16 ");
    platform::close_source(a), platform::close_source(b);
}

TEST(AbsolutePath, DrivePathsAndLeadingSeparators) {
#ifdef _WIN32
    const bool posix = false;  // "/x" is absolute on a POSIX host only
#else
    const bool posix = true;
#endif
    // clang-format off
    const std::pair<const char *, bool> cases[] = {
        {"D:\\a", false} /* a drive path needs 5 characters */, {"D:\\ab", true}, {"z:\\ab", true},
        {"\\x", true}, {"/x", posix}, {"d:/x/y", false}, {"1:\\abc", false}, {"D:abcd", false},
        {"a\\b\\c", false}, {"", false}};
    // clang-format on
    for (auto [path, absolute] : cases) EXPECT_EQ(is_absolute_path(path), absolute) << path;
}

// Opens in a session whose folder is the current directory.
class SourceStack : public ::testing::Test {
protected:
    SourceStack() : cd_(s_.dir.path) {}
    void write(const std::string &name) { s_.dir.write(name, name + "\n"); }
    // Opens name as the next frame: "PATH|FIRST LINE" of the frame (its first line read
    // through its stream; the frame itself holds no line yet), or the failure. A refused
    // open changes no frame but the next (made to look used here), which is left at
    // position 0, with no line and no file.
    std::string open_next(const std::string &name) {
        const int16_t depth = sources.depth;
        source_frame *next = depth < max_source_depth ? &sources.frames[depth + 1] : nullptr;
        if (next != nullptr) next->read_pos = 7, next->line_no = 3, next->file = stderr;
        if (next != nullptr) std::strcpy(next->line_text, "left by an earlier file\n");
        const std::string before(reinterpret_cast<char *>(sources.frames),
                                 sizeof(source_frame) * source_frame_count);
        const status_code r = open_source_file(name.c_str());
        if (r >= 0) {
            EXPECT_EQ(r, depth + 1) << name;
            EXPECT_EQ(next->read_pos + next->line_no + 1 + next->line_text[0], 0u) << name;
            char first[256] = "";
            return next->path + ("|" + std::string(std::fgets(first, sizeof first, next->file)));
        }
        EXPECT_EQ(sources.depth, depth);
        if (next != nullptr && r != TPLEX_TOO_MANY_INCLUDE_LEVELS) {
            EXPECT_EQ(next->read_pos + next->line_no + 1 + !!next->file, 0u) << name;
            next->read_pos = 7, next->line_no = 3, next->file = stderr;
        }
        EXPECT_EQ(std::memcmp(before.data(), sources.frames, before.size()), 0) << name;
        if (next != nullptr) next->file = nullptr;  // not to be closed
        return err(r);
    }

    LexSession s_;
    ChangeDir cd_;
};

TEST_F(SourceStack, OpensAsGivenOrFromTheIncludeDirectories) {
    for (const std::string f : {"main.src", "sub/inc.src", "inc/both.src", "lib/both.src",
                                "lib/only.src", "cwd.src", "inc/dir.src/x", "lib/dir.src"})
        write(f);
    const std::string abs = s_.dir.path + "/main.src", long_name(200, 'r'),
                      no_dirs = err(TPLEX_NO_INCLUDE_DIRS), cannot = err(TPLEX_CANNOT_OPEN_SOURCE);
    write(long_name);
    const std::tuple<std::vector<const char *>, std::string, std::string> cases[] = {
        // directories added first, name, frame
        {{}, "main.src", "main.src|main.src\n"},
        {{}, "sub\\inc.src", "sub\\inc.src|sub/inc.src\n"},  // opened with "/"
        {{}, abs, abs + "|main.src\n"},
        {{}, "none.src", no_dirs},
        {{}, s_.dir.path + "/none.src", cannot},
        {{}, long_name, no_dirs},  // too long for a frame: not cut
        {{"inc", "lib"}, "only.src", "lib\\only.src|lib/only.src\n"},
        {{}, "both.src", "inc\\both.src|inc/both.src\n"},
        {{}, "dir.src", "lib\\dir.src|lib/dir.src\n"},  // inc/dir.src is a directory
        {{}, "cwd.src", cannot},                        // the current directory is not searched
        {{"lib\\", "."}, "cwd.src", ".\\cwd.src|cwd.src\n"}};  // one backslash always
    for (const auto &[dirs, name, frame] : cases) {
        for (const char *d : dirs) ASSERT_EQ(add_search_dir(d), TPLEX_OK) << d;
        EXPECT_EQ(open_next(name), frame) << name;
    }
    // The main file again, as it was found, and no directories.
    EXPECT_EQ(rewind_input() + sources.include_dir_count, 1);
    EXPECT_EQ(next(), "id:MAIN");
}

TEST_F(SourceStack, LimitsAndClosing) {
    write("a.src");
    for (int depth = 1; depth <= 19; ++depth) ASSERT_EQ(open_source_file("a.src"), depth);
    EXPECT_EQ(open_next("a.src"), err(TPLEX_TOO_MANY_INCLUDE_LEVELS));
    ::close(fileno(sources.frames[2].file));  // the stream's close will fail
    EXPECT_EQ(close_sources(), TPLEX_CLOSE_FAILED);
    EXPECT_EQ(sources.depth, 19);  // closing leaves the depth alone
    for (int i = 0; i < source_frame_count; ++i) EXPECT_EQ(sources.frames[i].file, nullptr);
    EXPECT_EQ(close_sources(), TPLEX_OK);
    for (int i = 0; i < 9; ++i)
        ASSERT_EQ(add_search_dir(std::string(254, char('a' + i)).c_str()), TPLEX_OK);
    EXPECT_EQ(add_search_dir("x"), TPLEX_TOO_MANY_INCLUDE_DIRS);
    sources.include_dir_count = 0;
    EXPECT_EQ(add_search_dir(std::string(255, 'x').c_str()), TPLEX_BAD_DIRECTORY_NAME);
    EXPECT_EQ(add_search_dir(nullptr), TPLEX_BAD_DIRECTORY_NAME);
    EXPECT_EQ(sources.include_dir_count + open_source_file(nullptr), TPLEX_NULL_FILENAME);
}

std::string at(const tplex_token_place &p) {
    const std::string path = p.at.path;
    return path.substr(path.find_last_of("/\\") + 1) + ":" + std::to_string(p.at.line) + ":" +
           std::to_string(p.column);
}

// Every token with its place (and the name whose body gave it), then the losses counted.
std::string session_text() {
    std::string out;
    for (status_code r = 0; r != tk_end_of_input && out.size() < 4000;) {
        out += describe(r = sc_next_token());
        tplex_token_place p;
        tplex_token_where(&p);
        out += "@" + at(p) + (p.from_body ? "~" + std::string(p.body_of) : "") + " ";
    }
    for (int k = 0; k < tplex_loss_kinds; ++k) out += std::to_string(tplex_losses(k, nullptr));
    return out;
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
    sc_lex_init_file(path.c_str());  // open: the texts stay as they are
    EXPECT_EQ(tplex_set_memory_source(path.c_str(), "three", 5), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(tplex_remove_memory_source(path.c_str()), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(tplex_clear_memory_sources(), TPLEX_MEMORY_SOURCE_BUSY);
    EXPECT_EQ(rest(), "id:TWO eof");
    EXPECT_EQ(tplex_remove_memory_source(path.c_str()), 0);  // read from disk again
    EXPECT_EQ(lexed(), "id:DISK eof");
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
    tplex_keep_facts(1);
    ASSERT_EQ(sc_lex_init_file(main.c_str()), 1);
    add_include_dir((s.dir.path + "/inc").c_str());
    EXPECT_EQ(session_text(),
              "id:X@main.src:4:1 n:7:7@main.src:4:3~B id:Y@main.src:11:1 eof@:0:0 " +
                  std::string(tplex_loss_kinds, '0'));
    std::string out;
    tplex_define_fact d;
    char body[TPLEX_TEXT_SIZE];
    for (uint32_t i = 1; i <= tplex_defines(nullptr); ++i, out += " ")
        if (tplex_define_at(i, &d, body, sizeof body) == 0)
            out +=
                std::string(d.name) + "@" + at(d.where) + (d.live ? "=" + std::string(body) : "-");
    EXPECT_EQ(out, "LIVE@main.src:1:9= B@b.tpl:1:9=7  DEAD@main.src:7:9- ");
    tplex_include_fact inc;
    ASSERT_EQ(tplex_includes(nullptr), 1u);
    ASSERT_EQ(tplex_include_at(1, &inc), 0);
    EXPECT_EQ(at(inc.where) + " " + std::string(inc.path).substr(s.dir.path.size()),
              "main.src:2:10 /inc\\b.tpl");
    out.clear();
    tplex_region_fact r;
    for (uint32_t i = 1; i <= tplex_regions(nullptr); ++i, out += " ")
        if (tplex_region_at(i, &r) == 0)
            out += std::string(r.name) + "@" + at(r.opened) + "-" + at(r.closed) +
                   (r.live ? "+" : "") + (r.in_dead ? "!" : "");
    EXPECT_EQ(out,
              "LIVE@main.src:3:8-main.src:5:1+ NOPE@main.src:6:8-main.src:10:1 "
              "INNER@main.src:8:8-main.src:9:1! OPEN@main.src:11:11-:0:0+ ");
    EXPECT_EQ(tplex_define_at(4, &d, nullptr, 0) + tplex_region_at(0, &r),
              2 * TPLEX_GENERAL_FAILURE);
    EXPECT_EQ(tplex_open_regions(nullptr, 0) + tplex_comments_past_file_end(nullptr, nullptr), 1u);
    tplex_keep_facts(0);
    sg_closesources();
    EXPECT_EQ(tplex_clear_memory_sources(), 0);
}

}  // namespace
}  // namespace tplex::test
