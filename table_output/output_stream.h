// The table output byte stream, table_output.stream: its switches, its sinks
// (raw file, hex text file, memory chunks), the output offset and the block
// stack. The writers themselves are the C operations of tplex/table_output.h.
#ifndef TPLEX_TABLE_OUTPUT_OUTPUT_STREAM_H
#define TPLEX_TABLE_OUTPUT_OUTPUT_STREAM_H

#include <cstdint>
#include <cstdio>

#include "base/compiler.h"
#include "table_output/table_state.h"
#include "tplex/table_output.h"

namespace tplex {

inline constexpr std::uint8_t fill_byte = 0x3C;  // alignment and block fill
// The last offset a byte can reach. Offsets, the table's length and every
// position it records are 32 bits wide, so a byte that would carry the
// offset past this fails as its sink's own failure instead of wrapping to 0:
// TPLEX_OUT_WRITE_FAILED for the table file (closing it, as any failed write
// does), TPLEX_OUT_NO_MEMORY_CHUNK for a memory image (the byte is lost).
inline constexpr std::uint32_t max_offset = 0xFFFFFFFFu;

// Sets the five switches of OpenOutput's flags word.
void set_output_switches(std::uint32_t flags);
// Starts a new byte stream at offset 0 with no failure; open blocks stay open.
void begin_stream();
// The table output's messages, each once: X(name, status code, where it
// goes, printf format). A message goes on standard error when diagnostics
// are on, but the seek failure always on standard output.
#define TPLEX_TABLE_MESSAGES(X)                                                                   \
    X(tm_cannot_open, TPLEX_OUT_CANNOT_OPEN, on_stderr, "sg_TableOutput: can't open '%s'\n")      \
    X(tm_seek_failed, TPLEX_OUT_SEEK_FAILED, on_stdout,                                           \
      "sg_TableOutput: File seek failed - error = %d\n")                                          \
    X(tm_write_failed, TPLEX_OUT_WRITE_FAILED, on_stderr,                                         \
      "sg_TableOutput: Fatal erorr: Write byte error\n")                                          \
    X(tm_no_memory_strings, TPLEX_OUT_NO_MEMORY_TABLES, on_stderr,                                \
      "sg_TableOutput: Failed to malloc StringStore\n")                                           \
    X(tm_no_memory_relocatables, TPLEX_OUT_NO_MEMORY_TABLES, on_stderr,                           \
      "sg_TableOutput: Failed to malloc relocatables\n")                                          \
    X(tm_unused_reference, TPLEX_OUT_UNUSED_REFERENCE, on_stderr,                                 \
      "sg_TableOutput: Relocatable with no references %d\n")                                      \
    X(tm_undefined_reference, TPLEX_OUT_UNDEFINED_REFERENCE, on_stderr,                           \
      "sg_TableOutput: Relocatable with no definition\n")                                         \
    X(tm_out_of_range, TPLEX_OUT_OUT_OF_RANGE, on_stderr,                                         \
      "sg_TableOutput: Relocatable out of range\n")                                               \
    X(tm_too_many_references, TPLEX_OUT_TOO_MANY_REFERENCES, on_stderr,                           \
      "sg_TableOutput (StoreString): Failed to allocate reference\n")                             \
    X(tm_bad_use_id, TPLEX_OUT_BAD_USE_ID, on_stderr,                                             \
      "sg_TableOutput: Illegal cross reference id %d\n")                                          \
    X(tm_no_memory_reloc, TPLEX_OUT_NO_MEMORY_RELOC, on_stderr,                                   \
      "sg_TableOutput (CreateReference): Failed to malloc reloc record\n")                        \
    X(tm_bad_target_id, TPLEX_OUT_BAD_TARGET_ID, on_stderr,                                       \
      "sg_TableOutput: Illegal cross reference id %d\n")                                          \
    X(tm_double_definition, TPLEX_OUT_DOUBLE_DEFINITION, on_stderr,                               \
      "sg_TableOutput: Double definition of reference %d\n")                                      \
    X(tm_string_too_long, TPLEX_OK, on_stderr, "sg_TableOutput (StoreString): String too long\n") \
    X(tm_string_table_damaged, TPLEX_OUT_STRING_TABLE_DAMAGED, on_stderr,                         \
      "sg_TableOutput: String table integrity damaged\n")                                         \
    X(tm_no_memory_chunk, TPLEX_OUT_NO_MEMORY_CHUNK, on_stderr,                                   \
      "sg_TableOutput (StoreString): Failed to malloc StringStore\n")

enum table_message : std::uint8_t {
#define TPLEX_TABLE_MESSAGE_NAME(name, code, where, text) name,
    TPLEX_TABLE_MESSAGES(TPLEX_TABLE_MESSAGE_NAME)
#undef TPLEX_TABLE_MESSAGE_NAME
};

// (m is a table_message passed as an int: va_start must name a parameter
// whose type argument promotion leaves as it is.)
// The one way out for the table output's messages: m with its arguments,
// where the list says, when shown (the diagnostics switch, unless a call's
// own flags decide). A failure (a code other than TPLEX_OK) is not made here.
void tell(bool shown, int m, ...);
// Closes the table file, if still open; later bytes then fail to reach it.
void close_output_file();
// The framing's moves of the stream: the table file bytes go to from now,
// the file taken back (to be closed by the caller), and the offset set back
// to 0 to rewrite the header in place.
inline void write_to_file(std::FILE *file) {
    table_output.stream.file = file;
}
inline std::FILE *take_back_file() {
    std::FILE *file = table_output.stream.file;
    table_output.stream.file = nullptr;
    return file;
}
inline void rewind_offset() {
    table_output.stream.offset = 0;
}

inline bool output_failed() {
    return table_output.stream.status != TPLEX_OK;
}
// What an operation that writes bytes returns: TPLEX_OK while the stream
// stands. Once it has failed, in this call or in an earlier one (and then
// the call wrote nothing), TPLEX_OUT_WRITE_FAILED while the memory switch is
// off, as the table file a failure closed takes no byte; a memory image's
// own first failure while it is on. So a writer needs no test of its own
// before its bytes: PutByte and fill_to write nothing on a failed stream.
status_code stream_answer();
// Makes code the stream's failure unless it failed before; returns code.
status_code fail_stream(status_code code);
// The failure of the table output: closes the file, tells message m (with
// its arguments) and fails the stream with m's code.
status_code fail_output(int m, ...);
// Fails the output with TPLEX_OUT_WRITE_FAILED and its message.
status_code fail_write();
// Writes fill bytes until the offset is a multiple of boundary (or the
// stream fails).
void fill_to(std::uint32_t boundary, std::uint8_t fill = fill_byte);
// A new empty chunk from mem_alloc, or null.
byte_chunk *new_chunk();
// Releases a chain of chunks from its first.
void release_chunks(byte_chunk *first);

}  // namespace tplex

#endif
