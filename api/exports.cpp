// The sixteen exported functions: each hands its call to the subsystem that
// owns it. Nothing here throws (the library is built without exceptions).
#include "base/token.h"
#include "dict/dictionary.h"
#include "dict/keywords.h"
#include "errors/messages.h"
#include "scan/preprocessor.h"
#include "scan/reader.h"
#include "scan/token_filter.h"
#include "services/declarations.h"
#include "session/lifecycle.h"
#include "source/source_stack.h"

extern "C" {

// Same call as lex_initialise below: the two names reach one function, and its status comes back
// unchanged.
TPLEX_API status_code TPLEX_CALL sc_lex_init(void) {
    return tplex::start_session();
}

// Same call as open_source_file below: the name is passed on unchanged, and so is the status.
TPLEX_API status_code TPLEX_CALL sc_lex_init_file(const char *name) {
    return tplex::enter_caller_source_file(name);
}

// Hands out addresses of the library's own state rather than copies of it, so reads through them
// see the values current at the time of reading.
TPLEX_API status_code TPLEX_CALL sc_lex_setup(token_record **token, source_frame **frames,
                                              int16_t **depth,
                                              reserved_word_record **reserved_words,
                                              uint8_t **declare_enabled) {
    // Each out-pointer may be null and is then skipped, so a caller asks only for the addresses it
    // uses.
    if (token != nullptr) *token = &tplex::current_token;
    if (frames != nullptr) *frames = tplex::source_frames();
    if (depth != nullptr) *depth = tplex::source_depth_address();
    if (reserved_words != nullptr) *reserved_words = tplex::reserved_word_records();
    if (declare_enabled != nullptr) *declare_enabled = tplex::declare_switch_address();
    // Returns 0 whatever was asked for, since no step here can fail.
    return 0;
}

TPLEX_API status_code TPLEX_CALL sc_next_token(void) {
    return tplex::next_token_filtered();
}

TPLEX_API status_code TPLEX_CALL sc_lex_init_defines(char **names, int32_t count) {
    return tplex::predefine_names(names, count);
}

// Same call as sc_lex_init, under the other name.
TPLEX_API status_code TPLEX_CALL lex_initialise(void) {
    return tplex::start_session();
}

TPLEX_API status_code TPLEX_CALL lex_free(void) {
    return tplex::end_session();
}

TPLEX_API void TPLEX_CALL back_token(void) {
    tplex::give_token_back();
}

// Same call as sc_lex_init_file, under the other name.
TPLEX_API status_code TPLEX_CALL open_source_file(const char *name) {
    return tplex::enter_caller_source_file(name);
}

// The status of tplex::start_next_pass is returned as it is.
TPLEX_API status_code TPLEX_CALL rewind_input(void) {
    return tplex::start_next_pass();
}

TPLEX_API status_code TPLEX_CALL parse_ident(uint8_t declare, uint8_t class_) {
    return tplex::declare_or_check(declare, class_);
}

TPLEX_API status_code TPLEX_CALL dict_extend(const char *text1, const char *text2,
                                             const char *text3, uint8_t flag1, uint8_t flag2,
                                             uint8_t flag3) {
    return tplex::dict_attach_texts(text1, text2, text3, flag1, flag2, flag3);
}

TPLEX_API status_code TPLEX_CALL dict_check(void) {
    return tplex::report_undeclared();
}

TPLEX_API void TPLEX_CALL sg_DisplayError(status_code code) {
    tplex::display_error(code);
}

TPLEX_API const char *TPLEX_CALL sg_GetError(status_code code) {
    return tplex::get_error(code);
}

TPLEX_API status_code TPLEX_CALL sg_closesources(void) {
    return tplex::close_sources();
}

}  // extern "C"
