#include "warnings.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <termios.h>
#include <unistd.h>
#endif

namespace tplex::tool {

namespace {

constexpr std::size_t word_max = 128;  // characters the lexer keeps of a word

std::string upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The word that starts at text[i] (empty when none does), and i moved past it.
std::string word_at(const std::string &text, std::size_t &i) {
    const std::size_t start = i;
    if (i < text.size() && is_letter(text[i]))
        while (i < text.size() && is_word_char(text[i])) ++i;
    return text.substr(start, i - start);
}

// In a source line, the word after the first whole word `directive` (any
// case, with or without "#") as written, and what directly follows it; false
// when the line holds no such directive.
bool directive_argument(const std::string &line, const char *directive, std::string &word,
                        std::string &rest) {
    for (std::size_t i = 0; i < line.size();) {
        if (!is_letter(line[i]) || (i > 0 && is_word_char(line[i - 1]))) {
            ++i;
            continue;
        }
        if (upper(word_at(line, i)) != directive) continue;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        word = word_at(line, i);
        rest = line.substr(i);
        return true;
    }
    return false;
}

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

bool is_hash_word(const std::string &word) {
    return word == "DEFINE" || word == "IFDEF" || word == "IFNDEF" || word == "ENDIF" ||
           word == "INCLUDE";
}

std::string define_cause(const Diagnostic &d) {
    std::string name, rest;
    if (!directive_argument(d.source, "DEFINE", name, rest) || name.empty())
        return "the name after #define is already known: a reserved word, a hash word or a "
               "name defined before";
    name = upper(name);
    if (is_reserved_word(name)) return name + " is a reserved word: it cannot be defined";
    if (is_hash_word(name)) return name + " is a hash word: it cannot be defined";
    return name + " is already defined (by a #define or -D before this one)";
}

// 0xD347022F: the word after #define, #ifdef or #ifndef read as no name.
std::string hash_word_cause(const Diagnostic &d) {
    std::string name, rest;
    if (directive_argument(d.source, "DEFINE", name, rest)) {
        if (name.empty()) return "#define needs a name (a letter, then letters, digits and '_')";
        name = upper(name);
        return name + " was defined with a body and expanded first: it cannot be defined again";
    }
    if (!directive_argument(d.source, "IFDEF", name, rest) &&
        !directive_argument(d.source, "IFNDEF", name, rest))
        return "";
    if (name.empty()) return "#ifdef and #ifndef need a name";
    name = upper(name);
    if (is_reserved_word(name) || is_hash_word(name))
        return name + " is a " + (is_hash_word(name) ? "hash" : "reserved") +
               " word: #ifdef and #ifndef test names";
    return "#ifdef and #ifndef test names defined without a body (#define " + name + "); " + name +
           " was defined with a body and expanded first";
}

// 0xD3470236: the token a #define body cannot hold, from the record.
std::string body_token_cause(const token_record *t) {
    std::string allowed =
        "a #define body holds numbers, strings, PDF strings, reserved words, operators and "
        "names not yet declared or defined";
    if (t == nullptr) return allowed;
    const std::string text = t->text;
    std::string what;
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
    for (const std::string &dir : dirs) out += (out.empty() ? "" : ", ") + display_path(dir);
    return out;
}

// Why the file an #include named cannot be opened, searched as the library
// searches it: as given when absolute or with no -I, else in each -I folder.
std::string include_cause(const Diagnostic &d, const CauseContext &context) {
    // An operator, or the hash word itself at the end of its line or of the
    // input: no token named a file, and the lexer opened nothing.
    const std::uint16_t kind = context.token != nullptr ? context.token->kind : 0;
    if (kind == tk_operator || kind == tk_hash_word || kind == tk_end_of_input)
        return "#include names no file: a name must follow it on its line (\"file.tpl\")";
    const std::string name = context.token != nullptr ? context.token->text : "";
    std::string why;
    const bool absolute =
        !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 2 && name[1] == ':'));
    if (absolute || context.include_dirs.empty()) {
        why = open_failure_reason(name, true);
        if (why.empty()) why = "cannot be opened";
    } else {
        for (const std::string &dir : context.include_dirs) {
            std::string path = dir;
            path += '\\';
            path += name;
            const std::string reason = open_failure_reason(path, true);
            if (reason != "not found" && !reason.empty()) {
                why = display_path(path);
                why += ": ";
                why += reason;
                break;
            }
        }
        if (why.empty()) why = "not found in " + joined_dirs(context.include_dirs);
    }
    std::string word, rest;
    if (directive_argument(d.source, "INCLUDE", word, rest) && !word.empty() && !rest.empty() &&
        rest[0] == '.') {
        const std::string written = word + rest.substr(0, rest.find_first_of(" \t;\r\n"));
        why += "; a name with a dot needs quotes: #include \"" + written +
               "\" (unquoted, it is read as a word, in upper case, that ends at the dot)";
    }
    return "#include " + terminal_safe(name) + ": " + terminal_safe(why);
}

}  // namespace

