// Failures and warnings as diagnostics.
#include "diagnostics.h"

#include <limits>
#include <utility>
#include <vector>

#include "uris.h"

namespace tplex::lsp {
namespace {

// The values are the protocol's DiagnosticSeverity numbers, sent as they are in each diagnostic's
// "severity".
enum Severity { error = 1, warning = 2, information = 3 };

// Places of the library converted to ranges, with the text it read of each
// file (an empty text for a file it kept none of: every place is then 0:0).
class Places {
public:
    // Keeps a reference to result, and the cache holds string_views into result.texts, so a Places
    // must not outlive the result it was made from.
    Places(const session::Result &result, Encoding encoding)
        : result_(result), encoding_(encoding) {}

    // From the place's column to its end column; a place with no end column
    // spans length bytes, or the rest of its line without a length either;
    // one with no column, its whole line.
    json range(const session::Place &p, std::size_t length = 0) {
        if (p.line == 0) return range_of({}, {});
        const Text &t = text(p.path);
        constexpr std::uint32_t line_end = std::numeric_limits<std::uint32_t>::max();
        // Column 0 becomes column 1 with end left at line_end, which covers the whole line; with
        // column 5 and length 3, end is 8.
        const std::uint32_t column = p.column == 0 ? 1 : p.column;
        std::uint32_t end = line_end;
        if (p.end_column > column)
            end = p.end_column;
        else if (p.column != 0 && length > 0 && length < line_end - column)
            end = column + static_cast<std::uint32_t>(length);
        // Both ends are first made byte offsets into the library's text, then positions counted in
        // the client's encoding.
        const std::size_t from = library_offset(t.text, p.line, column);
        const std::size_t to = library_offset(t.text, p.line, end);
        return range_of(position_at(t.text, t.lines, from, encoding_),
                        position_at(t.text, t.lines, to, encoding_));
    }
    json location(const session::Place &p, std::size_t length = 0) {
        return {{"uri", uri_of_path(session::forward_slashes(p.path))},
                {"range", range(p, length)}};
    }
    // Where reading a file ended: its last line's end.
    session::Place end_of(const std::string &path) {
        const Text &t = text(path);
        std::uint32_t lines = 1;
        for (const char c : t.text) lines += c == '\n' ? 1 : 0;
        if (!t.text.empty() && t.text.back() == '\n') --lines;
        return {path, lines, 0, 0};
    }

private:
    struct Text {
        std::string_view text;
        LineIndex lines;
    };
    static json range_of(Position a, Position b) {
        return {{"start", {{"line", a.line}, {"character", a.character}}},
                {"end", {{"line", b.line}, {"character", b.character}}}};
    }
    // Each path's LineIndex is built once; entries of a std::map keep their address, so the
    // references returned stay valid as others are added.
    const Text &text(const std::string &path) {
        const auto cached = cache_.find(path);
        if (cached != cache_.end()) return cached->second;
        const auto read = result_.texts.find(path);
        const std::string_view t =
            read == result_.texts.end() ? std::string_view() : std::string_view(read->second);
        return cache_.emplace(path, Text{t, LineIndex(t)}).first->second;
    }

