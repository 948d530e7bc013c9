#include "scan/scanner.h"

#include "scan/pass_facts.h"

namespace tplex {

namespace {

// A set of bytes that ends a run of characters the scanner can take
// straight from the buffer. The NUL that ends every buffer is always in it,
// so a run never passes its buffer's end.
struct stop_set {
    std::array<bool, 256> table;
    std::array<unsigned char, 5> bytes;  // the same set, for the 16-byte search
};

constexpr stop_set make_stops(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    stop_set s{};
    s.bytes = {0, a, b, c, d};
    for (unsigned char x : s.bytes) s.table[x] = true;
    return s;
}

// The first byte at or after p that is in the set. Every buffer the cursor
// reads has 16 readable bytes from its NUL on.
inline const unsigned char *run_end(const unsigned char *p, const stop_set &s) {
#if TPLEX_SSE2
    const __m128i b0 = _mm_set1_epi8(static_cast<char>(s.bytes[0]));
    const __m128i b1 = _mm_set1_epi8(static_cast<char>(s.bytes[1]));
    const __m128i b2 = _mm_set1_epi8(static_cast<char>(s.bytes[2]));
    const __m128i b3 = _mm_set1_epi8(static_cast<char>(s.bytes[3]));
    const __m128i b4 = _mm_set1_epi8(static_cast<char>(s.bytes[4]));
    for (;; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)),
                                      _mm_cmpeq_epi8(x, b4)));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (m != 0) return p + __builtin_ctz(m);
    }
#else
    while (!s.table[*p]) ++p;
    return p;
#endif
}

// Inside a string: the quote, and the comment bracket characters (the
// character source folds them into markers).
constexpr stop_set string_stops = make_stops('"', '/', '*', ch_end_of_input);

// A comment cannot simply pass over the closing bytes, nor the bracket
// characters, which the character source may fold into a marker.
constexpr stop_set block_stops = make_stops('/', '*', ch_comment_close, ch_end_of_input);
// A fold never consumes a line feed, so a line comment needs no brackets.
constexpr stop_set line_stops = make_stops('\n', ch_end_of_input, ch_end_of_input, ch_end_of_input);

// Takes characters up to and including the first of the ends.
template <std::uint8_t end>
void skip_comment(const stop_set &stops) {
    for (;;) {
        take_up_to(run_end(cursor_at(), stops));
        const std::uint8_t c = next_char();
        // A 0xFF read from a file ends the comment (the end of all input, or
        // of a file a read error ended, is no byte of it).
        if (c == ch_end_of_input && !read_failure_waiting()) note_comment_end_byte();
        if (c == end || c == ch_end_of_body || c == ch_end_of_input) return;
    }
}

}  // namespace

