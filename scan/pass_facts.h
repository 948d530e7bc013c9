// Facts about the pass that a parser or the tplex tool may ask for after it
// (tplex/services.h):
// where each open #ifdef/#ifndef region began, and the block comments and
// strings that ran past the end of a file. The scanner, the directives and the character
// source note them as they happen, handing over what they know; nothing in
// the lexer reads them.
#ifndef TPLEX_SCAN_PASS_FACTS_H
#define TPLEX_SCAN_PASS_FACTS_H

#include <cstdint>

#include "scan/scan_state.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// Forgets every fact noted, and the losses (lex_initialise).
void pass_facts_reset();

// A region has just been pushed by a directive of the current file, whose
// last token read is the name it tests (when it has one).
void note_region_opened();
// A block comment begins (inside a pending body or not), or has ended.
void note_block_comment_opened(bool in_body);
inline void note_block_comment_closed() {
    scanning.facts.comment.open = false;
}
// The same for a string or PDF string.
void note_string_opened(bool in_body);
inline void note_string_closed() {
    scanning.facts.string.open = false;
}
// The file of frame f has no more lines and is about to be closed.
void note_file_end(const source_frame &f);

// The scanner has cut a word to word_max characters (tplex_loss_long_word)
// or a string's text to 2499 (tplex_loss_long_text): counted when the
// region is live. Once per token, on the path that makes the cut.
void note_token_cut(tplex_loss_kind kind);

// A comment has ended at a byte 0xFF when a file is being read (counted
// wherever it is, as the line's byte is).
void note_comment_end_byte();
// An #include has opened its file: what follows the name on the
// includer's line (f, at its read position) is never read. Counted unless
// it is only blanks, or blanks and a line comment.
void note_include_line_rest(const source_frame &includer);
// What a failing directive concerns: the name it named; a name defined
// again (its dictionary slot); the paths an #include tried.
void note_concern_name(const char *name);
void note_concern_redefined(std::uint16_t slot);
void note_concern_open_failed();
// An #include name that was no string failed to open: as written from start,
// up to the next blank, ';' or the end of its line or body.
void note_concern_written(const unsigned char *start);
void note_concern_directive(std::int32_t word);
// A failure is delivered: what was noted for it is kept, anything else
// (noted for a failure that was not delivered) is cleared.
void settle_concern();
// A directive begins: nothing is noted for it yet.
inline void clear_concern() {
    scanning.facts.concern.noted = false;
}
const failure_concern &delivered_concern();

// The lists of what a pass defines, includes and switches. A #define of
// name at the place given, which stored it in slot (no_slot: it stored
// nothing, in a switched-off region); an #include at the place given, which
// opened the file of frame depth (0: none) with result; a region opened at
// the place given (just pushed) that tests name; the innermost region is
// closed by the #endif at the place given.
void note_defined(std::uint16_t slot, const file_place &at, const char *name);
void note_include(const file_place &at, int depth, status_code result);
void note_region(const file_place &at, const char *name, bool in_dead);  // (note_region_opened)
void note_region_closed(const file_place &at);
// Whether the lists of includes, regions and #defines that stored nothing
// are kept (live #defines always are).
void keep_fact_lists(bool keep);
inline const fact_lists &fact_list() {
    return scanning.lists;
}
// The define listed as number (from 1), or null.
const define_fact *define_listed(std::int32_t number);

// The regions open now, outermost first: up to capacity places filled;
// the count open.
std::int32_t open_regions(tplex_place *places, std::int32_t capacity);
// The count of block comments that ran past a file's end, and the last.
std::uint32_t comments_past_file_end(tplex_place *ended, std::uint32_t *opened_line);
// The same for strings and PDF strings.
std::uint32_t strings_past_file_end(tplex_place *ended, std::uint32_t *opened_line);

}  // namespace tplex

#endif
