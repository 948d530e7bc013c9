// The token scanner: one dispatch on a character's class (dispatch_at), the
// scans of words, numbers and operators inline (the token filter above runs
// the same dispatch for its common tokens), and the rarer scans out of line
// in scanner.cpp. It reads through the character source and knows nothing of
// directives, regions or the parser.
#ifndef TPLEX_SCAN_SCANNER_H
#define TPLEX_SCAN_SCANNER_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/compiler.h"

#if TPLEX_SSE2
#include <emmintrin.h>
#endif

#include "base/limits.h"
#include "base/text.h"
#include "base/token.h"
#include "dict/dictionary.h"
#include "scan/pass_facts.h"
#include "scan/reader.h"
#include "tplex/lexer.h"

namespace tplex {

// Character classes. Codes from 128 up are in none of them.
enum : std::uint8_t {
    cc_letter = 1,  // A-Z a-z
    cc_digit = 2,   // 0-9
    cc_ident = 4,   // letter, digit, underscore
};

constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = cc_letter | cc_ident;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = cc_letter | cc_ident;
    for (int c = '0'; c <= '9'; ++c) t[c] = cc_digit | cc_ident;
    t['_'] = cc_ident;
    return t;
}
constexpr std::array<std::uint8_t, 256> classes = make_classes();
static_assert(classes['_'] == cc_ident && classes[0] == 0 && classes[255] == 0);
static_assert(classes['f'] == (cc_letter | cc_ident) && classes['7'] == (cc_digit | cc_ident));

constexpr std::array<char, 256> make_upper() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = upper_case(static_cast<char>(c));
    return t;
}
constexpr std::array<char, 256> upper = make_upper();

#if !TPLEX_SSE2
// An identifier character's upper-case form, 0 for any other byte.
constexpr std::array<char, 256> make_ident_upper() {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c)
        if (classes[c] & cc_ident) t[c] = upper[c];
    return t;
}
constexpr std::array<char, 256> ident_upper = make_ident_upper();
#endif

inline bool is_digit(std::uint8_t c) {
    return (classes[c] & cc_digit) != 0;
}
inline bool is_ident(std::uint8_t c) {
    return (classes[c] & cc_ident) != 0;
}

constexpr std::size_t string_max = text_size - 1;  // characters a string keeps
constexpr int32_t keep_scanning = 0;

// Appends the identifier characters that follow in the current buffer to
// text (upper case), keeping at most word_max characters in all, and pads
// the text with 16 zero bytes for the dictionary's compare and hash.
// Reading straight from the buffer is what peek_char + next_char would do:
// an identifier character is never a comment bracket, and a word ends where
// its buffer (a line piece or a body) ends. Every buffer the cursor reads
// has 16 readable bytes from its NUL on, so 16 bytes can be looked at once.
#if TPLEX_SSE2
// Sixteen bytes classified at once: the upper-case form of each up to the
// first that is no identifier character (letters lose their case bit,
// digits and "_" stay; the bytes from that one on are undefined), and a
// mask of the bytes that are no identifier character (bit i for byte i).
struct ident_block {
    __m128i upper;
    unsigned stop;
};
TPLEX_HOT_INLINE ident_block classify_ident_block(const unsigned char *p) {
    // A range test with no compare: a wrapping subtract moves the range's
    // first value to 0, then a saturating add of 128 less the range's width
    // sets the top bit of every byte outside it (the subtract wrapped the
    // bytes below it high). Each constant is read by the one instruction
    // that needs it, and only the top bits of the two tests count.
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i not_letter =
        _mm_adds_epu8(_mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')),
                      _mm_set1_epi8(static_cast<char>(128 - 26)));
    const __m128i not_digit = _mm_adds_epu8(_mm_sub_epi8(x, _mm_set1_epi8('0')),
                                            _mm_set1_epi8(static_cast<char>(128 - 10)));
    const __m128i stop = _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('_')),
                                          _mm_and_si128(not_letter, not_digit));
    // Of the identifier characters, the lower-case letters are the ones
    // with bit 6 and bit 5 set (upper-case letters and "_" have bit 5
    // clear, digits bit 6): bit 6, moved onto bit 5, is the bit to clear.
    // Bytes from the stop on are dropped by every user.
    const __m128i case_bit = _mm_and_si128(_mm_srli_epi16(x, 1), _mm_set1_epi8(0x20));
    return {_mm_andnot_si128(case_bit, x), static_cast<unsigned>(_mm_movemask_epi8(stop))};
}

