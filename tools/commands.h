// The parts of tplex deps and tplex expand that do not drive the lexer
// themselves: the dependency list and its make rule, and the expanded text.
// tplex.cpp runs the lexer and hands them what it delivers.
#ifndef TPLEX_TOOLS_COMMANDS_H
#define TPLEX_TOOLS_COMMANDS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tplex/lexer.h"

namespace tplex::tool {

// The files a lexing session opened, each once, in the order first opened,
// with their paths as the lexer found them (tplex_files_opened).
class DependencyList {
public:
    // Takes up the list. False when it is not complete: more files were
    // opened than the library lists (TPLEX_OPENED_FILES).
    bool collect();
    // The rule "TARGET: MAIN INCLUDED...", then an empty rule for each
    // included file, every path escaped for make.
    std::string make_rule(const std::string &target) const;
    // The first path (the target's or a file's) that holds a tab or a line
    // feed, which no make rule can: empty when there is none.
    std::string unwritable(const std::string &target) const;

private:
    std::vector<std::string> files_;
};

// The target when none is given: FILE with its extension replaced by ".tbl".
std::string default_target(const std::string &file);
// Writes text to path whole or not at all: to a file beside it, then
// renamed over it. Empty on success, else the reason.
std::string write_whole(const std::string &path, const std::string &text);

// The text the parser gets, written to standard output as tokens arrive:
// each token spelled so that it scans back to the same token, the tokens
// of one source line on one line, and "// FILE:LINE" where the file or the
// line jumps.
class Expansion {
public:
    // On a terminal, the text is written terminal-safe.
    Expansion(const std::string &main_file, bool terminal)
        : file_(main_file), terminal_(terminal) {}
    // The token in the record, delivered where file and line (true) end it.
    // Nothing more is written once a token cannot be (refused()).
    void add(const token_record &token, const std::string &file, unsigned long line);
    // Ends the last line.
    void finish();
    // Why a token could not be written so that it reads back the same; empty
    // while every token could.
    const std::string &refused() const { return refused_; }

private:
    void go_to(const std::string &file, unsigned long line);
    // Starts a new output line (the lines below are one further down).
    void break_line();
    std::string refused_;
    void write(std::string_view text) const;
    std::string file_;  // where the output line stands
    bool terminal_;
    unsigned long line_ = 1;
    std::size_t column_ = 0;      // characters on the output line so far
    bool marker_needed_ = false;  // the output line no longer matches line_
    std::vector<std::string> defined_;
};

}  // namespace tplex::tool

#endif
