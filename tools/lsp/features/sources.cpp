// Texts, places and words of a snapshot.
#include "sources.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "lsp/uris.h"

namespace tplex::lsp::features {

// When no LineIndex is passed in, the constructor builds one and owns it in own_lines_, so lines_
// is never null afterwards. It then records every line feed's offset in ascending order, which
// line_start indexes and library_place binary-searches.
FileText::FileText(std::string_view text, const LineIndex *lines, Encoding encoding)
    : text_(text), lines_(lines), encoding_(encoding) {
    if (lines_ == nullptr) {
        own_lines_ = std::make_unique<LineIndex>(text);
        lines_ = own_lines_.get();
    }
    for (std::size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1))
        feeds_.push_back(p);
}

std::size_t FileText::line_start(std::uint32_t line) const {
    if (line <= 1) return 0;
    return line - 2 < feeds_.size() ? feeds_[line - 2] + 1 : text_.size();
}

std::size_t FileText::offset(std::uint32_t line, std::uint32_t column) const {
    const std::size_t start = line_start(line);
    // Only the rest of the text from the line's start is passed on, so the column is counted
    // within that one line.
    return start + library_offset(text_.substr(start), 1, column);
}

Position FileText::position(std::size_t offset) const {
    return position_at(text_, *lines_, offset, encoding_);
}

std::size_t FileText::offset(Position position) const {
    return offset_at(text_, *lines_, position, encoding_);
}

LibraryPlace FileText::library_place(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    const auto feed = std::lower_bound(feeds_.begin(), feeds_.end(), offset);
    const auto line = static_cast<std::uint32_t>(feed - feeds_.begin());
    return {line + 1, static_cast<std::uint32_t>(offset - line_start(line + 1) + 1)};
}

json range_of(Position start, Position end) {
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

// Past the text's end the character counts as a line feed. That matches no literal and no word, so
// it falls through to the line's end, as does any other non-word character.
std::size_t FileText::token_end(const session::Place &place) const {
    const std::size_t start = offset(place.line, place.column);
    if (place.end_column > place.column) return offset(place.line, place.end_column);
    const char c = start < text_.size() ? text_[start] : '\n';
    if (c == '"' || c == '\'' || (c == '<' && text_.substr(start, 2) == "<\""))
        return literal_end(text_, start);
    std::size_t end = start;
    while (end < text_.size() && is_word_char(text_[end])) ++end;
    return end > start ? end : offset(place.line, UINT32_MAX);
}

json FileText::range(const session::Place &place) const {
    if (place.line == 0) return range_of({}, {});
    const std::size_t start = offset(place.line, place.column);
    // max keeps the end from falling before the start.
    return range_of(position(start), position(std::max(start, token_end(place))));
}

json FileText::lines_range(std::uint32_t first_line, std::uint32_t last_line) const {
    // Column UINT32_MAX is clamped by offset to the line's end, so the range covers whole lines.
    return range_of(position(first_line, 1), position(last_line, UINT32_MAX));
}

json FileText::end_range() const {
    const Position end = position(text_.size());
    return range_of(end, end);
}

Position FileText::line_end(std::uint32_t line) const {
    // A line at or past the index's line count maps to the text's end.
    if (line >= lines_->lines()) return position(text_.size());
    return position(lines_->end(text_, line));
}

Sources::Sources(const Snapshot &snapshot, const Documents &documents)
    : snapshot_(snapshot), documents_(documents) {}

// Differing lengths fail at once. Case is compared exactly, and only the backslash is mapped, so
// "a\b" and "a/b" match.
bool same_path(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '\\' ? '/' : a[i], y = b[i] == '\\' ? '/' : b[i];
        if (x != y) return false;
    }
    return true;
}

std::string absolute_path(const std::string &path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // An empty path also counts as relative here. If getcwd fails, the path stays relative.
    if (p.empty() || p[0] != '/') {
        char folder[4096];
        if (getcwd(folder, sizeof folder) != nullptr) p = std::string(folder) + "/" + p;
    }
    // lexically_normal removes "." and resolves ".." textually, without touching the file system.
    return std::filesystem::path(p).lexically_normal().string();
}

std::string Sources::uri(const std::string &path) const {
    // The snapshot's own path keeps the editor's URI rather than one rebuilt from the path.
    return same_path(path, snapshot_.path) ? snapshot_.uri : uri_of_path(absolute_path(path));
}

