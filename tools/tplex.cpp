// tplex: the lexer's command-line tool. It drives the library through its
// exported functions in the order the compiler's parser does (sc_lex_init,
// sc_lex_setup, sc_lex_init_defines, sc_lex_init_file, sc_next_token until
// the end of input, sg_closesources, lex_free) and shows what it delivers.
//
// tplex table checks a table file with the table output module's checker.
//
// Exit status: 0 the input lexed without a failure (a sound table file),
// 1 the input had failures (a damaged table file, or check --strict with
// warnings), 2 a usage error, a file or option that the lexer refused, or
// standard output that could not be written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define tool_isatty _isatty
#else
#include <unistd.h>
#define tool_isatty isatty
#endif

#include "commands.h"
#include "lsp/language_server.h"
#include "report.h"
#include "session/session.h"
#include "tplex/lexer.h"
#include "tplex/services.h"
#include "tplex/table_output.h"
#include "warnings.h"

namespace tplex::tool {
namespace {

constexpr int exit_clean = 0;
constexpr int exit_failures = 1;
constexpr int exit_usage = 2;

// The same failure at the same place this many times in a row, with no
// token in between, means the lexer makes no progress: the tool stops.
constexpr unsigned long stuck_limit = session::max_repeated_failures;

// Failures reported by default before the rest are only counted: enough to
// see every kind a source has, few enough that a binary file read as source
// does not bury the terminal (a megabyte of "$" is a million failures).
constexpr unsigned long default_max_failures = 100;

const char *const program = "tplex";

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

struct Options {
    std::vector<std::string> include_dirs;  // -I, in order
    std::vector<std::string> defines;       // -D, in order
    std::string file;
    bool json = false;                                  // tokens --json
    bool all = false;                                   // dict --all
    bool strict = false;                                // check --strict
    bool classic = false;                               // --classic
    std::string target;                                 // deps --target
    std::string output;                                 // deps -o
    unsigned long max_failures = default_max_failures;  // 0: no limit
};

// What a command accepts besides FILE.
enum CommandOptions : unsigned {
    takes_lexing = 1,    // -I, -D and --max-failures
    takes_json = 2,      // --json
    takes_all = 4,       // --all
    takes_strict = 8,    // --strict
    takes_classic = 16,  // --classic
    takes_deps = 32,     // --target and -o
};

struct Command {
    const char *name;
    const char *usage;  // the usage line after "tplex "
    const char *help;   // what it does and its options
    unsigned options;   // CommandOptions
    int (*run)(const Options &);
};

const char *const lexing_options =
    "  -I DIR      search DIR for #include files (up to 9, in order); with none,\n"
    "              included names are opened relative to the current directory\n"
    "  -D NAME     predefine NAME, as #define NAME would (case does not matter): a\n"
    "              letter, then letters, digits and '_', up to 128 characters\n"
    "  --max-failures N\n"
    "              print at most N failures (default 100, 0 for no limit); the\n"
    "              rest are counted, and the exit status is 1 all the same\n";
const char *const help_option = "  -h, --help  show this help\n";

void print_general_usage(std::FILE *out) {
    std::fprintf(
        out,
        "usage: tplex tokens [--json] [--max-failures N] [-I DIR]... [-D NAME]... FILE\n"
        "       tplex dict [--all] [--classic] [--max-failures N] [-I DIR]... [-D NAME]... FILE\n"
        "       tplex check [--strict] [--classic|--json] [--max-failures N] [-I DIR]...\n"
        "                   [-D NAME]... FILE\n"
        "       tplex deps [--target NAME] [-o DEPFILE] [--max-failures N] [-I DIR]...\n"
        "                  [-D NAME]... FILE\n"
        "       tplex expand [--max-failures N] [-I DIR]... [-D NAME]... FILE\n"
        "       tplex table FILE\n"
        "       tplex lsp          (the language server, on standard input and output)\n"
        "       tplex --version | --help\n"
        "\n"
        "Drives the tplex lexer over FILE as the template compiler's parser does.\n"
        "\n"
        "  tokens   print the token stream, one token or failure per line\n"
        "  dict     lex FILE, then list the symbol dictionary\n"
        "  check    lex FILE once, print each failure, warnings and the count\n"
        "  deps     write a make rule: FILE's target depends on every file it reads\n"
        "  expand   write the text the parser gets, defines and includes done\n"
        "  table    check a table file (raw or hex text) and summarise it\n"
        "\n"
        "Run 'tplex COMMAND --help' for the options of a command.\n"
        "Exit status: 0 no failure, 1 the input had failures, 2 usage or I/O error.\n"
        "Paths are shown with '/' on POSIX hosts.\n");
}

int usage_error(const char *command, const std::string &what) {
    std::fprintf(stderr, "%s: %s\n", program, terminal_safe(what).c_str());
    if (command != nullptr)
        std::fprintf(stderr, "Run '%s %s --help' for its usage.\n", program, command);
    else
        std::fprintf(stderr, "Run '%s --help' for usage.\n", program);
    return exit_usage;
}

// A --max-failures count: decimal digits only.
bool parse_count(const std::string &text, unsigned long &count) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    count = std::strtoul(text.c_str(), nullptr, 10);
    return true;
}

const std::string max_failures_option = "--max-failures";

// Parses the arguments after the command name. Returns -1 to go on, else
// the exit status (help shown, or a usage error).
int parse_options(const Command &cmd, int argc, char **argv, Options &opt) {
    bool files_only = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!files_only && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") {
                files_only = true;
            } else if (arg == "-h" || arg == "--help") {
                std::printf("usage: tplex %s\n\n%s\n%s%s", cmd.usage, cmd.help,
                            (cmd.options & takes_lexing) != 0 ? lexing_options : "", help_option);
                return exit_clean;
            } else if ((cmd.options & takes_lexing) != 0 &&
                       (arg.compare(0, 2, "-I") == 0 || arg.compare(0, 2, "-D") == 0)) {
                std::string value = arg.substr(2);
                if (value.empty()) {
                    if (i + 1 >= argc) return usage_error(cmd.name, arg + " needs a value");
                    value = argv[++i];
                }
                if (value.empty()) return usage_error(cmd.name, arg + " needs a value");
                const std::string problem = arg[1] == 'D' ? define_name_problem(value) : "";
                if (!problem.empty())
                    return usage_error(
                        cmd.name, "-D '" + terminal_safe(value) + "' is not a name: " + problem);
                (arg[1] == 'I' ? opt.include_dirs : opt.defines).push_back(value);
            } else if ((cmd.options & takes_lexing) != 0 &&
                       arg.compare(0, max_failures_option.size(), max_failures_option) == 0 &&
                       (arg.size() == max_failures_option.size() ||
                        arg[max_failures_option.size()] == '=')) {
                std::string value;
                if (arg.size() > max_failures_option.size())
                    value = arg.substr(max_failures_option.size() + 1);  // after "="
                else if (i + 1 < argc)
                    value = argv[++i];
                if (!parse_count(value, opt.max_failures))
                    return usage_error(cmd.name, "--max-failures needs a count (0 to 999999999)");
            } else if ((cmd.options & takes_deps) != 0 && (arg == "--target" || arg == "-o")) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0')
                    return usage_error(cmd.name, arg + " needs a value");
                (arg == "-o" ? opt.output : opt.target) = argv[++i];
            } else if (arg == "--classic" && (cmd.options & takes_classic) != 0) {
                opt.classic = true;
            } else if (arg == "--strict" && (cmd.options & takes_strict) != 0) {
                opt.strict = true;
            } else if (arg == "--json" && (cmd.options & takes_json) != 0) {
                opt.json = true;
            } else if (arg == "--all" && (cmd.options & takes_all) != 0) {
                opt.all = true;
            } else {
                return usage_error(cmd.name, "unknown option '" + arg + "'");
            }
        } else if (opt.file.empty()) {
            opt.file = arg;
        } else {
            return usage_error(cmd.name, "only one FILE, got '" + opt.file + "' and '" + arg + "'");
        }
    }
    if (opt.file.empty()) return usage_error(cmd.name, "no FILE given");
    return -1;
}

