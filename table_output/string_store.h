// The string store: strings kept apart from the body, each referred to by a
// string reference, and written as the string table at close. The
// operations themselves are the C functions of tplex/table_output.h.
#ifndef TPLEX_TABLE_OUTPUT_STRING_STORE_H
#define TPLEX_TABLE_OUTPUT_STRING_STORE_H

#include "table_output/table_state.h"

namespace tplex {

// Leaves the store with one empty chunk, allocating it when there is none;
// false when it cannot be allocated.
bool prepare_string_store();
// Releases every chunk; the next string gets a new first chunk.
void release_string_store();
// Writes the string table: every chunk's used bytes, until the total.
void write_string_table();

}  // namespace tplex

#endif
