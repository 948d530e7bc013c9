// What the tool adds to the library's reports: the losses the library
// counts (tplex_losses) as warnings, the cause of a failure whose code alone
// does not say it, the check of a -D name, why a file cannot be opened, and
// the dictionary pager's terminal mode.
#ifndef TPLEX_TOOLS_WARNINGS_H
#define TPLEX_TOOLS_WARNINGS_H

#include <cstdint>
#include <string>
#include <vector>

#include "report.h"
#include "session/session.h"
#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex::tool {

// A loss of the kind tplex_loss_read_error (session::LossWatch) is an
// error, not a warning: "cannot read FILE past line N: read error; the
// lexer took the file as ending there".
std::string read_error_text(const session::Warning &loss);

// What the tool knows of the lexing when a failure comes.
struct CauseContext {
    const token_record *token;              // the record, as the failure left it
    std::vector<std::string> include_dirs;  // -I, in order
};
// Why a failure happened, when its code alone does not say (a #define of a
// name already known, an #ifdef of a name with a body, an #include that
// cannot be opened, a full dictionary); empty otherwise. Terminal-safe.
std::string failure_cause(status_code code, const Diagnostic &d, const CauseContext &context);

// Why a -D value is not a name the lexer can read (empty, blanks, a first
// character that is no letter, longer than 128 characters); empty when it is.
std::string define_name_problem(const std::string &name);

// Why the file name could not be opened as the main file, from the paths the
// library tried (d.tried), in terms the user can act on; empty when it
// tried none.
std::string open_failure_text(const Diagnostic &d, const std::string &name);

// tplex_dict_list with the key-press pause on a terminal: one key turns a
// page (no Enter), q ends the listing, and the terminal's mode is restored
// after it, also when a signal (Ctrl-C) ends the tool.
void list_dictionary_paged(bool all);

}  // namespace tplex::tool

#endif
