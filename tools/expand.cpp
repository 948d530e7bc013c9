// tplex expand: the text the parser gets, after the defines, includes and
// switched-off regions have done their work.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "report.h"
#include "tplex/services.h"

namespace tplex::tool {

namespace {

// Gaps of up to this many lines are kept as empty lines; a longer one, like
// a jump to another file or back, gets a "// FILE:LINE" comment instead.
constexpr unsigned long blank_lines_max = 8;

// A source line holds 4999 characters; a longer one would arrive in pieces,
// and a word cut at a piece's end reads back as two. An output line is
// broken before it grows past this.
constexpr std::size_t output_line_max = 4900;
// The characters of a line piece, as the lexer reads them (a carriage return
// before a line feed is no character of it).
constexpr std::size_t piece = 4999;

// The bracket a comment marker byte of a quoted token is written as
// (with_comment_brackets), or null where the byte is written as it is
// (after a "/" or "*" written, which would join the bracket).
const char *written_bracket(std::string_view raw, std::size_t i) {
    const char c = raw[i];
    const char *bracket = c == '\xFD' ? "//" : c == '\xFB' ? "/*" : c == '\xFC' ? "*/" : nullptr;
    if (bracket == nullptr || i == 0) return bracket;
    const char *before = written_bracket(raw, i - 1);
    const char last = before != nullptr ? before[1] : raw[i - 1];
    return last == '/' || last == '*' ? nullptr : bracket;
}

// Whether a string or PDF string spelled as raw (its comment markers as
// single bytes, written as with_comment_brackets writes them), its first
// character at column start, reads back the same: a line piece's end must
// fall between two characters the text holds apart that would else read as
// one comment bracket ("/" "*", "/" "/", "*" "/", which only such an end
// keeps apart), and never inside a bracket written for a marker, a doubled
// quote, "<\"" or "\">" (which the lexer reads by looking at the next
// character, and a piece's end hides it).
bool reads_back(std::string_view raw, std::size_t start, bool pdf) {
    const std::size_t first = pdf ? 2 : 1, last = raw.size() - (pdf ? 2 : 1);  // its contents
    std::size_t column = start;
    bool doubled = false;  // raw[i] is the first quote of a doubled one
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::size_t width = written_bracket(raw, i) != nullptr ? 2 : 1;
        if (width == 2 && column % piece == piece - 1) return false;  // the bracket split
        if (i + 1 < raw.size()) {
            const char a = raw[i], b = raw[i + 1];
            const bool inside = i >= first && i < last;
            doubled = inside && a == '"' && !doubled;
            const bool at_end = a != '\n' && b != '\n' && (column + width - 1) % piece == piece - 1;
            const bool apart = inside && i + 1 < last &&
                               ((a == '/' && (b == '*' || b == '/')) || (a == '*' && b == '/'));
            const bool bracket = pdf && (i == 0 || i + 2 == raw.size());
            if (apart != at_end && (apart || doubled || bracket)) return false;
        }
        column = raw[i] == '\n' ? 0 : column + width;
    }
    return true;
}

// A path in a "// FILE:LINE" comment: as it is, unless it holds a byte that
// would end the comment there (a line feed, 0xFF) or the file (0x1A).
std::string marker_path(const std::string &path) {
    return path.find_first_of("\n\x1a\xff") == std::string::npos ? path : quoted(path);
}

// Writes text, each carriage return before a line feed doubled on a POSIX
// host (where the text is read back, CR LF is LF; Windows' text mode writes
// the line feed as CR LF itself).
void write_text(std::string_view text) {
#ifndef _WIN32
    for (std::size_t at = 0, cr; at < text.size(); at = cr + 1) {
        cr = text.find("\r\n", at);
        if (cr == std::string_view::npos) {
            std::fwrite(text.data() + at, 1, text.size() - at, stdout);
            return;
        }
        std::fwrite(text.data() + at, 1, cr + 1 - at, stdout);
        std::fputc('\r', stdout);
    }
#else
    std::fwrite(text.data(), 1, text.size(), stdout);
#endif
}

}  // namespace

