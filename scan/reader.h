// The reader (the character source): hands the scanner one character at a
// time from the innermost pending macro body, else from the current source
// line, refilling lines and popping finished files as it goes.
//
// Fast path: the cursor points at the next character of the buffer being
// read. Both kinds of buffer end in a NUL, so read_char and peek_char take a
// non-NUL character inline; everything else (the end of a body or a line, a
// pop, a refill, a cursor that must be derived again) goes through the
// out-of-line slow path, which follows the stacks exactly.
#ifndef TPLEX_SCAN_READER_H
#define TPLEX_SCAN_READER_H

#include <cstddef>
#include <cstdint>

#include "base/compiler.h"
#include "scan/scan_state.h"
#include "source/source_stack.h"

namespace tplex {

// Character codes with a fixed meaning for the scanner.
inline constexpr std::uint8_t ch_end_of_body = 0;
inline constexpr std::uint8_t ch_comment_open = 251;   // "/*"
inline constexpr std::uint8_t ch_comment_close = 252;  // "*/"
inline constexpr std::uint8_t ch_line_comment = 253;   // "//"
inline constexpr std::uint8_t ch_end_of_input = 255;

// The scanner reads straight from the current buffer for speed: where the
// cursor stands, and the bytes up to p taken.
inline const unsigned char *cursor_at() {
    return scanning.reader.cursor;
}
inline void take_up_to(const unsigned char *p) {
    scanning.reader.cursor = p;
}
// Macro bodies pending (0: reading a file).
inline std::uint16_t pending_bodies() {
    return scanning.reader.macro_depth;
}

// The token being scanned starts at p, in the buffer being read (a store:
// where it stands in its file is worked out only when asked, token_place).
inline void mark_token_start(const unsigned char *p) {
    scanning.reader.token_start = p;
}
inline const unsigned char *token_start_now() {
    return scanning.reader.token_start;
}
// The token being scanned runs on past the end of the buffer being read:
// called before the next character is read, so that its place is kept.
void keep_token_start();

// Where the token last marked stands: the place in its file (depth 0: none)
// and, for a token out of a body, that body's frame (else null).
struct token_place_of {
    file_place at;
    const macro_frame *body;
};
token_place_of token_place();
// The same for a token that started at p, in a buffer still being read.
token_place_of place_of(const unsigned char *p);
// Fills the failure's place (from the token just delivered, when it has
// one) and what it concerns into a diagnostic filled for the current frame.
void place_failure(tplex_diagnostic &out);
// Fills out with the place of the token just delivered.
void token_where(tplex_token_place &out);
// The lists of the pass, entry number (from 1): 0, or TPLEX_GENERAL_FAILURE.
status_code define_at(std::uint32_t number, tplex_define_fact &out, char *body, std::size_t size);
status_code include_at(std::uint32_t number, tplex_include_fact &out);
status_code region_at(std::uint32_t number, tplex_region_fact &out);

// The cursor points into a buffer (reader_sync drops it).
inline bool cursor_points() {
    return scanning.reader.from.owner != cursor_owner::none;
}

inline bool cursor_reads_file() {
    return scanning.reader.line_pos != &scanning.reader.spare_line_pos;
}

TPLEX_INTERNAL std::uint8_t read_char_slow();

// The cursor stands at p, at the NUL that ends the body it reads, where a
// token would start: the body is left, and the cursor points where reading
// goes on, as read_char_slow would find it, when that is a character of the
// enclosing body or of the current file's line. false, with nothing changed,
// for anything else (a line piece's end, an enclosing buffer that has ended
// too): the general path decides then.
TPLEX_INTERNAL bool leave_finished_body(const unsigned char *p);
// After a push: points the cursor at the first character of the body just
// pushed, where read_char_slow would take it; false, with nothing changed,
// for an empty body.
TPLEX_INTERNAL bool enter_pushed_body();

// What ordinary_file_line did.
enum class line_step : std::uint8_t {
    none_taken,  // nothing: next_file_line_general decides
    line_taken,  // an ordinary line read, the cursor at its start
    part_taken,  // its first characters, not its line feed: next_file_line_rest goes on
};
// The common case of next_file_line, inline and without a call, for a
// caller whose path makes no call but in its tail: the cursor reads a file
// whose next line is an ordinary one (platform::ordinary_slot; with lf_only
// in a block without carriage returns).
template <bool lf_only>
TPLEX_HOT_INLINE line_step ordinary_file_line(std::size_t &taken) {
    std::uint16_t *const read_pos = scanning.reader.line_pos;
    if (read_pos == &scanning.reader.spare_line_pos) return line_step::none_taken;
    // A cursor that reads a file's line stores through the address of the
    // frame's read_pos (point_cursor), the frame's first member: the frame.
    static_assert(offsetof(source_frame, read_pos) == 0, "read_pos opens the frame");
    source_frame &f = *reinterpret_cast<source_frame *>(read_pos);
    platform::stream_state *s = platform::ordinary_slot<lf_only>(f.file);
    if (s == nullptr) return line_step::none_taken;
    bool line_ended = false;
    taken = platform::copy_line_run<lf_only>(s, f.line_text, line_ended);
    if (TPLEX_UNLIKELY(!line_ended)) return line_step::part_taken;
    ++f.line_no;
    *read_pos = 0;
    scanning.reader.cursor = reinterpret_cast<const unsigned char *>(f.line_text);
    return line_step::line_taken;
}
// next_file_line after ordinary_file_line took nothing, or the first taken
// characters of the line.
TPLEX_INTERNAL bool next_file_line_general();
TPLEX_INTERNAL bool next_file_line_rest(std::size_t taken);

// The cursor has taken the line feed that ends a file's line: when the file
// has another line, reads it and points the cursor at its start (what the
// next read_char would do, without taking the first character). false, with
// nothing changed, when the general path must decide (a pending body, the
// end of the file).
TPLEX_HOT_INLINE bool next_file_line() {
    std::size_t taken = 0;
    switch (ordinary_file_line<false>(taken)) {
        case line_step::line_taken:
            return true;
        case line_step::part_taken:
            return next_file_line_rest(taken);
        case line_step::none_taken:
            break;
    }
    return next_file_line_general();
}
std::uint8_t peek_char_slow();

// Takes the next character.
inline std::uint8_t read_char() {
    std::uint8_t c = *scanning.reader.cursor;
    if (c != 0) {
        ++scanning.reader.cursor;
        return c;
    }
    return read_char_slow();
}

// The character read_char would take from the current buffer, or a blank
// where that buffer has nothing left; takes nothing.
inline std::uint8_t peek_char() {
    std::uint8_t c = *scanning.reader.cursor;
    return c != 0 ? c : peek_char_slow();
}

// read_char with the comment brackets folded into their marker codes.
inline std::uint8_t next_char() {
    std::uint8_t c = read_char();
    if (c == '/') {
        std::uint8_t n = peek_char();
        if (n == '*') {
            read_char();
            return ch_comment_open;
        }
        if (n == '/') {
            read_char();
            return ch_line_comment;
        }
    } else if (c == '*' && peek_char() == '/') {
        read_char();
        return ch_comment_close;
    }
    return c;
}

// Allocates the macro stack: 0 or TPLEX_MALLOC_FAILED.
status_code reader_create();
// The stacks' storage is going away: drops the cursor without storing it
// and releases the macro stack.
void reader_destroy();

// Pushes a body of length characters, which the caller knows (at most 2499
// are kept). 0, or TPLEX_TOO_MANY_MACRO_LEVELS with the stack unchanged.
status_code push_macro(const char *body, std::size_t length);

// The stacks are about to change, or have changed, under the character
// source: store the read position into its frame and derive it again from
// the stacks on the next read.
void reader_sync();
// Abandons every pending body: reading goes on in the current file.
void drop_macros();
// The character source as a fresh pass finds it: no body pending, and no
// token read yet, so no place (tplex_token_where) until the first.
void reader_reset();

// The source stack's open and close, with the cursor stored first and
// derived again afterwards: what every reader above calls.
status_code enter_source_file(const char *name);
// enter_source_file for a caller outside the scanner (the main file, the
// parser's open_source_file, rewind_input): no token delivers its result, so
// what a failure concerns (the paths tried) is the record's at once, and a
// success leaves the record concerning nothing.
status_code enter_caller_source_file(const char *name);
status_code close_sources();

// A read error ended the current file: its failure, once. The catalogue
// has no text of its own for a read error; of its texts for a source file,
// "Cannot Open Source File" is the one that fits (the file could not be
// read), and it is shown with the file and its last line read, as that file
// is still the current one. ("Error Closing File" is shown with no
// position, and the codes marked "caller" belong to the parser.)
inline bool read_failure_waiting() {
    return scanning.reader.read_failure == read_failure_pending;
}
inline status_code take_read_failure() {
    scanning.reader.read_failure = read_failure_told;
    return TPLEX_CANNOT_OPEN_SOURCE;
}

// Stores the read position into its source frame; the cursor stays where
// it is. (A macro frame's position is internal and stored when needed.)
inline void reader_store() {
    *scanning.reader.line_pos =
        static_cast<std::uint16_t>(scanning.reader.cursor - scanning.reader.line);
}

}  // namespace tplex

#endif