// ---------------------------------------------------------------------------
// One lexing session: the parser's calling order
// ---------------------------------------------------------------------------

// The commands drive the lexer here, not through session::run, which hands
// back a whole session as values once the lexer is freed: each would change
// on it. tokens and expand print every token as it comes, in constant
// memory; run has no call per token, so it would keep them all (and it
// keeps the text of every file read). check and dict end the pass with
// dict_check and the dictionary listing, and deps asks whether the file
// list is complete, all while the lexer still holds the pass. A refused -D,
// -I or main file ends the tool with status 2 and its own message, where
// run notes a failure (and goes on after a -D or an -I). A failure shows
// sg_FormatError's text, the "Why:" line (from the token record and the -I
// folders) and, at the end of input, the main file's last line from the
// frames; a warning also names comments and strings open past a file's
// end, and a read error is an I/O error: run's values hold none of these.
// And run stops at the same code repeated anywhere, the tool at the same
// failure on the same line. What both do alike is the session layer's
// (RunawayGuard, LossWatch, the texts of codes and losses).
class Session {
public:
    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session() {
        if (initialised_) {
            sg_closesources();
            lex_free();
        }
    }

    // sc_lex_init, sc_lex_setup, the -D names, the main file, then the -I
    // directories. The directories come after the main file because a
    // relative name is searched only in them once there are any, and the
    // main file is named relative to the current directory. -1 when ready,
    // else the exit status (the reason printed on standard error).
    int open(const Options &opt) {
        const status_code init = sc_lex_init();
        if (init < 0) return io_error("cannot initialise the lexer", "", init);
        initialised_ = true;
        sc_lex_setup(&token_, &frames_, &depth_, nullptr, nullptr);
        cause_context_.token = token_;

        for (const std::string &name : opt.defines) {
            std::vector<char> writable(name.begin(), name.end());
            writable.push_back('\0');
            char *names[] = {writable.data()};
            if (sc_lex_init_defines(names, 1) < 0)
                return usage_error(nullptr, "-D " + name +
                                                ": the name is already known (a reserved word, a "
                                                "hash word or an earlier -D)");
        }
        const status_code opened = sc_lex_init_file(opt.file.c_str());
        if (opened < 0)
            return io_error("cannot open " + opt.file,
                            open_failure_text(diagnostic_of(opened), opt.file), opened);
        main_file_ = opt.file;
        cause_context_.include_dirs = opt.include_dirs;
        for (const std::string &dir : opt.include_dirs) {
            const status_code added = ::add_include_dir(dir.c_str());
            if (added < 0) return io_error("-I " + dir, "", added);
        }
        return -1;
    }