void Expansion::write(std::string_view text) const {
    if (terminal_)
        std::fputs(terminal_safe_lines(std::string(text)).c_str(), stdout);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
}

void Expansion::go_to(const std::string &file, unsigned long line) {
    if (file == file_ && line == line_ && !(marker_needed_ && column_ == 0)) return;
    if (!marker_needed_ && file == file_ && line > line_ && line - line_ <= blank_lines_max) {
        for (; line_ < line; ++line_) std::fputc('\n', stdout);
    } else {
        if (column_ > 0) std::fputc('\n', stdout);
        write("// " + marker_path(file) + ":" + std::to_string(line) + "\n");
    }
    file_ = file;
    line_ = line;
    column_ = 0;
    marker_needed_ = false;
}

void Expansion::break_line() {
    if (column_ > 0) std::fputc('\n', stdout);
    column_ = 0;
    marker_needed_ = true;  // the lines below are one further down than the source's
}

void Expansion::add(const token_record &token, const std::string &file, unsigned long line) {
    if (!refused_.empty()) return;
    // A name defined without a body in the source reads back as one only
    // after its #define: the one directive the text keeps, before the first
    // line that uses it. (A predefined name, value 2, is given with -D.)
    if (token.kind == tk_hash_definition && token.value == 0 &&
        std::find(defined_.begin(), defined_.end(), token.text) == defined_.end()) {
        defined_.emplace_back(token.text);
        std::printf("%s#define %s\n", column_ > 0 ? "\n" : "", token.text);
        column_ = 0;
        marker_needed_ = true;
    }
    static char spelled[TPLEX_SPELLING_SIZE];
    std::size_t n = tplex_spell_token(&token, spelled, sizeof spelled);
    if (n >= sizeof spelled) n = sizeof spelled - 1;
    // In a string, a PDF string or a character, a comment bracket arrives
    // as one code: it is written as the bracket it reads back from.
    const bool quoted_kind =
        token.kind == tk_string || token.kind == tk_pdf_string || token.kind == tk_char;
    const std::string_view raw(spelled, n);
    const std::string bracketed = quoted_kind ? with_comment_brackets(std::string(raw)) : "";
    if (quoted_kind) n = bracketed.size();
    const std::string_view text = quoted_kind ? std::string_view(bracketed) : raw;
    // A string may hold line feeds: it starts that many lines before its end.
    const auto feeds = static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n'));
    go_to(file, line > feeds ? line - feeds : 1);
    const std::size_t first_line = std::min(text.find('\n'), n);
    const bool quoted_text = token.kind == tk_string || token.kind == tk_pdf_string;
    const bool pdf = token.kind == tk_pdf_string;
    if (column_ > 0 && (column_ + 1 + first_line > output_line_max ||
                        (quoted_text && !reads_back(raw, column_ + 1, pdf)))) {
        break_line();
    }
    if (column_ == 0 && quoted_text) {
        // The column, on a line of its own, where the line's pieces end
        // where the text needs them to: blanks before it.
        std::size_t start = 0;
        while (start < piece && !reads_back(raw, start, pdf)) ++start;
        if (start == piece) {
            refused_ = "cannot write the string of " + file + ":" + std::to_string(line) +
                       " so that it reads back the same: its text holds characters that a line "
                       "piece's end kept apart where no line of the text can keep them so";
            return;
        }
        for (; column_ < start; ++column_) std::fputc(' ', stdout);
    } else if (column_ > 0) {
        std::fputc(' ', stdout), ++column_;
    }
    if (terminal_)
        write(text);  // terminal-safe
    else
        write_text(text);
    const std::size_t last_feed = text.rfind('\n');
    column_ = last_feed == std::string_view::npos ? column_ + n : n - last_feed - 1;
    line_ += feeds;
}

void Expansion::finish() {
    if (column_ > 0) std::fputc('\n', stdout);
    column_ = 0;
}

}  // namespace tplex::tool
