// The table output byte stream: PutByte and its sinks, the little-endian
// writers, alignment, blocks and memory output.
#include "table_output/output_stream.h"

#include <cstdarg>
#include <cstring>

#include "base/memory.h"

namespace tplex {

void set_output_switches(std::uint32_t flags) {
    table_output.stream.align = (flags & TPLEX_OUT_ALIGN) != 0;
    table_output.stream.hex_text = (flags & TPLEX_OUT_HEX_TEXT) != 0;
    table_output.stream.drop_newlines = (flags & TPLEX_OUT_DROP_NEWLINES) != 0;
    table_output.stream.diagnostics = (flags & TPLEX_OUT_DIAGNOSTICS) != 0;
    table_output.stream.literal_backslash = (flags & TPLEX_OUT_LITERAL_BACKSLASH) != 0;
}

// The block stack is left as it is: the caller balances BeginBlock and
// EndBlock within one output.
void begin_stream() {
    table_output.stream.offset = 0;
    table_output.stream.status = TPLEX_OK;
}

namespace {

enum message_place : std::uint8_t { on_stderr, on_stdout };

struct table_message_row {
    status_code code;
    message_place where;
    const char *format;
};

constexpr table_message_row table_messages[] = {
#define TPLEX_TABLE_MESSAGE_ROW(name, code, where, text) {code, where, text},
    TPLEX_TABLE_MESSAGES(TPLEX_TABLE_MESSAGE_ROW)
#undef TPLEX_TABLE_MESSAGE_ROW
};

void tell_list(bool shown, int m, va_list args) {
    const table_message_row &row = table_messages[m];
    if (row.where == on_stdout) {  // always, whatever the switches say
        std::vprintf(row.format, args);
        std::fflush(stdout);
    } else if (shown) {
        std::vfprintf(stderr, row.format, args);
    }
}

}  // namespace

void tell(bool shown, int m, ...) {
    va_list args;
    va_start(args, m);
    tell_list(shown, m, args);
    va_end(args);
}

void close_output_file() {
    if (table_output.stream.file == nullptr) return;
    std::fclose(table_output.stream.file);
    table_output.stream.file = nullptr;
}

// A byte that fails the table file fails the stream with
// TPLEX_OUT_WRITE_FAILED, and one that fails a memory image with the
// image's failure: the answer is the same whether the failure is new or old.
status_code stream_answer() {
    return table_output.stream.memory || !output_failed() ? table_output.stream.status
                                                          : TPLEX_OUT_WRITE_FAILED;
}

status_code fail_stream(status_code code) {
    if (table_output.stream.status == TPLEX_OK) table_output.stream.status = code;
    return code;
}

status_code fail_output(int m, ...) {
    close_output_file();
    va_list args;
    va_start(args, m);
    tell_list(table_output.stream.diagnostics, m, args);
    va_end(args);
    return fail_stream(table_messages[m].code);
}

status_code fail_write() {
    return fail_output(tm_write_failed);
}

void fill_to(std::uint32_t boundary, std::uint8_t fill) {
    // Ends: every PutByte either advances the offset or fails the stream.
    while (table_output.stream.offset % boundary != 0 && !output_failed()) PutByte(fill);
}

byte_chunk *new_chunk() {
    auto *chunk = static_cast<byte_chunk *>(mem_alloc(sizeof(byte_chunk)));
    if (chunk == nullptr) return nullptr;
    chunk->link = nullptr;
    chunk->used = 0;
    return chunk;
}

void release_chunks(byte_chunk *first) {
    while (first != nullptr) {
        byte_chunk *next = first->link;
        mem_free(first);
        first = next;
    }
}

namespace {

// The file sink. In hex text mode every item but the first is preceded by
// ",", and every sixteenth also by a line break, so the text of bytes 0 to 11
// has a fixed length and the header can be rewritten in place. Text write
// failures are detected like raw ones, so a full disk never passes silently.
status_code put_file_byte(std::uint8_t b) {
    // No file open for writing: the byte fails the stream, with no message.
    if (table_output.stream.file == nullptr) return fail_stream(TPLEX_OUT_WRITE_FAILED);
    if (table_output.stream.offset == max_offset) return fail_write();  // see max_offset
    if (!table_output.stream.hex_text) {
        if (std::fputc(b, table_output.stream.file) == EOF) return fail_write();
    } else {
        const char *separator = table_output.stream.offset == 0        ? ""
                                : table_output.stream.offset % 16 == 0 ? ",\n"
                                                                       : ",";
        if (std::fprintf(table_output.stream.file, "%s 0x%02x", separator,
                         static_cast<unsigned>(b)) < 0) {
            return fail_write();
        }
    }
    ++table_output.stream.offset;
    return TPLEX_OK;
}

// The memory sink: appends, starting a new chunk when the current one is
// full. A failed allocation loses the byte and leaves the offset; nothing is
// closed, but the image fails: a later byte would land one place too early.
status_code put_memory_byte(std::uint8_t b) {
    if (table_output.stream.offset == max_offset)
        return fail_stream(TPLEX_OUT_NO_MEMORY_CHUNK);  // no more room
    byte_chunk *chunk = table_output.stream.memory_current;
    if (chunk->used == chunk_size) {
        byte_chunk *next = new_chunk();
        if (next == nullptr) return fail_stream(TPLEX_OUT_NO_MEMORY_CHUNK);
        chunk->link = next;
        table_output.stream.memory_current = chunk = next;
    }
    chunk->data[chunk->used++] = b;
    ++table_output.stream.memory_total;
    // Memory output is a stream of its own, so its bytes count: alignment
    // and blocks then work within the image (see StartMemoryOutput).
    ++table_output.stream.offset;
    return TPLEX_OK;
}

// Writes the low `bytes` bytes of v, lowest first, after filling to `align`
// when the alignment switch is on.
status_code write_le(std::uint32_t v, int bytes, std::uint32_t align) {
    if (table_output.stream.align && align > 1) fill_to(align);
    for (int i = 0; i < bytes; ++i) PutByte(static_cast<std::uint8_t>(v >> (8 * i)));
    return stream_answer();
}

}  // namespace

}  // namespace tplex