    const token_record &token() const { return *token_; }

    // Where the token just delivered ends: the file being read and its line.
    // At the end of input no file is open any more: the main file, the last
    // one closed, at its last line.
    std::string file() const { return *depth_ >= 1 ? frames_[*depth_].path : main_file_; }
    // The line as the file counts it: a line longer than 4999 characters,
    // which the lexer reads in pieces, counts once.
    unsigned long line() const {
        std::uint32_t l = 0;
        tplex_frame_position(depth(), &l, nullptr);
        return l;
    }

    // The diagnostic of a failure, at the place the library gives. Where it
    // gives none (at the end of input), the position and line are those of
    // file() and the main file's last line.
    Diagnostic diagnose(status_code code) const {
        Diagnostic d = diagnostic_of(code);
        d.cause = failure_cause(code, d, cause_context_);
        if (!d.has_position) return d;
        const source_frame &f = frame();
        if (d.file.empty()) {
            d.file = file();
            std::uint32_t true_line = 0, column = 0;
            tplex_frame_position(1, &true_line, &column);
            d.line = static_cast<long>(true_line);
            d.source_column = column - f.read_pos;
            d.source = f.line_text;
            while (!d.source.empty() && d.source.back() == '\n') d.source.pop_back();
            d.column = column;
        }
        return d;
    }

private:
    // The frame being read; the main file's once input has ended.
    int16_t depth() const { return *depth_ >= 1 ? *depth_ : int16_t{1}; }
    const source_frame &frame() const { return frames_[depth()]; }

    // "tplex: WHAT: REASON (CODE: MESSAGE)", or without REASON.
    static int io_error(const std::string &what, const std::string &reason, status_code code) {
        const Diagnostic d = diagnostic_of(code);
        const std::string library = session::hex_code(code) + ": " + d.message;
        if (reason.empty())
            std::fprintf(stderr, "%s: %s: %s\n", program, terminal_safe(what).c_str(),
                         d.message.c_str());
        else
            std::fprintf(stderr, "%s: %s: %s (%s)\n", program, terminal_safe(what).c_str(),
                         reason.c_str(), library.c_str());
        return exit_usage;
    }

    bool initialised_ = false;
    token_record *token_ = nullptr;
    source_frame *frames_ = nullptr;
    int16_t *depth_ = nullptr;
    std::string main_file_;
    CauseContext cause_context_{};  // the record and the -I folders, set by open()
};

// Counts a failure repeated at the same place with no token in between.
class StuckGuard {
public:
    // False once the same failure has come stuck_limit times in a row.
    bool note_failure(status_code code, const std::string &file, unsigned long line) {
        if (count_ > 0 && code == code_ && line == line_ && file == file_) {
            return ++count_ < stuck_limit;
        }
        code_ = code;
        file_ = file;
        line_ = line;
        count_ = 1;
        return true;
    }
    void note_token() { count_ = 0; }

private:
    status_code code_ = 0;
    std::string file_;
    unsigned long line_ = 0;
    unsigned long count_ = 0;
};

void report_stuck(const std::string &file, unsigned long line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s:%lu: the same failure came %lu times without progress; stopped\n",
                 program, terminal_safe(display_path(file)).c_str(), line, stuck_limit);
}

// The warnings kept of each kind; the rest are only counted, so a source of
// a million NUL bytes costs no more memory than one of a hundred.
constexpr std::size_t warnings_kept_per_kind = 100;

// What the language lets pass without a failure but is nearly always a
// mistake: block comments and strings that run past the end of a file
// (noted as they happen) and regions still open at the end of input; and
// what the lexer cut or dropped (the losses).
class Warnings {
public:
    Warnings()
        : comments_seen_(tplex_comments_past_file_end(nullptr, nullptr)),
          strings_seen_(tplex_strings_past_file_end(nullptr, nullptr)) {}

    // After each sc_next_token.
    void poll() {
        tplex_place ended;
        std::uint32_t opened_line = 0;
        for (const session::Warning &loss : losses_.poll()) add_loss(loss);
        std::uint32_t seen = tplex_comments_past_file_end(&ended, &opened_line);
        if (seen != comments_seen_) {
            comments_seen_ = seen;
            add_past_end(kind_comment, "/* comment", ended, opened_line);
        }
        seen = tplex_strings_past_file_end(&ended, &opened_line);
        if (seen != strings_seen_) {
            strings_seen_ = seen;
            add_past_end(kind_string, "string", ended, opened_line);
        }
    }

