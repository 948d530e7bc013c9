// The only code that touches the host's file API. On Windows it passes
// straight to the C library; on a POSIX host it gives the same observable
// behaviour: text-mode reading (CR LF arrives as LF, a byte 0x1A ends the
// file) and backslashes turned into forward slashes at the moment of opening.
#ifndef TPLEX_SOURCE_PLATFORM_H
#define TPLEX_SOURCE_PLATFORM_H

#include <cstddef>
#include <cstdio>

#include "source/source_state.h"

namespace tplex::platform {

// Opens a source file for reading in text mode. Null when it cannot, and
// with regular_only (an included file) when it is no regular file: a FIFO
// or a device named by an #include would wait for a writer or never end,
// where the main file may be a pipe the caller set up. When null, the
// reason (a tplex_open_failure) is in sources.host.open_failure.
std::FILE *open_source(const char *path, bool regular_only = false);
// The reason the system's errno gives for a failed open.
int open_failure_of(int error);
// Opens a stream that reads the text of length bytes (kept alive by the
// caller while the stream is open) as open_source reads a file. Null when
// no stream is left.
std::FILE *open_memory(const char *text, std::size_t length);
// Closes a stream opened by open_source: 0, or non-zero when the close
// reported an error (the stream is gone either way).
int close_source(std::FILE *file);
// What the last read_line call saw besides the characters, kept in
// sources.host.line_facts: a bit set of the line_* flags below, 0 for an
// ordinary line (and set on false too: line_read_error, or 0). Kept apart
// from the call, so that an ordinary line costs a store and the caller one
// test.
enum : unsigned {
    line_cut = 1,           // the line filled the buffer before its line feed: a piece
    line_continues = 16,    // the line is the rest of the last, which was cut
    line_has_nul = 2,       // a NUL byte among the characters (the text ends at it)
    line_has_end_byte = 4,  // a byte 0xFF among the characters
    line_read_error = 8,    // reading failed: the file ends here
    line_end_mark = 32,     // a byte 0x1A ended the file, with more after it (set on false)
};

// Reads the next line into line: at most capacity - 1 characters after
// translation, stopping after a line feed (which is kept), NUL-terminated.
// False when no character could be read (end of file or a read error); the
// line is then left as it was. Sets the line facts.
// A null file reads as an empty file.
bool read_line(std::FILE *file, char *line, std::size_t capacity);

#ifdef TPLEX_ALLOC_HOOK
// Test builds only, beside the allocation hook (base/memory.h): read_line
// call number n (counting from 1 after the call) meets a read error, and its
// stream reads nothing more; 0 switches it off. Returns the calls made
// since the last call.
unsigned long fail_read_at(unsigned long n);
// The read_line call to fail is this one.
bool read_fails_now();
#endif

}  // namespace tplex::platform

#endif