extern "C" {

// Every byte of the module comes this way, so none is written once the
// stream has failed.
status_code PutByte(uint8_t b) {
    if (tplex::output_failed()) return tplex::stream_answer();
    return tplex::table_output.stream.memory ? tplex::put_memory_byte(b) : tplex::put_file_byte(b);
}

status_code WriteInt8(int8_t v) {
    return tplex::write_le(static_cast<uint8_t>(v), 1, 1);
}
status_code WriteUInt8(uint8_t v) {
    return tplex::write_le(v, 1, 1);
}
status_code WriteInt16(int16_t v) {
    return tplex::write_le(static_cast<uint16_t>(v), 2, 2);
}
status_code WriteUInt16(uint16_t v) {
    return tplex::write_le(v, 2, 2);
}
status_code WriteInt32(int32_t v) {
    return tplex::write_le(static_cast<uint32_t>(v), 4, 4);
}
status_code WriteUInt32(uint32_t v) {
    return tplex::write_le(v, 4, 4);
}

status_code AlignOutput(uint32_t boundary) {
    tplex::fill_to(boundary == 2 ? 2 : 4);
    return tplex::stream_answer();
}

status_code BeginBlock(void) {
    if (tplex::table_output.stream.block_depth == tplex::block_stack_size)
        return TPLEX_OUT_TOO_MANY_BLOCKS;
    tplex::table_output.stream.block_start[tplex::table_output.stream.block_depth++] =
        tplex::table_output.stream.offset;
    return TPLEX_OK;
}

// Fills the block to a multiple of its step: 4 below 4 bytes, 8 from 4 to 7,
// 16 from 8 on; measured from the block's start, whatever the switches. The
// block is closed even on a failed stream, so the stack stays balanced.
status_code EndBlock(void) {
    if (tplex::table_output.stream.block_depth == 0) return TPLEX_OUT_NO_OPEN_BLOCK;
    uint32_t length =
        tplex::table_output.stream.offset -
        tplex::table_output.stream.block_start[--tplex::table_output.stream.block_depth];
    uint32_t step = length < 4 ? 4 : length < 8 ? 8 : 16;
    for (; length % step != 0 && !tplex::output_failed(); ++length) PutByte(tplex::fill_byte);
    return tplex::stream_answer();
}

// Memory output is chosen by this call, not by OpenOutput's flags, and never
// runs beside a table file: positions recorded for the file could otherwise
// point at bytes that went to memory.
status_code StartMemoryOutput(void) {
    if (tplex::table_output.stream.file != nullptr) return TPLEX_OUT_CANNOT_OPEN;
    // Allocate before releasing, so a failure keeps the earlier image.
    tplex::byte_chunk *first = tplex::new_chunk();
    if (first == nullptr) return TPLEX_OUT_NO_MEMORY_CHUNK;
    tplex::release_chunks(tplex::table_output.stream.memory_first);
    tplex::table_output.stream.memory_first = tplex::table_output.stream.memory_current = first;
    tplex::table_output.stream.memory_total = 0;
    tplex::table_output.stream.memory = true;
    tplex::begin_stream();
    tplex::table_output.stream.block_depth = 0;  // an image is a stream of its own
    return TPLEX_OK;
}

status_code StopMemoryOutput(void) {
    tplex::table_output.stream.memory = false;
    return TPLEX_OK;
}

uint32_t MemoryOutputSize(void) {
    return tplex::table_output.stream.memory_total;
}

uint32_t CopyMemoryOutput(uint8_t *buffer, uint32_t size) {
    uint32_t copied = 0;
    for (const tplex::byte_chunk *chunk = tplex::table_output.stream.memory_first;
         chunk != nullptr && copied < size; chunk = chunk->link) {
        uint32_t part = chunk->used < size - copied ? chunk->used : size - copied;
        std::memcpy(buffer + copied, chunk->data, part);
        copied += part;
    }
    return copied;
}

status_code FreeMemoryOutput(void) {
    tplex::release_chunks(tplex::table_output.stream.memory_first);
    tplex::table_output.stream.memory_first = tplex::table_output.stream.memory_current = nullptr;
    tplex::table_output.stream.memory_total = 0;
    tplex::table_output.stream.memory = false;
    return TPLEX_OK;
}

}  // extern "C"