    // At the end of input.
    void finish() {
        std::vector<tplex_place> places(static_cast<std::size_t>(tplex_open_regions(nullptr, 0)));
        tplex_open_regions(places.data(), static_cast<std::int32_t>(places.size()));
        for (const tplex_place &p : places)
            add(kind_region, p.path, p.line,
                "#ifdef/#ifndef region still open at the end of input");
    }

    struct Warning {
        std::string file;
        unsigned long line;
        std::string what;
    };
    const std::vector<Warning> &lines() const { return lines_; }
    // The warnings past the first warnings_kept_per_kind of their kind.
    unsigned long hidden() const { return hidden_; }
    unsigned long count() const { return static_cast<unsigned long>(lines_.size()) + hidden_; }
    // A read error ended a file early: an I/O error, not a warning.
    const std::vector<std::string> &read_errors() const { return read_errors_; }
    // The lexer's failure for a read error (TPLEX_CANNOT_OPEN_SOURCE, from the
    // reading call that met it) is told as that I/O error: true, once per
    // read error, for the failure that comes with one.
    bool take_read_failure(status_code code) {
        if (code != TPLEX_CANNOT_OPEN_SOURCE || read_failures_told_ == read_errors_.size())
            return false;
        ++read_failures_told_;
        return true;
    }

private:
    enum { kind_comment = tplex_loss_kinds, kind_string, kind_region, kinds };
    void add(int kind, const std::string &path, unsigned long line, const std::string &what) {
        if (++counts_[kind] <= warnings_kept_per_kind)
            lines_.push_back({path, line, what});
        else
            ++hidden_;
    }
    // A block comment or a string still open where a file ended: where it
    // began, when that was in the same file, else where the file ended.
    void add_past_end(int kind, const char *what, const tplex_place &ended,
                      std::uint32_t opened_line) {
        if (opened_line != 0)
            add(kind, ended.path, opened_line,
                std::string(what) + " opened here is still open at the end of the file (line " +
                    std::to_string(ended.line) + ")");
        else
            add(kind, ended.path, ended.line,
                std::string(what) + " still open at the end of the file");
    }
    void add_loss(const session::Warning &loss) {
        if (loss.kind == tplex_loss_read_error) {
            read_errors_.push_back(read_error_text(loss));
            return;
        }
        // A 0xFF in a comment is the 0xFF of its line: the line's warning
        // says what it did there instead.
        if (loss.kind == tplex_loss_comment_end_byte) {
            session::Warning line_byte = loss;
            line_byte.kind = tplex_loss_end_byte;
            for (auto w = lines_.rbegin(); w != lines_.rend(); ++w) {
                if (w->file != loss.at.path || w->line != loss.at.line ||
                    w->what.compare(0, 13, session::warning_text(line_byte), 0, 13) != 0)
                    continue;
                w->what = session::warning_text(loss);
                return;
            }
        }
        add(loss.kind, loss.at.path, loss.at.line, session::warning_text(loss));
    }

    session::LossWatch losses_;
    std::vector<std::string> read_errors_;
    std::size_t read_failures_told_ = 0;
    std::uint32_t comments_seen_, strings_seen_;
    std::vector<Warning> lines_;
    std::size_t counts_[kinds] = {};
    unsigned long hidden_ = 0;
};

// Prints the warnings kept, then the count of those that were not: on out,
// or with JSON lines on standard error.
void print_warnings(const Warnings &w, FailureStyle style, std::FILE *out) {
    for (const auto &line : w.lines()) print_warning(line.file, line.line, line.what, style, out);
    if (w.hidden() == 0) return;
    std::FILE *note = style == FailureStyle::json ? stderr : out;
    std::fflush(out);
    std::fprintf(note, "%s%lu more warning%s not shown (the first %lu of each kind are)\n",
                 note == stdout ? "... " : "tplex: ", w.hidden(), w.hidden() == 1 ? "" : "s",
                 static_cast<unsigned long>(warnings_kept_per_kind));
}

// Failures printed up to the --max-failures limit; the rest only counted.
class FailureLog {
public:
    explicit FailureLog(unsigned long limit) : limit_(limit) {}
    // Counts a failure; true when it is to be printed.
    bool admit() { return ++count_ <= limit_ || limit_ == 0; }
    void add_unprinted() { ++count_; }
    unsigned long count() const { return count_; }
    unsigned long hidden() const { return limit_ == 0 || count_ <= limit_ ? 0 : count_ - limit_; }
    std::string hidden_note() const {
        return std::to_string(hidden()) + " more failure" + (hidden() == 1 ? "" : "s") +
               " not shown (--max-failures " + std::to_string(limit_) + ")";
    }

private:
    unsigned long limit_;
    unsigned long count_ = 0;
};

