// The table output module's state, in one object, table_output: the byte
// stream (its switches, its sinks, the output offset and the block stack),
// the reference table, the string store, and the file's name, identity and
// tag. The bottom of the module: its other files include this one. Each
// part is moved by its owner: the stream by output_stream.cpp (the framing
// through write_to_file, take_back_file and rewind_offset), the references
// by references.cpp, the store by string_store.cpp, and the rest by
// framing.cpp, which opens, closes and abandons the output.
#ifndef TPLEX_TABLE_OUTPUT_TABLE_STATE_H
#define TPLEX_TABLE_OUTPUT_TABLE_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "table_output/file_identity.h"
#include "tplex/table_output.h"

namespace tplex {

inline constexpr std::uint32_t chunk_size = 10000;  // data bytes of a byte_chunk
inline constexpr std::uint32_t block_stack_size = 100;
inline constexpr std::uint32_t max_references = 50000;
inline constexpr std::size_t output_name_size = 200;  // 199 characters + NUL
inline constexpr std::uint32_t header_word = 60;
inline constexpr std::uint32_t plain_placeholder = 0xA5A5A5A5u;
inline constexpr std::uint32_t string_placeholder = 0x4B4B4B4Bu;

// A link of the string store or of memory output. Chunks are appended,
// never moved or reallocated.
struct byte_chunk {
    byte_chunk *link;  // next chunk, null in the last one
    std::uint32_t used;
    std::uint8_t data[chunk_size];
};

struct output_stream_state {
    // The table file; null when none is open or a failure has closed it, so
    // nothing can reach a closed file.
    std::FILE *file;
    // Bytes written since the stream began (OpenOutput or StartMemoryOutput):
    // the offset of the next byte.
    std::uint32_t offset;
    // Switches from OpenOutput's flags.
    bool align;
    bool hex_text;
    bool drop_newlines;
    bool diagnostics;
    bool literal_backslash;
    // Memory output: on, its chain and its total.
    bool memory;
    byte_chunk *memory_first;
    byte_chunk *memory_current;
    std::uint32_t memory_total;
    // Starting offsets of the open blocks.
    std::uint32_t block_start[block_stack_size];
    std::uint32_t block_depth;
    // TPLEX_OK, or the stream's first failure, which sticks until a new
    // stream begins: after it nothing is written or recorded any more, so an
    // operation made of steps runs them all and returns this at its end.
    status_code status;
};

// One use of a reference: where its placeholder begins.
struct reloc_record {
    reloc_record *next;
    std::uint32_t offset;
};

// One reference id (id n is entry n - 1).
struct relocatable {
    reloc_record *first_use;  // uses in creation order
    reloc_record *last_use;   // so a use is appended without walking the chain
    std::uint32_t target;     // 0: not defined; an offset, or a 1-based string position
    std::uint32_t string_flag;
};

struct string_store {
    byte_chunk *first;    // null before the first OpenOutput and after FreeOutputTables
    byte_chunk *current;  // strings are appended here
    std::uint32_t total;  // bytes of all stored strings, terminators included
};

struct table_output_state {
    output_stream_state stream;  // the bytes, to the table file or to memory
    relocatable *relocatables;   // max_references entries, or null
    std::uint32_t id_count;      // ids handed out: 1 to id_count are valid
    string_store store;
    // An output is open from a successful OpenOutput until CloseOutput
    // succeeds or AbandonOutput; a failure that closes the file leaves it
    // open, so AbandonOutput can still delete the partial file.
    bool open;
    std::uint32_t tag;            // as the header holds it: OpenOutput's tag, or 1 for 0
    char name[output_name_size];  // for AbandonOutput
    file_identity made;           // the file OpenOutput made, the only one AbandonOutput deletes
};

extern table_output_state table_output;

// Sets an out parameter that may be null.
inline void set_out(std::uint32_t *out, std::uint32_t value) {
    if (out != nullptr) *out = value;
}

}  // namespace tplex

#endif
