#include "scan/reader.h"

#include <cstring>
#include <functional>

#include "base/memory.h"
#include "base/text.h"
#include "base/token.h"
#include "dict/dictionary.h"
#include "scan/pass_facts.h"
#include "source/source_stack.h"

namespace tplex {

namespace {

void store_position() {
    switch (scanning.reader.from.owner) {
        case cursor_owner::macro:
            scanning.reader.macros[scanning.reader.from.index].read_pos =
                static_cast<std::uint32_t>(scanning.reader.cursor - scanning.reader.from.base);
            break;
        case cursor_owner::file:
            source_frame_at(scanning.reader.from.index).read_pos =
                static_cast<std::uint16_t>(scanning.reader.cursor - scanning.reader.from.base);
            break;
        case cursor_owner::none:
            break;
    }
}

void drop_cursor() {
    scanning.reader.from.owner = cursor_owner::none;
    scanning.reader.cursor = end_of_buffer;
    scanning.reader.line_pos = &scanning.reader.spare_line_pos;
}

void point_cursor(cursor_owner owner, int index, const char *base, std::uint32_t pos) {
    scanning.reader.from.owner = owner;
    scanning.reader.from.index = index;
    scanning.reader.from.base = reinterpret_cast<const unsigned char *>(base);
    scanning.reader.cursor = scanning.reader.from.base + pos;
    if (owner == cursor_owner::file) {
        scanning.reader.line = scanning.reader.from.base;
        // The frame's read position is written through this address, kept
        // while the cursor reads its line: reader_store, on the path of
        // every token, then stores without a test of whose the cursor is
        // (a body's position goes to the spare) and without finding the
        // frame again.
        scanning.reader.line_pos = &source_frame_at(index).read_pos;
    } else {
        scanning.reader.line_pos = &scanning.reader.spare_line_pos;
    }
}

// No token read yet: no place. (A start left from an earlier session would
// point into frames since released.)
void forget_token() {
    scanning.reader.token_start = nullptr;
    scanning.reader.spilled = file_place{};
}

// Counts the line a read_frame_line of the current file's frame f gave
// (r). A read error that ends the file makes its failure pending (at the
// first place it is met: a line taken by the fast path, or by the general
// path).
bool note_line_read(source_frame &f, platform::frame_read r) {
    if (count_frame_line(f, r)) return true;
    if (read_failed() && scanning.reader.read_failure == read_failure_none)
        scanning.reader.read_failure = read_failure_pending;
    return false;
}
// Reads the next line of the current file's frame f.
bool next_line_of(source_frame &f) {
    return note_line_read(f, platform::read_frame_line(f.file, f.line_text));
}

// The frame whose line buffer holds p, or -1.
int frame_holding(const unsigned char *p) {
    if (source_frames() == nullptr) return -1;
    const auto *first = reinterpret_cast<const unsigned char *>(source_frames());
    const std::less<const unsigned char *> before;
    if (before(p, first) || !before(p, first + sizeof(source_frame) * source_frame_count))
        return -1;
    const auto d = static_cast<int>(static_cast<std::size_t>(p - first) / sizeof(source_frame));
    const auto *line = reinterpret_cast<const unsigned char *>(source_frame_at(d).line_text);
    return before(p, line) || !before(p, line + line_size) ? -1 : d;
}

// The place of p in frame d's current line, and the column of end, when it
// is in that line after p (else 0).
file_place line_place(int d, const unsigned char *p, const unsigned char *end) {
    const source_frame &f = source_frame_at(d);
    const auto *line = reinterpret_cast<const unsigned char *>(f.line_text);
    const true_position at = frame_true_position(f, static_cast<std::uint32_t>(p - line));
    const std::less<const unsigned char *> before;
    const bool ends_here = !before(end, p) && !before(line + line_size, end);
    return {static_cast<std::int16_t>(d), at.line, at.column,
            ends_here ? at.column + static_cast<std::uint32_t>(end - p) : 0u};
}

}  // namespace

// A token that starts in the line being read (it runs on: a string or a
// character literal) keeps its place in spilled, as the line is read over.
void keep_token_start() {
    const unsigned char *p = scanning.reader.token_start;
    if (!cursor_reads_file() ||
        static_cast<std::size_t>(p - scanning.reader.line) >=
            static_cast<std::size_t>(scanning.reader.cursor - scanning.reader.line))
        return;
    scanning.reader.spilled = line_place(scanning.reader.from.index, p, nullptr);
    scanning.reader.token_start = nullptr;
}

namespace {

// The character of a frame's line at its read position; NUL past the line.
inline std::uint8_t line_char(const source_frame &f) {
    return f.read_pos < line_size ? static_cast<std::uint8_t>(f.line_text[f.read_pos]) : 0;
}

}  // namespace

status_code reader_create() {
    scanning.reader.macros =
        static_cast<macro_frame *>(mem_alloc(sizeof(macro_frame) * macro_frame_count));
    return scanning.reader.macros != nullptr ? 0 : TPLEX_MALLOC_FAILED;
}

void reader_destroy() {
    drop_cursor();
    forget_token();
    mem_free(scanning.reader.macros);
    scanning.reader.macros = nullptr;
    scanning.reader.macro_depth = 0;
    scanning.reader.read_failure = read_failure_none;
}

void reader_sync() {
    store_position();
    drop_cursor();
}

void reader_reset() {
    drop_macros();
    forget_token();
}

void drop_macros() {
    reader_sync();
    scanning.reader.macro_depth = 0;
    scanning.reader.read_failure = read_failure_none;
}

namespace {

// The current frame's next line just read: the cursor at its start.
bool point_at_new_line(source_frame &f) {
    f.read_pos = 0;
    if (f.line_text[0] != '\0') {
        scanning.reader.cursor = scanning.reader.line;
    } else {
        drop_cursor();  // a line that starts with a NUL byte ends there: the general path goes on
    }
    return true;
}

}  // namespace

bool next_file_line_general() {
    if (!cursor_reads_file()) return false;
    source_frame &f = source_frame_at(scanning.reader.from.index);
    return next_line_of(f) && point_at_new_line(f);
}

bool next_file_line_rest(std::size_t taken) {
    source_frame &f = source_frame_at(scanning.reader.from.index);
    return note_line_read(f, platform::finish_frame_line(f.line_text, taken)) &&
           point_at_new_line(f);
}

std::uint8_t read_char_slow() {
    // The common case first: the file line being read has ended (a valid
    // file cursor means no body is pending and its frame is the current
    // one) and the file has another line. When the file has ended, the
    // general path below closes it.
    if (next_file_line()) {
        if (!cursor_reads_file()) return 0;  // a line that starts with a NUL byte
        *scanning.reader.line_pos = 1;
        return *scanning.reader.cursor++;
    }
    reader_sync();

    // Macro text first; a frame goes only once its NUL has been handed out.
    while (scanning.reader.macro_depth > 0 &&
           scanning.reader.macros[scanning.reader.macro_depth - 1].read_pos >
               scanning.reader.macros[scanning.reader.macro_depth - 1].length)
        --scanning.reader.macro_depth;
    if (scanning.reader.macro_depth > 0) {
        macro_frame &m = scanning.reader.macros[scanning.reader.macro_depth - 1];
        const auto c = static_cast<std::uint8_t>(m.body[m.read_pos++]);
        if (c != 0)
            point_cursor(cursor_owner::macro, scanning.reader.macro_depth - 1, m.body, m.read_pos);
        return c;
    }

    source_frame *f = current_source_frame();
    if (f == nullptr) return ch_end_of_input;
    if (f->line_no == no_line_yet || line_char(*f) == 0) {
        // A file that has no more lines is closed and the includer goes on
        // with its next line; one that a read error ended reads as the end
        // of input until the filter has delivered its failure.
        while (!next_line_of(*f)) {
            if (scanning.reader.read_failure == read_failure_pending) return ch_end_of_input;
            scanning.reader.read_failure = read_failure_none;
            note_file_end(*f);
            f = pop_source_file();
            if (f == nullptr) return ch_end_of_input;
        }
        f->read_pos = 0;
    }
    const std::uint8_t c = line_char(*f);
    if (c == 0) return 0;  // a line that starts with a NUL byte
    ++f->read_pos;
    point_cursor(cursor_owner::file, source_depth(), f->line_text, f->read_pos);
    return c;
}

bool leave_finished_body(const unsigned char *p) {
    if (scanning.reader.from.owner != cursor_owner::macro) return false;
    const int index = scanning.reader.from.index;
    macro_frame &m = scanning.reader.macros[index];
    if (index != scanning.reader.macro_depth - 1 ||
        p != reinterpret_cast<const unsigned char *>(m.body) + m.length)
        return false;
    if (index > 0) {
        const macro_frame &outer = scanning.reader.macros[index - 1];
        if (outer.read_pos >= outer.length) return false;
        m.read_pos = m.length + 1;  // its NUL handed out, as read_char_slow leaves it
        --scanning.reader.macro_depth;
        point_cursor(cursor_owner::macro, index - 1, outer.body, outer.read_pos);
        return true;
    }
    source_frame *f = current_source_frame();
    if (f == nullptr || f->line_no == no_line_yet || line_char(*f) == 0) return false;
    m.read_pos = m.length + 1;
    --scanning.reader.macro_depth;
    point_cursor(cursor_owner::file, source_depth(), f->line_text, f->read_pos);
    return true;
}

bool enter_pushed_body() {
    const int index = scanning.reader.macro_depth - 1;
    const macro_frame &m = scanning.reader.macros[index];
    if (m.length == 0) return false;
    point_cursor(cursor_owner::macro, index, m.body, 0);
    return true;
}

std::uint8_t peek_char_slow() {
    store_position();
    if (scanning.reader.macro_depth >= 1) {
        const macro_frame &m = scanning.reader.macros[scanning.reader.macro_depth - 1];
        return m.read_pos < m.length ? static_cast<std::uint8_t>(m.body[m.read_pos]) : ' ';
    }
    const source_frame *f = current_source_frame();
    if (f == nullptr) return ' ';
    const std::uint8_t c = line_char(*f);
    return c != 0 ? c : ' ';
}

status_code push_macro(const char *body, std::size_t length) {
    if (scanning.reader.macro_depth >= macro_frame_count) return TPLEX_TOO_MANY_MACRO_LEVELS;
    if (scanning.reader.macros == nullptr) return TPLEX_NOT_INITIALISED;
    // The name was just scanned from the buffer the cursor reads: where its
    // body's tokens stand (the outermost use, for a name inside a body).
    const cursor_origin from = scanning.reader.from;
    const unsigned char *name_end = scanning.reader.cursor;
    reader_sync();
    macro_frame &m = scanning.reader.macros[scanning.reader.macro_depth];
    ++scanning.reader.macro_depth;
    m.read_pos = 0;
    m.outermost =
        from.owner == cursor_owner::macro ? scanning.reader.macros[from.index].outermost : &m;
    m.use_start = scanning.reader.token_start;
    m.use_end = name_end;
    m.slot = current_token.slot;
    if (length > text_size - 1u) length = text_size - 1u;
    std::memcpy(m.body, body, length);
    std::memset(m.body + length, 0, read_slack);
    m.length = static_cast<std::uint32_t>(length);
    return 0;
}

token_place_of token_place() {
    return place_of(scanning.reader.token_start);
}

token_place_of place_of(const unsigned char *p) {
    if (p == nullptr) return {scanning.reader.spilled, nullptr};
    const auto *first = reinterpret_cast<const unsigned char *>(scanning.reader.macros);
    const std::less<const unsigned char *> before;
    if (first != nullptr && !before(p, first) &&
        before(p, first + sizeof(macro_frame) * macro_frame_count)) {
        const macro_frame &m =
            scanning.reader.macros[static_cast<std::size_t>(p - first) / sizeof(macro_frame)];
        const macro_frame &o = *m.outermost;
        const int d = frame_holding(o.use_start);
        return {d >= 1 ? line_place(d, o.use_start, o.use_end) : file_place{}, &m};
    }
    const int d = frame_holding(p);
    if (d < 1) return {file_place{}, nullptr};
    const source_frame &f = source_frame_at(d);
    // The token ends where the cursor stands, or where its frame's position was stored.
    const unsigned char *end =
        cursor_reads_file() || d != source_depth()
            ? scanning.reader.cursor
            : reinterpret_cast<const unsigned char *>(f.line_text) + f.read_pos;
    return {line_place(d, p, end), nullptr};
}

status_code enter_source_file(const char *name) {
    reader_sync();
    const status_code r = push_source_file(name);
    if (r < 0 && last_open_tries().count > 0) note_concern_open_failed();
    return r;
}

status_code enter_caller_source_file(const char *name) {
    const status_code r = enter_source_file(name);
    settle_concern();
    return r;
}

void token_where(tplex_token_place &out) {
    const token_place_of p = token_place();
    const bool placed = p.at.depth >= 1 && source_frames() != nullptr;
    copy_text(out.at.path, sizeof out.at.path, placed ? source_frame_at(p.at.depth).path : "");
    out.at.line = placed ? p.at.line : 0;
    out.column = placed ? p.at.column : 0;
    out.end_column = placed ? p.at.end_column : 0;
    out.from_body = p.body != nullptr ? 1 : 0;
    copy_text(out.body_of, sizeof out.body_of, p.body != nullptr ? dict_name_at(p.body->slot) : "");
}

namespace {

void fill_place(tplex_token_place &out, const fact_place &at) {
    out = tplex_token_place{};
    copy_text(out.at.path, sizeof out.at.path, opened_path(at.file));
    out.at.line = at.line;
    out.column = at.column;
}

}  // namespace

status_code define_at(std::uint32_t number, tplex_define_fact &out, char *body, std::size_t size) {
    const define_fact *d = define_listed(static_cast<std::int32_t>(number));
    if (d == nullptr || number > fact_list().defines) return TPLEX_GENERAL_FAILURE;
    fill_place(out.where, d->at);
    copy_text(out.name, sizeof out.name, d->live ? dict_name_at(d->slot) : d->name);
    out.live = d->live ? 1 : 0;
    if (body != nullptr && size > 0) copy_text(body, size, d->live ? dict_body_at(d->slot) : "");
    return TPLEX_OK;
}

status_code include_at(std::uint32_t number, tplex_include_fact &out) {
    if (number == 0 || number > fact_list().includes) return TPLEX_GENERAL_FAILURE;
    const include_fact &i = fact_list().include[number - 1];
    fill_place(out.where, i.at);
    copy_text(out.path, sizeof out.path, opened_path(i.opened));
    out.result = i.result;
    return TPLEX_OK;
}

status_code region_at(std::uint32_t number, tplex_region_fact &out) {
    if (number == 0 || number > fact_list().regions) return TPLEX_GENERAL_FAILURE;
    const region_fact &r = fact_list().region[number - 1];
    fill_place(out.opened, r.opened);
    fill_place(out.closed, r.closed);
    copy_text(out.name, sizeof out.name, r.name);
    out.live = r.live ? 1 : 0;
    out.in_dead = r.in_dead ? 1 : 0;
    return TPLEX_OK;
}

void place_failure(tplex_diagnostic &out) {
    const token_place_of p = token_place();
    if (p.at.depth >= 1 && source_frames() != nullptr) {
        const source_frame &f = source_frame_at(p.at.depth);
        copy_text(out.path, sizeof out.path, f.path);
        out.line = p.at.line;
        out.column = p.at.column;
        // The line, when the frame still holds it (a string that ran on has
        // left it behind).
        const true_position line_start = frame_true_position(f, 0);
        out.source[0] = '\0';
        out.source_column = 0;
        if (f.line_no != no_line_yet && line_start.line == p.at.line &&
            p.at.column >= line_start.column) {
            std::size_t n = copy_text(out.source, sizeof out.source, f.line_text);
            while (n > 0 && out.source[n - 1] == '\n') out.source[--n] = '\0';
            out.source_column = line_start.column;
        }
    }
    out.from_body = p.body != nullptr ? 1 : 0;
    copy_text(out.body_of, sizeof out.body_of, p.body != nullptr ? dict_name_at(p.body->slot) : "");
    const failure_concern &c = delivered_concern();
    out.directive = c.directive;
    copy_text(out.name, sizeof out.name, c.name);
    out.first_definition = tplex_token_place{};
    if (const define_fact *d = define_listed(c.first_definition)) {
        copy_text(out.first_definition.at.path, sizeof out.first_definition.at.path,
                  opened_path(d->at.file));
        out.first_definition.at.line = d->at.line;
        out.first_definition.column = d->at.column;
    }
    out.tried_count = c.tried_count;
    std::memcpy(out.tried, c.tried, sizeof out.tried[0] * c.tried_count);
    copy_text(out.written, sizeof out.written, c.written);
}

status_code close_sources() {
    reader_sync();
    return close_source_files();
}

}  // namespace tplex
