// The symbol dictionary: 1664 slots, linear probing with wrap-around, no
// deletion, no growth. Names are stored in upper case. The operations that
// change the table act on the slot that the last lookup left in
// current_token.slot.
#ifndef TPLEX_DICT_DICTIONARY_H
#define TPLEX_DICT_DICTIONARY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/compiler.h"

#if TPLEX_SSE2
#include <emmintrin.h>
#endif
#include "base/limits.h"
#include "base/token.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// The optional payload of an entry; for a name of kind 4, text1 is its body.
// Each text holds at most 2499 characters; the three are stored back to back
// right after this header, in one block sized to fit them, so a definition
// costs its texts' length rather than three full text fields.
struct hash_definition {
    const char *text1;
    const char *text2;
    const char *text3;
    std::uint16_t length1, length2, length3;  // characters in each text (at most 2499)
    std::uint8_t flag1, flag2, flag3;
};

// Room for a name of 128 characters, its NUL and zero padding to a whole
// number of 8-byte words, so names compare a word at a time.
inline constexpr std::size_t name_room = (std::size_t{word_max} + 1 + 7) / 8 * 8;

struct dict_entry {
    std::uint8_t kind;
    char name[name_room];  // upper case, at most 128 characters, zero-padded
    std::int16_t code;
    hash_definition *definition;  // null, or owned by the entry
    std::uint8_t length;          // characters in name
};

// The home slot of an upper-case name. Only its first 128 characters count:
// a longer name is stored, hashed and compared as those 128.
std::uint16_t dict_hash(const char *name);
// Upper-cases a-z in place.
void dict_upcase(char *name);

// Upper-cases name in place and searches for it. 1 found (current_token
// takes the entry's kind, code, name and definition), 0 not found, or
// TPLEX_DISASTER when the table is full. Either way has_definition is
// cleared first, and slot is left at the entry or at the free slot where
// an insert of this name goes (unchanged when the table is full).
status_code dict_lookup(char *name);
// The outcome of recent probes of short words, so that a word met again (a
// reserved word, a name in use) costs two compares instead of a hash and a
// probe. A name of at most 16 characters followed by zero bytes is its two
// first words. An outcome holds while the table does not change: every
// insert, removal, clearing, change of kind or code and new definition
// starts a new generation, which ends all of them. An outcome keeps the
// kind the word reads as (tk_new_identifier when not found) and the entry's
// code, so a word met again needs no look at its entry; an entry with a
// definition is shown from the entry itself. Only a lookup with a table
// keeps an outcome, and dropping the table starts a new generation: an
// outcome that holds implies a table.
//
// The generation an outcome was kept in says in its top bit
// (memo_no_token) whether the word is anything but a plain token of its
// own (an entry with a definition, or a kind the filter's general loop
// takes): the scanner's quick path then needs one compare of the
// generation for both questions.
struct alignas(16) probe_memo {  // 32 bytes on every target: an index is a shift
    std::uint64_t word0, word1;  // the name, zero-padded
    std::uint32_t generation;    // 0: empty; memo_no_token added for a word no token of its own
    std::uint16_t slot;          // where the probe ended
    std::int16_t code;           // the entry's code, when found
    std::uint8_t kind;           // the kind the word reads as
    std::uint8_t found;          // memo_absent, memo_plain or memo_defined
};
inline constexpr std::uint8_t memo_absent = 0;            // slot is the free slot for the name
inline constexpr std::uint8_t memo_plain = 1;             // slot holds the name, no definition
inline constexpr std::uint8_t memo_defined = 2;           // slot holds the name and a definition
inline constexpr std::uint32_t memo_no_token = 1u << 31;  // generations stay below it
inline constexpr std::size_t probe_memo_count = 2048;     // a power of two
inline constexpr std::size_t probe_memo_key_max = 16;     // characters of the longest name kept

struct probe_memo_table {
    probe_memo memo[probe_memo_count]{};
    std::uint32_t generation = 1;
};