LossWatch::LossWatch() {
    for (int k = 0; k < tplex_loss_kinds; ++k) seen_[k] = tplex_losses(k, nullptr);
}

std::vector<Loss> LossWatch::poll() {
    std::vector<Loss> found;
    for (int k = 0; k < tplex_loss_kinds; ++k) {
        Loss loss{static_cast<tplex_loss_kind>(k), {}, 0};
        const std::uint32_t count = tplex_losses(k, &loss.place);
        if (count == seen_[k]) continue;
        loss.times = count - seen_[k];
        seen_[k] = count;
        found.push_back(loss);
    }
    return found;
}

std::string loss_text(const Loss &loss) {
    std::string text;
    switch (loss.kind) {
        case tplex_loss_long_word:
            text = "word longer than 128 characters cut to its first 128";
            break;
        case tplex_loss_long_text:
            text = "string longer than 2499 characters cut to its first 2499";
            break;
        case tplex_loss_nul_byte:
            text = "NUL byte in the line: the rest of the line is not read";
            break;
        case tplex_loss_end_byte:
            text = "byte 0xFF in the line: the lexer reads it as the end of input";
            break;
        case tplex_loss_long_line:
            text =
                "line longer than 4999 characters read in pieces: a token across a piece's "
                "end is split in two";
            break;
        case tplex_loss_big_number:
            text = "number too large for 32 bits: its value is kept modulo 2^32";
            break;
        case tplex_loss_long_number:
            text = "number longer than 128 digits: its text cut to its first 128";
            break;
        case tplex_loss_include_rest:
            text = "the rest of the line after the #include name is not read";
            break;
        case tplex_loss_end_mark:
            text = "byte 0x1A ends the file here: the rest of the file is not read";
            break;
        case tplex_loss_comment_end_byte:
            text = comment_end_byte_text;
            break;
        default:
            text = "read error";
            break;
    }
    if (loss.times > 1) text += " (" + std::to_string(loss.times) + " times; the last here)";
    return text;
}

std::string read_error_text(const Loss &loss) {
    return "cannot read " + terminal_safe(display_path(loss.place.path)) + " past line " +
           std::to_string(loss.place.line) +
           ": read error; the lexer took the file as ending there";
}

std::string failure_cause(status_code code, const Diagnostic &d, const CauseContext &context) {
    switch (code) {
        case TPLEX_MACRO_REDEFINED:
            return terminal_safe(define_cause(d));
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
    if (!is_letter(name[0])) return "a name begins with a letter";
    for (const char c : name)
        if (!is_word_char(c)) return "a name holds letters, digits and '_' only";
    if (name.size() > word_max) return "a name has at most 128 characters";
    return "";
}

// Opened as the library opens it: "\" is a separator on every host.
std::string open_failure_reason(const std::string &name, bool included) {
    if (name.size() > TPLEX_PATH_SIZE - 1) {
        return "the name is longer than the " + std::to_string(TPLEX_PATH_SIZE - 1) +
               " characters a path may have";
    }
    const std::string host = display_path(name);
    struct stat st {};
    if (stat(host.c_str(), &st) != 0) {
        if (errno != ENOENT) return std::strerror(errno);
        return name == "-" ? "not found; standard input is not read, name a file" : "not found";
    }
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode))
        return included ? "is not a regular file (a FIFO, a device or a socket)" : "";
    std::FILE *file = std::fopen(host.c_str(), "r");
    if (file == nullptr) return errno == EACCES ? "permission denied" : std::strerror(errno);
    std::fclose(file);
    return "";
}

#ifdef _WIN32
void list_dictionary_paged(bool all) {
    tplex_dict_list(all ? 1 : 0, 2);
}
#else
namespace {

struct termios saved_mode;

// A signal that ends the tool puts the terminal back first; the signal then
// does what it would have done (tcsetattr, signal and raise are safe here).
extern "C" void restore_and_raise(int sig) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

// A key arrives as it is pressed, unechoed; Ctrl-C still signals.
void list_dictionary_paged(bool all) {
    static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct termios raw {};
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
        tplex_dict_list(all ? 1 : 0, 2);
        return;
    }
    raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    for (const int sig : ending_signals) std::signal(sig, restore_and_raise);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    tplex_dict_list(all ? 1 : 0, 2);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
    for (const int sig : ending_signals) std::signal(sig, SIG_DFL);
}
#endif

}  // namespace tplex::tool