// Masks of the first k of 16 bytes: the 16 bytes from first_bytes + 16 - k.
alignas(16) inline constexpr unsigned char first_bytes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The word of k characters (1 to 15) that a block classified with a stop
// holds from its start: written as the record's text with 16 zero bytes
// after it, and its name zero-padded to 16 bytes (the dictionary's key).
TPLEX_HOT_INLINE __m128i take_short_word(const ident_block &b, std::size_t k) {
    const __m128i name = _mm_and_si128(
        b.upper, _mm_loadu_si128(reinterpret_cast<const __m128i *>((first_bytes + 16) - k)));
    char *t = current_token.text;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t), name);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t + 16), _mm_setzero_si128());
    return name;
}
#endif

TPLEX_HOT_INLINE std::size_t take_ident_chars(std::size_t n) {
    const unsigned char *p = cursor_at();
    char *t = current_token.text;
#if TPLEX_SSE2
    for (;;) {
        const ident_block b = classify_ident_block(p);
        const unsigned stop = b.stop;
        if (n < word_max) _mm_storeu_si128(reinterpret_cast<__m128i *>(t + n), b.upper);
        const unsigned k = stop != 0 ? static_cast<unsigned>(__builtin_ctz(stop)) : 16u;
        n += k;
        p += k;
        if (stop != 0) break;
    }
    if (n > word_max) {  // the rest was read and dropped
        n = word_max;
        note_token_cut(tplex_loss_long_word);
    }
#else
    for (char u; n < word_max && (u = ident_upper[*p]) != 0; ++p) t[n++] = u;
    if (is_ident(*p)) {
        note_token_cut(tplex_loss_long_word);
        while (is_ident(*p)) ++p;  // read and dropped
    }
#endif
    take_up_to(p);
    std::memset(t + n, 0, read_slack);
    return n;
}

// A word of 16 characters or more, or any word without the 16-byte path,
// whose first character c stands at p: its text in the record (upper case,
// followed by read_slack zero bytes), its length, and the cursor after it.
std::size_t take_long_word(const unsigned char *p, std::uint8_t c);

// The kind a word of n characters keyed by key reads as, with the record as
// the dictionary's lookup leaves it: every word is classified here.
TPLEX_HOT_INLINE std::uint16_t word_kind(std::size_t n, const std::uint64_t *key) {
    return dict_word_kind(n, key[0], key[1]);
}

// A long word (take_long_word) taken, classified, and its kind handed to
// Use::word_of_kind, or, when its kept outcome says it is a plain token of
// its own, shown from that outcome and handed to Use::token_word; out of
// line, so that the quick path keeps no registers for it.
template <class Use>
TPLEX_NOINLINE status_code read_long_word(const unsigned char *p) {
    const std::size_t n = take_long_word(p, *p);
#if TPLEX_SSE2
    if (n > probe_memo_key_max) {
        const probe_memo *m = dict_long_memo(n);
        if (m == nullptr) return Use::word_of_kind(dict_lookup_kind<true>(n));
        if (dict_memo_is_token(*m)) return Use::token_word(*m);
        return Use::word_of_kind(dict_kept_kind(*m));
    }
#endif
    const std::uint64_t key[2] = {dict_word_at(current_token.text),
                                  dict_word_at(current_token.text + 8)};
    return Use::word_of_kind(word_kind(n, key));
}

#if TPLEX_SSE2
// A short word (take_short_word) whose kept outcome, if any, says it is no
// plain token of its own: classified, and its kind handed to
// Use::word_of_kind. Out of line, as read_long_word.
template <class Use>
TPLEX_NOINLINE status_code read_short_word(std::size_t k, [[maybe_unused]] __m128i name) {
    // Where registers are few the quick path passes no length: it is found
    // again from the name's first zero byte (a short word has at most 15
    // characters), so that no register keeps it across the kept outcome's test.
    if (TPLEX_FEW_REGISTERS)
        k = static_cast<unsigned>(
            __builtin_ctz(_mm_movemask_epi8(_mm_cmpeq_epi8(name, _mm_setzero_si128()))));
#if defined(__x86_64__)
    // From the register: reading the text back would wait for the writes.
    const std::uint64_t key[2] = {
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(name)),
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)))};
#else
    // No 64-bit register: the dictionary reads the name back from the text
    // just written, in one 16-byte piece (dict_word_kind).
    const std::uint64_t key[2] = {0, 0};
