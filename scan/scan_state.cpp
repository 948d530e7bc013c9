#include "scan/scan_state.h"

namespace tplex {

namespace {

// The spare's address, taken through a reference: clang counts a member
// named in the object's own initialiser as a read of it.
constexpr std::uint16_t *spare_of(scan_state &s) {
    return &s.reader.spare_line_pos;
}

}  // namespace

// No buffer is read yet (the cursor stores its position into the spare),
// no token has a place, no token is given back, and region 0 is live.
scan_state scanning{{end_of_buffer,
                     nullptr,
                     end_of_buffer,
                     spare_of(scanning),
                     0,
                     0,
                     nullptr,
                     {cursor_owner::none, 0, end_of_buffer},
                     read_failure_none,
                     {}},
                    {0, 0},
                    {0},
                    {{1}, 0},
                    {},
                    {}};

}  // namespace tplex