status_code scan_number(std::uint8_t c, bool negative) {
    std::uint8_t base = 10;
    if (c == '0') {
        const std::uint8_t p = peek_char();
        if (p == 'x' || p == 'X' || p == 'b' || p == 'B') {
            base = (p == 'x' || p == 'X') ? 16 : 2;
            next_char();
            c = next_char();  // the first digit, whatever it is
        }
    }
    // The first digit as add_digit takes it: no digit of the base fails.
    const std::uint8_t first = digit_values[c];
    status_code result = first < base ? 0 : TPLEX_BAD_DIGIT;
    std::uint32_t number = result == 0 ? first : 0;
    char *t = current_token.text;
    t[0] = static_cast<char>(c);
    std::size_t n = 1;
    // Hex digits follow straight from the buffer (they are never comment
    // brackets); one that is no digit of the base is taken, kept in the
    // text, and ends the number with a failure. The text keeps word_max
    // characters; the rest is read and dropped.
    const unsigned char *p = cursor_at();
    bool big = false;  // the value went past 32 bits (and wraps)
    if (result >= 0) {
        const unsigned char *q = p;
        for (std::uint8_t d; (d = digit_values[*q]) < base; ++q) {
            big = big || number > (0xFFFFFFFFu - d) / base;
            number = number * base + d;
        }
        if (digit_values[*q] != no_digit) {
            result = TPLEX_BAD_DIGIT;
            ++q;
        }
        const auto k = static_cast<std::size_t>(q - p);
        const std::size_t keep = std::min(k, word_max - n);
#if TPLEX_SSE2
        // Most numbers are short: one 16-byte copy (the text has room for it,
        // and the buffer 16 readable bytes from its NUL on).
        if (keep <= 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(t + n),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        else
#endif
            std::memcpy(t + n, p, keep);
        n += keep;
        if (keep < k && result >= 0) note_token_cut(tplex_loss_long_number);
        p = q;
    }
    take_up_to(p);
    // The NUL and zeros after it, as every number's text is padded (what
    // the copy above took past the digits is not the text's).
    std::memset(t + n, 0, read_slack);
    if (result < 0) {
        current_token.value = static_cast<int32_t>(number);
        return result;
    }
    if (big) note_token_cut(tplex_loss_big_number);
    current_token.kind = tk_number;
    current_token.value = static_cast<int32_t>(negative ? 0u - number : number);
    return tk_number;
}

status_code scan_number_at(const unsigned char *p, std::uint8_t c, bool negative) {
#if TPLEX_SSE2
    if (take_short_number_at(p, c, negative)) return tk_number;
#endif
    take_up_to(p + 1);
    return scan_number(c, negative);
}

status_code scan_string(bool pdf) {
    note_string_opened(pending_bodies() != 0);
    std::size_t n = 0;
    status_code result = keep_scanning;
    bool complete = false;
    bool cut = false;  // told once, where the text first has no room
    while (!complete && result == keep_scanning) {
        // A run of plain characters, straight from the buffer.
        const unsigned char *p = cursor_at();
        const unsigned char *end = run_end(p, string_stops);
        const auto run = static_cast<std::size_t>(end - p);
        if (run > string_max - n && !cut) {
            cut = true;
            note_token_cut(tplex_loss_long_text);
        }
        const std::size_t take = std::min(run, string_max - n);
        std::memcpy(current_token.text + n, p, take);
        n += take;
        take_up_to(end);

        // At the end of its buffer the string runs on: its place is kept first.
        std::uint8_t c;
        if (*end != 0) {
            c = next_char();
        } else {
            keep_token_start();
            c = next_char();
        }
        if (c == '"') {
            if (peek_char() == '"') {
                next_char();  // a doubled quote stands for one
            } else if (!pdf) {
                complete = true;
            } else if (peek_char() == '>') {
                next_char();
                complete = true;
            } else {
                result = TPLEX_BAD_PDF_STRING;
            }
        }
        if (complete || result != keep_scanning) break;
        if (c == ch_end_of_body || c == ch_end_of_input)
            result = TPLEX_END_OF_LINE_IN_STRING;
        else if (n < string_max)
            current_token.text[n++] = static_cast<char>(c);
        else if (!cut) {
            cut = true;
            note_token_cut(tplex_loss_long_text);
        }
    }
    note_string_closed();
    current_token.text[n] = '\0';
    current_token.kind = pdf ? tk_pdf_string : tk_string;
    return complete ? current_token.kind : result;
}

std::size_t take_long_word(const unsigned char *p, std::uint8_t c) {
    take_up_to(p + 1);
    current_token.text[0] = upper[c];
    return take_ident_chars(1);
}

status_code scan_hash_word() {
    const std::uint8_t c = next_char();
    if (!is_ident(c)) return TPLEX_EXTRA_ENDIF;
    current_token.text[0] = upper[c];
    current_token.value = 0;
    const std::uint16_t kind_before = current_token.kind;
    const std::size_t n = take_ident_chars(1);
    const std::uint64_t key[2] = {dict_word_at(current_token.text),
                                  dict_word_at(current_token.text + 8)};
    const std::uint16_t kind = word_kind(n, key);
    if (kind == tk_hash_word) return tk_hash_word;
    // A name not found leaves the record's kind as it was.
    if (kind == tk_new_identifier && !dict_found_at_slot()) current_token.kind = kind_before;
    return TPLEX_EXTRA_ENDIF;
}

void skip_block_comment() {
    note_block_comment_opened(pending_bodies() != 0);
    skip_comment<ch_comment_close>(block_stops);
    note_block_comment_closed();
}

void skip_line_comment() {
    skip_comment<'\n'>(line_stops);
}

const unsigned char *line_comment_end(const unsigned char *p) {
    p = run_end(p, line_stops);
    return *p == '\n' ? p : nullptr;
}

const unsigned char *block_comment_end(const unsigned char *p) {
    for (;;) {
        p = run_end(p, block_stops);
        switch (*p) {
            case ch_comment_close:
                return p + 1;
            case '*':
                if (star_closes_comment(p[1])) return p + 2;
                ++p;
                break;
            case '/':
                p += slash_opens_comment(p[1]) ? 2 : 1;
                break;
            default:  // the buffer's NUL, or a 0xFF
                return nullptr;
        }
    }
}

status_code add_digit(std::uint32_t *number, std::uint8_t c, std::uint8_t base) {
    const std::uint8_t d = digit_values[c];  // no_digit is no digit of any base
    if (d >= base) return TPLEX_BAD_DIGIT;
    *number = *number * base + d;
    return 0;
}

status_code scan_token() {
    return scan<false>();
}

}  // namespace tplex
