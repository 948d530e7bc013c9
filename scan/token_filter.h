// The token filter between the scanner and the parser: the call for every
// token. It takes the common tokens straight through the scanner's inline
// dispatch, executes hash words through the directives, drops ends of line
// and switched-off regions, and keeps a token or a failure given back.
#ifndef TPLEX_SCAN_TOKEN_FILTER_H
#define TPLEX_SCAN_TOKEN_FILTER_H

#include <cstdint>

#include "base/compiler.h"
#include "tplex/lexer.h"

namespace tplex {

// The filter's state. push_back is set by give_token_back and honoured by
// the next read. Beyond 1 (a token given back), it records a failure the
// parser was just given: failure_delivered until the next read,
// failure_given_back after a give_token_back, when the next read gives that
// failure (kept in delivered_failure) again.
struct token_filter_state {
    std::uint8_t push_back;
    status_code delivered_failure;
};
extern TPLEX_INTERNAL token_filter_state token_filter;
inline constexpr std::uint8_t token_given_back = 1;
inline constexpr std::uint8_t failure_delivered = 2;
inline constexpr std::uint8_t failure_given_back = 3;

// Clears push_back.
void token_filter_reset();
// Sets push_back: a token, or the failure just delivered, is given back.
void give_token_back();

// The next token the parser gets: its kind, or a failure code. Hash words
// are executed, ends of line and switched-off regions dropped. The next call
// goes on after the point where a failure happened; a give_token_back right
// after a failure gives that failure back. TPLEX_NOT_INITIALISED when there
// is no state (before start_session, after end_session). A token given back
// comes back first, without reading.
status_code next_token_filtered();

}  // namespace tplex

#endif
