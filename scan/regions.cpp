#include "scan/regions.h"

namespace tplex {

std::uint8_t cond_stack[cond_flag_count] = {1};
std::uint16_t cond_depth = 0;

void regions_reset() {
    cond_depth = 0;
    cond_stack[0] = 1;
}

}  // namespace tplex
