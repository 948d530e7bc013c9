// Document text as the protocol sees it: well-formed UTF-8, lines, and
// positions. A position is a line from 0 and a character counted in UTF-16
// code units or in UTF-8 bytes, whichever the client and the server agreed
// on; the library counts lines from 1 and columns in bytes from 1.
//
// The text may hold any bytes (a file read from disk). A byte that is not
// part of well-formed UTF-8 counts as one character in either encoding, as
// editors show it: one replacement character, one UTF-16 unit.
#ifndef TPLEX_TOOLS_LSP_TEXT_H
#define TPLEX_TOOLS_LSP_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tplex::lsp {

enum class Encoding { utf8, utf16 };

struct Position {
    std::uint32_t line = 0;
    std::uint32_t character = 0;
};

// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when the
// byte at p does not begin one within the available bytes.
std::size_t utf8_length(const unsigned char *p, std::size_t available);

// Where each line of a text starts. A line ends at LF, at CR LF or at a CR
// alone; a text that ends with a line end has an empty last line.
class LineIndex {
public:
    explicit LineIndex(std::string_view text = {});
    // Follows an edit: at offset at, removed bytes were replaced by inserted
    // bytes, and text is the text after it. Costs the lines after the edit,
    // not the text before it.
    void replaced(std::string_view text, std::size_t at, std::size_t removed, std::size_t inserted);
    std::size_t lines() const { return starts_.size(); }
    std::size_t start(std::size_t line) const { return starts_[line]; }
    // The end of a line's content, before its line end.
    std::size_t end(std::string_view text, std::size_t line) const;
    // The line an offset is on.
    std::size_t line_of(std::size_t offset) const;

private:
    std::vector<std::uint32_t> starts_;  // documents stay below 4 GiB
};

// The offset of a position. A line past the last is the end of the text; a
// character past the end of its line is the line's end; a position inside a
// character (between a UTF-16 surrogate pair, among a UTF-8 sequence's
// bytes) is that character's start.
std::size_t offset_at(std::string_view text, const LineIndex &lines, Position position,
                      Encoding encoding);
// The position of an offset (an offset past the text: the text's end).
Position position_at(std::string_view text, const LineIndex &lines, std::size_t offset,
                     Encoding encoding);

// The offset of a place as the library counts it: line from 1 as the file
// counts its lines (a line ends at LF only: the library takes a CR LF as one
// LF, a CR alone as a character, and reads a line longer than 4999 bytes in
// pieces but counts it once), column in bytes from 1. Clamped to the line's
// end and to the text's. Costs the text up to the place.
std::size_t library_offset(std::string_view text, std::uint32_t line, std::uint32_t column);

}  // namespace tplex::lsp

#endif