    const session::Result &result_;
    Encoding encoding_;
    std::map<std::string, Text> cache_;
};

// A code of 0 adds no "code" member.
json diagnostic(json range, int severity, const std::string &message, status_code code = 0) {
    json d = {{"range", std::move(range)},
              {"severity", severity},
              {"source", "tplex"},
              {"message", message}};
    if (code != 0) d["code"] = session::hex_code(code);
    return d;
}

void relate(json &d, json location, const std::string &message) {
    d["relatedInformation"].push_back({{"location", std::move(location)}, {"message", message}});
}

// A failure with no line but with a name reads, for example, "FOO: message"; a body_of adds " (in
// the body of X)".
std::string failure_message(const session::Failure &f) {
    std::string m = f.message;
    // A failure no read delivered names what it concerns (a -D name, a folder).
    if (f.at.line == 0 && !f.name.empty()) m = f.name + ": " + m;
    if (!f.body_of.empty()) m += " (in the body of " + f.body_of + ")";
    return m;
}

}  // namespace

std::map<std::string, json> diagnostics_of(const session::Result &result,
                                           const std::string &main_path, Encoding encoding) {
    Places places(result, encoding);
    const std::string main = session::forward_slashes(main_path);
    std::map<std::string, std::vector<json>> by_file;
    // The main file always gets an entry, so its list is published even when it has no
    // diagnostics.
    by_file[main];
    std::map<std::string, std::size_t> more;
    // Failures the session dropped have no place, so they are only counted, in the main file's
    // "more" line.
    more[main] = result.failures_dropped;  // the session kept no place of them

    // The #include that opened a file (its first).
    const auto include_of = [&](const std::string &path) -> const session::Include * {
        // A linear scan that returns the first #include whose opened path matches, so a file
        // included twice is traced through its first #include.
        for (const session::Include &i : result.includes)
            if (!i.opened.empty() && session::forward_slashes(i.opened) == path) return &i;
        return nullptr;
    };
    // For each #include of the main file a failure came through: the
    // diagnostic shown there and how many failures came through it.
    std::map<const session::Include *, std::pair<json, std::size_t>> through;

    for (const session::Failure &f : result.failures) {
        const std::string file = f.at.line != 0 ? session::forward_slashes(f.at.path) : main;
        json d = diagnostic(places.range(f.at), error, failure_message(f), f.code);
        if (f.first_definition)
            relate(d, places.location(*f.first_definition, f.name.size()),
                   "the first #define of " + f.name);
        const session::Include *top = nullptr;
        std::string at = file;
        // Climbs the include chain, one "included from here" per level, stopping at the main file,
        // at a file no #include opened, or after TPLEX_SOURCE_FRAMES levels; the extra two bytes
        // cover the delimiters around the written name.
        for (int depth = 0; at != main && depth < TPLEX_SOURCE_FRAMES; ++depth) {
            const session::Include *i = include_of(at);
            if (i == nullptr) break;
            relate(d, places.location(i->at, i->written.size() + 2), "included from here");
            at = session::forward_slashes(i->at.path);
            top = i;
        }
        // Only a chain that reached the main file shows the failure at one of its #includes.
        if (top != nullptr && at == main) {
            auto &[shown, count] = through[top];
            // The first failure through an #include builds the diagnostic shown there; later ones
            // only raise its count.
            if (count++ == 0) {
                shown = diagnostic(places.range(top->at, top->written.size() + 2), error,
                                   "In included file: " + failure_message(f), f.code);
                relate(shown, places.location(f.at), failure_message(f));
            }
        }
        by_file[file].push_back(std::move(d));
    }
    for (auto &[include, shown] : through) {
        // A count of 3 turns the message into "... (and 2 more there)".
        if (shown.second > 1)
            shown.first["message"] = shown.first["message"].get<std::string>() + " (and " +
                                     std::to_string(shown.second - 1) + " more there)";
        by_file[main].push_back(std::move(shown.first));
    }
    for (const session::Warning &w : result.warnings) {
        const std::string message = session::warning_text(w);
        by_file[session::forward_slashes(w.at.path)].push_back(
            diagnostic(places.range(w.at), warning, message));
    }
    for (const session::Region &r : result.regions) {
        // Closed regions and those inside a switched-off region are skipped; an open one is
        // reported at the end of the file that opened it.
        if (r.closed || r.in_dead) continue;
        json d = diagnostic(places.range(places.end_of(r.opened.path)), warning,
                            "#ifdef/#ifndef region still open at the end of input");
        relate(d, places.location(r.opened, r.name.size()), "the region opened here");
        by_file[session::forward_slashes(r.opened.path)].push_back(std::move(d));
    }

    // A stopped run's reason has no place and goes at 0:0 in the main file.
    if (!result.stopped.empty())
        by_file[main].push_back(diagnostic(places.range({}), error, result.stopped));

    std::map<std::string, json> out;
    for (auto &[file, list] : by_file) {
        std::size_t hidden = more[file];
        // With 1200 diagnostics and none dropped, 1200 > 1000, so hidden becomes 1200 − 999 = 201
        // and 999 are kept, leaving room for the count line; exactly 1000 with none hidden are all
        // shown.
        if (list.size() + (hidden > 0 ? 1 : 0) > max_diagnostics_per_file) {
            hidden += list.size() - (max_diagnostics_per_file - 1);
            list.resize(max_diagnostics_per_file - 1);
        }
        json &diagnostics = out[file] = json::array();
        for (json &d : list) diagnostics.push_back(std::move(d));
        if (hidden > 0)
            diagnostics.push_back(
                diagnostic(places.range({}), information,
                           std::to_string(hidden) + " more diagnostic" + (hidden == 1 ? "" : "s") +
                               " not shown (a file shows its first " +
                               std::to_string(max_diagnostics_per_file - 1) + ")"));
    }
    return out;
}

}  // namespace tplex::lsp
