// The lines the tool writes for a failure and a warning: as C compilers
// write them (FILE:LINE:COLUMN: error: MESSAGE [CODE], the source line and a
// caret), so that editors and build tools take them up; in the system's own
// block; or as JSON lines for CI annotators.
#include <algorithm>
#include <cstdio>
#include <string>

#include "report.h"
#include "session/session.h"

namespace tplex::tool {

namespace {

// The source line as C compilers show it, after its line number and a bar
// (so that no source line reads as a failure line), and the caret line
// below: the caret stands under the column on the terminal, a blank for
// every column a character before it takes, a tab where the source has one
// (both lines have the same margin, so any tab width keeps them in step).
void print_source(const std::string &source, long line, unsigned long at, std::FILE *out) {
    const std::string number = std::to_string(line);
    const int width = number.size() < 5 ? 5 : static_cast<int>(number.size());
    std::string blanks;
    const std::string before = terminal_safe(source.substr(0, at));
    for (std::size_t i = 0, next; i < before.size(); i = next) {
        next = before.find('\t', i);
        if (next == std::string::npos) next = before.size();
        blanks.append(display_width(before.substr(i, next - i)), ' ');
        if (next < before.size()) blanks += '\t', ++next;
    }
    std::fprintf(out, "%*s | %s\n%*s | %s^\n", width, number.c_str(), terminal_safe(source).c_str(),
                 width, "", blanks.c_str());
}

}  // namespace

// Source text and paths reach a terminal only made safe; the cause, when
// the tool knows one, follows as a 'Why:' line (a "cause" in JSON).
void print_diagnostic(const Diagnostic &d, FailureStyle style, std::FILE *out) {
    const std::string file = display_path(d.file);
    if (style == FailureStyle::json) {
        std::fprintf(out,
                     "{\"file\":%s,\"line\":%ld,\"column\":%lu,\"severity\":\"error\","
                     "\"code\":%s,\"message\":%s%s}\n",
                     d.has_position ? json_string(file).c_str() : "null", d.line, d.column,
                     json_string(session::hex_code(d.code)).c_str(), json_string(d.message).c_str(),
                     d.cause.empty() ? "" : (",\"cause\":" + json_string(d.cause)).c_str());
        return;
    }
    const std::string safe_file = terminal_safe(file), source = terminal_safe(d.source);
    if (style == FailureStyle::classic) {
        // The library's own text, line by line made terminal-safe; the Why:
        // line starts a line of its own.
        for (std::size_t at = 0, end; at < d.classic.size(); at = end + 1) {
            end = std::min(d.classic.find('\n', at), d.classic.size());
            std::fprintf(out, "%s%s", terminal_safe(d.classic.substr(at, end - at)).c_str(),
                         end < d.classic.size() ? "\n" : "");
        }
        if (!d.cause.empty() && !d.classic.empty() && d.classic.back() != '\n')
            std::fputc('\n', out);
    } else if (!d.has_position) {
        std::fprintf(out, "tplex: error: %s [%s]\n", d.message.c_str(),
                     session::hex_code(d.code).c_str());
    } else {
        std::fprintf(out, "%s:%ld:%lu: error: %s [%s]\n", safe_file.c_str(), d.line, d.column,
                     d.message.c_str(), session::hex_code(d.code).c_str());
        if (!source.empty() && d.column >= d.source_column)
            print_source(d.source, d.line, d.column - d.source_column, out);
    }
    if (!d.cause.empty()) std::fprintf(out, "Why: %s\n", d.cause.c_str());
}

void print_warning(const std::string &file, unsigned long line, const std::string &what,
                   FailureStyle style, std::FILE *out) {
    if (style == FailureStyle::json)
        std::fprintf(out,
                     "{\"file\":%s,\"line\":%lu,\"column\":null,\"severity\":\"warning\","
                     "\"code\":null,\"message\":%s}\n",
                     json_string(display_path(file)).c_str(), line, json_string(what).c_str());
    else
        std::fprintf(out, "%s:%lu: warning: %s\n", terminal_safe(display_path(file)).c_str(), line,
                     what.c_str());
}

}  // namespace tplex::tool
