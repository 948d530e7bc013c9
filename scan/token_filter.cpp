#include "scan/token_filter.h"

#include <array>
#include <utility>

#include "dict/dictionary.h"
#include "scan/preprocessor.h"
#include "scan/reader.h"
#include "scan/regions.h"
#include "scan/scanner.h"
#include "source/source_stack.h"

namespace tplex {

namespace {

// The failure r is delivered: a give_token_back right after it gives r back
// rather than the record, which still holds an earlier token.
status_code deliver_failure(status_code r) {
    settle_concern();
    scanning.filter.delivered_failure = r;
    scanning.gate.push_back = failure_delivered;
    return r;
}

// The general filter loop below; first is a scan result to start from, or
// keep_scanning.
TPLEX_NOINLINE status_code next_token_general(status_code first);

}  // namespace

void token_filter_reset() {
    scanning.gate.push_back = 0;
}

// After a failure the record still holds an earlier token, perhaps a hash
// word whose directive has run: giving that back would run it again. The
// failure itself is given back instead, and the next read runs nothing.
void give_token_back() {
    scanning.gate.push_back =
        scanning.gate.push_back >= failure_delivered ? failure_given_back : token_given_back;
}

namespace {

// The token just taken ends where the cursor stands: its place in the line
// goes into the frame, where the parser reads it.
TPLEX_HOT_INLINE status_code deliver(status_code r) {
    reader_store();
    return r;
}

// The same for a scan's result, which may be a failure.
inline status_code deliver_result(status_code r) {
    reader_store();
    return r < 0 ? deliver_failure(r) : r;
}

// A number whose first digit is at p (after a minus when negative).
TPLEX_HOT_INLINE status_code number_token(const unsigned char *p, bool negative) {
    const std::uint8_t c = *p;
#if TPLEX_SSE2
    if (take_short_number_at(p, c, negative)) return deliver(tk_number);
#endif
    take_up_to(p + 1);
    return deliver_result(scan_number(c, negative));
}

// The blanks from p on (a run, or a tab) passed over, then the token after
// them: out of the entry where registers are few (fast_token).
TPLEX_NOINLINE status_code token_after_blanks(const unsigned char *p) {
    take_up_to(p);
    skip_blanks();
    return next_token_filtered();
}

// A string whose opening quote (and "<") ends before after.
TPLEX_NOINLINE status_code string_token(const unsigned char *after, bool pdf) {
    take_up_to(after);
    return deliver_result(scan_string(pdf));
}

// A failure whose characters end before after.
TPLEX_NOINLINE status_code failure_token(const unsigned char *after, status_code r) {
    take_up_to(after);
    return deliver_result(r);
}

// A comment that opens at p, as the dispatch finds one: where its text
// begins (null where none opens) and whether it is a block comment.
struct comment_opening {
    const unsigned char *text;
    bool block;
};
inline comment_opening comment_at(const unsigned char *p) {
    switch (dispatch[*p]) {
        case cl_slash:
            if (slash_opens_comment(p[1])) return {p + 2, p[1] == '*'};
            break;
        case cl_comment:
            return {p + 1, true};
        case cl_line_comment:
            return {p + 1, false};
        default:
            break;
    }
    return {nullptr, false};
}

// The cursor at p, after blanks: the comments from there on that end in
// the buffer passed over, with the blanks after each. The line feed a line
// comment ends at, else where something else begins, the cursor there (a
// token, a line feed, a comment that runs on).
const unsigned char *past_comments(const unsigned char *p) {
    for (;;) {
        const comment_opening o = comment_at(p);
        if (o.text == nullptr) return p;
        const unsigned char *end = o.block ? block_comment_end(o.text) : line_comment_end(o.text);
        if (end == nullptr) return p;
        if (!o.block) return end;
        take_up_to(end);
        skip_blanks();
        p = cursor_at();
    }
}

// The line feed at p ends a line: the token after it, from the next line
// with more than blanks and comments on it, or the general loop. Empty,
// blank and comment lines are passed over in line_end_general's loop (these
// functions call each other only as their last step, which is a jump), so
// that no input makes calls nest.
//
// The next line is most often an ordinary line of the file read last: it is
// read in line_end_token, in a function that calls nothing but as its last
// step, so that it saves few registers; in a block without carriage returns
// (lf_only), else, CR LF lines, in a function of its own. Any other goes on
// in line_end_general. Its next token is the entry's (a call of
// line_end_token from itself would be a loop, whose invariants GCC keeps on
// the stack across every line); an empty line's line feed is line_end_general's.
// After a line comment (after_comment) a line that starts with a comment
// goes on in line_start_general: a run of comment lines is its loop.
template <bool lf_only, bool after_comment>
TPLEX_NOINLINE status_code line_end_token(const unsigned char *p);

// The token after the line feed at p, whatever the next line.
TPLEX_NOINLINE status_code line_end_general(const unsigned char *p) {
    for (;;) {
        take_up_to(p + 1);
        if (p[1] == 0 && !next_file_line())
            return next_token_general(keep_scanning);  // the line feed stays taken
        skip_blanks();
        p = past_comments(cursor_at());
        if (*p != '\n') return next_token_filtered();
    }
}

// The token from p on, where comments may start: after a comment and the
// blanks after it, or at a line's first character after its blanks.
TPLEX_NOINLINE status_code line_start_general(const unsigned char *p) {
    p = past_comments(p);
    return *p != '\n' ? next_token_filtered() : line_end_general(p);
}

// The token after the line feed at p once ordinary_file_line took the first
// taken characters of the next line.
TPLEX_NOINLINE status_code line_end_rest(const unsigned char *p, std::size_t taken) {
    take_up_to(p + 1);
    if (!next_file_line_rest(taken)) return next_token_general(keep_scanning);
    skip_blanks();
    return line_start_general(cursor_at());
}

template <bool lf_only, bool after_comment>
TPLEX_NOINLINE status_code line_end_token(const unsigned char *p) {
    std::size_t taken = 0;
    if (TPLEX_UNLIKELY(p[1] != 0)) return line_end_general(p);
    switch (ordinary_file_line<lf_only>(taken)) {
        case line_step::line_taken:
            break;
        case line_step::part_taken:
            return line_end_rest(p, taken);
        case line_step::none_taken:
            return lf_only ? line_end_token<false, after_comment>(p) : line_end_general(p);
    }
    skip_blanks();
    const std::uint8_t c = *cursor_at();
    // A line that may start with a comment, after one (the comment opening
    // bytes: '/', ch_comment_open and ch_line_comment).
    if (after_comment && (c == '/' || c >= ch_comment_open)) return line_start_general(cursor_at());
    // An empty or blank line goes on in line_end_general's loop: the entry
    // would send its line feed here again, and where the compiler makes no
    // jump of those calls (an unoptimised build) a run of empty lines would
    // nest one call for each.
    if (TPLEX_UNLIKELY(c == '\n')) return line_end_general(cursor_at());
    return next_token_filtered();
}

// A comment that ends in the file's line is passed over here: a line
// comment's line feed ends the line as any other, and what follows a block
// comment goes on in line_start_general; so a run of comment lines is a loop
// there and in line_end_general (the entry is called again only for a
// token). Any other (one in a body, where a run of names whose bodies hold
// only a comment would make calls nest; one that runs on) is the general
// loop's. Out of the dispatch's cases, so that a "/" keeps its registers.
TPLEX_NOINLINE status_code comment_token(const unsigned char *start, const unsigned char *after,
                                         bool block) {
    if (!block) {
        const unsigned char *end = line_comment_end(after);
        if (end != nullptr) return line_end_token<true, true>(end);
    } else if (const unsigned char *end =
                   pending_bodies() == 0 ? block_comment_end(after) : nullptr) {
        take_up_to(end);
        skip_blanks();
        return line_start_general(cursor_at());
    }
    take_up_to(start);
    return next_token_general(keep_scanning);
}

TPLEX_HOT_INLINE status_code fast_token();

// The NUL at p ends a body or a line piece: a body whose enclosing buffer
// goes on is left here, and the token after it taken by the fast path; any
// other end goes to the general loop.
TPLEX_NOINLINE status_code body_end_token(const unsigned char *p) {
    if (!leave_finished_body(p)) {
        take_up_to(p);
        return next_token_general(keep_scanning);
    }
    return next_token_filtered();
}

}  // namespace

// The call for every token. Most tokens are a word, a number or an operator
// in a live region (the gate says so, with no pushed back token, in one
// test) after blanks and line ends:
// those are taken by the fast path below, in functions that cost little to
// enter and leave. Everything else (comments, directives, dead regions, a
// pushed back token, the end of a body or of a file) goes to the general
// filter loop. It is kept whole: GCC would split its test from the rest,
// which measured 5 % slower on the word-heavy mixes.
TPLEX_HOT_ENTRY TPLEX_NOINLINE status_code next_token_filtered() {
    // In a dead region, or with a token or a failure given back: the general loop.
    if (TPLEX_UNLIKELY(!fast_path_open())) return next_token_general(keep_scanning);
    return fast_token();
}

namespace {

// A word that is no token of its own, r its word_result. A name with a body
// has just been pushed (the push left the cursor pointing nowhere: a word is
// only read from a buffer the cursor points into), and the body's first
// token is taken by the fast path; an empty body, a push refused and every
// other kind go to the general loop. (Each of these calls is the caller's
// last step, a jump, as at the end of a body: a chain of names that delivers
// nothing makes no calls nest.)
TPLEX_NOINLINE status_code word_detour(status_code r) {
    if (r == keep_scanning && !cursor_points() && enter_pushed_body()) return next_token_filtered();
    return next_token_general(r);
}

// The fast path's use of a word's kind: a token of its own is delivered,
// any other goes to the general loop.
struct word_delivery {
    static status_code word_of_kind(std::uint16_t kind) {
        if (kind_is_token(kind)) return deliver(kind);
        return word_detour(word_result(kind));
    }
    // The frame's position first: the record's writes would make the
    // cursor be read again.
    static status_code token_word(const probe_memo &m) {
        reader_store();
        return dict_show_token_memo(m);
    }
};

// The fast path's part of the dispatch: a token is delivered at once, and
// every class it leaves (comments, hash words, character literals, the end
// of a body or of input) goes to the general loop from its first character.
struct fast_path {
    static constexpr bool line_end_is_token = false;
    static status_code detour(const unsigned char *p) {
        take_up_to(p);
        return next_token_general(keep_scanning);
    }
    static status_code word(const unsigned char *p, std::uint8_t) {
        return read_word<word_delivery>(p);
    }
    static status_code number(const unsigned char *p, std::uint8_t, bool negative) {
        return number_token(p, negative);
    }
    template <int pair_count>
    static status_code operator_at(const unsigned char *p, std::uint8_t c) {
        return deliver(take_operator_at<pair_count>(p, c, p[1]));
    }
    static status_code string(const unsigned char *after, bool pdf) {
        return string_token(after, pdf);
    }
    static status_code comment(const unsigned char *start, const unsigned char *after, bool block) {
        return comment_token(start, after, block);
    }
    static status_code failure(const unsigned char *after, status_code r) {
        return failure_token(after, r);
    }
    static status_code char_literal(const unsigned char *p) { return detour(p); }
    static status_code hash_word(const unsigned char *p) { return detour(p); }
    static status_code blank(const unsigned char *p) {  // a tab
        take_up_to(p);
        skip_blanks();
        return next_token_filtered();
    }
    static status_code end_of_line(const unsigned char *p, bool line_feed) {
        return line_feed ? line_end_token<true, false>(p) : body_end_token(p);
    }
    static status_code end_of_input(const unsigned char *p) { return detour(p); }
};

// The fast path's dispatch: one function for each class, entered through a
// table indexed by the character itself, so the entry looks up no class and
// each case is a function of its own, with the registers to itself. A case
// reads its character again rather than take it from the entry.
using fast_case = status_code(TPLEX_REGISTER_ARGS *)(const unsigned char *p);

template <std::uint8_t cls>
TPLEX_REGISTER_ARGS status_code fast_case_of(const unsigned char *p) {
    return dispatch_class<fast_path>(cls, p, *p);
}

template <std::size_t... cls>
constexpr std::array<fast_case, 256> make_fast_cases(std::index_sequence<cls...>) {
    const fast_case by_class[] = {&fast_case_of<static_cast<std::uint8_t>(cls)>...};
    std::array<fast_case, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = by_class[dispatch[c]];
    return t;
}
constexpr std::array<fast_case, 256> fast_cases =
    make_fast_cases(std::make_index_sequence<class_count>{});

// The token, in a live region with nothing pushed back: its case, after
// the blanks before it.
TPLEX_HOT_INLINE status_code fast_token() {
    const unsigned char *p = cursor_at();
    std::uint8_t c = *p;
    if (c == blank_space) {  // mostly one blank; a run is indentation
        c = *++p;
        if (c == blank_space) {
            // Where registers are few, the entry keeps no loop: a loop
            // keeps values in registers across its turns.
            if (TPLEX_FEW_REGISTERS) return token_after_blanks(p);
            take_up_to(p);
            skip_blanks();
            p = cursor_at();
            c = *p;
        }
    }
    return fast_cases[c](p);
}

}  // namespace

namespace {

// Where reading stands in the current file. While bodies are pending, the
// file's frame holds its read position, so this changes exactly when a
// character has been read from a file since.
std::uint64_t file_position() {
    const source_frame *f = current_source_frame();
    if (f == nullptr) return 0;
    return std::uint64_t{f->line_no} << 21 | std::uint64_t(source_depth()) << 16 | f->read_pos;
}

// The steps of one call that deliver nothing while bodies are pending (a
// directive run from a body, live or switched off; a token or a failure
// dropped in a switched-off region) are counted from the last character
// read from a file. Only a tree of distinct names that multiplies out (four
// names 20 deep are 4^20 bodies) gets this far: its pending bodies are
// abandoned and the call reports the nesting failure, so a call always
// returns. A call that delivers a token is never limited.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// The fuzzing build bounds at 1,024 steps: the same failure is reached by a
// tree four names deep, and a run of short lines that each start a tree
// costs the fuzzer milliseconds instead of seconds under the sanitizers.
constexpr unsigned long max_dropped_from_bodies = 1ul << 10;
#else
constexpr unsigned long max_dropped_from_bodies = 1ul << 22;
#endif

struct dropped_count {
    unsigned long dropped = 0;       // since the last character read from a file
    std::uint64_t counted_from = 0;  // where reading stood in the file then
};

// Counts one more dropped token; true when there are too many. (Out of the
// loop: it is rare, and the loop keeps its registers for the scan.)
TPLEX_NOINLINE bool one_more_dropped(dropped_count &count) {
    const std::uint64_t here = file_position();
    if (here != count.counted_from) {
        count.counted_from = here;
        count.dropped = 0;
    }
    return ++count.dropped > max_dropped_from_bodies;
}

// A switched-off region's run of tokens, with no body pending: dropped up
// to the first that the general loop must see (a hash word, the end of
// input, or any token once a body is pending), which is returned as the scan
// returns it. The scan's own loop, so every token dropped makes the writes it
// makes anywhere (a later token may leave a field as a dropped one wrote
// it); what a region saves is the general loop's round for each token: no
// token given back or region to look at again, nothing to count while no
// body is pending. (Taking operators and words here straight from the buffer
// measured slower.)
TPLEX_NOINLINE status_code drop_dead_tokens() {
    for (;;) {
        const status_code r = scan<true>();
        if (r == tk_hash_word || r == tk_end_of_input || pending_bodies() != 0) return r;
    }
}

// The filter's general loop, where the scan inlines too: hash words are executed, ends of line
// dropped (the scan passes over them itself), the end of input delivered whatever the region, and
// every other result delivered in a live region and dropped in a dead one.
TPLEX_NOINLINE status_code next_token_general(status_code first) {
    // Without state every read would be an end of input: a parser that did
    // not initialise would see an empty source. (Every call comes here then:
    // without state the cursor reads an empty buffer.)
    if (!dict_ready()) return TPLEX_NOT_INITIALISED;
    if (scanning.gate.push_back >= failure_delivered) {  // the last call failed
        const bool again = scanning.gate.push_back == failure_given_back;
        scanning.gate.push_back = 0;
        if (again) {  // nothing read, nothing run: the failure keeps its place and concern
            scanning.gate.push_back = failure_delivered;
            return scanning.filter.delivered_failure;
        }
    }
    status_code r = first;
    dropped_count dropped;
    for (;; r = keep_scanning) {
        if (r == keep_scanning) {
            // A token given back comes back first, whatever its kind, unread.
            if (scanning.gate.push_back == token_given_back) {
                scanning.gate.push_back = 0;
                r = current_token.kind;
            } else if (!region_live() && pending_bodies() == 0) {
                r = drop_dead_tokens();  // a switched-off region's run of tokens
            } else {
                r = scan<true>();
            }
        }
        if (r == tk_hash_word) {
            // A directive run while bodies are pending counts, in a live
            // region as in a dead one: a tree of names whose leaves are hash
            // words (#ifndef Z and #endif, which deliver nothing) would
            // otherwise run 4^20 directives in one call.
            const status_code d = process_hash_directive();
            if (d < 0) {
                r = d;
                break;
            }
            clear_concern();  // what it noted concerns no failure
        } else if (r == tk_end_of_input || (r != tk_end_of_line && region_live())) {
            break;
        }
        // A name nested too deep in a dead region is one dropped failure: only
        // its own push is refused, and the bodies pending go on (one of them
        // may still hold the #endif that ends the region).
        if (pending_bodies() == 0) continue;
        if (one_more_dropped(dropped)) {
            drop_macros();
            r = TPLEX_TOO_MANY_MACRO_LEVELS;
            break;
        }
    }
    // A file a read error ended reads as the end of input: the parser gets
    // the failure, once, and the next read goes on in the includer.
    if (r == tk_end_of_input && read_failure_waiting()) r = take_read_failure();
    return deliver_result(r);  // the frame's read_pos is true whenever the parser looks
}

}  // namespace

}  // namespace tplex
