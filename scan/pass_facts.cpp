#include "scan/pass_facts.h"

#include <cstring>

#include "base/text.h"
#include "scan/regions.h"
#include "source/losses.h"
#include "source/source_stack.h"

namespace tplex {

namespace {

void copy_place(tplex_place &to, const source_frame &f) {
    copy_text(to.path, path_size, f.path);
    to.line = frame_true_position(f, 0).line;  // a long line read in pieces counts once
}

}  // namespace

void pass_facts_reset() {
    scanning.facts = pass_facts_state{};
    losses_reset();
}

// A token in a switched-off region is dropped whole: nothing of it is lost.
void note_token_cut(tplex_loss_kind kind) {
    if (!region_live()) return;
    const source_frame *f = current_source_frame();
    note_loss(kind, f, f != nullptr ? frame_true_position(*f, 0).line : 0u);
}

void note_comment_end_byte() {
    const source_frame *f = current_source_frame();
    if (f != nullptr) note_loss(tplex_loss_comment_end_byte, f, frame_true_position(*f, 0).line);
}

void note_include_line_rest(const source_frame &includer) {
    const char *p = includer.line_text + includer.read_pos;
    const char *end = includer.line_text + line_size;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const auto c = static_cast<unsigned char>(p < end ? *p : '\0');
    if (c == '\0' || c == '\n' || c == 253 /* "//" */ || (c == '/' && p + 1 < end && p[1] == '/'))
        return;
    note_loss(tplex_loss_include_rest, &includer, frame_true_position(includer, 0).line);
}

void note_region_opened() {
    tplex_place &p = scanning.facts.region_places[open_region_count()];
    if (const source_frame *f = current_source_frame()) {
        copy_place(p, *f);
    } else {
        p.path[0] = '\0';
        p.line = 0;
    }
}

namespace {

void note_span_opened(open_span &c, bool in_body) {
    c.open = true;
    c.counted = false;
    // A span inside a pending body has no line of a file.
    const source_frame *f = in_body ? nullptr : current_source_frame();
    c.depth = f != nullptr ? sources.depth : std::int16_t{0};
    c.line = f != nullptr ? frame_true_position(*f, 0).line : 0u;
}

void note_span_at_file_end(open_span &c, const source_frame &f) {
    if (!c.open || c.counted) return;
    c.counted = true;
    ++c.past_end;
    copy_place(c.ended, f);
    const bool began_here = c.depth >= 1 && &sources.frames[c.depth] == &f;
    c.opened_line = began_here ? c.line : 0u;
}

std::uint32_t spans_past_file_end(const open_span &c, tplex_place *ended,
                                  std::uint32_t *opened_line) {
    if (ended != nullptr) *ended = c.ended;
    if (opened_line != nullptr) *opened_line = c.opened_line;
    return c.past_end;
}

}  // namespace

void note_block_comment_opened(bool in_body) {
    note_span_opened(scanning.facts.comment, in_body);
}

void note_string_opened(bool in_body) {
    note_span_opened(scanning.facts.string, in_body);
}

void note_file_end(const source_frame &f) {
    note_span_at_file_end(scanning.facts.comment, f);
    // A string open at the end of the main file fails (no file goes on).
    if (sources.depth > 1) note_span_at_file_end(scanning.facts.string, f);
}

std::int32_t open_regions(tplex_place *places, std::int32_t capacity) {
    const std::int32_t open = open_region_count();
    for (std::int32_t i = 0; places != nullptr && i < open && i < capacity; ++i)
        places[i] = scanning.facts.region_places[i + 1];
    return open;
}

std::uint32_t comments_past_file_end(tplex_place *ended, std::uint32_t *opened_line) {
    return spans_past_file_end(scanning.facts.comment, ended, opened_line);
}

std::uint32_t strings_past_file_end(tplex_place *ended, std::uint32_t *opened_line) {
    return spans_past_file_end(scanning.facts.string, ended, opened_line);
}

}  // namespace tplex
