// The source stack over real files in a temporary folder.
#include "source/source_stack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "scan/reader.h"
#include "test_support.h"

namespace tplex {
namespace {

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
        return test::err(r);
    }

    test::LexSession s_;
    test::ChangeDir cd_;
};

TEST_F(SourceStack, OpensAsGivenOrFromTheIncludeDirectories) {
    for (const std::string f : {"main.src", "sub/inc.src", "inc/both.src", "lib/both.src",
                                "lib/only.src", "cwd.src", "inc/dir.src/x", "lib/dir.src"})
        write(f);
    const std::string abs = s_.dir.path + "/main.src", long_name(200, 'r'),
                      no_dirs = test::err(TPLEX_NO_INCLUDE_DIRS),
                      cannot = test::err(TPLEX_CANNOT_OPEN_SOURCE);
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
    EXPECT_EQ(test::next(), "id:MAIN");
}

TEST_F(SourceStack, LimitsAndClosing) {
    write("a.src");
    for (int depth = 1; depth <= 19; ++depth) ASSERT_EQ(open_source_file("a.src"), depth);
    EXPECT_EQ(open_next("a.src"), test::err(TPLEX_TOO_MANY_INCLUDE_LEVELS));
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

}  // namespace
}  // namespace tplex
