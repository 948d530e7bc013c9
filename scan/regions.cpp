/*
 * Keeps a region stack that starts, and resets, to region 0 alone, delivering.
 */
#include "scan/regions.h"

namespace tplex {

regions_state regions{{1}, 0};

void regions_reset() {
    regions.depth = 0;
    regions.flags[0] = 1;
}

}  // namespace tplex
