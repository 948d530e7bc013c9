// The C functions of tplex/services.h, in the static archive only (nothing
// here is exported from the shared library): each hands its call to the
// subsystem that owns it, mostly in services/ (the file name rules, plain C
// functions already, are defined in services/file_names.cpp).
#include <cstring>

#include "dict/listing.h"
#include "errors/messages.h"
#include "scan/pass_facts.h"
#include "scan/preprocessor.h"
#include "scan/reader.h"
#include "services/declarations.h"
#include "services/string_arg.h"
#include "source/losses.h"
#include "source/source_stack.h"
#include "tplex/services.h"

extern "C" {

status_code add_include_dir(const char *dir) {
    return tplex::add_search_dir(dir);
}

status_code make_label(uint16_t number, int16_t code, uint8_t mode) {
    return tplex::label_ident(number, code, mode);
}

status_code parse_string(char *out, uint8_t mode) {
    return tplex::read_string_arg(out, mode);
}

void dict_list(uint8_t all) {
    tplex::list_dictionary(all, 1);
}

void tplex_dict_list(uint8_t all, int pause) {
    tplex::list_dictionary(all, pause == 2 ? 2 : pause != 0 ? 1 : 0);
}

int32_t tplex_open_regions(tplex_place *places, int32_t capacity) {
    return tplex::open_regions(places, capacity);
}

uint32_t tplex_comments_past_file_end(tplex_place *ended, uint32_t *opened_line) {
    return tplex::comments_past_file_end(ended, opened_line);
}

uint32_t tplex_strings_past_file_end(tplex_place *ended, uint32_t *opened_line) {
    return tplex::strings_past_file_end(ended, opened_line);
}

uint32_t tplex_losses(int32_t kind, tplex_place *last) {
    return tplex::losses_of(kind, last);
}

size_t sg_FormatError(status_code code, char *buffer, size_t size) {
    return tplex::format_diagnostic(code, buffer, size);
}

// The message and the current frame from errors/, then the place of the
// failing token and what the failure concerns from the scanner.
status_code tplex_diagnose(status_code code, tplex_diagnostic *out) {
    const status_code r = tplex::diagnose(code, out);
    if (r == TPLEX_OK && out->has_position != 0) tplex::place_failure(*out);
    return r;
}

void tplex_keep_facts(uint8_t keep) {
    tplex::keep_fact_lists(keep != 0);
}

uint32_t tplex_defines(uint32_t *unlisted) {
    if (unlisted != nullptr) *unlisted = tplex::fact_list().unlisted[0];
    return tplex::fact_list().defines;
}

status_code tplex_define_at(uint32_t number, tplex_define_fact *out, char *body, size_t size) {
    return out != nullptr ? tplex::define_at(number, *out, body, size) : TPLEX_GENERAL_FAILURE;
}

uint32_t tplex_includes(uint32_t *unlisted) {
    if (unlisted != nullptr) *unlisted = tplex::fact_list().unlisted[1];
    return tplex::fact_list().includes;
}

status_code tplex_include_at(uint32_t number, tplex_include_fact *out) {
    return out != nullptr ? tplex::include_at(number, *out) : TPLEX_GENERAL_FAILURE;
}

uint32_t tplex_regions(uint32_t *unlisted) {
    if (unlisted != nullptr) *unlisted = tplex::fact_list().unlisted[2];
    return tplex::fact_list().regions;
}

status_code tplex_region_at(uint32_t number, tplex_region_fact *out) {
    return out != nullptr ? tplex::region_at(number, *out) : TPLEX_GENERAL_FAILURE;
}

int32_t tplex_undeclared(char (*names)[TPLEX_NAME_SIZE], int32_t capacity) {
    return tplex::undeclared_names(names, capacity);
}

status_code tplex_set_memory_source(const char *path, const char *text, size_t length) {
    return tplex::set_memory_source(path, text, length);
}

status_code tplex_remove_memory_source(const char *path) {
    return tplex::remove_memory_source(path);
}

status_code tplex_clear_memory_sources(void) {
    return tplex::clear_memory_sources();
}

status_code tplex_token_where(tplex_token_place *out) {
    if (out == nullptr) return TPLEX_GENERAL_FAILURE;
    tplex::token_where(*out);
    return TPLEX_OK;
}

status_code tplex_frame_position(int32_t depth, uint32_t *line, uint32_t *column) {
    return tplex::frame_position(depth, line, column);
}

static_assert(tplex::opened_files_max == TPLEX_OPENED_FILES, "the public list size");

uint32_t tplex_files_opened(uint32_t *unlisted) {
    return tplex::files_listed(unlisted);
}

status_code tplex_opened_file(uint32_t number, tplex_place *out) {
    if (out == nullptr || number == 0 || number > tplex::files_listed(nullptr))
        return TPLEX_GENERAL_FAILURE;
    std::memcpy(out->path, tplex::opened_path(number), sizeof out->path);
    out->line = 0;
    return TPLEX_OK;
}

// The spelling is made whole in a buffer of its own, then copied as
// sg_FormatError copies: cut to size - 1, the whole length returned.
size_t tplex_spell_token(const token_record *token, char *buffer, size_t size) {
    if (token == nullptr || size == 0 || buffer == nullptr) return 0;
    char spelled[tplex::spelling_size];
    const std::size_t n = tplex::spell_token(*token, spelled);
    const std::size_t copied = n < size ? n : size - 1;
    std::memcpy(buffer, spelled, copied);
    buffer[copied] = '\0';
    return n;
}

}  // extern "C"
