// The lexer's lifecycle: initialisation, the reset of a further pass and
// release. Each subsystem creates, resets and releases its own state; this
// layer only calls them in order.
#ifndef TPLEX_SESSION_LIFECYCLE_H
#define TPLEX_SESSION_LIFECYCLE_H

#include "tplex/lexer.h"

namespace tplex {

// Allocates the dictionary and both stacks, resets every counter and flag
// and loads the keywords. 0, or TPLEX_MALLOC_FAILED with nothing kept.
status_code start_session();
// Releases everything lex_initialise made. Always 0.
status_code end_session();
// The first half of rewind_input: counters, depths and a token given back
// back to their start, the dictionary emptied down to the keywords; the
// storage is kept.
void lex_reset();
// lex_reset, then closes everything and reopens the main file.
status_code start_next_pass();

}  // namespace tplex

#endif
