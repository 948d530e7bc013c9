// The scan subsystem's state, all of it in one object, `scanning`: the
// character source's cursor and macro stack, the token filter's token or
// failure given back, the #ifdef/#ifndef region stack, and the facts noted
// for the pass. Every file of scan/ includes this one, which includes
// nothing of scan/; the files each keep to their own member, and the
// scanner moves the cursor only through the reader's inline functions.
#ifndef TPLEX_SCAN_SCAN_STATE_H
#define TPLEX_SCAN_SCAN_STATE_H

#include <cstdint>
#include <cstring>

#include "base/compiler.h"
#include "base/limits.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// A place in a file: the frame it was read in (0: no place), its true line
// and the columns where a token starts and after it ends (0: on a later line).
struct file_place {
    std::int16_t depth;
    std::uint32_t line;
    std::uint32_t column;
    std::uint32_t end_column;
};

// One pending macro body. The read position is wider than a byte, so a body
// of any length that fits (up to 2499 characters) is read to its end.
struct macro_frame {
    std::uint32_t read_pos;  // next character of body
    std::uint32_t length;    // characters in body before its NUL
    // The frame whose name was used in a file (this one, or the frame of
    // an enclosing body), and for that frame the name's first character in
    // its line and the character after it (worked out into a place only when
    // asked: the line stays while the body is pending).
    const macro_frame *outermost;
    const unsigned char *use_start;
    const unsigned char *use_end;
    std::uint16_t slot;                 // the name's dictionary slot
    char body[text_size + read_slack];  // the NUL is followed by zero bytes
};

// The buffer the cursor points into, so its position can be stored back.
enum class cursor_owner : std::uint8_t { none, macro, file };
struct cursor_origin {
    cursor_owner owner;
    int index;  // macro frame index, or source depth
    const unsigned char *base;
};

// A buffer with nothing left: where the cursor points while no buffer is
// being read. A byte stands before it, so that the cursor less one, where
// the character just taken stands, is a byte of the array even then.
inline constexpr unsigned char empty_buffer[1 + read_slack] = {};
inline constexpr const unsigned char *end_of_buffer = empty_buffer + 1;

// The character source (reader.h): the cursor and the macro stack. Of the
// source stack's frames it writes only read_pos, its cursor's place in a
// line, kept in the frame because the parser reads it there.
struct reader_state {
    const unsigned char *cursor;  // the next character of the current buffer
    // Where the token being scanned (or the last one) starts, in the buffer
    // it is read from; null when it started in a line read over since, its
    // place then kept in spilled.
    const unsigned char *token_start;
    // While the cursor reads a file's line: that line, and its frame's
    // read_pos, so the position can be stored back cheaply. Otherwise the
    // position is stored, without a test, into a spare that nothing reads.
    const unsigned char *line;
    std::uint16_t *line_pos;
    std::uint16_t spare_line_pos;
    std::uint16_t macro_depth;
    macro_frame *macros;  // macro_frame_count frames; depth d is index d - 1
    cursor_origin from;
    // A read error ended the current file: until the filter has delivered
    // its failure (pending), the file stays on the stack and reads as the
    // end of input; once told, it is closed as at its end.
    std::uint8_t read_failure;
    file_place spilled;
};
inline constexpr std::uint8_t read_failure_none = 0;
inline constexpr std::uint8_t read_failure_pending = 1;
inline constexpr std::uint8_t read_failure_told = 2;

// What sends the call for a token off its fast path, one byte each, side by
// side so that the call reads both at once (fast_path_open). push_back is
// the token filter's (token_filter.h): set by give_token_back and honoured by
// the next read; beyond token_given_back, it records a failure the parser
// was just given: failure_delivered until the next read, failure_given_back
// after a give_token_back, when the next read gives that failure (kept in
// delivered_failure) again. dead_region is the regions' (regions.h): 1 while
// the innermost region delivers nothing, kept with every change of the
// stack.
struct fast_path_gate {
    std::uint8_t push_back;
    std::uint8_t dead_region;
};
static_assert(sizeof(fast_path_gate) == sizeof(std::uint16_t));

