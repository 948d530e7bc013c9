// What the lexer drops or cuts from a source without a failure code
// (tplex/services.h, tplex_losses). The line
// reader notes a line's facts as it reads it; the scanner notes a cut
// word or text. Nothing in the lexer reads them.
#ifndef TPLEX_SOURCE_LOSSES_H
#define TPLEX_SOURCE_LOSSES_H

#include <cstdint>

#include "base/limits.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

struct losses_state {
    struct {
        std::uint32_t count;
        tplex_place last;
    } tally[tplex_loss_kinds];
    // Per frame, since its file was opened: whether the long line being
    // read and a read error have been counted.
    bool long_line_told[source_frame_count];
    bool read_error_told[source_frame_count];
};
extern losses_state losses;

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
