// The string store: StoreString and AddToStringStore with their escapes,
// and the string table written from the store at close.
#include "table_output/string_store.h"

#include <cstring>

#include "base/memory.h"
#include "table_output/output_stream.h"

namespace tplex {

namespace {

// Refuses a text that no chunk can hold (it and its NUL exceed 10000 bytes)
// with TPLEX_OUT_STRING_TOO_LONG before anything is written or allocated:
// the file stays open and the output usable, since nothing went wrong in it.
bool too_long(const char *text) {
    if (std::strlen(text) < chunk_size) return false;
    tell(table_output.stream.diagnostics, tm_string_too_long);
    return true;
}

// Copies text into dest with escapes processed; returns the bytes stored,
// terminator included. Never stores more than strlen(text) + 1 bytes.
std::uint32_t copy_escaped(std::uint8_t *dest, const char *text) {
    std::uint32_t n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        char c = *p;
        if (c == '\\' && !table_output.stream.literal_backslash) {
            // A backslash just before the terminator is an escape without its
            // second character: stored as an unknown escape ('?'), and the
            // terminator is left to end the loop, so nothing past it is read.
            char next = p[1];
            if (next != '\0') ++p;
            c = next == '"' ? '"' : next == '\'' ? '\'' : next == 'n' ? '\n' : '?';
            if (c == '\n' && table_output.stream.drop_newlines) continue;
        }
        dest[n++] = static_cast<std::uint8_t>(c);
    }
    dest[n++] = 0;
    return n;
}

// Appends text (not too long), escapes processed, to the store and gives
// its 1-based position; fails the output when the store can take no more.
// Each string lies whole in one chunk: a text that does not fit in the rest
// of the current chunk starts a new one (the room test uses the length
// before escapes, which only shorten). A store without chunks gets its
// first here.
status_code append_string(std::uint32_t *out_position, const char *text) {
    std::uint32_t needed = static_cast<std::uint32_t>(std::strlen(text)) + 1;
    // Positions are 32 bits wide: a string that would carry the total past
    // them fails as a store that can take no more.
    if (needed > max_offset - table_output.store.total) return fail_output(tm_no_memory_chunk);
    if (table_output.store.current == nullptr ||
        needed > chunk_size - table_output.store.current->used) {
        byte_chunk *chunk = new_chunk();
        if (chunk == nullptr) return fail_output(tm_no_memory_chunk);
        (table_output.store.current == nullptr ? table_output.store.first
                                               : table_output.store.current->link) = chunk;
        table_output.store.current = chunk;
    }
    std::uint32_t start = table_output.store.total;
    std::uint32_t stored =
        copy_escaped(table_output.store.current->data + table_output.store.current->used, text);
    table_output.store.current->used += stored;
    table_output.store.total += stored;
    set_out(out_position, start + 1);
    return TPLEX_OK;
}

}  // namespace

bool prepare_string_store() {
    if (table_output.store.first == nullptr) {
        table_output.store.first = new_chunk();
        if (table_output.store.first == nullptr) return false;
    } else {
        release_chunks(table_output.store.first->link);
    }
    table_output.store.first->link = nullptr;
    table_output.store.first->used = 0;
    table_output.store.current = table_output.store.first;
    table_output.store.total = 0;
    return true;
}

void release_string_store() {
    release_chunks(table_output.store.first);
    table_output.store = string_store{};
}

void write_string_table() {
    std::uint32_t written = 0;
    for (const byte_chunk *chunk = table_output.store.first;
         written < table_output.store.total && !output_failed(); chunk = chunk->link) {
        if (chunk == nullptr) {
            fail_output(tm_string_table_damaged);
            return;
        }
        for (std::uint32_t i = 0; i < chunk->used; ++i) PutByte(chunk->data[i]);
        written += chunk->used;
    }
}

}  // namespace tplex

extern "C" {

// A text too long is refused before anything is written; the store step
// then takes it without a second test.
status_code StoreString(const char *text) {
    if (text == nullptr) text = "";
    if (tplex::too_long(text)) return TPLEX_OUT_STRING_TOO_LONG;
    uint32_t id = 0;
    uint32_t position = 0;
    status_code status = tplex::table_output.stream.align ? AlignOutput(4) : TPLEX_OK;
    if (status == TPLEX_OK) status = AllocateReference(&id);
    if (status == TPLEX_OK) status = CreateReference(id, tplex::table_output.stream.offset);
    if (status == TPLEX_OK) status = WriteUInt32(tplex::string_placeholder);
    if (status == TPLEX_OK) status = tplex::append_string(&position, text);
    if (status == TPLEX_OK) status = SetReferenceTarget(id, position, 1);
    return status;
}

status_code AddToStringStore(uint32_t *out_position, const char *text) {
    tplex::set_out(out_position, 0);
    if (text == nullptr) text = "";
    if (tplex::too_long(text)) return TPLEX_OUT_STRING_TOO_LONG;
    return tplex::append_string(out_position, text);
}

}  // extern "C"