#endif
    return Use::word_of_kind(word_kind(k, key));
}
#endif

// The word whose first character stands at p, taken and classified (the
// cursor after it). A word of at most 15 characters whose kept outcome says
// it is a plain token of its own is shown from that outcome and handed to
// Use::token_word; any other word's kind goes to Use::word_of_kind. The
// 16-byte code finds the length and the key, and nothing else.
template <class Use>
TPLEX_HOT_INLINE status_code read_word(const unsigned char *p) {
#if TPLEX_SSE2
    const ident_block b = classify_ident_block(p);
    if (TPLEX_UNLIKELY(b.stop == 0)) return read_long_word<Use>(p);
    // Never 0: p is at a letter.
    const std::size_t k = static_cast<unsigned>(__builtin_ctz(b.stop));
    const __m128i name = take_short_word(b, k);
    take_up_to(p + k);
    if (const probe_memo *m = dict_token_memo(name)) return Use::token_word(*m);
    return read_short_word<Use>(TPLEX_FEW_REGISTERS ? 0 : k, name);
#else
    return read_long_word<Use>(p);
#endif
}

// What the general loop makes of a word of this kind: a name with a body is
// expanded in place (0: its body is scanned next, or the push's failure);
// any other kind is the result as it is (kind 0 keeps the scan going too).
inline status_code word_result(std::uint16_t kind) {
    if (kind == tk_macro) {
        // A name made a body's name without a definition (its texts could not
        // be kept) reads what the record's def_text1 holds, as it always has.
        const std::size_t n = current_token.has_definition != 0
                                  ? dict_shown_length1()
                                  : text_length(current_token.def_text1, text_size - 1);
        return push_macro(current_token.def_text1, n);
    }
    return kind;
}

// The operators, each rule once: every character of one_char_operators is
// an operator alone, and TPLEX_OPERATOR_PAIRS pairs some of them with a
// second character. A first character has at most two pairs.
constexpr char one_char_operators[] = "!%&()*+,-./:;<=>[]^{|}~";

struct operator_rule {
    std::uint8_t pairs;      // pairs that start with the character
    std::uint8_t second[2];  // their second characters
    std::uint8_t value[3];   // the character's value alone, then its pairs'
    std::uint8_t unused[2];  // (eight bytes: an entry is one scaled index)
};

constexpr std::array<operator_rule, 256> make_operator_rules() {
    std::array<operator_rule, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c].value[0] = static_cast<std::uint8_t>(c);
#define TPLEX_OPERATOR_RULE(name, pair_value, c1, c2)          \
    t[c1].second[t[c1].pairs] = static_cast<std::uint8_t>(c2); \
    t[c1].value[++t[c1].pairs] = static_cast<std::uint8_t>(pair_value);
    TPLEX_OPERATOR_PAIRS(TPLEX_OPERATOR_RULE)
#undef TPLEX_OPERATOR_RULE
    return t;
}
constexpr std::array<operator_rule, 256> operator_rules = make_operator_rules();
static_assert(sizeof(operator_rule) == 8);

// What a follower makes of the operator characters that may also start
// something else: a negative number, a PDF string, a comment, or a "*/"
// outside one.
inline bool minus_starts_number(std::uint8_t n) {
    return is_digit(n);
}
inline bool less_starts_pdf_string(std::uint8_t n) {
    return n == '"';
}
inline bool slash_opens_comment(std::uint8_t n) {
    return n == '*' || n == '/';
}
inline bool star_closes_comment(std::uint8_t n) {
    return n == '/';
}

inline status_code op(int32_t value) {
    current_token.kind = tk_operator;
    current_token.value = value;
    return tk_operator;
}

// The one rule for an operator, straight from the buffer: p at c, n the
// byte after it (0 at the buffer's end, which pairs with nothing). c alone,
// or with n when the table pairs them, for a c with the given count of pairs
// (its dispatch class says it, so no count is read). One character or two,
// chosen without a branch (which of them is as hard to foretell as the next
// token).
template <int pair_count>
TPLEX_HOT_INLINE status_code take_operator_at(const unsigned char *p, std::uint8_t c,
                                              std::uint8_t n) {
    const operator_rule &r = operator_rules[c];
    // Which of the rule's values (0 alone, 1 or 2 a pair; the second
    // characters differ, so at most one matches), as numbers rather than
    // conditionals: the compiler keeps them free of branches.
    unsigned which = 0, length = 1;
    if (pair_count >= 1) {
        const unsigned first = n == r.second[0];
        which = first;
        length += first;
    }
    if (pair_count >= 2) {
        const unsigned second = n == r.second[1];
        which += 2 * second;
        length += second;
    }
    const std::uint32_t value = pair_count == 0 ? c : r.value[which];
    take_up_to(p + length);
    return op(static_cast<std::int32_t>(value));
}

