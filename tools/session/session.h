// One lexing session as values. The session layer is the only place in the
// front ends that drives the lexer: it opens a main file (from disk, or from
// the texts an editor holds, handed to the library as sources from memory),
// reads it to the end or to a limit, and collects the tokens, the failures,
// the warnings (losses) and the facts the library tells (places, defines,
// includes, regions, undeclared names). It prints nothing, never exits, and
// leaves nothing behind for the next session. The tool and the language
// server render its results; neither asks the lexer itself.
//
// Places are the library's: a path as its frames hold it, the true line
// from 1 and byte columns from 1. A renderer converts them (to UTF-16
// positions, to a terminal's columns) with the text the library read.
#ifndef TPLEX_TOOLS_SESSION_SESSION_H
#define TPLEX_TOOLS_SESSION_SESSION_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tplex/lexer.h"
#include "tplex/services.h"

namespace tplex::session {

struct Place {
    std::string path;        // as the library's frame held it
    std::uint32_t line = 0;  // 0: no place (the end of input, a failure shown without one)
    std::uint32_t column = 0;
    std::uint32_t end_column = 0;  // one past the token's last byte on its first line
};

// A token delivered, where it stands, and for one out of a body, the name
// whose body it came from (its place is then the outermost use of a name).
struct Token {
    std::uint16_t kind = 0;
    std::int32_t value = 0;
    std::string text;  // tplex_spell_token's spelling
    Place at;
    std::string body_of;  // empty for a token read from a file
};

// A failure with all the library says of it (tplex_diagnose).
struct Failure {
    status_code code = 0;
    std::string message;  // the catalogue's text for the code
    Place at;
    std::string source;               // the line the library read there, without its line feed
    std::uint32_t source_column = 1;  // the column of source's first byte
    int directive = -1;               // the hash word of the directive that failed, -1 when none
    std::string name;                 // the name it concerns, as written
    std::optional<Place> first_definition;  // a name defined again: its first #define
    struct Try {
        std::string path;
        tplex_open_failure reason;
    };
    std::vector<Try> tried;  // an #include's (or the main file's) paths, in the library's order
    std::string body_of;     // raised while a body was read: whose
};

// A loss: what the lexer had to cut or drop, at the last place of its kind.
struct Warning {
    tplex_loss_kind kind;
    Place at;
    std::uint32_t times = 1;  // losses of this kind since the poll before
};

struct Define {
    std::string name;  // upper case, as the dictionary holds it
    Place at;          // the name in its #define
    std::string body;  // spelled token by token
    bool live = true;  // false: in a switched-off region, it defined nothing
};

struct Include {
    Place at;             // its file name
    std::string written;  // the name as the #include wrote it
    std::string opened;   // the file it opened; empty when none
    status_code result = 0;
};

struct Region {
    Place opened;                 // the name its #ifdef or #ifndef tests
    std::optional<Place> closed;  // its #endif; none while open at the end
    std::string name;
    int directive = -1;    // the hash word that opened it
    bool live = true;      // its tokens were delivered
    bool in_dead = false;  // it stands in a switched-off region
};

struct Options {
    std::vector<std::string> include_dirs;  // -I, in order
    std::vector<std::string> predefined;    // -D NAME
    // Texts read instead of the files under these paths (an editor's
    // buffers): the main file or any file an #include finds.
    std::map<std::string, std::string> memory_sources;
    bool keep_tokens = false;           // the hover and semantic tokens need them; a check does not
    std::size_t max_tokens = 1u << 22;  // kept; more are read and counted, not kept
    std::size_t max_failures = 1000;    // kept; more are counted
};

struct Result {
    bool opened = false;  // false: the main file could not be read (see failures)
    std::vector<Token> tokens;
    std::size_t tokens_read = 0;  // all of them, kept or not
    std::vector<Failure> failures;
    std::size_t failures_dropped = 0;
    std::vector<Warning> warnings;
    std::vector<Define> defines;
    std::vector<Include> includes;
    std::vector<Region> regions;
    std::vector<std::string> undeclared;
    std::vector<std::string> files;  // every file read, the main file first
    std::size_t facts_unlisted = 0;  // defines, includes and regions a full list could not take
    // The lines the library read, by path, for renderers that convert
    // columns (a file's text from disk, or the memory text given).
    std::map<std::string, std::string> texts;
    // Why the session stopped before the end of input (RunawayGuard); empty
    // when it read to the end.
    std::string stopped;
};

// What stops a session before the end of input: a source that would keep
// it busy for hours. The library bounds each call; a session bounds the
// calls. One use of a name whose bodies deliver more than
// max_tokens_of_one_use tokens with no token read from a file between them
// (four names that each use the next four times, 18 deep, deliver 4^18), or
// more than max_nesting_failures calls ended by the nesting failure (each
// may have spent the library's whole bound of steps that deliver nothing,
// about half a second). Neither comes near a source written by hand.
inline constexpr std::size_t max_tokens_of_one_use = std::size_t{1} << 22;
inline constexpr std::size_t max_nesting_failures = 16;
// A failure repeated this many times with no token in between means the
// input no longer moves: a session (and the tool) stops there. A source
// line holds at most 4999 characters, so a line of bad characters stays
// below it.
inline constexpr std::size_t max_repeated_failures = 10000;

class RunawayGuard {
public:
    explicit RunawayGuard(std::size_t tokens_of_one_use = max_tokens_of_one_use,
                          std::size_t nesting_failures = max_nesting_failures)
        : max_tokens_(tokens_of_one_use), max_failures_(nesting_failures) {}
    // After each token, with its place: false when the session stops.
    bool token(const tplex_token_place &where);
    // After each failure: false when the session stops.
    bool failure(status_code code);
    // Why it stopped, as one line ("" while it goes on).
    const std::string &why() const { return why_; }

private:
    std::size_t max_tokens_, max_failures_;
    std::size_t from_bodies_ = 0;
    std::size_t nesting_failures_ = 0;
    std::string why_;
};

// The running counts of the library's losses (tplex_losses), compared after
// each sc_next_token.
class LossWatch {
public:
    LossWatch();
    // The losses since the last poll, in the order of their kinds.
    std::vector<Warning> poll();

private:
    std::uint32_t seen_[tplex_loss_kinds];
};

// Runs one session over main_path. The library's state is one per process:
// a session is not reentrant, and one runs at a time.
Result run(const std::string &main_path, const Options &options);

// A path with every backslash written '/'. The library joins an include
// folder and a name with a backslash, and to it both name the same folder:
// the session and the server compare and name files in this form, and the
// tool shows paths in it on a POSIX host.
std::string forward_slashes(std::string path);

// "0xd3470207": a status code as the tool and the server show it.
std::string hex_code(status_code code);

// What a loss did to the source, as the tool and the server say it: "word
// longer than 128 characters cut to its first 128", ...
const char *loss_text(tplex_loss_kind kind);
// A warning's text: its loss's, and "(N times; the last here)" after it for
// more than one.
std::string warning_text(const Warning &warning);

}  // namespace tplex::session

#endif
