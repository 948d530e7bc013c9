#include "source/losses.h"

#include "base/text.h"
#include "source/platform.h"

namespace tplex {

namespace {

bool text_ends_line(const char *text) {
    const std::size_t n = text_length(text, line_size);
    return n > 0 && text[n - 1] == '\n';
}

void count(tplex_loss_kind kind, const source_frame *f, std::uint32_t line) {
    auto &t = sources.losses.tally[kind];
    ++t.count;
    copy_text(t.last.path, path_size, f != nullptr ? f->path : "");
    t.last.line = f != nullptr ? line : 0u;
}

}  // namespace

void losses_reset() {
    sources.losses = losses_state{};
}

void losses_frame_opened(int depth) {
    sources.losses.long_line_told[depth] = false;
    sources.losses.read_error_told[depth] = false;
}

// A piece that continues a cut one goes on the same line of the file. A
// line of exactly 4999 characters arrives as itself and a piece holding
// only its line feed: nothing of it is split, so it is no loss.
void note_line_facts(const source_frame &f, int d, unsigned facts, std::uint32_t line) {
    // The 0x1A stands after the last line read: on its line when that line
    // had no line feed, else on the next.
    if ((facts & platform::line_end_mark) != 0) {
        const bool fed = f.line_no == 0xFFFFFFFFu || text_ends_line(f.line_text);
        count(tplex_loss_end_mark, &f, line + (fed ? 1 : 0));
        return;
    }
    if ((facts & platform::line_read_error) != 0) {
        if (!sources.losses.read_error_told[d]) count(tplex_loss_read_error, &f, line);
        sources.losses.read_error_told[d] = true;
        return;
    }
    if ((facts & platform::line_continues) != 0) {
        const bool only_line_feed = f.line_text[0] == '\n' && f.line_text[1] == '\0';
        if (!sources.losses.long_line_told[d] && !only_line_feed)
            count(tplex_loss_long_line, &f, line);
        sources.losses.long_line_told[d] = true;
    } else {
        sources.losses.long_line_told[d] = false;
    }
    if ((facts & platform::line_has_nul) != 0) count(tplex_loss_nul_byte, &f, line);
    if ((facts & platform::line_has_end_byte) != 0) count(tplex_loss_end_byte, &f, line);
}

void note_loss(tplex_loss_kind kind, const source_frame *f, std::uint32_t line) {
    count(kind, f, line);
}

std::uint32_t losses_of(std::int32_t kind, tplex_place *last) {
    if (kind < 0 || kind >= tplex_loss_kinds) return 0;
    if (last != nullptr) *last = sources.losses.tally[kind].last;
    return sources.losses.tally[kind].count;
}

}  // namespace tplex
