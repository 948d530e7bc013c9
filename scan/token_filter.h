// The token filter between the scanner and the parser: the call for every
// token. It takes the common tokens straight through the scanner's inline
// dispatch, executes hash words through the directives, drops ends of line
// and switched-off regions, and keeps a token or a failure given back.
#ifndef TPLEX_SCAN_TOKEN_FILTER_H
#define TPLEX_SCAN_TOKEN_FILTER_H

#include <cstdint>

#include "base/compiler.h"
#include "scan/scan_state.h"
#include "tplex/lexer.h"

namespace tplex {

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
TPLEX_INTERNAL status_code next_token_filtered();

}  // namespace tplex

#endif
