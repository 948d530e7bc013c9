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
        write("// " + file + ":" + std::to_string(line) + "\n");
    }
    file_ = file;
    line_ = line;
    column_ = 0;
    marker_needed_ = false;
}

void Expansion::add(const token_record &token, const std::string &file, unsigned long line) {
    // A name defined without a body in the source reads back as one only
    // after its #define: the one directive the text keeps, before the first
    // line that uses the name. (A predefined name, value 2, is given with -D.)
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
    const std::string bracketed = quoted_kind ? with_comment_brackets(std::string(spelled, n)) : "";
    if (quoted_kind) n = bracketed.size();
    const std::string_view text =
        quoted_kind ? std::string_view(bracketed) : std::string_view(spelled, n);
    // A string may hold line feeds: it starts that many lines before its end.
    const auto feeds = static_cast<unsigned long>(std::count(text.begin(), text.end(), '\n'));
    go_to(file, line > feeds ? line - feeds : 1);
    const std::size_t first_line = std::min(text.find('\n'), n);
    if (column_ > 0 && column_ + 1 + first_line > output_line_max) {
        std::fputc('\n', stdout);
        column_ = 0;
        marker_needed_ = true;  // the lines below are one further down than the source's
    }
    if (column_ > 0) std::fputc(' ', stdout), ++column_;
    write(text);
    const std::size_t last_feed = text.rfind('\n');
    column_ = last_feed == std::string_view::npos ? column_ + n : n - last_feed - 1;
    line_ += feeds;
}

void Expansion::finish() {
    if (column_ > 0) std::fputc('\n', stdout);
    column_ = 0;
}

}  // namespace tplex::tool