#if TPLEX_SSE2
// The outcomes of names of 17 to 48 characters, kept as the short ones are
// and ended by the same generations: a long name met again (a process's
// state, a signal) costs three 16-byte compares instead of a hash of its
// whole name and a probe. Its first 16 bytes are the outcome's two words,
// the next 32 follow it, zero-padded: a name has no zero byte, so the 48
// bytes say its length too. Each outcome is one cache line. Without the
// 16-byte path a long name is probed every time.
struct alignas(64) long_probe_memo {
    probe_memo outcome;
    std::uint64_t rest[4];  // characters 16 to 47, zero-padded
};
inline constexpr std::size_t long_memo_key_max = 48;  // characters of the longest name kept
// 128 of them: 8 KiB, which leaves the process's peak memory as it was;
// 256 missed a fifth less on the language's own text, but their pages
// raised the peak by up to 0.2 MiB in some runs.
inline constexpr std::size_t long_memo_count = 128;  // a power of two
static_assert(sizeof(long_probe_memo) == 64);
#endif
// The kinds of word that are no token of their own, said once: a name with
// a body (read in its place), a hash word, a word of kind 0 and one read as
// an end of line. The filter's general loop takes them.
constexpr std::array<bool, 256> make_detour_kinds() {
    std::array<bool, 256> t{};
    t[0] = t[tk_macro] = t[tk_hash_word] = t[tk_end_of_line] = true;
    return t;
}
inline constexpr std::array<bool, 256> detour_kinds = make_detour_kinds();

// A word of this kind is a token of its own, delivered as it is.
inline bool kind_is_token(std::uint16_t kind) {
    return !detour_kinds[kind & 0xFF];  // an entry's kind is one byte
}

// The reserved words in code order (the list of tplex/services.h): code
// equals index, and the order is part of the interface.
inline constexpr const char *reserved_word_spellings[] = {
#define TPLEX_RESERVED_WORD_SPELLING(name, spelling) spelling,
    TPLEX_RESERVED_WORD_LIST(TPLEX_RESERVED_WORD_SPELLING)
#undef TPLEX_RESERVED_WORD_SPELLING
};
static_assert(sizeof reserved_word_spellings / sizeof reserved_word_spellings[0] ==
                  reserved_word_count &&
              rw_code_count == reserved_word_count);

// The reserved words as the parser reads them: records back to back, code
// equal to index, upper case and zero-filled, built at compile time.
using reserved_word_table = std::array<reserved_word_record, reserved_word_count>;
constexpr reserved_word_table make_reserved_word_table() {
    reserved_word_table table{};
    for (int code = 0; code < reserved_word_count; ++code) {
        table[code].code = static_cast<std::uint16_t>(code);
        for (int i = 0; reserved_word_spellings[code][i] != '\0'; ++i)
            table[code].word[i] = reserved_word_spellings[code][i];
    }
    return table;
}

// The dictionary's state: dict_slot_count slots (null before dict_create),
// the memos of recent lookups, and the reserved-word table the parser holds
// by address (writable, as the parser sees it; built once, never reset).
struct dictionary_state {
    probe_memo_table probe_memos;  // first: a memo's address is the table's plus its offset
#if TPLEX_SSE2
    // Beside the short ones, whose neighbouring pages are mapped anyway:
    // 8 KiB more at most.
    long_probe_memo long_memos[long_memo_count]{};
#endif
    dict_entry **slots = nullptr;
    reserved_word_table reserved_words = make_reserved_word_table();
    std::uint16_t shown_length1 = 0;  // characters in def_text1, when has_definition says 1
};
extern TPLEX_INTERNAL dictionary_state dictionary;

// True once the dictionary exists (between start_session and end_session):
// what the other subsystems ask before they read.
inline bool dict_ready() {
    return dictionary.slots != nullptr;
}
// The entry in a slot (0 to dict_slot_count - 1), null when it is free; the
// dictionary must exist.
inline const dict_entry *dict_entry_at(int slot) {
    return dictionary.slots[slot];
}
// The reserved-word table the parser holds by address (sc_lex_setup).
inline reserved_word_record *reserved_word_records() {
    return dictionary.reserved_words.data();
}

