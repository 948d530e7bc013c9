// The test builds' read hook, the same on every host: the n-th call of a
// line reader fails as a read error would (platform.h).
#include "source/platform.h"

namespace tplex::platform {

#ifdef TPLEX_ALLOC_HOOK
unsigned long fail_read_at(unsigned long n) {
    const unsigned long made = sources.host.reads_made;
    sources.host.reads_made = 0;
    sources.host.read_to_fail = n;
    return made;
}
bool read_fails_now() {
    return ++sources.host.reads_made == sources.host.read_to_fail;
}
#endif

}  // namespace tplex::platform
