// Reference ids, their uses and their targets, and the relocation table
// that CloseOutput writes from them. The operations themselves are the C
// functions of tplex/table_output.h.
#ifndef TPLEX_TABLE_OUTPUT_REFERENCES_H
#define TPLEX_TABLE_OUTPUT_REFERENCES_H

#include <cstdint>

#include "table_output/table_state.h"

namespace tplex {

// Leaves the reference table allocated, cleared and with no id handed out;
// false when it cannot be allocated.
bool prepare_references();
// Releases every use and the table; no id is handed out until the next
// prepare_references.
void release_references();
// Writes the relocation entries, id by id and use by use, each checked on
// the way against R; s is the offset of the string table.
void write_relocation_table(std::uint32_t s, std::uint32_t r);

}  // namespace tplex

#endif