inline std::uint64_t dict_word_at(const char *p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// On 32-bit x86 with SSE2 the name is hashed and compared in a 16-byte
// register: with no 64-bit general register, its four quarters would need
// four of the few there are.
#if TPLEX_SSE2 && UINTPTR_MAX <= 0xFFFFFFFFu
#define TPLEX_MEMO_IN_VECTOR 1
// Each quarter of the name multiplied by a constant of its own (the
// quarters 0 and 2 at once, then 1 and 3), the four products' low halves
// folded, and the top 11 bits of the fold taken.
inline std::uint32_t probe_memo_index(__m128i name) {
    const __m128i k02 =
        _mm_set_epi32(0, static_cast<int>(0x85EBCA77u), 0, static_cast<int>(0x9E3779B1u));
    const __m128i k13 =
        _mm_set_epi32(0, static_cast<int>(0xC2B2AE3Du), 0, static_cast<int>(0x27D4EB2Fu));
    __m128i h =
        _mm_xor_si128(_mm_mul_epu32(name, k02), _mm_mul_epu32(_mm_srli_epi64(name, 32), k13));
    h = _mm_xor_si128(h, _mm_unpackhi_epi64(h, h));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(h)) >> (32 - 11);
}
#else
#define TPLEX_MEMO_IN_VECTOR 0
#endif

inline probe_memo &probe_memo_for(std::uint64_t w0, std::uint64_t w1) {
#if TPLEX_MEMO_IN_VECTOR
    return dictionary.probe_memos.memo[probe_memo_index(
        _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0)))];
#elif UINTPTR_MAX > 0xFFFFFFFFu
    // One multiply: the second word turned so that its characters fall on
    // other bits than the first word's.
    const std::uint64_t h = (w0 ^ (w1 << 29 | w1 >> 35)) * 0xD6E8FEB86659FD93ull;
    return dictionary.probe_memos.memo[h >> (64 - 11)];
#else
    // A 32-bit target has no 64-bit multiply: the four quarters of the name
    // folded, each turned onto other bits, then one 32-bit multiply.
    const auto q = [](std::uint64_t w, unsigned r) {
        const auto x = static_cast<std::uint32_t>(w);
        return r == 0 ? x : (x << r | x >> (32 - r));
    };
    const std::uint32_t h = (q(w0, 0) ^ q(w0 >> 32, 7) ^ q(w1, 14) ^ q(w1 >> 32, 21)) * 0x9E3779B1u;
    return dictionary.probe_memos.memo[h >> (32 - 11)];
#endif
}
static_assert(probe_memo_count == 1u << 11, "probe_memo_for takes 11 bits");
static_assert(sizeof(probe_memo) == 32);

// A found entry's definition, copied into current_token.
void dict_show_definition(const hash_definition &d);
// The length of current_token.def_text1, known without a search while the
// lookup that set has_definition to 1 is the last one.
inline std::size_t dict_shown_length1() {
    return dictionary.shown_length1;
}
// A found entry describes itself in current_token (its text too, unless the
// text already reads as the name).
TPLEX_HOT_INLINE void dict_show_entry(const dict_entry &e, bool text_is_name) {
    current_token.kind = e.kind;
    if (!text_is_name) std::memmove(current_token.text, e.name, e.length + 1u);
    current_token.value = e.code;
    if (e.definition != nullptr) dict_show_definition(*e.definition);
}
// dict_lookup's search for current_token.text, which the scanner has
// already upper-cased, whose length (at most 128) it knows, whose
// characters are ASCII, and which it has followed with read_slack zero
// bytes. Same results as dict_lookup; the outcome is kept for a short name.
TPLEX_INTERNAL status_code dict_lookup_token(std::size_t length);
#if TPLEX_SSE2
// dict_lookup_token for a name of more than 16 characters; the outcome is
// kept for one of at most 48.
TPLEX_INTERNAL status_code dict_lookup_long_token(std::size_t length);
#endif

// Whether an outcome was kept in the current generation, whatever it says.
inline bool dict_memo_current(const probe_memo &m) {
    return (m.generation & ~memo_no_token) == dictionary.probe_memos.generation;
}
// Whether a kept outcome is current and says its word is a plain token of
// its own (its generation has no memo_no_token).
inline bool dict_memo_is_token(const probe_memo &m) {
    return m.generation == dictionary.probe_memos.generation;
}

