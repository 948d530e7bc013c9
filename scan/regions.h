// The stack of #ifdef/#ifndef regions: the directives push and pop it, the
// filter asks whether the current region is live, and the pass facts note
// where each region began.
#ifndef TPLEX_SCAN_REGIONS_H
#define TPLEX_SCAN_REGIONS_H

#include <cstdint>

#include "base/compiler.h"
#include "base/limits.h"

namespace tplex {

// Flags of the nested #ifdef/#ifndef regions: 1 delivers, 0 skips. Entry 0
// is the whole input and is always 1; cond_depth indexes the innermost.
extern TPLEX_INTERNAL std::uint8_t cond_stack[cond_flag_count];
extern TPLEX_INTERNAL std::uint16_t cond_depth;

// True while tokens of the current region are delivered.
inline bool region_live() {
    return cond_stack[cond_depth] == 1;
}

// Region 0 only, live.
void regions_reset();

}  // namespace tplex

#endif
