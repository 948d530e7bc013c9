// The table output module's one object; see table_state.h.
#include "table_output/table_state.h"

namespace tplex {

table_output_state table_output{};

}  // namespace tplex
