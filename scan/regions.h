// The stack of #ifdef/#ifndef regions: the directives push and pop it, the
// filter asks whether the current region is live, and the pass facts note
// where each region began.
#ifndef TPLEX_SCAN_REGIONS_H
#define TPLEX_SCAN_REGIONS_H

#include <cstdint>

#include "base/compiler.h"
#include "base/limits.h"

namespace tplex {

// Flags of the nested regions: 1 delivers, 0 skips. Entry 0 is the whole
// input and is always 1; depth indexes the innermost.
struct regions_state {
    std::uint8_t flags[cond_flag_count];
    std::uint16_t depth;
};
extern TPLEX_INTERNAL regions_state regions;

// True while tokens of the current region are delivered.
inline bool region_live() {
    return regions.flags[regions.depth] == 1;
}
// The regions open (0: outside every one).
inline std::uint16_t open_region_count() {
    return regions.depth;
}

// Opens a region with flag; false, with nothing changed, when 20 are open
// (no flag past entry 20 is ever read or written).
inline bool push_region(std::uint8_t flag) {
    if (regions.depth >= max_cond_depth) return false;
    regions.flags[++regions.depth] = flag;
    return true;
}
// Closes the innermost region; false when none is open.
inline bool pop_region() {
    if (regions.depth == 0) return false;
    --regions.depth;
    return true;
}
// Region 0 only, live.
void regions_reset();

}  // namespace tplex

#endif
