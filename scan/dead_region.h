// Switched-off regions: their tokens are scanned only as far as the rest
// of the source depends on them, and dropped.
#ifndef TPLEX_SCAN_DEAD_REGION_H
#define TPLEX_SCAN_DEAD_REGION_H

#include "tplex/lexer.h"

namespace tplex {

// In a switched-off region with no body pending: drops tokens up to the
// first that the filter's general loop must see (a hash word, the end of
// input, or any token once a body is pending) and returns it as the scan
// returns it. Every token dropped leaves the record, the frames and the
// counts exactly as the scan leaves them.
status_code drop_dead_tokens();

}  // namespace tplex

#endif