// The blanks, once: the dispatch's class and the skip below derive from it.
constexpr unsigned char blank_space = ' ', blank_tab = '\t';
inline bool is_blank(std::uint8_t c) {
    return c == blank_space || c == blank_tab;
}

// What a character starts, for the scan's one dispatch. Every byte that
// starts no token (control characters, "$", "?", "@", backslash, "_", the
// grave accent, 127 and up, "*/" outside a comment, 254) is cl_bad.
enum : std::uint8_t {
    cl_bad,
    cl_letter,
    cl_digit,
    cl_blank,
    cl_line_feed,     // a line feed
    cl_end_of_body,   // the end of a body (or of a line piece)
    cl_comment,       // "/*"
    cl_line_comment,  // "//"
    cl_end_of_input,
    cl_quote,
    cl_apostrophe,
    cl_hash,
    cl_single,     // an operator of one character only
    cl_pair,       // an operator alone, or paired with one second character
    cl_two_pairs,  // an operator alone, or paired with one of two
    cl_minus,      // "-", which may also start a negative number
    cl_less,       // "<", which may also start a PDF string
    cl_slash,      // "/", which may also open a comment
    cl_star,       // "*", which may also close one
    class_count
};

constexpr std::array<std::uint8_t, 256> make_dispatch() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if (classes[c] & cc_letter) t[c] = cl_letter;
        if (classes[c] & cc_digit) t[c] = cl_digit;
    }
    for (const char *p = one_char_operators; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        t[c] = operator_rules[c].pairs == 0   ? cl_single
               : operator_rules[c].pairs == 1 ? cl_pair
                                              : cl_two_pairs;
    }
    t[blank_space] = t[blank_tab] = cl_blank;
    t['\n'] = cl_line_feed;
    t[ch_end_of_body] = cl_end_of_body;
    t[ch_comment_open] = cl_comment;
    t[ch_line_comment] = cl_line_comment;
    t[ch_end_of_input] = cl_end_of_input;
    t['"'] = cl_quote;
    t['\''] = cl_apostrophe;
    t['#'] = cl_hash;
    // The four that may start something else; their pairs as the table says.
    t['-'] = cl_minus;
    t['<'] = cl_less;
    t['/'] = cl_slash;
    t['*'] = cl_star;
    return t;
}
constexpr std::array<std::uint8_t, 256> dispatch = make_dispatch();
static_assert(dispatch['_'] == cl_bad && dispatch['$'] == cl_bad && dispatch['\r'] == cl_bad);
static_assert(dispatch[ch_comment_close] == cl_bad && dispatch[254] == cl_bad &&
              dispatch[128] == cl_bad);
static_assert(dispatch['/'] == cl_slash && dispatch['*'] == cl_star && dispatch['z'] == cl_letter);
// Every pair starts with an operator character; the cases of the four take
// their pairs with these counts.
constexpr bool pairs_start_operators() {
    for (int c = 0; c < 256; ++c)
        if (operator_rules[c].pairs != 0 && dispatch[c] == cl_bad) return false;
    return true;
}
static_assert(pairs_start_operators());
static_assert(operator_rules['-'].pairs == 0 && operator_rules['<'].pairs == 2 &&
              operator_rules['/'].pairs == 1 && operator_rules['*'].pairs == 0);

// The scans that leave the dispatch (scanner.cpp).
// A number, its first character c already taken.
status_code scan_number(std::uint8_t c, bool negative);

#if TPLEX_SSE2
// Short numbers without a branch per digit: the run of digits of the base
// found 16 bytes at a time, its value computed a word at a time.
inline unsigned digit_run_length(unsigned not_digit_mask) {
    return static_cast<unsigned>(__builtin_ctz(not_digit_mask | 0x10000u));
}

inline __m128i bytes_in_range(__m128i x, char lo, char hi) {  // lo <= x <= hi, for ASCII bounds
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(lo - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(hi + 1))));
}

