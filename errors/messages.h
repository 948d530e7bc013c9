// The message catalogue and the two message operations.
#ifndef TPLEX_ERRORS_MESSAGES_H
#define TPLEX_ERRORS_MESSAGES_H

#include <cstddef>
#include <cstdint>

#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

// The catalogue text of a code, or null for a code outside it.
const char *status_text(status_code code);
// Writes the diagnostic of a code with the current position into buffer,
// as snprintf does: its full length, the text cut to size - 1 characters.
std::size_t format_diagnostic(status_code code, char *buffer, std::size_t size);
// The same diagnostic as a record (tplex_diagnose).
status_code diagnose(status_code code, tplex_diagnostic *out);
// The true line and column of a frame's read position (tplex_frame_position).
status_code frame_position(std::int32_t depth, std::uint32_t *line, std::uint32_t *column);
// Prints the diagnostic of a code with the current position.
void display_error(status_code code);
// Prints the "Error:" prefix and returns the text of a code.
const char *get_error(status_code code);

}  // namespace tplex

#endif
