/*
 * Prints each occupied dictionary slot to standard output with its kind's name, optionally pausing
 * every ten lines for a key read from standard input.
 */
#include "dict/listing.h"

#include <cstdio>

#include "dict/dictionary.h"

namespace tplex {

const char *kind_name(std::uint8_t kind) {
    switch (kind) {
        case tk_string:
            return "String";
        case tk_reserved_word:
            return "Reserved Word";
        case tk_new_identifier:
            return "Identifier";
        case tk_hash_word:
            return "Hash Word";
        case tk_hash_definition:
            return "Hash Definition";
        case tk_pdf_string:
            return "PDF String";
        case tk_char:
            return "Char";
        default:
            return "Unknown";
    }
}

namespace {

// True when the key ends the listing: q or Q where quitting is allowed.
bool wait_for_key(bool q_quits) {
    std::fputs("\n  Press a key", stdout);
    std::fflush(stdout);
    int c;
    do c = std::getchar();
    while (c == 0);  // EOF ends the wait too
    return q_quits && (c == 'q' || c == 'Q');
}

}  // namespace

void list_dictionary(std::uint8_t all, int pause) {
    std::int16_t line = 1;
    // With no dictionary, only the end-of-listing line is printed.
    if (dict_ready()) {
        for (int s = 0; s < dict_slot_count; ++s) {
            const dict_entry *e = dictionary.slots[s];
            if (e == nullptr) continue;
            // Skipped words do not advance the line count, so they never trigger a pause.
            if (all == 0 && (e->kind == tk_reserved_word || e->kind == tk_hash_word)) continue;
            ++line;
            std::printf("\n%4d   %-15s   %s", s, kind_name(e->kind), e->name);
            // With pause 1 the key only resumes; only pause 2 lets q or Q stop the listing.
            if (pause != 0 && line % 10 == 0 && wait_for_key(pause == 2)) break;
        }
    }
    std::fputs("\n End of Listing \n", stdout);
    std::fflush(stdout);
}

}  // namespace tplex