inline std::uint64_t load_word(const unsigned char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The value of the k (1 to 8) decimal digits at p.
inline std::uint32_t decimal_value(const unsigned char *p, unsigned k) {
    // The digits' values as the last k bytes of the word, zero bytes before
    // them (a borrow from the bytes past the digits only runs upwards); then
    // pairs, fours and all eight combined.
    std::uint64_t v = (load_word(p) - 0x3030303030303030ull) << (8 * (8 - k));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<std::uint32_t>(v);
}

// The value of the k (1 to 8) hex digits at p.
inline std::uint32_t hex_value(const unsigned char *p, unsigned k) {
    const std::uint64_t w = load_word(p);
    // Each digit's value in its byte: the low four bits, plus 9 for a letter.
    std::uint64_t v = (w & 0x0F0F0F0F0F0F0F0Full) + 9 * ((w >> 6) & 0x0101010101010101ull);
    v = __builtin_bswap64(v << (8 * (8 - k)));  // the last digit in the low byte
    v = (v | (v >> 4)) & 0x00FF00FF00FF00FFull;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    v = (v | (v >> 16)) & 0xFFFFFFFFull;
    return static_cast<std::uint32_t>(v);
}

constexpr std::array<std::uint8_t, 256> make_reversed_bytes() {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i)
            if ((b >> i) & 1) t[b] |= static_cast<std::uint8_t>(0x80 >> i);
    return t;
}
inline constexpr std::array<std::uint8_t, 256> reversed_bytes = make_reversed_bytes();

// A number whose first digit c is at p, straight from the buffer, when it
// has at most 8 decimal or hex digits or 16 binary ones and no other digit
// follows: the token in the record (its text the digits after any prefix)
// and the cursor after it. False, with nothing changed, for any other: the
// general scan_number takes it.
TPLEX_HOT_INLINE bool take_short_number_at(const unsigned char *p, std::uint8_t c, bool negative) {
    const unsigned char *d = p;  // the digits
    std::uint32_t number;
    unsigned k;
    const std::uint8_t x = p[1] | 0x20;
    if (c != '0' || (x != 'x' && x != 'b')) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        k = digit_run_length(
            ~static_cast<unsigned>(_mm_movemask_epi8(bytes_in_range(b, '0', '9'))));
        if (k > 8 || digit_values[p[k]] != no_digit) return false;
        number = decimal_value(p, k);
    } else {
        d = p + 2;
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d));
        if (x == 'x') {
            const __m128i hex =
                _mm_or_si128(bytes_in_range(b, '0', '9'),
                             bytes_in_range(_mm_or_si128(b, _mm_set1_epi8(0x20)), 'a', 'f'));
            k = digit_run_length(~static_cast<unsigned>(_mm_movemask_epi8(hex)));
            if (k == 0 || k > 8) return false;  // a hex run ends at no digit at all
            number = hex_value(d, k);
        } else {
            const auto ones =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('1'))));
            const auto zeros =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('0'))));
            k = digit_run_length(~(ones | zeros));
            if (k == 0 || digit_values[d[k]] != no_digit) return false;
            const unsigned bits = ones & ((1u << k) - 1);
            const unsigned reversed =
                static_cast<unsigned>(reversed_bytes[bits & 0xFF] << 8) | reversed_bytes[bits >> 8];
            number = reversed >> (16 - k);
        }
    }
    // The digits, then 16 zero bytes from the NUL on, as a word's text is
    // padded: what follows a number in its buffer is not the record's (after
    // a long line's last number it lies past the line, in the frame's other
    // fields, the stream's address among them).
    char *t = current_token.text;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(d)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(t + k), _mm_setzero_si128());
    current_token.kind = tk_number;
    current_token.value = static_cast<std::int32_t>(negative ? 0u - number : number);
    take_up_to(d + k);
    return true;
}
#endif
// A number whose first digit c stands at p, not yet taken: the 16-byte path
// for a short one, else scan_number. Out of line, so that the general scan
// keeps no registers for it.
status_code scan_number_at(const unsigned char *p, std::uint8_t c, bool negative);
// A string or PDF string, the opening quote (and "<") already taken. Line
// feeds and comment marker codes are ordinary characters here.
status_code scan_string(bool pdf);
// "#" and the word directly after it, which must be a hash word.
status_code scan_hash_word();
// A block comment ends at "*/" (or the end of a body or of input); a line
// comment takes its line feed, so no end of line follows it.
void skip_block_comment();
void skip_line_comment();
// Where a comment whose text begins at p ends in the buffer being read, for
// a path that passes over it without the character source: a line comment
// at its line feed, a block comment just after its "*/" (a "/*" or "//"
// inside it taken as one pair, as skip_block_comment takes them). Null where
// the comment runs past that buffer or meets a 0xFF: skip_line_comment and
// skip_block_comment decide then.
const unsigned char *line_comment_end(const unsigned char *p);
const unsigned char *block_comment_end(const unsigned char *p);

