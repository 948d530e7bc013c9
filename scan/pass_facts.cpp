/*
 * Records facts about a pass for later queries: where each open region began, block comments and
 * strings that ran past a file's end, what a failing directive concerned, and capped lists of
 * defines, includes and regions. Region places and the open_region numbers are both indexed by
 * open_region_count(), so each region's entry sits at its nesting depth. Concern notes accumulate
 * from the first note_* call after clear_concern until settle_concern keeps or clears them. A full
 * list drops further entries and counts them in unlisted (0 defines, 1 includes, 2 regions).
 */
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
    fact_lists &l = scanning.lists;
    // Only the counts are reset; old entries stay in the arrays but are unreachable, since every
    // reader stops at the counts.
    l.defines = l.includes = l.regions = 0;
    l.unlisted[0] = l.unlisted[1] = l.unlisted[2] = 0;
    for (std::uint32_t &r : l.open_region) r = 0;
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
    // Blanks alone or a line comment lose nothing; anything else, such as "#include "a" ;", counts
    // one loss at the includer's line.
    if (c == '\0' || c == '\n' || c == 253 /* "//" */ || (c == '/' && p + 1 < end && p[1] == '/'))
        return;
    note_loss(tplex_loss_include_rest, &includer, frame_true_position(includer, 0).line);
}

void note_region_opened() {
    // Called just after the push, so the count is the new region's depth: the second nested
    // region's place lands at index 2, and open_regions returns it as places[1].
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
    // Depth 0 for a span in a body or with no frame means began_here in note_span_at_file_end is
    // false, so its opened_line stays 0.
    c.depth = f != nullptr ? source_depth() : std::int16_t{0};
    c.line = f != nullptr ? frame_true_position(*f, 0).line : 0u;
}

void note_span_at_file_end(open_span &c, const source_frame &f) {
    // A span is counted at the first file end it crosses only; note_span_opened clears counted for
    // the next span.
    if (!c.open || c.counted) return;
    c.counted = true;
    ++c.past_end;
    copy_place(c.ended, f);
    const bool began_here = c.depth >= 1 && &source_frame_at(c.depth) == &f;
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
    if (source_depth() > 1) note_span_at_file_end(scanning.facts.string, f);
}

namespace {

void start_concern() {
    failure_concern &c = scanning.facts.concern;
    // Only the first note after clear_concern resets the fields, so the name, slot, tries and
    // directive noted for one failure build up together.
    if (c.noted) return;
    c.noted = true;
    c.directive = -1;
    c.name[0] = '\0';
    c.first_definition = 0;
    c.tried_count = 0;
    c.written[0] = '\0';
}

}  // namespace

void note_concern_name(const char *name) {
    start_concern();
    copy_text(scanning.facts.concern.name, TPLEX_NAME_SIZE, name);
}

void note_concern_redefined(std::uint16_t slot) {
    start_concern();
    const fact_lists &l = scanning.lists;
    // Every live match overwrites the result, so it holds the 1-based list number of the last live
    // define of that slot, as define_listed numbers them.
    for (std::uint32_t i = 0; i < l.defines; ++i)
        if (l.define[i].slot == slot && l.define[i].live)
            scanning.facts.concern.first_definition = static_cast<std::int32_t>(i + 1);
}

void note_concern_open_failed() {
    start_concern();
    const open_tries &t = last_open_tries();
    failure_concern &c = scanning.facts.concern;
    c.tried_count = t.count;
    std::memcpy(c.tried, t.tried, sizeof c.tried[0] * t.count);
}

void note_concern_written(const unsigned char *start) {
    start_concern();
    char *out = scanning.facts.concern.written;
    std::size_t n = 0;
    // strchr finds the NUL too. A null start (one no longer held) is never
    // that of a name, which stands on one line.
    while (start != nullptr && n < TPLEX_PATH_SIZE - 1 &&
           std::strchr(" \t;\r\n", start[n]) == nullptr) {
        out[n] = static_cast<char>(start[n]);
        ++n;
    }
    out[n] = '\0';
}

void note_concern_directive(std::int32_t word) {
    start_concern();
    scanning.facts.concern.directive = word;
}

void settle_concern() {
    failure_concern &c = scanning.facts.concern;
    // Notes for a failure that was never delivered are wiped, so delivered_concern shows empty
    // fields rather than stale ones.
    if (!c.noted) {
        c.directive = -1;
        c.name[0] = '\0';
        c.first_definition = 0;
        c.tried_count = 0;
        c.written[0] = '\0';
    }
    c.noted = false;
}

const failure_concern &delivered_concern() {
    return scanning.facts.concern;
}

namespace {

fact_place to_fact_place(const file_place &at) {
    return {opened_number(at.depth), at.line, at.column};
}

// The next entry of a list, or null (counted as unlisted) when it is full.
template <class Entry, std::size_t max>
Entry *next_entry(Entry (&list)[max], std::uint32_t &count, std::uint32_t &unlisted) {
    // A full list keeps its count at max; the refused entry only raises its unlisted counter.
    if (count == max) {
        ++unlisted;
        return nullptr;
    }
    return &list[count++];
}

}  // namespace

void keep_fact_lists(bool keep) {
    scanning.lists.keep = keep;
}

void note_defined(std::uint16_t slot, const file_place &at, const char *name) {
    fact_lists &l = scanning.lists;
    const bool live = slot != no_slot;
    // Switched-off defines (no_slot) are listed only when the lists are kept; live ones always
    // are.
    if (!live && !l.keep) return;
    define_fact *d = next_entry(l.define, l.defines, l.unlisted[0]);
    if (d == nullptr) return;
    d->at = to_fact_place(at);
    d->slot = slot;
    d->live = live;
    if (!live) copy_text(d->name, sizeof d->name, name);  // a live one's is its entry's
}

void note_include(const file_place &at, int depth, status_code result) {
    fact_lists &l = scanning.lists;
    if (!l.keep) return;
    if (include_fact *i = next_entry(l.include, l.includes, l.unlisted[1]))
        *i = {to_fact_place(at), opened_number(depth), result};
}

void note_region(const file_place &at, const char *name, bool in_dead) {
    fact_lists &l = scanning.lists;
    if (!l.keep) return;
    region_fact *r = next_entry(l.region, l.regions, l.unlisted[2]);
    // Stores the 1-based list number of the region at its depth, or 0 when it was not listed, so
    // note_region_closed can find the entry to close.
    l.open_region[open_region_count()] = r != nullptr ? l.regions : 0;
    if (r == nullptr) return;
    r->opened = to_fact_place(at);
    r->closed = fact_place{};
    r->live = region_live();
    r->in_dead = in_dead;
    copy_text(r->name, sizeof r->name, name);
}

void note_region_closed(const file_place &at) {
    fact_lists &l = scanning.lists;
    std::uint32_t &open = l.open_region[open_region_count()];
    if (l.keep && open != 0) l.region[open - 1].closed = to_fact_place(at);
    // Cleared even when nothing was filled, so a later region at the same depth never closes this
    // one's entry.
    open = 0;
}

const define_fact *define_listed(std::int32_t number) {
    const fact_lists &l = scanning.lists;
    return number >= 1 && static_cast<std::uint32_t>(number) <= l.defines ? &l.define[number - 1]
                                                                          : nullptr;
}

std::int32_t open_regions(tplex_place *places, std::int32_t capacity) {
    const std::int32_t open = open_region_count();
    // Index 0 is the whole input and is skipped; the full open count is returned even when
    // capacity is smaller, so a caller can size its array.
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
