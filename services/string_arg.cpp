/*
 * Reads one token as a string argument, copying a string or giving any other token back, as the
 * mode allows.
 */
#include "services/string_arg.h"

#include "base/limits.h"
#include "base/text.h"
#include "base/token.h"
#include "scan/token_filter.h"

namespace tplex {

status_code read_string_arg(char *out, std::uint8_t mode) {
    const status_code r = next_token_filtered();
    if (r < 0) return r;
    const bool is_string = current_token.kind == tk_string;
    if (mode == 0 || (mode == 1 && !is_string)) {
        if (is_string) return TPLEX_STRING_NOT_ALLOWED;
        out[0] = '\0';
        // The non-string goes back so that the parser's next read gets it again.
        give_token_back();
        return 0;
    }
    if (!is_string) return TPLEX_STRING_EXPECTED;
    copy_text(out, text_size, current_token.text);
    return 0;
}

}  // namespace tplex
