// What the lexer drops or cuts from a source without a failure code
// (tplex/services.h, tplex_losses). The line
// reader notes a line's facts as it reads it; the scanner notes a cut
// word or text. Nothing in the lexer reads them. They are counted in
// sources.losses.
#ifndef TPLEX_SOURCE_LOSSES_H
#define TPLEX_SOURCE_LOSSES_H

#include <cstdint>

#include "source/source_state.h"

namespace tplex {

// Everything forgotten (lex_initialise).
void losses_reset();
// The frame at depth has just been given a new file.
void losses_frame_opened(int depth);
// A read of frame f's file (at depth) gave the platform's line_* facts (not
// 0): f.line_no already counts a line read, line is the file's true line
// (a piece that continues a cut one already joined to it).
void note_line_facts(const source_frame &f, int depth, unsigned facts, std::uint32_t line);
// A loss at the true line of frame f's file (none: null).
void note_loss(tplex_loss_kind kind, const source_frame *f, std::uint32_t line);

std::uint32_t losses_of(std::int32_t kind, tplex_place *last);

}  // namespace tplex

#endif
