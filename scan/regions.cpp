#include "scan/regions.h"

namespace tplex {

regions_state regions{{1}, 0};

bool push_region(std::uint8_t flag) {
    if (regions.depth >= max_cond_depth) return false;
    regions.flags[++regions.depth] = flag;
    return true;
}

bool pop_region() {
    if (regions.depth == 0) return false;
    --regions.depth;
    return true;
}

void regions_reset() {
    regions.depth = 0;
    regions.flags[0] = 1;
}

}  // namespace tplex