const FileText *Sources::file(const std::string &path) {
    const auto known = files_.find(path);
    if (known != files_.end()) return known->second.get();
    // The cache slot is created before the lookup, so a path with no text caches null, and later
    // calls return at once.
    std::unique_ptr<FileText> &made = files_[path];
    // The editor's text where the file is open, else the text the library read.
    if (const Document *doc = documents_.find(uri(path)); doc != nullptr) {
        made = std::make_unique<FileText>(doc->text, &doc->lines, documents_.encoding);
    } else {
        // An exact key is tried first; only then is a linear scan done for a spelling that differs
        // by slashes.
        const auto &texts = snapshot_.result.texts;
        auto read = texts.find(path);
        if (read == texts.end())
            read = std::find_if(texts.begin(), texts.end(),
                                [&](const auto &t) { return same_path(t.first, path); });
        if (read != texts.end())
            made = std::make_unique<FileText>(read->second, nullptr, documents_.encoding);
        else if (same_path(path, snapshot_.path))  // no text at all: an empty one
            made = std::make_unique<FileText>(std::string_view(), nullptr, documents_.encoding);
    }
    return made.get();
}

bool Sources::in_document(const session::Place &place) const {
    return place.line > 0 && same_path(place.path, snapshot_.path);
}

json Sources::location(const session::Place &place) {
    const FileText *text = file(place.path);
    return {{"uri", uri(place.path)},
            {"range", text != nullptr ? text->range(place) : range_of({}, {})}};
}

// The end of a literal starting at p (a quote, <" or an apostrophe), as the
// scanner reads it: a doubled quote stands for one, a PDF string ends at ">
// (a quote followed by anything else ends it as a failure), a character
// literal is its character and one more.
std::size_t literal_end(std::string_view text, std::size_t p) {
    const std::size_t n = text.size();
    // The caller must pass p < n. A quote before a line feed is one byte long, otherwise three
    // bytes, clamped to n. For example, "'a'" at 0 ends at 3.
    if (text[p] == '\'') return text[p + 1 < n ? p + 1 : p] == '\n' ? p + 1 : std::min(p + 3, n);
    const bool pdf = text[p] == '<';
    // The scan starts after "<" and the quote for a PDF string, or after the quote for a plain
    // one. For "\"a\"\"b\"", the doubled quote at 2 is skipped and the string ends at 6. An
    // unclosed literal runs to n.
    for (std::size_t i = p + (pdf ? 2 : 1); i < n; ++i) {
        if (text[i] != '"') continue;
        if (i + 1 < n && text[i + 1] == '"') {
            ++i;
        } else {
            return pdf && i + 1 < n && text[i + 1] == '>' ? i + 2 : i + 1;
        }
    }
    return n;
}

bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string word_at(std::string_view text, std::size_t offset, std::size_t *start) {
    // Scanning both ways from the offset means an offset just past a word still finds it.
    offset = std::min(offset, text.size());
    std::size_t s = offset, e = offset;
    while (s > 0 && is_word_char(text[s - 1])) --s;
    while (e < text.size() && is_word_char(text[e])) ++e;
    // A word starts with a letter: digits or an underscore before it are
    // another token ("12g" is the number 12 and the word G).
    while (s < e && std::isalpha(static_cast<unsigned char>(text[s])) == 0) ++s;
    if (start != nullptr) *start = s;
    constexpr std::size_t kept = 128;  // the lexer keeps a word's first 128 characters
    // For "12g" at offset 3, s runs back to 0 and then forward past the digits to 2, giving "G".
    return upper(std::string(text.substr(s, std::min(e - s, kept))));
}

namespace {

std::vector<Span> scan_comments(std::string_view text, bool with_line_comments) {
    std::vector<Span> out;
    const std::size_t n = text.size();
    for (std::size_t p = 0; p < n;) {
        const char c = text[p], next = p + 1 < n ? text[p + 1] : '\0';
        // Literals are skipped whole first, so comment markers inside strings are not read as
        // comments.
        if (c == '"' || c == '\'' || (c == '<' && next == '"')) {
            p = literal_end(text, p);
        } else if (c == '/' && next == '*') {
            const std::size_t close = text.find("*/", p + 2);
            // An unclosed block comment runs to the end of the text.
            const std::size_t end = close == std::string_view::npos ? n : close + 2;
            out.push_back({p, end});
            p = end;
        } else if (c == '/' && next == '/') {
            const std::size_t feed = text.find('\n', p);
            // A line comment ends before its line feed, which is left out of the span.
            const std::size_t end = feed == std::string_view::npos ? n : feed;
            if (with_line_comments) out.push_back({p, end});
            p = end;
        } else {
            ++p;
            while (is_word_char(c) && p < n && is_word_char(text[p])) ++p;
        }
    }
    return out;
}

}  // namespace

std::vector<Span> block_comments(std::string_view text) {
    return scan_comments(text, false);
}

std::vector<Span> comments(std::string_view text) {
    return scan_comments(text, true);
}

}  // namespace tplex::lsp::features
