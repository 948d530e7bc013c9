// The string store: StoreString and AddToStringStore with their escapes,
// and the string table written from the store at close.
#include "table_output/string_store.h"

#include <cstring>

#include "base/memory.h"

namespace tplex {

namespace {

// Refuses a text that no chunk can hold (it and its NUL exceed 10000 bytes)
// with TPLEX_OUT_STRING_TOO_LONG before anything is written or allocated:
// the file stays open and the output usable, since nothing went wrong in it.
bool too_long(const char *text) {
    if (std::strlen(text) < chunk_size) return false;
    tell(output_stream.diagnostics, tm_string_too_long);
    return true;
}

// Copies text into dest with escapes processed; returns the bytes stored,
// terminator included. Never stores more than strlen(text) + 1 bytes.
std::uint32_t copy_escaped(std::uint8_t *dest, const char *text) {
    std::uint32_t n = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        char c = *p;
        if (c == '\\' && !output_stream.literal_backslash) {
            // A backslash just before the terminator is an escape without its
            // second character: stored as an unknown escape ('?'), and the
            // terminator is left to end the loop, so nothing past it is read.
            char next = p[1];
            if (next != '\0') ++p;
            c = next == '"' ? '"' : next == '\'' ? '\'' : next == 'n' ? '\n' : '?';
            if (c == '\n' && output_stream.drop_newlines) continue;
        }
        dest[n++] = static_cast<std::uint8_t>(c);
    }
    dest[n++] = 0;
    return n;
}

}  // namespace

bool prepare_string_store() {
    string_store &store = table_output.store;
    if (store.first == nullptr) {
        store.first = new_chunk();
        if (store.first == nullptr) return false;
    } else {
        release_chunks(store.first->link);
    }
    store.first->link = nullptr;
    store.first->used = 0;
    store.current = store.first;
    store.total = 0;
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

using tplex::output_stream;
using tplex::table_output;

extern "C" {

status_code StoreString(const char *text) {
    if (text == nullptr) text = "";
    if (tplex::too_long(text)) return TPLEX_OUT_STRING_TOO_LONG;
    uint32_t id = 0;
    uint32_t position = 0;
    status_code status = output_stream.align ? AlignOutput(4) : TPLEX_OK;
    if (status == TPLEX_OK) status = AllocateReference(&id);
    if (status == TPLEX_OK) status = CreateReference(id, output_stream.offset);
    if (status == TPLEX_OK) status = WriteUInt32(tplex::string_placeholder);
    if (status == TPLEX_OK) status = AddToStringStore(&position, text);
    if (status == TPLEX_OK) status = SetReferenceTarget(id, position, 1);
    return status;
}

// Each string lies whole in one chunk: a text that does not fit in the rest
// of the current chunk starts a new one (the room test uses the length before
// escapes, which only shorten). A store without chunks gets its first here.
status_code AddToStringStore(uint32_t *out_position, const char *text) {
    tplex::set_out(out_position, 0);
    if (text == nullptr) text = "";
    if (tplex::too_long(text)) return TPLEX_OUT_STRING_TOO_LONG;
    tplex::string_store &store = table_output.store;
    uint32_t needed = static_cast<uint32_t>(std::strlen(text)) + 1;
    auto no_room = [] { return tplex::fail_output(tplex::tm_no_memory_chunk); };
    // Positions are 32 bits wide: a string that would carry the total past
    // them fails as a store that can take no more.
    if (needed > tplex::max_offset - store.total) return no_room();
    if (store.current == nullptr || needed > tplex::chunk_size - store.current->used) {
        tplex::byte_chunk *chunk = tplex::new_chunk();
        if (chunk == nullptr) return no_room();
        (store.current == nullptr ? store.first : store.current->link) = chunk;
        store.current = chunk;
    }
    uint32_t start = store.total;
    uint32_t stored = tplex::copy_escaped(store.current->data + store.current->used, text);
    store.current->used += stored;
    store.total += stored;
    tplex::set_out(out_position, start + 1);
    return TPLEX_OK;
}

}  // extern "C"
