// Positions in document text, the lines the library counts, and documents
// kept in step through edits.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lsp/documents.h"
#include "lsp/json_rpc.h"

namespace tplex::lsp {
namespace {

constexpr Encoding utf16 = Encoding::utf16;
constexpr Encoding utf8 = Encoding::utf8;

// The offset of a position, and the way back from it.
void expect_offset(const std::string &text, std::uint32_t line, std::uint32_t character,
                   Encoding encoding, std::size_t offset) {
    const LineIndex lines(text);
    EXPECT_EQ(offset_at(text, lines, {line, character}, encoding), offset)
        << line << ":" << character << " in " << testing::PrintToString(text);
    EXPECT_EQ(offset_at(text, lines, position_at(text, lines, offset, encoding), encoding), offset);
}

TEST(LspText, Positions) {
    expect_offset("ab\ncd", 1, 1, utf16, 4);
    expect_offset("ab\r\ncd", 1, 0, utf16, 4);  // CR LF: one line end
    expect_offset("ab\rcd", 1, 1, utf16, 4);    // a CR alone ends a line too
    expect_offset("ab\r\ncd", 0, 9, utf16, 2);  // past the line's end: its end
    expect_offset("ab\n", 1, 0, utf16, 3);      // the empty last line
    expect_offset("ab", 7, 3, utf16, 2);        // past the last line: the text's end
    expect_offset("\xc3\xa9x", 0, 1, utf16, 2);
    expect_offset("\xc3\xa9x", 0, 2, utf8, 2);
    expect_offset("\xc3\xa9x", 0, 1, utf8, 0);               // inside a sequence: its start
    expect_offset("\xf0\x9f\x98\x80x", 0, 2, utf16, 4);      // a surrogate pair
    expect_offset("\xf0\x9f\x98\x80x", 0, 1, utf16, 0);      // between the pair: its start
    expect_offset("\xff\xfe\xed\xa0\x80x", 0, 5, utf16, 5);  // not UTF-8: a unit a byte
    expect_offset("\xe2\x82x", 0, 2, utf16, 2);
    expect_offset("a\x1a\xc3\xa9x", 0, 3, utf16, 4);  // 0x1A is a character like any
    expect_offset(std::string(6000, 'x') + "\ny", 1, 1, utf16, 6002);
}

// Text that is not UTF-8 goes out as U+FFFD: the reply is JSON all the same.
TEST(LspText, Writer) {
    EXPECT_EQ(write_json({{"t", "a\xff\xc3"}}), "{\"t\":\"a\xef\xbf\xbd\xef\xbf\xbd\"}");
}

TEST(LspText, LibraryPlaces) {
    const auto expect_place = [](const std::string &text, std::uint32_t line, std::uint32_t column,
                                 std::uint32_t lsp_line, std::uint32_t lsp_character) {
        const LineIndex lines(text);
        const Position p = position_at(text, lines, library_offset(text, line, column), utf16);
        EXPECT_EQ(p.line, lsp_line) << testing::PrintToString(text) << " " << line << ":" << column;
        EXPECT_EQ(p.character, lsp_character) << testing::PrintToString(text);
    };
    expect_place("ab\r\ncd", 2, 2, 1, 1);
    expect_place("ab\r\ncd", 1, 9, 0, 2);  // past the line's end: before its CR LF
    expect_place("a\rb\nc", 1, 3, 1, 0);   // the library reads a CR alone as a character
    expect_place("\xc3\xa9x\ny", 1, 3, 0, 1);
    expect_place(
        "ab\nc\x1a"
        "d",
        2, 2, 1, 1);
    expect_place(std::string(6000, 'x') + "y\nz", 1, 6001, 0, 6000);  // one line, not pieces
    expect_place("ab", 9, 1, 0, 2);
}

// An index kept through edits is the index of the text after them.
TEST(LspText, LineIndexFollowsEdits) {
    std::mt19937 random(33);
    const std::string pieces[] = {"a", "\r", "\n", "\r\n", "\xc3\xa9", ""};
    std::string text = "a\r\nb\rc\n";
    LineIndex lines(text);
    for (int i = 0; i < 3000; ++i) {
        const std::size_t at = random() % (text.size() + 1);
        const std::size_t removed = random() % (text.size() - at + 1) % 4;
        const std::string inserted = pieces[random() % 6] + pieces[random() % 6];
        text.replace(at, removed, inserted);
        lines.replaced(text, at, removed, inserted.size());
        const LineIndex fresh(text);
        ASSERT_EQ(lines.lines(), fresh.lines()) << testing::PrintToString(text);
        for (std::size_t l = 0; l < fresh.lines(); ++l) ASSERT_EQ(lines.start(l), fresh.start(l));
    }
}

TEST(LspDocuments, Changes) {
    const auto expect_change = [](const std::string &before, TextChange change,
                                  const std::string &after) {
        Documents docs;
        docs.open("u", 1, before);
        EXPECT_EQ(docs.change("u", 2, {change}), Documents::Outcome::done);
        EXPECT_EQ(docs.find("u")->text, after) << testing::PrintToString(before);
        EXPECT_EQ(docs.find("u")->version, 2);
    };
    expect_change("ab\ncd", {false, {0, 1}, {1, 1}, "X"}, "aXd");
    expect_change("ab\ncd", {false, {1, 0}, {0, 0}, "X"}, "ab\nXcd");  // an end before the start
    expect_change("ab\ncd", {false, {9, 0}, {9, 9}, "!"}, "ab\ncd!");
    expect_change("ab\r", {false, {1, 0}, {1, 0}, "\n"}, "ab\r\n");
    expect_change("ab", {true, {}, {}, "new"}, "new");

    Documents docs;
    EXPECT_EQ(docs.change("u", 1, {}), Documents::Outcome::not_open);
    EXPECT_EQ(docs.open("u", 1, std::string(max_document_size + 1, 'x')),
              Documents::Outcome::too_large);
    docs.open("u", 1, std::string(max_document_size, 'x'));
    EXPECT_EQ(docs.change("u", 2, {{false, {0, 0}, {0, 0}, "y"}}), Documents::Outcome::too_large);
    EXPECT_EQ(docs.find("u"), nullptr);  // the server can no longer follow it
}

}  // namespace
}  // namespace tplex::lsp