// Runs sc_next_token to the end of input, or until standard output fails.
// on_token sees every token (the end of input included), on_failure every
// failure the log admits, with its diagnostic; warnings are polled after
// every call and finished at the end of input.
template <typename OnToken, typename OnFailure>
void lex_all(Session &session, FailureLog &log, Warnings &warnings, OnToken on_token,
             OnFailure on_failure) {
    StuckGuard guard;
    session::RunawayGuard runaway;
    // A source that would keep the tool busy for hours ends it as a failure.
    const auto run_away = [&] {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program,
                     terminal_safe(display_path(runaway.why())).c_str());
        log.add_unprinted();
    };
    while (std::ferror(stdout) == 0) {
        const status_code r = sc_next_token();
        warnings.poll();
        if (r < 0) {
            if (warnings.take_read_failure(r)) continue;
            if (log.admit()) on_failure(session.diagnose(r), r);
            if (!guard.note_failure(r, session.file(), session.line())) {
                report_stuck(session.file(), session.line());
                break;
            }
            if (!runaway.failure(r)) {
                run_away();
                break;
            }
            continue;
        }
        if (r != tk_end_of_input) {
            tplex_token_place where{};
            tplex_token_where(&where);
            if (!runaway.token(where)) {
                run_away();
                break;
            }
        }
        guard.note_token();
        on_token(session);
        if (r == tk_end_of_input) {
            warnings.finish();
            break;
        }
    }
}

// The exit status of a lexing command: 2 when a read error ended a file
// early (each is printed on standard error), else 1 when there were
// failures, else 0.
int lexing_status(const FailureLog &log, const Warnings &warnings) {
    std::fflush(stdout);
    for (const std::string &line : warnings.read_errors())
        std::fprintf(stderr, "%s: %s\n", program, line.c_str());
    if (!warnings.read_errors().empty()) return exit_usage;
    return log.count() == 0 ? exit_clean : exit_failures;
}

// The count of the failures not shown, on standard error.
void print_hidden_on_stderr(const FailureLog &log) {
    std::fflush(stdout);
    if (log.hidden() > 0) std::fprintf(stderr, "%s: %s\n", program, log.hidden_note().c_str());
}

// The end of a command whose standard output carries only what it makes
// (tokens, a rule, a text): the count of the failures not shown and the
// warnings on standard error, then lexing_status.
int finish_on_stderr(const FailureLog &log, const Warnings &warnings, FailureStyle style) {
    print_hidden_on_stderr(log);
    print_warnings(warnings, style, stderr);
    return lexing_status(log, warnings);
}

// ---------------------------------------------------------------------------
// tplex tokens
// ---------------------------------------------------------------------------

std::string token_text(const token_record &t) {
    if (t.kind == tk_operator) return operator_spelling(t.value);
    if (t.kind == tk_end_of_input) return "";
    if (t.kind == tk_string || t.kind == tk_pdf_string || t.kind == tk_char)
        return with_comment_brackets(t.text);
    return t.text;
}

void print_token(const Session &s, bool json) {
    const token_record &t = s.token();
    const bool has_value = kind_has_value(t.kind);
    const std::string file = display_path(s.file());
    if (json) {
        std::printf("{\"file\":%s,\"line\":%lu,\"kind\":%u,\"name\":%s,\"value\":%s,\"text\":%s}\n",
                    json_string(file).c_str(), s.line(), static_cast<unsigned>(t.kind),
                    json_string(kind_name(t.kind)).c_str(),
                    has_value ? std::to_string(t.value).c_str() : "null",
                    json_string(token_text(t)).c_str());
    } else {
        std::printf("%s:%lu: %-15s %11s %s\n", terminal_safe(file).c_str(), s.line(),
                    kind_name(t.kind).c_str(), has_value ? std::to_string(t.value).c_str() : "-",
                    quoted(token_text(t)).c_str());
    }
}

void print_failure(const Diagnostic &d, status_code code, bool json) {
    const std::string file = display_path(d.file);
    if (json) {
        std::printf("{\"file\":%s,\"line\":%ld,\"failure\":%s,\"message\":%s,\"source\":%s%s}\n",
                    json_string(file).c_str(), d.line, json_string(session::hex_code(code)).c_str(),
                    json_string(d.message).c_str(), json_string(d.source).c_str(),
                    d.cause.empty() ? "" : (",\"cause\":" + json_string(d.cause)).c_str());
    } else {
        std::printf("%s:%ld: %-15s %11s %s%s\n", terminal_safe(file).c_str(), d.line, "FAILURE",
                    session::hex_code(code).c_str(), quoted(d.message).c_str(),
                    d.cause.empty() ? "" : (": " + d.cause).c_str());
    }
}

int run_tokens(const Options &opt) {
    Session session;
    const int status = session.open(opt);
    if (status >= 0) return status;
    FailureLog log(opt.max_failures);
    Warnings warnings;
    lex_all(
        session, log, warnings, [&](const Session &s) { print_token(s, opt.json); },
        [&](const Diagnostic &d, status_code code) { print_failure(d, code, opt.json); });
    // Standard output carries tokens only (one JSON object a line with
    // --json): the count of the rest goes to standard error.
    return finish_on_stderr(log, warnings, FailureStyle::compiler);
}

