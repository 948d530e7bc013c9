#include "scan/dead_region.h"

#include "scan/reader.h"
#include "scan/scanner.h"

namespace tplex {

// The scan's own loop, so every token dropped makes the writes it makes
// anywhere (a later token may leave a field as a dropped one wrote it); what
// a region saves is the filter's round for each token: no token given back
// or region to look at again, nothing to count while no body is pending.
// (Taking operators and words here straight from the buffer measured slower.)
TPLEX_NOINLINE status_code drop_dead_tokens() {
    for (;;) {
        const status_code r = scan<true>();
        if (r == tk_hash_word || r == tk_end_of_input || pending_bodies() != 0) return r;
    }
}

}  // namespace tplex