// The kind a word reads as, from its kept outcome, with the record as
// dict_lookup_token would leave it. An entry with a definition is shown
// from the entry itself.
TPLEX_HOT_INLINE std::uint16_t dict_kept_kind(const probe_memo &m) {
    current_token.has_definition = 0;
    current_token.slot = m.slot;
    if (m.found == memo_defined) {
        dict_show_entry(*dictionary.slots[m.slot], true);
        return current_token.kind;
    }
    current_token.kind = m.kind;
    const std::int32_t code = m.code;
    current_token.value = m.found == memo_plain ? code : current_token.value;
    return m.kind;
}
// The kind a word reads as, from a lookup (dict_lookup_token, or
// dict_lookup_long_token for a long name).
template <bool long_word = false>
inline std::uint16_t dict_lookup_kind(std::size_t length) {
#if TPLEX_SSE2
    const status_code r = long_word ? dict_lookup_long_token(length) : dict_lookup_token(length);
#else
    const status_code r = dict_lookup_token(length);
#endif
    if (r != 1) current_token.kind = tk_new_identifier;
    return current_token.kind;
}

// The scanner's one lookup of a word, in the scan loop: the kind the word
// reads as (tk_new_identifier for a name not found, whose value stays as it
// was), with the record as dict_lookup_token leaves it otherwise. w0 and w1
// are the text's first 16 bytes (the scanner has them at hand). A kept
// outcome of an entry without a definition is shown from the outcome alone,
// with no branch on whether the name was found.
TPLEX_HOT_INLINE std::uint16_t dict_word_kind(std::size_t length, [[maybe_unused]] std::uint64_t w0,
                                              [[maybe_unused]] std::uint64_t w1) {
#if TPLEX_MEMO_IN_VECTOR
    // w0 and w1 are the text's first 16 bytes, read here in one piece.
    const __m128i name = _mm_loadu_si128(reinterpret_cast<const __m128i *>(current_token.text));
    const probe_memo &m = dictionary.probe_memos.memo[probe_memo_index(name)];
    const bool kept =
        length <= probe_memo_key_max &&
        _mm_movemask_epi8(_mm_cmpeq_epi8(
            name, _mm_load_si128(reinterpret_cast<const __m128i *>(&m.word0)))) == 0xFFFF &&
        dict_memo_current(m);
#else
    const probe_memo &m = probe_memo_for(w0, w1);
    const bool kept =
        length <= probe_memo_key_max && m.word0 == w0 && m.word1 == w1 && dict_memo_current(m);
#endif
    if (kept) return dict_kept_kind(m);
    return dict_lookup_kind(length);
}

#if TPLEX_SSE2
// The kept outcome of the short word whose zero-padded name is in name
// (already the record's text), when it says the word is a plain token of
// its own; null for any other word, which dict_word_kind takes.
TPLEX_HOT_INLINE const probe_memo *dict_token_memo(__m128i name) {
#if TPLEX_MEMO_IN_VECTOR
    const probe_memo &m = dictionary.probe_memos.memo[probe_memo_index(name)];
    const bool kept =
        _mm_movemask_epi8(_mm_cmpeq_epi8(
            name, _mm_load_si128(reinterpret_cast<const __m128i *>(&m.word0)))) == 0xFFFF &&
        dict_memo_is_token(m);
#else
    const auto w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(name));
    const auto w1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)));
    const probe_memo &m = probe_memo_for(w0, w1);
    const bool kept = m.word0 == w0 && m.word1 == w1 && dict_memo_is_token(m);
#endif
    return kept ? &m : nullptr;
}
#endif

#if TPLEX_SSE2
// A long name's key: the text's bytes 0 to 15, 16 to 31 and 32 to 47, the
// last zero for a name of at most 32 characters (the text is followed by
// 16 zero bytes, so each chunk holds the name and zeros, no byte past them).
struct long_name {
    __m128i head, middle, end;
};
TPLEX_HOT_INLINE long_name long_name_of(std::size_t length) {
    const auto *t = reinterpret_cast<const __m128i *>(current_token.text);
    return {_mm_loadu_si128(t), _mm_loadu_si128(t + 1),
            length > 32 ? _mm_loadu_si128(t + 2) : _mm_setzero_si128()};
}
// Where the outcome of a long name is kept: the three chunks folded, the
// second and third turned onto other lanes, then hashed much as a short
// name's.
TPLEX_HOT_INLINE long_probe_memo &long_memo_for(const long_name &k) {
    const __m128i x = _mm_xor_si128(_mm_xor_si128(k.head, _mm_shuffle_epi32(k.middle, 0x4E)),
                                    _mm_shuffle_epi32(k.end, 0x93));
#if TPLEX_MEMO_IN_VECTOR
    return dictionary.long_memos[probe_memo_index(x) >> 4];
#else
    const auto w0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
    const auto w1 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(x, x)));
    // The product's top byte depends little on the words' high bytes,
    // where names that differ only in their last characters often differ:
    // bits 32 to 39 are folded in.
    const std::uint64_t h = (w0 ^ (w1 << 29 | w1 >> 35)) * 0xD6E8FEB86659FD93ull;
    return dictionary.long_memos[(h >> 32 ^ h >> 56) & (long_memo_count - 1)];
