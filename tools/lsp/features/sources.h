// What every feature needs of a snapshot: the text of each file it read,
// its places converted to protocol ranges, the files' URIs, and the word a
// position stands on. One Sources serves one request.
#ifndef TPLEX_TOOLS_LSP_FEATURES_SOURCES_H
#define TPLEX_TOOLS_LSP_FEATURES_SOURCES_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "features.h"

namespace tplex::lsp::features {

// A library place as the library counts it: line from 1 (line feeds only),
// byte column from 1.
struct LibraryPlace {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

// One file's text with both ways of counting its lines: the protocol's
// (LineIndex) and the library's (line feeds only).
class FileText {
public:
    FileText(std::string_view text, const LineIndex *lines, Encoding encoding);
    std::string_view text() const { return text_; }
    // The offset of a library place (clamped to its line's end), as
    // library_offset counts it, at the cost of that one line.
    std::size_t offset(std::uint32_t line, std::uint32_t column) const;
    Position position(std::size_t offset) const;
    Position position(std::uint32_t line, std::uint32_t column) const {
        return position(offset(line, column));
    }
    // Where a place's token ends: at its end column, or, for a place with
    // none (the library's facts, a token that ends on a later line), where
    // the literal or the word that starts there ends (else its line's end).
    std::size_t token_end(const session::Place &place) const;
    // A place's token, from its column to token_end.
    json range(const session::Place &place) const;
    // Whole protocol lines: from the start of one to the end of another.
    json lines_range(std::uint32_t first_line, std::uint32_t last_line) const;
    json end_range() const;  // an empty range at the end of the text
    // The end of a protocol line's content, before its line end.
    Position line_end(std::uint32_t line) const;
    std::size_t offset(Position position) const;
    LibraryPlace library_place(std::size_t offset) const;
    std::size_t library_lines() const { return feeds_.size() + 1; }

private:
    std::size_t line_start(std::uint32_t line) const;
    std::string_view text_;
    const LineIndex *lines_;
    std::unique_ptr<LineIndex> own_lines_;  // for a text no document holds
    std::vector<std::size_t> feeds_;        // the offset of every line feed
    Encoding encoding_;
};

json range_of(Position start, Position end);

class Sources {
public:
    Sources(const Snapshot &snapshot, const Documents &documents);
    const Snapshot &snapshot() const { return snapshot_; }
    const session::Result &result() const { return snapshot_.result; }
    // The document's own text: the editor's when it is open.
    const FileText &document() { return *file(snapshot_.path); }
    // The text of a file the session read, or null when it has none.
    const FileText *file(const std::string &path);
    bool in_document(const session::Place &place) const;
    std::string uri(const std::string &path) const;
    // A Location of a place (its file's start when its text is unknown).
    json location(const session::Place &place);

private:
    const Snapshot &snapshot_;
    const Documents &documents_;
    std::map<std::string, std::unique_ptr<FileText>> files_;
};

// Whether two library paths name one file: a backslash, as the include
// search joins folder and name, counts as a slash.
bool same_path(std::string_view a, std::string_view b);
// The absolute path of a library path, with slashes (a relative one is
// counted from the working folder, as the library opened it).
std::string absolute_path(const std::string &path);

// The word of identifier characters (starting with a letter) at or just
// before an offset, upper-cased as the dictionary holds names; empty for
// none. *start gets where it starts.
std::string word_at(std::string_view text, std::size_t offset, std::size_t *start = nullptr);
std::string upper(std::string text);
bool is_word_char(char c);
// The end of the literal that starts at p (a quote, <" or an apostrophe), as
// the scanner reads it.
std::size_t literal_end(std::string_view text, std::size_t p);

// Block comments of a text, as byte ranges: what the scanner skips, with
// strings, PDF strings and character literals read as it reads them.
struct Span {
    std::size_t begin, end;
};
std::vector<Span> block_comments(std::string_view text);
std::vector<Span> comments(std::string_view text);  // line comments too

}  // namespace tplex::lsp::features

#endif