// ---------------------------------------------------------------------------
// tplex check and tplex dict
// ---------------------------------------------------------------------------

FailureStyle style_of(const Options &opt) {
    return opt.json      ? FailureStyle::json
           : opt.classic ? FailureStyle::classic
                         : FailureStyle::compiler;
}

// Lexes FILE to the end, displaying each failure the log admits in the
// command's style, then the count of those it did not; then end_pass(log,
// warnings, style) while the lexer still holds the pass. Its status, or
// that of a refused option or file.
template <typename EndPass>
int lex_and_display(const Options &opt, EndPass end_pass) {
    Session session;
    const int status = session.open(opt);
    if (status >= 0) return status;
    FailureLog log(opt.max_failures);
    Warnings warnings;
    const FailureStyle style = style_of(opt);
    lex_all(
        session, log, warnings, [](const Session &) {},
        [style](const Diagnostic &d, status_code) { print_diagnostic(d, style, stdout); });
    if (log.hidden() > 0 && style == FailureStyle::json) {
        print_hidden_on_stderr(log);
    } else if (log.hidden() > 0) {
        std::printf("%s... %s\n", style == FailureStyle::classic ? "\n" : "",
                    log.hidden_note().c_str());
    }
    return end_pass(log, warnings, style);
}

int run_check(const Options &opt) {
    return lex_and_display(opt, [&](FailureLog &log, const Warnings &warnings, FailureStyle style) {
        // The end of a pass, as the parser ends it.
        if (dict_check() < 0) log.add_unprinted();
        const unsigned long warned = warnings.count();
        const bool classic = style == FailureStyle::classic;
        if (warned > 0 && classic) std::printf("\n");
        print_warnings(warnings, style, stdout);
        // With --json, standard output carries the JSON lines only.
        std::FILE *summary = style == FailureStyle::json ? stderr : stdout;
        if (summary == stderr) std::fflush(stdout);
        std::fprintf(summary, "%s%s: %lu failure%s", classic ? "\n" : "",
                     terminal_safe(display_path(opt.file)).c_str(), log.count(),
                     log.count() == 1 ? "" : "s");
        if (warned > 0) std::fprintf(summary, ", %lu warning%s", warned, warned == 1 ? "" : "s");
        std::fprintf(summary, "\n");
        const int lexed = lexing_status(log, warnings);
        return lexed == exit_clean && opt.strict && warned > 0 ? exit_failures : lexed;
    });
}

int run_dict(const Options &opt) {
    return lex_and_display(opt, [&](FailureLog &log, const Warnings &warnings, FailureStyle style) {
        if (warnings.count() > 0 && style == FailureStyle::classic) std::printf("\n");
        print_warnings(warnings, style, stdout);
        // The listing waits for a key every ten lines only where someone
        // sees its prompt and can press one: a prompt in a file or a pipe is
        // noise, and a wait on a terminal whose output goes elsewhere looks
        // like a hang.
        if (tool_isatty(0) != 0 && tool_isatty(1) != 0)
            list_dictionary_paged(opt.all);
        else
            tplex_dict_list(opt.all ? 1 : 0, 0);
        return lexing_status(log, warnings);
    });
}

// ---------------------------------------------------------------------------
// tplex deps and tplex expand: standard output carries the rule or the text,
// so failures go to standard error, in check's form
// ---------------------------------------------------------------------------

// Lexes to the end, failures and warnings on standard error in check's
// form; check's exit status (2 for a read error that ended a file early).
template <typename OnToken>
int lex_reporting_on_stderr(Session &session, const Options &opt, OnToken on_token) {
    FailureLog log(opt.max_failures);
    Warnings warnings;
    const FailureStyle style = opt.classic ? FailureStyle::classic : FailureStyle::compiler;
    lex_all(session, log, warnings, on_token, [&](const Diagnostic &d, status_code) {
        std::fflush(stdout);
        print_diagnostic(d, style, stderr);
    });
    return finish_on_stderr(log, warnings, style);
}

int run_deps(const Options &opt) {
    Session session;
    const int status = session.open(opt);
    if (status >= 0) return status;
    const int lexed = lex_reporting_on_stderr(session, opt, [](const Session &) {});
    DependencyList deps;
    const bool complete = deps.collect();
    if (!complete) {
        std::fprintf(stderr, "%s: more than the %d files the lexer lists were opened; no rule\n",
                     program, TPLEX_OPENED_FILES);
        return exit_usage;
    }
    const std::string target = opt.target.empty() ? default_target(opt.file) : opt.target;
    const std::string bad = deps.unwritable(target);
    if (!bad.empty()) {
        std::fprintf(stderr, "%s: no rule: %s holds a tab or a line feed, which make cannot read\n",
                     program, quoted(bad).c_str());
        return exit_usage;
    }
    const std::string rule = deps.make_rule(target);
    if (opt.output.empty()) {
        std::fputs(tool_isatty(1) != 0 ? terminal_safe_lines(rule).c_str() : rule.c_str(), stdout);
    } else {
        const std::string failed = write_whole(opt.output, rule);
        if (!failed.empty()) {
            std::fprintf(stderr, "%s: %s\n", program, terminal_safe(failed).c_str());
            return exit_usage;
        }
    }
    return lexed;
}

