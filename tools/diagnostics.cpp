// The lines the tool writes for a failure and a warning: as C compilers
// write them (FILE:LINE:COLUMN: error: MESSAGE [CODE], the source line and a
// caret), so that editors and build tools take them up; in the system's own
// block; or as JSON lines for CI annotators.
#include <cstdio>
#include <string>

#include "report.h"

namespace tplex::tool {

namespace {

// The caret line: a blank for every character before the column, a tab
// where the source has one, so the caret stands under the column in any
// tab setting. The source is shown terminal-safe, so the caret stands
// under the safe text of the characters before the column.
std::string caret_line(const std::string &source, unsigned long at) {
    std::string line;
    for (const char c : terminal_safe(source.substr(0, at))) line += c == '\t' ? '\t' : ' ';
    return line + "^";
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
                     json_string(hex_code(d.code)).c_str(), json_string(d.message).c_str(),
                     d.cause.empty() ? "" : (",\"cause\":" + json_string(d.cause)).c_str());
        return;
    }
    const std::string safe_file = terminal_safe(file), source = terminal_safe(d.source);
    if (style == FailureStyle::classic) {
        std::fprintf(out, "\nTemplate compiler error :\n%s", d.message.c_str());
        if (d.has_position)
            std::fprintf(out, "\nFile: %s    Line: %ld\n%s%s", safe_file.c_str(), d.line,
                         source.c_str(), source.empty() ? "" : "\n");
    } else if (!d.has_position) {
        std::fprintf(out, "tplex: error: %s [%s]\n", d.message.c_str(), hex_code(d.code).c_str());
    } else {
        std::fprintf(out, "%s:%ld:%lu: error: %s [%s]\n", safe_file.c_str(), d.line, d.column,
                     d.message.c_str(), hex_code(d.code).c_str());
        if (!source.empty() && d.column >= d.source_column)
            std::fprintf(out, "%s\n%s\n", source.c_str(),
                         caret_line(d.source, d.column - d.source_column).c_str());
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
