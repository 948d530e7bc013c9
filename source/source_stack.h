// The stack of open source files and the include directory list, kept in
// sources (source_state.h): the frames, the depth and the list. The
// character source above it reads the frames and keeps each frame's read
// position.
#ifndef TPLEX_SOURCE_SOURCE_STACK_H
#define TPLEX_SOURCE_SOURCE_STACK_H

#include <cstdint>

#include "source/line_copy.h"
#include "source/losses.h"
#include "source/platform.h"
#include "source/source_state.h"

namespace tplex {

// A frame's line number before its file's first line: all ones, so the
// line number plus one, as diagnostics print it, is 0.
inline constexpr std::uint32_t no_line_yet = 0xFFFFFFFFu;

// Allocates the frames, each without a file, with an empty path and line
// and no line yet. 0 or TPLEX_MALLOC_FAILED.
status_code source_stack_create();
// Closes every file left open and releases the frames.
void source_stack_destroy();
// Depth 0 and no include directories; the frames are left as they are.
void source_stack_reset();

// True for a drive path ("D:\x...", longer than 4 characters), a name that
// begins with a backslash, and on a POSIX host a name that begins with "/".
bool is_absolute_path(const char *name);

// Pushes a frame for the file. The new source depth, or
// TPLEX_TOO_MANY_INCLUDE_LEVELS, TPLEX_CANNOT_OPEN_SOURCE,
// TPLEX_NO_INCLUDE_DIRS (and TPLEX_NULL_FILENAME, TPLEX_NOT_INITIALISED)
// with the stack as it was. (Readers open through the character source's
// enter_source_file, which keeps its cursor right.)
status_code push_source_file(const char *name);
// The number in the list of opened files of the file frame depth holds (0
// when unlisted or out of range), and the path listed under a number ("" for
// none).
std::uint16_t opened_number(int depth);
const char *opened_path(std::uint32_t number);
// The texts read instead of files (tplex_set_memory_source and the rest).
status_code set_memory_source(const char *path, const char *text, std::size_t length);
status_code remove_memory_source(const char *path);
status_code clear_memory_sources();
// The paths the last push_source_file tried, with their reasons.
const open_tries &last_open_tries();
// Closes every open file, frames 19 down to 1. 0 or TPLEX_CLOSE_FAILED.
status_code close_source_files();
// Appends a directory to the search list. 0, TPLEX_TOO_MANY_INCLUDE_DIRS or
// TPLEX_BAD_DIRECTORY_NAME.
status_code add_search_dir(const char *dir);

// Hands the platform's line_* facts of the read of frame f to the losses
// (out of line: one test a line on the way here).
void note_read_facts(const source_frame &f);

// A line longer than line_size - 1 characters arrives in pieces, each
// counted as a line in the frame's line_no. The line reader says when a
// piece continues a cut one (note_read_facts, off the per-line path); the
// pieces are noted per frame in sources.frame_pieces, so that a diagnostic
// can give the file's true line and column.
// The frame's piece f.line_no continues a cut piece: counts it.
void note_joined_piece(const source_frame &f);

// Where a read position of a frame's current piece stands in the file: the
// true line (1 for the first, 0 before any) and the column (1 for the
// line's first character).
struct true_position {
    std::uint32_t line;
    std::uint32_t column;
};
true_position frame_true_position(const source_frame &f, std::uint32_t read_pos);

// Counts the line that a read_frame_line of the frame's file gave (r):
// false at the end of its file, the frame then unchanged. What the line
// held besides its characters (a piece of a long line, a NUL byte, a byte
// 0xFF, a read error) is noted out of line: one test a line.
inline bool count_frame_line(source_frame &f, platform::frame_read r) {
    if (r == platform::no_line_read) {
        if (sources.host.line_facts != 0) note_read_facts(f);  // a read error
        return false;
    }
    ++f.line_no;
    if (r != platform::ordinary_line_read && sources.host.line_facts != 0) note_read_facts(f);
    return true;
}
// The last read of a frame's line that gave no line met a read error.
inline bool read_failed() {
    return (sources.host.line_facts & platform::line_read_error) != 0;
}
// The frames and the depth as the folders above reach them: the block (null
// before source_stack_create), the depth and its address (the parser holds
// both addresses, from sc_lex_setup), and frame depth of the block (0 to 19,
// while the block exists).
inline source_frame *source_frames() {
    return sources.frames;
}
inline std::int16_t *source_depth_address() {
    return &sources.depth;
}
inline std::int16_t source_depth() {
    return sources.depth;
}
inline source_frame &source_frame_at(int depth) {
    return sources.frames[depth];
}
// How many distinct files are listed as opened (tplex_files_opened), and in
// *unlisted (may be null) the opens the full list could not take.
std::uint32_t files_listed(std::uint32_t *unlisted);

// The frame being read, or null when no file is open (or the depth has been
// set out of range through the parser's address). This is the one rule for
// the current frame.
inline source_frame *current_source_frame() {
    if (sources.frames == nullptr || sources.depth < 1 || sources.depth > max_source_depth)
        return nullptr;
    return &sources.frames[sources.depth];
}
// Closes the current frame's file (its end was reached) and returns to the
// frame below: that frame, or null when no file is left open.
source_frame *pop_source_file();

}  // namespace tplex

#endif
