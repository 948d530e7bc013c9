#include "dict/keywords.h"

#include <cstdio>

#include "base/text.h"
#include "dict/dictionary.h"
#include "tplex/services.h"

namespace tplex {

namespace {

// The hash words as tplex/services.h lists them: in loading order, not code order.
struct hash_word {
    std::uint16_t code;
    const char *word;
};
constexpr hash_word hash_words[hash_word_count] = {
#define TPLEX_HASH_WORD_ENTRY(code, spelling) {code, spelling},
    TPLEX_HASH_WORD_LIST(TPLEX_HASH_WORD_ENTRY)
#undef TPLEX_HASH_WORD_ENTRY
};

static_assert(same_text(reserved_word_spellings[rw_protocol], "PROTOCOL") && rw_protocol == 0 &&
              same_text(reserved_word_spellings[rw_less_equal], "<=") && rw_less_equal == 39 &&
              same_text(reserved_word_spellings[rw_window], "WINDOW") && rw_window == 117);

// Inserts one keyword; a word already present is reported and overwritten.
// Neither the lookup's nor the insert's result is passed on: an insert that
// runs out of memory leaves the word out.
void add_keyword(std::uint8_t kind, std::uint16_t code, char *word, const char *duplicate) {
    if (dict_lookup(word) == 1) {
        std::fputs(duplicate, stdout);
        std::fflush(stdout);
    }
    dict_insert(kind, static_cast<std::int16_t>(code), word);
}

// The dictionary's lookup upper-cases its argument in place: each word is
// looked up as a copy, so the tables stay constant data, and the parser's
// table is not even read (its pages stay out of memory until the parser
// reads them).
void add_copy(void (*add)(std::uint16_t, char *), std::uint16_t code, const char *word) {
    char copy[32];
    copy_text(copy, sizeof copy, word);
    add(code, copy);
}

}  // namespace

void add_reserved_word(std::uint16_t code, char *word) {
    add_keyword(tk_reserved_word, code, word, "\nReserved Word Duplicated");
}

void add_hash_word(std::uint16_t code, char *word) {
    add_keyword(tk_hash_word, code, word, "\nHash Directive Duplicated");
}

void load_keywords() {
    for (int code = 0; code < reserved_word_count; ++code)
        add_copy(add_reserved_word, static_cast<std::uint16_t>(code),
                 reserved_word_spellings[code]);
    for (const hash_word &h : hash_words) add_copy(add_hash_word, h.code, h.word);
}

}  // namespace tplex
