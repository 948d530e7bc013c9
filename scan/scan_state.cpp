#include "scan/scan_state.h"

namespace tplex {

// No buffer is read yet (the cursor stores its position into the spare),
// no token has a place, no token is given back, and region 0 is live.
scan_state scanning{{end_of_buffer,
                     nullptr,
                     end_of_buffer,
                     &scanning.reader.spare_line_pos,
                     0,
                     0,
                     nullptr,
                     {cursor_owner::none, 0, end_of_buffer},
                     {}},
                    {0, 0},
                    {{1}, 0},
                    {},
                    {}};

}  // namespace tplex
