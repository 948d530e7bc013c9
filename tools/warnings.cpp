/*
 * Builds the text that explains why a lexing run failed or a file could not be opened, and runs
 * the dictionary listing with the terminal in single-key mode. failure_cause picks a helper by
 * status code, and each helper reads fields of the Diagnostic (name, first_place, directive,
 * tried, written) and the token record in CauseContext. Most results pass through terminal_safe
 * before they are returned. define_name_problem checks a -D value, and open_failure_text explains
 * a main file that would not open. Outside Windows, the pager keeps the terminal mode in a
 * file-scope variable that its signal handler shares, so the mode must be saved before the
 * handlers are installed.
 */
#include "warnings.h"

#include <csignal>
#include <cstdio>

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace tplex::tool {

namespace {

// The table is built from TPLEX_RESERVED_WORD_LIST, with each entry expanded to its spelling, and
// is scanned in order with an exact, case-sensitive comparison.
bool is_reserved_word(const std::string &word) {
    static const char *const words[] = {
#define TPLEX_TOOL_WORD(name, spelling) spelling,
        TPLEX_RESERVED_WORD_LIST(TPLEX_TOOL_WORD)
#undef TPLEX_TOOL_WORD
    };
    for (const char *w : words)
        if (word == w) return true;
    return false;
}

// 0xD3470234 (and 0xD3470221 for a name without a body): the name the
// library read after #define is known already.
std::string define_cause(const Diagnostic &d) {
    // With no name in the diagnostic, the cause can only list the three kinds of known name.
    if (d.name.empty())
        return "the name after #define is already known: a reserved word, a hash word or a "
               "name defined before";
    // A recorded first place is checked before the reserved-word test, and a name that is neither
    // placed nor reserved is put down to a hash word or a -D definition.
    if (!d.first_place.empty()) return d.name + " is already defined (at " + d.first_place + ")";
    if (is_reserved_word(d.name)) return d.name + " is a reserved word: it cannot be defined";
    return d.name + " is already known: a hash word, or a name defined by -D";
}

// 0xD347022F: the word after #define, #ifdef or #ifndef read as no name.
std::string hash_word_cause(const Diagnostic &d) {
    // where is either empty or " (at PLACE)", so it can be appended as it stands; a non-empty
    // value means the name was defined with a body earlier.
    const std::string name = d.name,
                      where = d.first_place.empty() ? "" : " (at " + d.first_place + ")";
    if (d.directive == hw_define) {
        if (name.empty()) return "#define needs a name (a letter, then letters, digits and '_')";
        if (!where.empty())
            return name + " was defined with a body and expanded first" + where +
                   ": it cannot be defined again";
        return name + " is no name: #define needs a letter, then letters, digits and '_'";
    }
    // Any directive other than #define, #ifdef or #ifndef gives an empty cause, which
    // failure_cause returns as no cause.
    if (d.directive != hw_ifdef && d.directive != hw_ifndef) return "";
    if (name.empty()) return "#ifdef and #ifndef need a name";
    if (where.empty())
        return name + (is_reserved_word(name) ? " is a reserved word" : " is no name") +
               ": #ifdef and #ifndef test names";
    return "#ifdef and #ifndef test names defined without a body (#define " + name + "); " + name +
           " was defined with a body and expanded first" + where;
}

// 0xD3470236: the token a #define body cannot hold, from the record.
std::string body_token_cause(const token_record *t) {
    std::string allowed =
        "a #define body holds numbers, strings, PDF strings, reserved words, operators and "
        "names not yet declared or defined";
    // A null record gets only the general list of what a body may hold.
    if (t == nullptr) return allowed;
    const std::string text = t->text;
    std::string what;
    // A character literal gets its own message, without the general list.
    if (t->kind == tk_char)
        return "'" + text +
               "' is a character literal: a #define body holds one only as its first "
               "token";
    if (t->kind == tk_hash_definition)
        what = text + " is a name defined without a body";
    else if (t->kind == tk_hash_word)
        what = text + " is a hash word";
    else if (t->kind == tk_undeclared || (t->kind >= tk_first_class && t->kind <= tk_last_class))
        what =
            text + " is a name the parser declared or used (kind " + std::to_string(t->kind) + ")";
    return what.empty() ? allowed : what + ": " + allowed;
}

std::string joined_dirs(const std::vector<std::string> &dirs) {
    std::string out;
    // The separator is added only once out holds something, so {"a", "b"} gives "a, b" and an
    // empty vector gives an empty string.
    for (const std::string &dir : dirs) out += (out.empty() ? "" : ", ") + display_path(dir);
    return out;
}

std::string reason_text(int reason) {
    switch (reason) {
        case tplex_open_not_found:
            return "not found";
        case tplex_open_directory:
            return "is a directory";
        case tplex_open_no_permission:
            return "permission denied";
        case tplex_open_not_regular:
            return "is not a regular file (a FIFO, a device or a socket)";
        case tplex_open_too_long:
            return "the path is longer than the " + std::to_string(TPLEX_PATH_SIZE - 1) +
                   " characters a path may have";
        // Any reason not listed above falls back to the generic text.
        default:
            return "cannot be opened";
    }
}

// Why the file an #include named cannot be opened: the paths the library
// tried, in its order, with its reasons.
std::string include_cause(const Diagnostic &d, const CauseContext &context) {
    // An operator, or the hash word itself at the end of its line or of the
    // input: no token named a file, and the lexer opened nothing.
    const std::uint16_t kind = context.token != nullptr ? context.token->kind : 0;
    // kind is 0 when there is no record. A message is returned when nothing was tried or the
    // record shows no file token.
    if (d.tried.empty() || kind == tk_operator || kind == tk_hash_word || kind == tk_end_of_input)
        return "#include names no file: a name must follow it on its line (\"file.tpl\")";
    const std::string name = context.token != nullptr ? context.token->text : "";
    std::string why;
    // The first try that failed for a reason other than not found is reported; a path equal to the
    // name as read is shown without the path.
    for (const Diagnostic::Try &t : d.tried)
        if (t.reason != tplex_open_not_found) {
            why = t.path != name ? display_path(t.path) + ": " + reason_text(t.reason)
                                 : reason_text(t.reason);  // tried as given
            break;
        }
    // Every try was not found. If the first path differs from the name, the name was looked up in
    // directories, so the -I list is shown.
    if (why.empty())
        why = d.tried.front().path != name ? "not found in " + joined_dirs(context.include_dirs)
                                           : "not found";
    // Unquoted, a name with a dot ends at the dot: the name as the library
    // read it goes on there in the name as written.
    if (d.written.size() > name.size() && d.written[name.size()] == '.')
        why += "; a name with a dot needs quotes: #include \"" + d.written +
               "\" (unquoted, it is read as a word, in upper case, that ends at the dot)";
    // Both parts are made terminal-safe here, which is why failure_cause returns this result
    // without wrapping it.
    return "#include " + terminal_safe(name) + ": " + terminal_safe(why);
}

}  // namespace

std::string read_error_text(const session::Warning &loss) {
    return "cannot read " + terminal_safe(display_path(loss.at.path)) + " past line " +
           std::to_string(loss.at.line) + ": read error; the lexer took the file as ending there";
}

std::string failure_cause(status_code code, const Diagnostic &d, const CauseContext &context) {
    switch (code) {
        case TPLEX_MACRO_REDEFINED:
            return terminal_safe(define_cause(d));
        case TPLEX_UNEXPECTED_HASH_WORD:
            // For this code, a cause is given only when the directive was #define.
            return d.directive == hw_define ? terminal_safe(define_cause(d)) : "";
        case TPLEX_BAD_HASH_WORD:
            return terminal_safe(hash_word_cause(d));
        case TPLEX_NO_INCLUDE_DIRS:
        case TPLEX_CANNOT_OPEN_SOURCE:
            return include_cause(d, context);
        case TPLEX_MACRO_TOO_LONG:
            return "a #define body holds at most 2498 characters, each of its tokens spelled as it "
                   "reads back and followed by a blank (a first token alone 2499)";
        case TPLEX_MACRO_BAD_TOKEN:
            return terminal_safe(body_token_cause(context.token));
        case TPLEX_DISASTER:
            return "the dictionary is full: its 1664 slots hold the reserved words, hash words, "
                   "defined names and identifiers";
        default:
            return "";
    }
}

std::string define_name_problem(const std::string &name) {
    if (name.empty()) return "an empty name";
    // The length check comes last, so a bad character is reported before an overlong name.
    if (!is_letter(name[0])) return "a name begins with a letter";
    for (const char c : name)
        if (!is_word_char(c)) return "a name holds letters, digits and '_' only";
    if (name.size() > TPLEX_NAME_SIZE - 1) return "a name has at most 128 characters";
    return "";
}

std::string open_failure_text(const Diagnostic &d, const std::string &name) {
    // Tries with reason 0 are skipped, and the first try with a nonzero reason decides the text;
    // the result is empty if no try has one.
    for (const Diagnostic::Try &t : d.tried) {
        if (t.reason == tplex_open_not_found)
            return name == "-" ? "not found; standard input is not read, name a file" : "not found";
        // A too-long path at or beyond the library's limit gets that limit; a shorter one was
        // refused by the system.
        if (t.reason == tplex_open_too_long && t.path.size() >= TPLEX_PATH_SIZE - 1)
            return "the name is longer than the " + std::to_string(TPLEX_PATH_SIZE - 1) +
                   " characters a path may have";
        if (t.reason == tplex_open_too_long) return "the system refuses a name this long";
        if (t.reason != 0) return reason_text(t.reason);
    }
    return "";
}

#ifdef _WIN32
void list_dictionary_paged(bool all) {
    tplex_dict_list(all ? 1 : 0, 2);
}
#else
namespace {

// Kept at file scope so that restore_and_raise can reach it.
struct termios saved_mode;

// A signal that ends the tool puts the terminal back first; the signal then
// does what it would have done (tcsetattr, signal and raise are safe here).
extern "C" void restore_and_raise(int sig) {
    // The handler restores the mode, resets the signal to its default and raises it again, so the
    // process ends as that signal would have ended it.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

// A key arrives as it is pressed, unechoed; Ctrl-C still signals.
void list_dictionary_paged(bool all) {
    static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct termios raw {};
    // When the mode cannot be read, for example because stdin is not a terminal, the listing runs
    // with no mode change and no handlers.
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
        tplex_dict_list(all ? 1 : 0, 2);
        return;
    }
    raw = saved_mode;
    // ISIG is left set, so Ctrl-C still raises SIGINT while input is unbuffered and unechoed.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With VMIN at 1 and VTIME at 0, a read waits for exactly one key, with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // The handlers go in before the switch to raw mode, and saved_mode is already filled, so a
    // signal at any later point restores the terminal.
    for (const int sig : ending_signals) std::signal(sig, restore_and_raise);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    tplex_dict_list(all ? 1 : 0, 2);
    // After the mode is restored, the signals go back to their defaults rather than to any
    // handlers that were set before.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
    for (const int sig : ending_signals) std::signal(sig, SIG_DFL);
}
#endif

}  // namespace tplex::tool