// The token filter's failure given back.
struct token_filter_state {
    status_code delivered_failure;
};
inline constexpr std::uint8_t token_given_back = 1;
inline constexpr std::uint8_t failure_delivered = 2;
inline constexpr std::uint8_t failure_given_back = 3;

// The regions (regions.h): flags of the nested regions, 1 delivers, 0
// skips. Entry 0 is the whole input and is always 1; depth indexes the
// innermost.
struct regions_state {
    std::uint8_t flags[cond_flag_count];
    std::uint16_t depth;
};

// A block comment or a string being read (pass_facts.h), and those that
// ran past the end of a file.
struct open_span {
    bool open = false;           // being read
    bool counted = false;        // and already counted
    std::int16_t depth = 0;      // the source depth it began at (0: in a body)
    std::uint32_t line = 0;      // its line there
    std::uint32_t past_end = 0;  // counted so far
    tplex_place ended{};         // the last one counted: the file that ended
    std::uint32_t opened_line = 0;
};

// What the failure being delivered concerns (tplex_diagnostic): noted by
// the directive that fails, settled when the failure is delivered.
struct failure_concern {
    bool noted;                     // noted for the failure about to be delivered
    std::int32_t directive;         // the hash word code of the directive, or -1
    char name[TPLEX_NAME_SIZE];     // the directive's name
    std::int32_t first_definition;  // index in defines + 1, 0 for none
    std::uint32_t tried_count;      // paths an #include tried
    tplex_open_try tried[TPLEX_OPEN_TRIES];
    char written[TPLEX_PATH_SIZE];  // an unquoted #include name as written
};

// A place kept in a list: the file's number among the opened files (0: not
// listed), its true line and the column (0 and 0: no place).
struct fact_place {
    std::uint16_t file;
    std::uint32_t line;
    std::uint32_t column;
};
inline constexpr std::uint16_t no_slot = 0xFFFF;

// A #define: where its name stood, the name's slot when it was stored (the
// name and body are the entry's), else no_slot and the name here.
struct define_fact {
    fact_place at;
    std::uint16_t slot;
    bool live;
    char name[TPLEX_NAME_SIZE];  // for a #define that stored nothing
};
struct include_fact {
    fact_place at;         // its hash word
    std::uint16_t opened;  // the file opened, among the opened files (0: none)
    status_code result;
};
struct region_fact {
    fact_place opened, closed;  // closed.line 0: still open
    bool live, in_dead;
    char name[TPLEX_NAME_SIZE];
};
inline constexpr std::uint32_t define_facts_max = dict_slot_count;
inline constexpr std::uint32_t include_facts_max = 256;
inline constexpr std::uint32_t region_facts_max = 512;

// The lists of what a pass defines, includes and switches (tplex_defines and
// the rest). Live #defines are always listed (a name defined again tells
// where it was first); the rest only while keep is set.
struct fact_lists {
    bool keep;
    std::uint32_t defines, includes, regions;    // counts listed
    std::uint32_t unlisted[3];                   // beyond a full list: defines, includes, regions
    std::uint32_t open_region[cond_flag_count];  // per open region: its entry + 1, or 0
    define_fact define[define_facts_max];
    include_fact include[include_facts_max];
    region_fact region[region_facts_max];
};

// The pass facts (pass_facts.h), noted since lex_initialise; a further pass
// keeps the running counts.
struct pass_facts_state {
    // Where each region of the region stack began; entry 0, the whole input, unused.
    tplex_place region_places[cond_flag_count]{};
    open_span comment;
    open_span string;
    failure_concern concern{};
};

// The members the per-token path reads come first, together.
struct scan_state {
    reader_state reader;
    fast_path_gate gate;
    token_filter_state filter;
    regions_state regions;
    pass_facts_state facts;
    fact_lists lists;  // pass facts too, apart: a reset empties the lists, not their entries
};
extern TPLEX_INTERNAL scan_state scanning;

// Nothing given back and the innermost region live: the token may take the
// fast path. One load for both bytes.
inline bool fast_path_open() {
    std::uint16_t both;
    std::memcpy(&both, &scanning.gate, sizeof both);
    return both == 0;
}

}  // namespace tplex

#endif
