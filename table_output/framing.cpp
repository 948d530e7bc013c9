// The table file's framing: OpenOutput creates the file and writes the
// provisional header, CloseOutput appends the string and relocation tables
// and rewrites the header, AbandonOutput deletes the file it made.
#include <cstdio>
#include <cstring>

#include "table_output/output_stream.h"
#include "table_output/references.h"
#include "table_output/string_store.h"

namespace tplex {

namespace {

// The "can't open" refusal, told by the flags of this call.
status_code refuse_open(bool diagnostics, const char *name) {
    tell(diagnostics, tm_cannot_open, name);
    return TPLEX_OUT_CANNOT_OPEN;
}

// Flushes, seeks to the start and writes tag, length and R over the
// provisional header; in hex text mode the first 12 items have a fixed text
// length, so this rewrites them in place. Closes the file either way.
void rewrite_header(std::uint32_t r) {
    if (output_failed()) return;
    // Buffered bytes meet a full disk only here: report it, never success.
    if (std::fflush(table_output.stream.file) != 0) {
        fail_write();
        return;
    }
    std::uint32_t length = table_output.stream.offset;
    rewind_offset();
    int result = std::fseek(table_output.stream.file, 0, SEEK_SET);
    if (result != 0) {
        fail_output(tm_seek_failed, result);  // told always, on standard output
        return;
    }
    WriteUInt32(table_output.tag);
    WriteUInt32(length);
    WriteUInt32(r);
    if (output_failed()) return;
    if (std::fflush(table_output.stream.file) != 0) {
        fail_write();
        return;
    }
    std::FILE *file = take_back_file();
    if (std::fclose(file) != 0) fail_write();  // the file is closed already
}

}  // namespace

}  // namespace tplex

extern "C" {

// Refusals come before anything changes, so an output whose file is still
// open keeps its switches and remembered name. Choices made here:
// - an output whose file is still open is neither closed nor replaced: the
//   new one is refused; an output whose file a failure already closed is
//   simply replaced (its partial file stays, as AbandonOutput was not asked);
// - a name of more than 199 characters is refused rather than cut, so the
//   remembered name is always the file's real name.
status_code OpenOutput(const char *name, uint32_t flags, uint32_t tag) {
    bool diagnostics = (flags & TPLEX_OUT_DIAGNOSTICS) != 0;
    if (tplex::table_output.stream.file != nullptr || name == nullptr ||
        std::strlen(name) >= tplex::output_name_size) {
        return tplex::refuse_open(diagnostics, name != nullptr ? name : "");
    }
    StopMemoryOutput();  // the table file's bytes belong in the file
    tplex::release_file_identity(tplex::table_output.made);  // an output replaced lets its file go
    tplex::set_output_switches(flags);
    tplex::table_output.open = false;
    tplex::table_output.tag = tag != 0 ? tag : 1;
    std::strcpy(tplex::table_output.name, name);

    tplex::write_to_file(std::fopen(name, tplex::table_output.stream.hex_text ? "w+" : "w+b"));
    if (tplex::table_output.stream.file == nullptr) return tplex::refuse_open(diagnostics, name);
    tplex::table_output.made = tplex::identify_open_file(tplex::table_output.stream.file);
    tplex::begin_stream();
    // The file exists before the tables: after these failures it stays, empty,
    // and no output is open that could abandon it, so it is not held either.
    if (!tplex::prepare_string_store()) {
        tplex::release_file_identity(tplex::table_output.made);
        return tplex::fail_output(tplex::tm_no_memory_strings);
    }
    if (!tplex::prepare_references()) {
        tplex::release_file_identity(tplex::table_output.made);
        return tplex::fail_output(tplex::tm_no_memory_relocatables);
    }
    tplex::table_output.open = true;
    WriteUInt32(tplex::table_output.tag);
    for (int i = 0; i < 3; ++i) WriteUInt32(tplex::header_word);
    return tplex::table_output.stream.status;
}

// Strings, relocations, header. Closing nothing is TPLEX_OUT_NOT_OPEN rather
// than bytes sent nowhere; an output whose file a failure closed stays failed
// and answers TPLEX_OUT_WRITE_FAILED, as it always has.
status_code CloseOutput(void) {
    if (!tplex::table_output.open) return TPLEX_OUT_NOT_OPEN;
    if (tplex::table_output.stream.file == nullptr)
        return TPLEX_OUT_WRITE_FAILED;  // closed by a failure
    tplex::fill_to(4);
    uint32_t s = tplex::table_output.stream.offset;
    tplex::write_string_table();
    tplex::fill_to(4, 0x00);
    uint32_t r = tplex::table_output.stream.offset;
    tplex::write_relocation_table(s, r);
    tplex::rewrite_header(r);
    if (!tplex::output_failed()) {
        tplex::table_output.open = false;
        tplex::release_file_identity(tplex::table_output.made);  // closed for good
    }
    return tplex::table_output.stream.status;
}

status_code AbandonOutput(uint32_t free_tables) {
    if (!tplex::table_output.open) return TPLEX_OUT_NOT_OPEN;
    tplex::close_output_file();  // does nothing when a failure already closed it
    // By name, but only the file this output made: the name may be a link,
    // a device or a FIFO, or another file may have taken it since.
    tplex::remove_if_same_file(tplex::table_output.name, tplex::table_output.made);
    tplex::table_output.open = false;
    if (free_tables != 0) FreeOutputTables();
    return TPLEX_OK;
}

status_code FreeOutputTables(void) {
    // The output file is not touched: an output still being written goes
    // on without the references and strings made so far. Later ones cannot
    // reach the freed tables: with no table no id is handed out, and a
    // string gets a new first chunk.
    tplex::release_string_store();
    tplex::release_references();
    return TPLEX_OK;
}

}  // extern "C"