int run_expand(const Options &opt) {
    Session session;
    const int status = session.open(opt);
    if (status >= 0) return status;
    Expansion text(display_path(opt.file), tool_isatty(1) != 0);
    const int lexed = lex_reporting_on_stderr(session, opt, [&](const Session &s) {
        if (s.token().kind != tk_end_of_input)
            text.add(s.token(), display_path(s.file()), s.line());
    });
    text.finish();
    if (!text.refused().empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", program, terminal_safe(text.refused()).c_str());
        return exit_usage;
    }
    return lexed;
}

// ---------------------------------------------------------------------------
// tplex table
// ---------------------------------------------------------------------------

// The whole of a file, or false when it cannot be read.
bool read_file(std::FILE *file, std::vector<std::uint8_t> &data) {
    std::uint8_t block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        data.insert(data.end(), block, block + n);
    return std::ferror(file) == 0;
}

int run_table(const Options &opt) {
    // A file that cannot be opened is an I/O error (2), not a damaged table.
    // Why not is the library's rule, the same as for a source: the lexer is
    // asked to open it as its main file.
    const char *path = opt.file.c_str();
    const std::string shown = terminal_safe(opt.file);
    std::string reason;
    if (sc_lex_init() == 0) {
        const status_code opened = sc_lex_init_file(path);
        if (opened < 0) reason = open_failure_text(diagnostic_of(opened), opt.file);
        sg_closesources(), lex_free();
    }
    std::FILE *file = reason.empty() ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", program, shown.c_str(),
                     reason.empty() ? std::strerror(errno) : reason.c_str());
        return exit_usage;
    }
    std::vector<std::uint8_t> data;
    const bool read = read_file(file, data);
    std::fclose(file);
    if (!read) {
        std::fprintf(stderr, "tplex table: cannot read '%s'\n", shown.c_str());
        return exit_failures;
    }
    table_check check{};
    const bool sound = CheckTable(data.data(), data.size(), &check) != 0;
    if (sound) {
        std::printf("file: %s\n", shown.c_str());
        print_table_summary(check, stdout);
    } else {
        std::fprintf(stderr, "tplex table: %s: %s\n", shown.c_str(), check.error);
    }
    ReleaseTableCheck(&check);
    return sound ? exit_clean : exit_failures;
}

// ---------------------------------------------------------------------------

