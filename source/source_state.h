// The source subsystem's state, all of it in one object, `sources`: the
// frames and the depth (the parser holds both by address), the include
// directories, what each frame's long lines were cut into, the files
// opened, the losses counted, and the platform layer's read state. Every
// file of source/ includes this one, which includes nothing of source/.
#ifndef TPLEX_SOURCE_SOURCE_STATE_H
#define TPLEX_SOURCE_SOURCE_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/compiler.h"
#include "base/limits.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex {

namespace platform {

#if defined(_WIN32)
// On Windows the C library's text mode translates (CR LF, 0x1A); the layer
// reads its output in blocks of read_block_size, one slot of static storage
// per stream, as on a POSIX host (the slot's fields are those of the POSIX
// one but the carriage return and 0x1A bookkeeping, which the C library
// does). A stream without a slot (a text from memory, a stream opened
// elsewhere, or all 24 slots taken) is read a character at a time.
inline constexpr std::size_t read_block_size = std::size_t{32} * 1024;
inline constexpr int stream_slot_count = 24;
struct stream_state {
    std::FILE *file;  // null while the slot is free
    std::size_t pos;  // next byte of block to deliver
    std::size_t end;  // bytes of block read
    bool at_end;      // the stream has nothing more to give: end, 0x1A or read error
    bool read_error;  // a read failed: at_end came early
    // Bit 0: the block holds a NUL or a 0xFF; bit 1: the last line was cut.
    unsigned char unusual;
    // 16 bytes past the block's end may be looked at (never delivered).
    unsigned char block[read_block_size + 16];
};

// The streams read a character at a time remember their cut lines here, one
// per stream: an #include inside a cut line reads a file that may cut lines
// of its own before the includer's line goes on. 19 files can be open on the
// source stack at once; the rest is headroom for callers that open streams
// of their own here.
inline constexpr int cut_stream_slots = 24;
// A text read from memory: a stream opened on the null device stands for
// it, and read_line takes its lines from the text.
struct memory_stream {
    std::FILE *file;  // null while free
    const char *text;
    std::size_t length;
    std::size_t pos;
};
inline constexpr int memory_stream_count = 24;
struct host_state {
    unsigned line_facts;  // the line_* flags of the last read_line (platform.h)
    int open_failure;     // why the last open_source failed (a tplex_open_failure)
    int last_used;        // the slot read last
    int memory_open;      // memory streams open
    unsigned long reads_made, read_to_fail;    // the test hook (fail_read_at)
    std::FILE *cut_streams[cut_stream_slots];  // streams whose last line was cut; null: free
    memory_stream memory[memory_stream_count];
    stream_state slots[stream_slot_count];
};
#else
inline constexpr std::size_t read_block_size = std::size_t{32} * 1024;
// 19 files can be open on the source stack at once; the rest is headroom
// for callers that open streams of their own through this layer.
inline constexpr int stream_slot_count = 24;

// The read state of one open stream, in static storage, so opening a file
// allocates nothing.
struct stream_state {
    std::FILE *file;      // null while the slot is free
    std::size_t pos;      // next byte of block to deliver
    std::size_t end;      // bytes of block that may be delivered
    std::size_t next_cr;  // first CR at or after pos, or end when there is none
    bool at_end;          // the file has nothing more to give: end, read error or 0x1A
    bool read_error;      // a read failed: at_end came early
    bool marked_end;      // a 0x1A ended the file with more after it, not told yet
    // Bit 0: the block holds a NUL or a 0xFF, so its lines are searched for
    // them; bit 1: the last line was cut (line_cut), and this one continues
    // it; bit 2: the block holds a carriage return, so lines taken without
    // read_line (line_copy.h) are searched for CR and LF alike, and leave
    // next_cr behind for read_line_from_block to find again.
    unsigned char unusual;
    // 16 bytes past the block's end may be looked at (never delivered), so a
    // line is searched and copied 16 bytes at a time.
    unsigned char block[read_block_size + 16];
};

// Every open stream's read state, and the slot used last (a file is read
// line after line, so it is nearly always the one asked for next).
struct host_state {
    unsigned line_facts;  // the line_* flags of the last read_line (platform.h)
    int open_failure;     // why the last open_source failed (a tplex_open_failure)
    int last_used;
    unsigned long reads_made, read_to_fail;  // the test hook (fail_read_at)
    stream_state slots[stream_slot_count];
};
#endif

}  // namespace platform

// A line longer than line_size - 1 characters arrives in pieces, each
// counted as a line in the frame's line_no. The line reader says when a
// piece continues a cut one; the pieces are noted per frame so that a
// diagnostic can give the file's true line and column.
struct line_pieces {
    std::uint32_t joined;     // pieces read so far that continued a cut piece
    std::uint32_t run_first;  // line_no of the first piece of the last cut line
    std::uint32_t run_last;   // line_no of its last piece read so far
};

// What the lexer dropped or cut without a failure code (tplex_losses), since
// lex_initialise.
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

// The distinct files opened since the stack was created are listed, in the
// order first opened, with the paths their frames had; a file not listed
// because the list was full counts in opened_unlisted.
inline constexpr std::uint32_t opened_files_max = 256;  // TPLEX_OPENED_FILES

// A text read instead of the file at path (tplex_set_memory_source), in
// storage the source subsystem owns; a free entry has a null text.
struct memory_source {
    char path[path_size];
    char *text;
    std::size_t length;
};
inline constexpr int memory_sources_max = TPLEX_MEMORY_SOURCES;

// The paths the last push_source_file tried, in order, each with why it
// failed (the last one tried succeeded when the push did).
struct open_tries {
    std::uint32_t count;
    tplex_open_try tried[TPLEX_OPEN_TRIES];
};
static_assert(TPLEX_OPEN_TRIES >= include_dir_entries, "room for every directory");

struct source_state {
    // 20 frames in one block, allocated by source_stack_create (null before
    // it). Frame 0 never holds a file; the main file is frame 1.
    source_frame *frames;
    // Index of the current frame; 0 when no file is open.
    std::int16_t depth;
    std::int32_t include_dir_count;
    char include_dirs[include_dir_entries][include_dir_size];
    line_pieces frame_pieces[source_frame_count];
    std::uint32_t opened_count;
    std::uint32_t opened_unlisted;
    // Each frame's file's number in opened_files (from 1; 0 when unlisted).
    std::uint16_t frame_opened[source_frame_count];
    char opened_files[opened_files_max][path_size];
    losses_state losses;
    open_tries tries;
    memory_source memory[memory_sources_max];
    std::int32_t memory_count;  // entries with a text
    platform::host_state host;
};
extern TPLEX_INTERNAL source_state sources;

}  // namespace tplex

#endif
