#include "services/declarations.h"

#include <cstdio>

#include "base/text.h"
#include "base/token.h"
#include "dict/dictionary.h"
#include "scan/token_filter.h"

namespace tplex {

declarations_state declarations{1, {0, 1}};

void declarations_reset() {
    declarations.numbers.shared_class = 0;
    declarations.numbers.general = 1;
}

void declarations_init() {
    declarations.enabled = 1;
    declarations_reset();
}

namespace {

inline bool shares_counter(std::uint8_t class_) {
    switch (class_) {
        case 13:
        case 14:
        case 15:
        case 16:
        case 19:
        case 26:
            return true;
        default:
            return false;
    }
}

// Every class a parser numbers is stored as given (a class outside 13 to 27
// from the general counter), except those whose entry the scanner would
// not hand back as the identifier itself: 0 (the word dropped as if nothing
// was read), 4 (expanded as a body it never had), 5 (read as the end of
// input) and 36 (dropped as an end of line). 24 and 25 stay allowed: their
// entries read as a hash word and as a defined name.
inline bool refused_class(std::uint8_t class_) {
    return class_ == 0 || class_ == tk_macro || class_ == tk_end_of_input ||
           class_ == tk_end_of_line;
}

}  // namespace

std::uint16_t next_ident_number(std::uint8_t class_) {
    std::uint16_t &counter =
        shares_counter(class_) ? declarations.numbers.shared_class : declarations.numbers.general;
    return ++counter;
}

status_code declare_or_check(std::uint8_t declare, std::uint8_t class_) {
    const status_code r = next_token_filtered();
    if (r < 0) return r;
    if (declarations.enabled != 1) return r;
    // "Identifier Type Mismatch": no identifier can be of that class. The
    // token is read all the same, as by every other call.
    if (refused_class(class_)) return TPLEX_TYPE_MISMATCH;

    if (current_token.kind == tk_new_identifier) {
        // The number is taken before the insert, so a failed insert uses it up.
        if (declare != 0)
            return dict_insert(class_, static_cast<std::int16_t>(next_ident_number(class_)),
                               current_token.text);
        return dict_insert(tk_undeclared, class_, current_token.text);
    }
    if (current_token.kind == tk_undeclared) {
        if (current_token.value != class_) return TPLEX_TYPE_MISMATCH;
        if (declare != 0)
            dict_set_kind(class_, static_cast<std::int16_t>(next_ident_number(class_)));
        return 0;
    }
    if (current_token.kind > tk_undeclared) {
        if (declare != 0) return TPLEX_ALREADY_DECLARED;
        return current_token.kind == class_ ? 0 : TPLEX_TYPE_MISMATCH;
    }
    return TPLEX_IDENTIFIER_EXPECTED;
}

status_code label_ident(std::uint16_t number, std::int16_t code, std::uint8_t mode) {
    char name[16];
    std::snprintf(name, sizeof name, "$lab-%05d", static_cast<int>(number));
    const bool found = dict_lookup(name) == 1;
    if (mode == 1) {
        if (found) return TPLEX_DISASTER;
        return dict_insert(tk_label, code, name);  // a label not stored is a failure
    }
    return found ? 0 : TPLEX_DISASTER;
}

std::int32_t undeclared_names(char (*names)[TPLEX_NAME_SIZE], std::int32_t capacity) {
    if (!dict_ready()) return 0;
    std::int32_t count = 0;
    for (int s = 0; s < dict_slot_count; ++s) {
        const dict_entry *e = dict_entry_at(s);
        if (e == nullptr || e->kind != tk_undeclared) continue;
        if (names != nullptr && count < capacity) copy_text(names[count], TPLEX_NAME_SIZE, e->name);
        ++count;
    }
    return count;
}

status_code report_undeclared() {
    if (!dict_ready()) return 0;
    std::uint16_t count = 0;
    for (int s = 0; s < dict_slot_count; ++s) {
        const dict_entry *e = dict_entry_at(s);
        if (e != nullptr && e->kind == tk_undeclared) {
            std::printf("\nUndeclared Identifier: %s", e->name);
            ++count;
        }
    }
    if (count == 0) return 0;
    std::printf("\nNumber of Undeclared Identifiers = %d", count);
    std::fflush(stdout);
    return TPLEX_UNDECLARED_IDENTIFIER;
}

}  // namespace tplex