const Command commands[] = {
    {"tokens", "tokens [--json] [--max-failures N] [-I DIR]... [-D NAME]... FILE",
     "Prints the token stream of FILE, one line per token:\n"
     "  FILE:LINE: KIND VALUE \"TEXT\"\n"
     "LINE is where the token ends. VALUE is '-' for kinds that carry none; an\n"
     "operator's TEXT is its spelling. A failure is one line too, with the\n"
     "position, code and message that sg_DisplayError gives:\n"
     "  FILE:LINE: FAILURE 0xd3470207 \"Bad Character\"\n"
     "and the stream goes on after it, as the lexer allows. Failures past the\n"
     "--max-failures limit are counted on standard error, and so are warnings\n"
     "(see tplex check --help).\n"
     "\n"
     "  --json      one JSON object per line instead: {file, line, kind, name,\n"
     "              value, text} for a token, {file, line, failure, message,\n"
     "              source} for a failure. Strings are UTF-8: a byte that is\n"
     "              not part of well-formed UTF-8 is written as \\udcXX\n"
     "              (0xDC00 plus the byte), so it can be recovered\n",
     takes_lexing | takes_json, run_tokens},
    {"dict", "dict [--all] [--classic] [--max-failures N] [-I DIR]... [-D NAME]... FILE",
     "Lexes FILE (declaring nothing; failures are printed as check prints\n"
     "them, then warnings), then lists the symbol dictionary: slot, kind, name.\n"
     "The listing pauses every ten lines when standard input and standard output\n"
     "are both terminals (any key goes on, q ends the listing), and otherwise\n"
     "runs straight through with no prompt.\n"
     "\n"
     "  --all       list the reserved words and hash words too\n"
     "  --classic   print each failure in the form sg_DisplayError gives it\n",
     takes_lexing | takes_all | takes_classic, run_dict},
    {"check",
     "check [--strict] [--classic|--json] [--max-failures N] [-I DIR]... [-D NAME]... FILE",
     "Lexes FILE once, as one pass of the compiler would, and prints each failure\n"
     "as C compilers do, the line (after its number and a bar) and a caret\n"
     "under the column below it (a failure at the end of input shows the main\n"
     "file's last line):\n"
     "  FILE:LINE:COLUMN: error: MESSAGE [CODE]\n"
     "then warnings, then the number of failures. LINE is the file's own line,\n"
     "also after a line longer than 4999 characters (which the lexer reads in\n"
     "pieces); COLUMN (from 1, in bytes) is where the failing token starts, or\n"
     "where the name stands whose body holds it. Control bytes and bytes that\n"
     "are no well-formed UTF-8 are written as \\xNN; a 'Why:' line follows where\n"
     "the code alone does not say. Warnings name what the language allows but\n"
     "is nearly always a mistake, and what the lexer had to cut or drop:\n"
     "  FILE:LINE: warning: #ifdef/#ifndef region still open at the end of input\n"
     "  FILE:LINE: warning: /* comment still open at the end of the file\n"
     "  FILE:LINE: warning: string opened here is still open at the end of the file\n"
     "  FILE:LINE: warning: word longer than 128 characters cut to its first 128\n"
     "  FILE:LINE: warning: string longer than 2499 characters cut to its first 2499\n"
     "  FILE:LINE: warning: NUL byte in the line: the rest of the line is not read\n"
     "  FILE:LINE: warning: byte 0xFF in the line: the lexer reads it as the end of input\n"
     "  FILE:LINE: warning: line longer than 4999 characters read in pieces: ...\n"
     "The first 100 warnings of each kind are shown, the rest counted. A read\n"
     "error that ends a file early is an I/O error (exit status 2).\n"
     "\n"
     "  --strict    warnings make the exit status 1, as failures do\n"
     "  --classic   print each failure in the form sg_DisplayError gives it\n"
     "  --json      one JSON object per line instead: {file, line, column,\n"
     "              severity, code, message}, for failures and warnings; the\n"
     "              count goes to standard error\n",
     takes_lexing | takes_strict | takes_classic | takes_json, run_check},
    {"deps", "deps [--target NAME] [-o DEPFILE] [--max-failures N] [-I DIR]... [-D NAME]... FILE",
     "Lexes FILE once and writes a make rule: the target depends on FILE and on\n"
     "every file it includes (each once, in the order opened, the paths as they\n"
     "were found), with an empty rule for each included file, as C compilers\n"
     "write with -MD -MP. Paths are escaped as GNU make reads them (a blank,\n"
     "'$', '#', ':', '%'); one with a tab or a line feed gets no rule (exit 2).\n"
     "Failures go to standard error as check prints them; the rule still lists\n"
     "every file opened, and the exit status is check's.\n"
     "\n"
     "  --target NAME  the rule's target (default: FILE with the extension .tbl)\n"
     "  -o DEPFILE     write the rule to DEPFILE, whole or not at all (through a\n"
     "                 file of a unique name beside it)\n"
     "  --classic      failures in the form sg_DisplayError gives them\n",
     takes_lexing | takes_deps | takes_classic, run_deps},
    {"expand", "expand [--max-failures N] [-I DIR]... [-D NAME]... FILE",
     "Writes the text the parser gets from FILE: every token it is handed,\n"
     "spelled so that it lexes back to the same token, the tokens of one source\n"
     "line on one line, and '// FILE:LINE' wherever the file or the line jumps.\n"
     "Comments, directives and switched-off regions are gone (a name defined\n"
     "without a body keeps its #define, before the first line that uses it).\n"
     "Failures go to standard error as check prints them, the failing token\n"
     "left out, and the exit status is 1.\n"
     "\n"
     "  --classic   failures in the form sg_DisplayError gives them\n",
     takes_lexing | takes_classic, run_expand},
    {"table", "table FILE",
     "Checks a table file written by the table output module, raw or as hex\n"
     "text: the header, the string table and every relocation entry. A sound\n"
     "file is summarised (header, body, strings, relocations); for a damaged one\n"
     "the reason is printed on standard error and the exit status is 1.\n",
     0, run_table},
};

}  // namespace

int run(int argc, char **argv) {
    if (argc < 2) {
        print_general_usage(stderr);
        return exit_usage;
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help" || first == "help") {
        print_general_usage(stdout);
        return exit_clean;
    }
    if (first == "--version") {
        std::printf("tplex %s\n", TPLEX_VERSION_STRING);
        return exit_clean;
    }
    if (first == "lsp") return lsp::run_language_server(argc - 2, argv + 2);
    for (const Command &cmd : commands) {
        if (first != cmd.name) continue;
        Options opt;
        const int parsed = parse_options(cmd, argc - 2, argv + 2, opt);
        if (parsed >= 0) return parsed;
        return cmd.run(opt);
    }
    return usage_error(nullptr, "unknown command '" + first + "'");
}

// Whatever went to standard output must have arrived: a write that failed
// at any point (a full disk) leaves the stream's error flag set, and the
// last buffer is only written here.
int finish_output(int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", program,
                 flushed || errno == 0 ? "" : ": ",
                 flushed || errno == 0 ? "" : std::strerror(errno));
    return exit_usage;
}

}  // namespace tplex::tool

int main(int argc, char **argv) {
    return tplex::tool::finish_output(tplex::tool::run(argc, argv));
}
