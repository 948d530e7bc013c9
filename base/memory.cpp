#include "base/memory.h"

#include <cstdlib>

namespace tplex {

#ifdef TPLEX_ALLOC_HOOK
namespace {
// The test hook's state: allocations made since it was set, and the one to fail.
struct {
    unsigned long made;
    unsigned long fail_at;
} alloc_hook{0, 0};
}  // namespace

unsigned long mem_fail_at(unsigned long n) noexcept {
    const unsigned long made = alloc_hook.made;
    alloc_hook.made = 0;
    alloc_hook.fail_at = n;
    return made;
}
#endif

void *mem_alloc(std::size_t size) noexcept {
#ifdef TPLEX_ALLOC_HOOK
    if (++alloc_hook.made == alloc_hook.fail_at) return nullptr;
#endif
    return std::malloc(size);
}

void mem_free(void *block) noexcept {
    std::free(block);
}

}  // namespace tplex
