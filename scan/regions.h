// The stack of #ifdef/#ifndef regions: the directives push and pop it, the
// filter asks whether the current region is live, and the pass facts note
// where each region began.
#ifndef TPLEX_SCAN_REGIONS_H
#define TPLEX_SCAN_REGIONS_H

#include <cstdint>

#include "scan/scan_state.h"

namespace tplex {

// True while tokens of the current region are delivered.
inline bool region_live() {
    return scanning.regions.flags[scanning.regions.depth] == 1;
}
// True when the region around the innermost one delivers (outside every
// region: true).
inline bool outer_region_live() {
    return scanning.regions.depth == 0 || scanning.regions.flags[scanning.regions.depth - 1] == 1;
}
// The regions open (0: outside every one).
inline std::uint16_t open_region_count() {
    return scanning.regions.depth;
}

// The fast path's gate follows the innermost region (fast_path_open).
inline void gate_region() {
    scanning.gate.dead_region = region_live() ? 0 : 1;
}

// Opens a region with flag; false, with nothing changed, when 20 are open
// (no flag past entry 20 is ever read or written).
inline bool push_region(std::uint8_t flag) {
    if (scanning.regions.depth >= max_cond_depth) return false;
    scanning.regions.flags[++scanning.regions.depth] = flag;
    gate_region();
    return true;
}
// Closes the innermost region; false when none is open.
inline bool pop_region() {
    if (scanning.regions.depth == 0) return false;
    --scanning.regions.depth;
    gate_region();
    return true;
}
// Region 0 only, live.
inline void regions_reset() {
    scanning.regions.depth = 0;
    scanning.regions.flags[0] = 1;
    gate_region();
}

}  // namespace tplex

#endif