// Skips blanks straight from the buffer: one or two one at a time, a longer
// run (indentation) 16 at a time.
inline void skip_blanks() {
    const unsigned char *p = cursor_at();
    if (!is_blank(*p)) return;
    if (!is_blank(*++p)) {
        take_up_to(p);
        return;
    }
#if TPLEX_SSE2
    const __m128i blank0 = _mm_set1_epi8(static_cast<char>(blank_space));
    const __m128i blank1 = _mm_set1_epi8(static_cast<char>(blank_tab));
    for (;;) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned blank = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, blank0), _mm_cmpeq_epi8(x, blank1))));
        if (blank != 0xFFFFu) {
            take_up_to(p + __builtin_ctz(~blank));
            return;
        }
        p += 16;
    }
#else
    while (is_blank(*p)) ++p;
    take_up_to(p);
#endif
}

// A character literal, the opening quote already taken.
inline status_code scan_char_literal() {
    const std::uint8_t c = next_char();
    if (c == ch_end_of_body || c == ch_end_of_input) return TPLEX_END_OF_LINE_IN_CHAR;
    current_token.kind = tk_char;
    current_token.text[0] = static_cast<char>(c);
    current_token.text[1] = '\0';
    if (*cursor_at() == 0) keep_token_start();  // a line feed, then the next line
    return next_char() == '\'' ? tk_char : TPLEX_BAD_CHARACTER;
}

// The one dispatch. c has just been taken from its buffer at p, and p[1] is
// the next character of the same buffer, or 0 at its end, where no pair,
// negative number, PDF string or comment goes on (peek_char reads a blank
// there). A c that ends a buffer or the input may have no place of its own:
// p is then the byte before end_of_buffer, and only p[1] is read.
//
// Each case takes what its token holds by the one rule of its class. The
// Path says what becomes of the result, and takes the classes it leaves to
// another: the token filter's fast path (token_filter.cpp) delivers a token
// at once and leaves the rare classes to the filter's general loop;
// scan_path below is that loop's scan. dispatch_class takes the class
// (dispatch[c]); the fast path enters it with the class already known.
template <class Path>
TPLEX_HOT_INLINE status_code dispatch_class(std::uint8_t cls, const unsigned char *p,
                                            std::uint8_t c) {
    // Where a token starts is marked (a store) in the cases that make one;
    // blanks, comments and the line ends a path skips are no token.
    switch (cls) {
        case cl_letter:
            mark_token_start(p);
            return Path::word(p, c);
        case cl_digit:
            mark_token_start(p);
            return Path::number(p, c, false);
        case cl_single:
            mark_token_start(p);
            return Path::template operator_at<0>(p, c);
        case cl_pair:
            mark_token_start(p);
            return Path::template operator_at<1>(p, c);
        case cl_two_pairs:
            mark_token_start(p);
            return Path::template operator_at<2>(p, c);
        case cl_minus:
            mark_token_start(p);
            if (minus_starts_number(p[1])) return Path::number(p + 1, p[1], true);
            return Path::template operator_at<0>(p, '-');
        case cl_less:
            mark_token_start(p);
            if (less_starts_pdf_string(p[1])) return Path::string(p + 2, true);
            return Path::template operator_at<2>(p, '<');
        case cl_slash:
            if (slash_opens_comment(p[1])) return Path::comment(p, p + 2, p[1] == '*');
            mark_token_start(p);
            return Path::template operator_at<1>(p, '/');
        case cl_star:
            mark_token_start(p);
            if (star_closes_comment(p[1]))  // a "*/" outside a comment
                return Path::failure(p + 2, TPLEX_BAD_CHARACTER);
            return Path::template operator_at<0>(p, '*');
        case cl_quote:
            mark_token_start(p);
            return Path::string(p + 1, false);
        case cl_apostrophe:
            mark_token_start(p);
            return Path::char_literal(p);
        case cl_hash:
            mark_token_start(p);
            return Path::hash_word(p);
        case cl_comment:  // a comment bracket folded into its marker
            return Path::comment(p, p + 1, true);
        case cl_line_comment:
            return Path::comment(p, p + 1, false);
        case cl_blank:
            return Path::blank(p);
        case cl_line_feed:
            if (Path::line_end_is_token) mark_token_start(p);
            return Path::end_of_line(p, true);
        case cl_end_of_body:
            if (Path::line_end_is_token) mark_token_start(p);
            return Path::end_of_line(p, false);
        case cl_end_of_input:
            mark_token_start(p);
            return Path::end_of_input(p);
        case cl_bad:
            mark_token_start(p);
            return Path::failure(p + 1, TPLEX_BAD_CHARACTER);
        default:
#if defined(__GNUC__)
            __builtin_unreachable();  // every class is a case: the switch needs no range test
#endif
            return TPLEX_BAD_CHARACTER;
    }
}

