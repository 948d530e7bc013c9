// The parser's symbol table services: declaring and checking identifiers
// with per-class numbering, generated labels, and the undeclared check.
#ifndef TPLEX_SERVICES_DECLARATIONS_H
#define TPLEX_SERVICES_DECLARATIONS_H

#include <cstdint>

#include "base/compiler.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// The declarations' state, the services' one object: the switch the parser
// holds by address, and the two counters that number declared identifiers.
struct declaration_counters {
    std::uint16_t shared_class;  // classes 13, 14, 15, 16, 19, 26
    std::uint16_t general;       // every other class
};
struct declarations_state {
    std::uint8_t enabled;  // parse_ident declares and checks only while 1
    declaration_counters numbers;
};
extern TPLEX_INTERNAL declarations_state declarations;

// The switch's address, which the parser holds (sc_lex_setup).
inline std::uint8_t *declare_switch_address() {
    return &declarations.enabled;
}
// The counters to their start (a further pass); the switch is the parser's.
void declarations_reset();
// The counters to their start and the switch on (a fresh start).
void declarations_init();

// Reads the next token as an identifier and declares it with class_
// (declare non-zero) or checks a use of it against class_.
status_code declare_or_check(std::uint8_t declare, std::uint8_t class_);
// The next number of a class's counter (wrapping at 16 bits).
std::uint16_t next_ident_number(std::uint8_t class_);
// Declares (mode 1) or checks the label "$LAB-" + number in five digits.
// 0, TPLEX_DISASTER when a declared label exists or a checked one does not,
// or the failure of storing a declared label (TPLEX_MALLOC_FAILED).
status_code label_ident(std::uint16_t number, std::int16_t code, std::uint8_t mode);
// Prints every identifier of kind 12 and their number. 0 or
// TPLEX_UNDECLARED_IDENTIFIER.
status_code report_undeclared();
// The names report_undeclared prints, as data: up to capacity into names;
// the count.
std::int32_t undeclared_names(char (*names)[TPLEX_NAME_SIZE], std::int32_t capacity);

}  // namespace tplex

#endif
