#include "scan/preprocessor.h"

#include <cstdio>
#include <cstring>

#include "base/memory.h"
#include "base/text.h"
#include "base/token.h"
#include "dict/dictionary.h"
#include "scan/pass_facts.h"
#include "scan/reader.h"
#include "scan/regions.h"
#include "scan/scanner.h"
#include "source/source_stack.h"

namespace tplex {

namespace {

// The name a directive read as written in the file: a name with a body is
// expanded as the directive reads it, and the name used is what it named.
const char *written_name(const token_place_of &at) {
    return at.body != nullptr ? dict_name_at(at.body->outermost->slot) : current_token.text;
}

// #include: opens the file named by the next token. Whatever follows the
// name on the line is never read: the new file is read next, and when it
// ends, reading resumes with the includer's next line.
status_code do_include() {
    if (!region_live()) return 0;  // the name is then skipped like any token
    // A name that cannot be scanned opens nothing: its failure is the result.
    const status_code r = scan_token();
    if (r < 0) return r;
    const unsigned char *name_start = token_start_now();
    // The name is the text the token brings: a string's contents, the text
    // of any other token (a word, a number, a name, a character). An
    // operator, an end of line or of input brings none, and the record
    // still holds an earlier token's text (INCLUDE itself, most often): such
    // a directive names no file and opens nothing.
    if (r == tk_operator || r == tk_end_of_line || r == tk_end_of_input)
        return TPLEX_CANNOT_OPEN_SOURCE;
    char name[text_size];
    copy_text(name, text_size, current_token.text);
    const status_code opened = enter_source_file(name);
    if (opened < 0 && r != tk_string) note_concern_written(name_start);
    if (opened > 1) note_include_line_rest(source_frame_at(opened - 1));
    if (fact_list().keep) note_include(place_of(name_start).at, opened >= 0 ? opened : 0, opened);
    return opened;
}

// What a failure concerns: the name just read, and where a name with a
// body (expanded as it was read) was defined. Out of line: a directive that
// fails is rare.
TPLEX_NOINLINE void note_name_concern() {
    const token_place_of name_at = token_place();
    note_concern_name(written_name(name_at));
    if (name_at.body != nullptr) note_concern_redefined(name_at.body->outermost->slot);
}

// #ifdef and #ifndef: the name decides the new region's flag, which is
// pushed even when the result is a failure.
status_code do_ifdef(bool want_defined, std::uint8_t &flag) {
    status_code result = scan_token();
    const bool named = result >= 0 && result != tk_end_of_line && result != tk_end_of_input;
    flag = 0;
    if (region_live()) {
        if (current_token.kind == tk_new_identifier)
            flag = want_defined ? 0 : 1;
        else if (current_token.kind == tk_hash_definition)
            flag = want_defined ? 1 : 0;
        else
            result = TPLEX_BAD_HASH_WORD;
    }
    if (result < 0 && named) note_name_concern();
    return result;
}

// A region was just pushed, its name (when it has one) the last token
// read: listed, when the lists are kept.
TPLEX_NOINLINE void list_region() {
    note_region(token_place().at,
                current_token.kind == tk_hash_word ? "" : written_name(token_place()),
                !outer_region_live());  // no name: the record still holds the hash word
}

status_code do_endif() {
    if (fact_list().keep) note_region_closed(token_place().at);  // at its hash word
    return pop_region() ? 0 : TPLEX_EXTRA_ENDIF;
}

// Spelling a body token so that scanning the body gives the same token
// (kind, value and text) as scanning it where the name stands.

std::size_t spell_text(const token_record &t, char *out, std::size_t len) {
    std::memcpy(out, t.text, len);
    return len;
}

// A number's digits as kept, with the sign and base prefix that give its
// value back. A number cut to its first word_max digits gets eight more hex
// digits holding its value: the digits before them shift out of 32 bits. A
// record no base explains (left by a failed scan) keeps its bare text.
std::size_t spell_number(const token_record &t, char *out, std::size_t len) {
    static constexpr struct {
        std::uint8_t base;
        char prefix[3];
    } bases[] = {{10, ""}, {16, "0x"}, {2, "0b"}};
    const auto value = static_cast<std::uint32_t>(t.value);
    for (const auto &b : bases) {
        std::uint32_t number = 0;
        bool digits = len > 0;
        for (std::size_t i = 0; digits && i < len; ++i)
            digits = add_digit(&number, static_cast<std::uint8_t>(t.text[i]), b.base) == 0;
        if (!digits || (number != value && 0u - number != value)) continue;
        char *p = out;
        if (number != value) *p++ = '-';
        for (const char *q = b.prefix; *q != '\0';) *p++ = *q++;
        return static_cast<std::size_t>(p - out) + spell_text(t, p, len);
    }
    if (len >= static_cast<std::size_t>(word_max))
        return static_cast<std::size_t>(
            std::snprintf(out, spelling_size, "0x%.*s%08X", static_cast<int>(len), t.text, value));
    return spell_text(t, out, len);
}

// A string or PDF string with every quote inside doubled. Comment brackets
// in the text are marker codes, which read back as themselves. (Only a "/"
// and a "*" that met across the end of a line piece or of a file stay two
// characters in the text; they read back folded into one marker.)
std::size_t spell_quoted(const token_record &t, char *out, std::size_t len, bool pdf) {
    char *p = out;
    if (pdf) *p++ = '<';
    *p++ = '"';
    for (std::size_t i = 0; i < len; ++i) {
        if (t.text[i] == '"') *p++ = '"';
        *p++ = t.text[i];
    }
    *p++ = '"';
    if (pdf) *p++ = '>';
    return static_cast<std::size_t>(p - out);
}

}  // namespace

// The spelling of a token record; any kind without one of its own (a word,
// a name) is its text.
std::size_t spell_token(const token_record &t, char *out) {
    const std::size_t len = text_length(t.text, text_size);
    switch (t.kind) {
        case tk_number:
            return spell_number(t, out, len);
        case tk_string:
        case tk_pdf_string:
            return spell_quoted(t, out, len, t.kind == tk_pdf_string);
        case tk_operator:
            switch (t.value) {
#define TPLEX_PAIR_SPELLING(name, value, c1, c2) \
    case name:                                   \
        out[0] = c1;                             \
        out[1] = c2;                             \
        return 2;
                TPLEX_OPERATOR_PAIRS(TPLEX_PAIR_SPELLING)
#undef TPLEX_PAIR_SPELLING
                default:
                    out[0] = static_cast<char>(t.value & 0xFF);
                    return 1;
            }
        case tk_char:  // stored only as a first token
            if (len != 1) return spell_text(t, out, len);
            out[0] = '\'';
            out[1] = t.text[0];
            out[2] = '\'';
            return 3;
        default:
            return spell_text(t, out, len);
    }
}

namespace {

bool allowed_in_body(std::uint16_t kind) {
    return kind == tk_number || kind == tk_string || kind == tk_reserved_word ||
           kind == tk_new_identifier || kind == tk_pdf_string || kind == tk_operator;
}

// Appends the token in the record, spelled, and one blank. A later token
// must fit with room to spare (body, spelling and 2 reaching text_size is
// too long); the first one may fill the body up to its terminator, so a
// first string of 2496 characters, quoted, fits where it was refused one
// character early. Then a kind that a body may not hold is refused.
status_code append_token(char *body, std::size_t &n, bool allowed) {
    char spelled[spelling_size];
    const std::size_t len = spell_token(current_token, spelled);
    if (n + len + 2 >= (n == 0 ? text_size + std::size_t{1} : text_size))
        return TPLEX_MACRO_TOO_LONG;
    if (!allowed) return TPLEX_MACRO_BAD_TOKEN;
    std::memcpy(body + n, spelled, len);
    n += len;
    body[n++] = ' ';
    body[n] = '\0';
    return 0;
}

// The body of a #define: each token spelled, and one blank. The first
// token's kind is not tested: an end of input there brings whatever text
// the record holds. Returns 0 with the last scan's result in last_scan (an
// end of line or of input, or a scanner failure), or a failure code.
// Bodies pending when the directive began (its line) have line_depth
// frames. The end of a body used inside this one reads as an end of line,
// but it does not end this body: "#define LIMIT BASE + 4" keeps "+ 4".
status_code read_body(char *body, status_code &last_scan, std::uint16_t line_depth) {
    std::size_t n = 0;
    status_code r = append_token(body, n, true);
    while (r == 0) {
        last_scan = scan_token();
        if (last_scan == tk_end_of_line && pending_bodies() > line_depth) continue;
        if (last_scan < 0 || last_scan == tk_end_of_line || last_scan == tk_end_of_input) return 0;
        r = append_token(body, n, allowed_in_body(current_token.kind));
    }
    return r;
}

// Stores a name with its body. A name that cannot be stored whole is not
// stored at all: a name of kind 4 without its body would expand to
// whatever body was looked up last.
status_code store_macro(const char *name, const char *body, status_code done) {
    const status_code r = dict_insert(tk_macro, 0, name);
    if (r < 0) return r;
    if (dict_attach_texts(body, "", "", 0, 0, 0) == 0) return done;
    dict_discard();
    return TPLEX_MALLOC_FAILED;
}

// A scanner failure while a #define reads its name or body fails the
// directive, which stores nothing: the record a failed scan leaves is no
// token ("#define Y $$$" would store Y Y Y, and each use of Y would then
// expand 3^20 times). In a dead region the failure goes with the region.
// Either way the rest of the line is read as ordinary tokens.
status_code define_scan_failed(status_code r) {
    return region_live() ? r : 0;
}

// #define NAME [body].
status_code do_define() {
    const std::uint16_t line_depth = pending_bodies();
    status_code result = scan_token();
    if (result < 0) return define_scan_failed(result);
    // No name on the line (its end, or the end of input): the next line's
    // first token is no name of this directive, and the next line is read
    // whole. As a #define whose name is no word: 0xD347022F, in a live region.
    if (result == tk_end_of_line || result == tk_end_of_input)
        return region_live() ? TPLEX_BAD_HASH_WORD : 0;
    // The name and the body get one block: text_size for each.
    char *name = static_cast<char *>(mem_alloc(2 * std::size_t{text_size}));
    if (name == nullptr) return TPLEX_MALLOC_FAILED;
    char *body = name + text_size;
    copy_text(name, text_size, current_token.text);
    const std::uint16_t name_kind = current_token.kind;
    // A failure from here on concerns the name; one that is about the name
    // itself (defined again) stands where it does.
    const unsigned char *name_start = token_start_now();
    const token_place_of name_place = token_place();
    const file_place name_at = name_place.at;
    const auto defined_again = [&](status_code code) {
        note_concern_redefined(name_place.body != nullptr ? name_place.body->outermost->slot
                                                          : current_token.slot);
        mark_token_start(name_start);
        return code;
    };

    result = scan_token();
    if (result < 0) {
        result = define_scan_failed(result);
    } else if (result == tk_end_of_line) {
        if (region_live()) {
            if (dict_lookup(name) == 1)
                result = defined_again(TPLEX_UNEXPECTED_HASH_WORD);
            else if (name_kind == tk_new_identifier) {
                const status_code r = dict_insert(tk_hash_definition, 0, name);
                if (r < 0)
                    result = r;  // not stored: say so
                else
                    note_defined(current_token.slot, name_at, name);
            } else if (name_place.body != nullptr) {
                result = defined_again(TPLEX_BAD_HASH_WORD);  // a name with a body, expanded
            } else if (name_kind != tk_hash_definition)
                result = TPLEX_BAD_HASH_WORD;
        }
    } else if (dict_lookup(name) == 1) {
        result = defined_again(TPLEX_MACRO_REDEFINED);  // checked in live and dead regions alike
    } else {
        status_code last_scan = 0;
        result = read_body(body, last_scan, line_depth);
        if (result == 0) {
            if (last_scan < 0) {
                result = define_scan_failed(last_scan);
            } else if (dict_lookup(name) == 1) {
                result = defined_again(TPLEX_MACRO_REDEFINED);
            } else {
                result = last_scan;
                if (region_live()) {
                    result = store_macro(name, body, last_scan);
                    if (result >= 0) note_defined(current_token.slot, name_at, name);
                }
            }
        }
    }
    if (result < 0)
        note_concern_name(name_place.body != nullptr ? written_name(name_place) : name);
    else if (!region_live())
        note_defined(no_slot, name_at, name);  // listed as switched off
    mem_free(name);
    return result;
}

}  // namespace

status_code process_hash_directive() {
    status_code result = 0;
    bool push = false;
    std::uint8_t flag = 0;
    const std::int32_t word = current_token.value;
    switch (static_cast<std::uint32_t>(word) - hw_define) {
        case hw_define - hw_define:
            result = do_define();
            break;
        case hw_ifdef - hw_define:
            push = true;
            result = do_ifdef(true, flag);
            break;
        case hw_ifndef - hw_define:
            push = true;
            result = do_ifdef(false, flag);
            break;
        case hw_endif - hw_define:
            result = do_endif();
            break;
        case hw_include - hw_define:
            result = do_include();
            break;
        default:
            result = TPLEX_UNEXPECTED_HASH_WORD;
            break;
    }
    if (push) {
        // A 21st region is refused: the depth stays at 20.
        if (push_region(flag)) {
            note_region_opened();
            if (fact_list().keep) list_region();
        } else
            result = TPLEX_TOO_MANY_COND_LEVELS;
    }
    if (result < 0) note_concern_directive(word);
    return result;
}

status_code predefine_names(char **names, std::int32_t count) {
    if (names == nullptr || count <= 0) return 0;
    if (!dict_ready()) return TPLEX_NOT_INITIALISED;
    for (std::int32_t i = 0; i < count; ++i) {
        if (names[i] == nullptr) continue;  // no name to define
        if (dict_lookup(names[i]) == 1) return TPLEX_ALREADY_DEFINED;
        // A name that cannot be stored stops here, like one already known.
        const status_code r = dict_insert(tk_hash_definition, 2, names[i]);
        if (r < 0) return r;
    }
    return 0;
}

}  // namespace tplex