template <class Path>
TPLEX_HOT_INLINE status_code dispatch_at(const unsigned char *p, std::uint8_t c) {
    return dispatch_class<Path>(dispatch[c], p, c);
}

// The scan through the character source, for the filter's general loop and
// the preprocessor: every class is scanned here. The cursor stands after c
// on entry; keep_scanning goes on to the next character. The filter
// drops every end of line, so it asks for them to be skipped here rather
// than returned one by one.
template <bool skip_line_ends>
struct scan_path {
    static constexpr bool line_end_is_token = !skip_line_ends;
    static status_code word(const unsigned char *p, std::uint8_t) {
        return read_word<scan_path>(p);  // keep_scanning: a body is being read, or kind 0
    }
    static status_code word_of_kind(std::uint16_t kind) { return word_result(kind); }
    static status_code token_word(const probe_memo &m) { return dict_show_token_memo(m); }
    static status_code number(const unsigned char *p, std::uint8_t c, bool negative) {
        return scan_number_at(p, c, negative);
    }
    template <int pair_count>
    static status_code operator_at(const unsigned char *p, std::uint8_t c) {
        return take_operator_at<pair_count>(p, c, p[1]);
    }
    static status_code string(const unsigned char *after, bool pdf) {
        take_up_to(after);
        return scan_string(pdf);
    }
    static status_code comment(const unsigned char *, const unsigned char *after, bool block) {
        take_up_to(after);
        if (block) {
            skip_block_comment();
        } else {
            skip_line_comment();
            if (skip_line_ends) read_on();
        }
        return keep_scanning;
    }
    static status_code failure(const unsigned char *after, status_code r) {
        take_up_to(after);
        return r;
    }
    static status_code char_literal(const unsigned char *) { return scan_char_literal(); }
    static status_code hash_word(const unsigned char *) { return scan_hash_word(); }
    static status_code blank(const unsigned char *) { return keep_scanning; }
    static status_code end_of_line(const unsigned char *, bool line_feed) {
        if (!skip_line_ends) return tk_end_of_line;
        if (line_feed) read_on();
        return keep_scanning;
    }
    // Where the cursor stands at the end of a file's line, its next line is
    // read here the inline way, as the fast path reads it, rather than by
    // the read_char_slow the next read would call (which does the same first;
    // when the file has no more lines, it decides as before).
    static void read_on() {
        if (*cursor_at() == 0 && cursor_reads_file()) next_file_line();
    }
    static status_code end_of_input(const unsigned char *) {
        current_token.kind = tk_end_of_input;
        return tk_end_of_input;
    }
};

// One scan through the character source.
template <bool skip_line_ends>
TPLEX_HOT_INLINE status_code scan() {
    for (;;) {
        skip_blanks();
        const std::uint8_t c = read_char();
        const status_code r = dispatch_at<scan_path<skip_line_ends>>(cursor_at() - 1, c);
        if (r != keep_scanning) return r;
    }
}

// Scans the next token. Its kind (>= 0), tk_end_of_line for an end of line
// or of a macro body (the record untouched), or a failure code.
status_code scan_token();

// Adds c as the next digit of *number in base: 0, or TPLEX_BAD_DIGIT when c
// is no digit of the base. Wraps at 32 bits.
status_code add_digit(std::uint32_t *number, std::uint8_t c, std::uint8_t base);

}  // namespace tplex

#endif
