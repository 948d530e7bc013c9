#include "session/lifecycle.h"

#include "base/text.h"
#include "dict/dictionary.h"
#include "dict/keywords.h"
#include "scan/pass_facts.h"
#include "scan/preprocessor.h"
#include "scan/reader.h"
#include "scan/regions.h"
#include "scan/token_filter.h"
#include "services/declarations.h"
#include "source/source_stack.h"

namespace tplex {

namespace {

// Every counter, depth and flag that a further pass starts again from.
void reset_counters() {
    reader_reset();
    source_stack_reset();
    declarations_reset();
    regions_reset();
}

void release_all() {
    reader_destroy();
    source_stack_destroy();
    dict_destroy();
}

}  // namespace

status_code start_session() {
    // A second call without lex_free starts afresh: the first call's state
    // is released first, so nothing is released twice or leaked.
    release_all();

    declarations_init();
    token_filter_reset();
    pass_facts_reset();
    reset_counters();

    if (dict_create() != 0 || reader_create() != 0 || source_stack_create() != 0) {
        release_all();
        return TPLEX_MALLOC_FAILED;
    }
    load_keywords();
    return 0;
}

status_code end_session() {
    // Also safe after a failed lex_initialise and without any: the pointers
    // are null then.
    release_all();
    return 0;
}

void lex_reset() {
    // A token given back before the reset would come back first in the new
    // pass, from a record that now holds the keyword loaded last (INCLUDE,
    // a hash word): every pass must read the same tokens.
    token_filter_reset();
    reset_counters();
    dict_clear();
    load_keywords();
}

// The main file is reopened under the path it was opened with, which, with
// the include directories gone, reaches the same file.
status_code start_next_pass() {
    if (source_frames() == nullptr) return TPLEX_NOT_INITIALISED;
    lex_reset();
    char main_path[path_size];
    copy_text(main_path, sizeof main_path, source_frame_at(1).path);
    close_sources();
    return enter_caller_source_file(main_path);
}

}  // namespace tplex