#endif
}
static_assert(long_memo_count == 1u << 7, "long_memo_for takes 7 bits");
// Whether m keeps the outcome of the name k, in any generation.
TPLEX_HOT_INLINE bool long_memo_holds(const long_probe_memo &m, const long_name &k) {
    const auto *words = reinterpret_cast<const __m128i *>(&m.outcome.word0);
    const auto *rest = reinterpret_cast<const __m128i *>(m.rest);
    const __m128i same =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(k.head, _mm_load_si128(words)),
                                    _mm_cmpeq_epi8(k.middle, _mm_load_si128(rest))),
                      _mm_cmpeq_epi8(k.end, _mm_load_si128(rest + 1)));
    return _mm_movemask_epi8(same) == 0xFFFF;
}
// The outcome kept in this generation for the record's text, a name of
// length characters (17 to 128), or null.
TPLEX_HOT_INLINE const probe_memo *dict_long_memo(std::size_t length) {
    if (length > long_memo_key_max) return nullptr;
    const long_name k = long_name_of(length);
    const long_probe_memo &m = long_memo_for(k);
    const bool kept = long_memo_holds(m, k) && dict_memo_current(m.outcome);
    return kept ? &m.outcome : nullptr;
}
#endif

// The record as the lookup of a word leaves it, from an outcome that says
// the word is a plain token of its own; its kind.
// A name not found keeps the value: a mask, not a conditional, as whether a
// word is found is as hard to foretell as the word (the outcome of a name
// not found keeps code 0).
TPLEX_HOT_INLINE std::uint16_t dict_show_token_memo(const probe_memo &m) {
    static_assert(memo_absent == 0 && memo_plain == 1);
    current_token.has_definition = 0;
    current_token.slot = m.slot;
    current_token.kind = m.kind;
    const std::int32_t keep = std::int32_t{m.found} - 1;  // all ones when not found
    current_token.value = (current_token.value & keep) | m.code;
    return m.kind;
}

// Whether the last lookup found its name: the record's slot holds an entry.
inline bool dict_found_at_slot() {
    return dict_ready() && current_token.slot < dict_slot_count &&
           dictionary.slots[current_token.slot] != nullptr;
}

// Stores a name at current_token.slot: in a new entry when the slot is
// empty, over the entry there when it holds the same name. 0,
// TPLEX_MALLOC_FAILED, TPLEX_DISASTER (the slot holds another name, which
// is never overwritten) or TPLEX_NOT_INITIALISED.
status_code dict_insert(std::uint8_t kind, std::int16_t code, const char *name);
// Takes back the insert just made into an empty slot (nothing inserted
// since): frees the entry at current_token.slot and empties the slot, so the
// table is exactly as it was before the insert.
void dict_discard();
// Changes kind and code of the entry at current_token.slot.
void dict_set_kind(std::uint8_t kind, std::int16_t code);
// Attaches a new definition to the entry at current_token.slot. 0,
// TPLEX_MALLOC_FAILED, TPLEX_DISASTER (no entry there) or
// TPLEX_NOT_INITIALISED.
status_code dict_attach_texts(const char *text1, const char *text2, const char *text3,
                              std::uint8_t flag1, std::uint8_t flag2, std::uint8_t flag3);

// The name stored in slot ("" for a free slot or one out of range).
const char *dict_name_at(std::uint16_t slot);
// The body stored with the name in slot ("" for none).
const char *dict_body_at(std::uint16_t slot);

// Lifecycle: create allocates the empty slots (0 or TPLEX_MALLOC_FAILED),
// clear empties them (the reset), destroy releases them.
status_code dict_create();
void dict_clear();
void dict_destroy();

}  // namespace tplex

#endif
