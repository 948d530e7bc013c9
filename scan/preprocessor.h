// The preprocessor: executes the five hash words, reading their names and
// bodies through the scanner and pushing and popping the regions, and spells
// a token as a body stores it.
#ifndef TPLEX_SCAN_PREPROCESSOR_H
#define TPLEX_SCAN_PREPROCESSOR_H

#include <cstddef>
#include <cstdint>

#include "base/limits.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// Spelling a token so that scanning the spelling gives the same token
// (kind, value and text), as a body stores it. The longest spelling is a
// string of 2499 quotes, each doubled, between "<\"" and "\">".
inline constexpr std::size_t spelling_size = 2 * std::size_t{text_size} + 8;
static_assert(spelling_size == TPLEX_SPELLING_SIZE, "the public room for a spelling");
// Writes the spelling of t into out (spelling_size bytes, no NUL added) and
// returns its length.
std::size_t spell_token(const token_record &t, char *out);

// Runs the hash word in current_token (its code in value). 0 or more to go
// on, or a failure code.
status_code process_hash_directive();
// Predefines names as kind 25, code 2. 0, or TPLEX_ALREADY_DEFINED, or the
// failure of storing a name (TPLEX_MALLOC_FAILED), at the first name that
// is not defined by the call; the names before it stay defined.
status_code predefine_names(char **names, std::int32_t count);

}  // namespace tplex

#endif
