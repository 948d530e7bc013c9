#include "scan/reader.h"

#include <cstring>

#include "base/memory.h"
#include "base/text.h"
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
            sources.frames[scanning.reader.from.index].read_pos =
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
        scanning.reader.line_pos = &sources.frames[index].read_pos;
    } else {
        scanning.reader.line_pos = &scanning.reader.spare_line_pos;
    }
}

// Reads the next line of the current file's frame f. A read error that ends
// the file makes its failure pending (at the first place it is met: a line
// taken by the fast path, or by the general path).
bool next_line_of(source_frame &f) {
    if (read_next_line(f)) return true;
    if (read_failed() && scanning.reader.read_failure == read_failure_none)
        scanning.reader.read_failure = read_failure_pending;
    return false;
}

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
    mem_free(scanning.reader.macros);
    scanning.reader.macros = nullptr;
    scanning.reader.macro_depth = 0;
    scanning.reader.read_failure = read_failure_none;
}

void reader_sync() {
    store_position();
    drop_cursor();
}

void drop_macros() {
    reader_sync();
    scanning.reader.macro_depth = 0;
    scanning.reader.read_failure = read_failure_none;
}

bool next_file_line() {
    if (!cursor_reads_file()) return false;
    source_frame &f = sources.frames[scanning.reader.from.index];
    if (!next_line_of(f)) return false;
    f.read_pos = 0;
    if (f.line_text[0] != '\0') {
        scanning.reader.cursor = scanning.reader.line;
    } else {
        drop_cursor();  // a line that starts with a NUL byte ends there: the general path goes on
    }
    return true;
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
    point_cursor(cursor_owner::file, sources.depth, f->line_text, f->read_pos);
    return c;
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

status_code push_macro(const char *body) {
    if (scanning.reader.macro_depth >= macro_frame_count) return TPLEX_TOO_MANY_MACRO_LEVELS;
    if (scanning.reader.macros == nullptr) return TPLEX_NOT_INITIALISED;
    reader_sync();
    macro_frame &m = scanning.reader.macros[scanning.reader.macro_depth];
    ++scanning.reader.macro_depth;
    m.read_pos = 0;
    m.length = static_cast<std::uint32_t>(copy_text(m.body, text_size, body));
    std::memset(m.body + m.length, 0, read_slack);
    return 0;
}

status_code enter_source_file(const char *name) {
    reader_sync();
    return push_source_file(name);
}

status_code close_sources() {
    reader_sync();
    return close_source_files();
}

}  // namespace tplex
