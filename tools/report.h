// How the tool shows what the library delivers: token kind names, escaped
// texts, JSON strings, terminal-safe text, the diagnostic of a failure in
// fields and the lines printed for it and for a warning (diagnostics.cpp),
// and the summary of a checked table file.
#ifndef TPLEX_TOOLS_REPORT_H
#define TPLEX_TOOLS_REPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tplex/lexer.h"
#include "tplex/table_output.h"

namespace tplex::tool {

// One failure, from the library's record (tplex_diagnose): what
// sg_DisplayError prints, in fields.
struct Diagnostic {
    status_code code = 0;
    std::string message;              // "Bad Character", "unspecified error: ..."
    bool has_position = false;        // false for a code printed without one
    std::string file;                 // the file being read
    long line = 0;                    // its true line
    unsigned long column = 0;         // where the failing token starts (1 = the first)
    unsigned long source_column = 1;  // the column of source's first character
    std::string source;               // the line (or piece) shown, without its line feed
    std::string cause;                // why, when the code alone does not say (the tool's)
    std::string classic;              // what sg_FormatError gives (and sg_DisplayError prints)
    // What the library says the failure concerns (tplex_diagnostic).
    int directive = -1;       // the hash word code of the directive that failed
    std::string name;         // the name it named, as written
    std::string first_place;  // where a name defined again was defined: FILE:LINE:COLUMN
    struct Try {
        std::string path;
        int reason;  // a tplex_open_failure
    };
    std::vector<Try> tried;  // the paths an open tried, in order
    std::string written;     // an #include name that was no string, as written
};

// The diagnostic of code, at the place of the failing token.
Diagnostic diagnostic_of(status_code code);

// How a command prints its failures: as C compilers do (FILE:LINE:COLUMN:
// error:, the line and a caret), as sg_DisplayError does, or as JSON lines.
enum class FailureStyle { compiler, classic, json };
void print_diagnostic(const Diagnostic &d, FailureStyle style, std::FILE *out);
// A warning in the same style (FILE:LINE: warning: WHAT).
void print_warning(const std::string &file, unsigned long line, const std::string &what,
                   FailureStyle style, std::FILE *out);

// The tool's name of a token kind ("identifier", "reserved-word", ...).
std::string kind_name(std::uint16_t kind);
// True for the kinds whose value field the scanner or the dictionary sets.
bool kind_has_value(std::uint16_t kind);
// The spelling of an operator token from its value ("<=", ";").
std::string operator_spelling(std::int32_t value);

// Text between double quotes with C escapes: \\ \" \n \r \t, and \xNN for
// every other byte below 32 or above 126. Always one line.
std::string quoted(const std::string &text);
// A JSON string literal, valid UTF-8: well-formed UTF-8 passes through,
// and each byte above 127 that is not part of it is written as \udcXX
// (0xDC00 plus the byte, a lone surrogate that no text holds, as Python's
// "surrogateescape" does), so the original bytes can be recovered.
std::string json_string(const std::string &text);

// A path as the tool shows it: with "/" for "\" on a POSIX host, where
// the library keeps the Windows separator in its frames.
std::string display_path(std::string path);

// The language's letters, and the characters of a word after its first.
inline bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool is_word_char(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_';
}

// Text as a terminal may show it: every control byte (below 32 but the tab,
// 127, and U+0080 to U+009F in UTF-8) and every byte that is not part of
// well-formed UTF-8 written as \xNN, so no source line can drive the
// terminal; well-formed UTF-8 otherwise passes through.
std::string terminal_safe(const std::string &text);
// terminal_safe line by line: the line feeds stay.
std::string terminal_safe_lines(const std::string &text);
// The columns terminal-safe text takes on a terminal: a combining mark none,
// a wide (East Asian) character or emoji two, every other character one.
unsigned display_width(const std::string &text);

// Text of a string, PDF string or character literal with the codes that
// "//", "/*" and "*/" arrive as there (0xFD, 0xFB, 0xFC) written as those
// brackets again, so that it reads back the same: a code after a '/' or a
// '*' stays as it is (the bracket would pair with that character instead).
std::string with_comment_brackets(const std::string &text);

// Prints the summary of a sound table: header, body, strings, relocations.
void print_table_summary(const table_check &check, std::FILE *out);

}  // namespace tplex::tool

#endif
