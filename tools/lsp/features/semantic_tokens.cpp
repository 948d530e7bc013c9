// Semantic tokens: the kinds of the tokens the lexer delivered, the names
// its directives define, test and include, and the comments it skips, in
// the protocol's relative encoding.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "requests.h"

namespace tplex::lsp::features {
namespace {

// The legend's token types, by index, and its one modifier.
enum Type { keyword, variable, macro, number, string, operator_, comment };
constexpr const char *type_names[] = {"keyword", "variable", "macro",  "number",
                                      "string",  "operator", "comment"};
constexpr unsigned declaration = 1;

// A document with more tokens than this gets the first ones only: the
// answer holds five numbers per token, and the editor's own grammar
// highlights the rest.
constexpr std::size_t max_tokens = 200000;

struct Entry {
    std::size_t begin, end;  // bytes of the document's text
    Type type;
    unsigned modifiers;
};

std::optional<Type> type_of(std::uint16_t kind) {
    switch (kind) {
        case tk_number:
            return number;
        case tk_string:
        case tk_pdf_string:
        case tk_char:
            return string;
        case tk_operator:
            return operator_;
        case tk_reserved_word:
            return keyword;
        case tk_hash_definition:
            return macro;  // a name defined without a body
        default:
            if (kind == tk_new_identifier || kind == tk_undeclared ||
                (kind >= tk_first_class && kind <= tk_last_class))
                return variable;
            return std::nullopt;
    }
}

std::vector<Entry> entries(Sources &sources) {
    const FileText &doc = sources.document();
    const session::Result &result = sources.result();
    std::vector<Entry> out;
    // The document's tokens come in its order: past the first max_tokens,
    // nothing further is collected (the directives' names and the comments
    // included), so the list stays bounded however large the document.
    std::size_t limit = SIZE_MAX;
    const auto add = [&](const session::Place &at, Type type, unsigned modifiers) {
        if (!sources.in_document(at)) return;
        const std::size_t begin = doc.offset(at.line, at.column);
        const std::size_t end = doc.token_end(at);
        if (end > begin && begin < limit) out.push_back({begin, end, type, modifiers});
    };
    for (const session::Token &t : result.tokens) {
        if (out.size() >= max_tokens) {
            limit = out.back().begin;
            break;
        }
        if (!t.body_of.empty()) {
            add(t.at, macro, 0);  // the use of a name, once for all of its body
        } else if (const auto type = type_of(t.kind)) {
            add(t.at, *type, 0);
        }
    }
    for (const session::Define &d : result.defines) add(d.at, macro, declaration);
    for (const session::Region &r : result.regions)
        if (!r.name.empty()) add(r.opened, macro, 0);
    for (const session::Include &inc : result.includes) add(inc.at, string, 0);
    for (const Span &c : comments(doc.text()))
        if (c.begin < limit) out.push_back({c.begin, c.end, comment, 0});
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry &a, const Entry &b) { return a.begin < b.begin; });
    // One token per place: what overlaps one before it (the rest of a
    // body's tokens at its use) goes.
    std::size_t kept = 0, end = 0;
    for (const Entry &e : out)
        if (kept == 0 || e.begin >= end) {
            out[kept++] = e;
            end = e.end;
        }
    out.resize(kept);
    return out;
}

}  // namespace

json semantic_legend() {
    json types = json::array();
    for (const char *name : type_names) types.push_back(name);
    return {{"tokenTypes", types}, {"tokenModifiers", {"declaration"}}};
}

json semantic_tokens(Sources &sources, std::uint32_t first_line, std::uint32_t last_line) {
    const FileText &doc = sources.document();
    std::vector<std::uint32_t> data;
    Position last{};
    // A token that runs over lines (a comment, a string) is given line by line.
    const auto emit = [&](Position start, Position end, const Entry &e) {
        if (end.character <= start.character || start.line < first_line || start.line > last_line)
            return;
        data.insert(
            data.end(),
            {start.line - last.line,
             start.line == last.line ? start.character - last.character : start.character,
             end.character - start.character, static_cast<std::uint32_t>(e.type), e.modifiers});
        last = start;
    };
    for (const Entry &e : entries(sources)) {
        if (data.size() >= 5 * max_tokens) break;
        const Position start = doc.position(e.begin), end = doc.position(e.end);
        if (start.line > last_line) break;  // in document order
        for (std::uint32_t line = start.line; line <= end.line; ++line)
            emit(line == start.line ? start : Position{line, 0},
                 line == end.line ? end : doc.line_end(line), e);
    }
    return {{"data", std::move(data)}};
}

}  // namespace tplex::lsp::features
