// Definition, document links, hover, references and highlights: what stands
// at a position (an #include line, or a name), and where the library saw it.
#include <algorithm>
#include <cctype>
#include <set>
#include <tuple>
#include <vector>

#include "requests.h"

namespace tplex::lsp::features {
namespace {

// What a position stands on: the #include of its line, else a word.
struct Target {
    const session::Include *include = nullptr;
    std::string name;
    LibraryPlace word;  // where the word starts
};

Target target_at(Sources &sources, Position at) {
    const FileText &doc = sources.document();
    const std::size_t offset = doc.offset(at);
    Target t;
    const LibraryPlace place = doc.library_place(offset);
    // Nothing after an #include's file name is read: its whole line is the include.
    for (const session::Include &inc : sources.result().includes)
        if (sources.in_document(inc.at) && inc.at.line == place.line) t.include = &inc;
    std::size_t start = 0;
    t.name = word_at(doc.text(), offset, &start);
    t.word = doc.library_place(start);
    return t;
}

// The #define of a name: the one that defined it (a name is defined once:
// defining it again fails), else the first one of a switched-off region.
const session::Define *definition_of(const session::Result &result, const std::string &name) {
    const session::Define *dead = nullptr;
    for (const session::Define &d : result.defines) {
        if (d.name != name) continue;
        if (d.live) return &d;
        if (dead == nullptr) dead = &d;
    }
    return dead;
}

const session::Define *body_of(const session::Result &result, const std::string &name) {
    const session::Define *d = definition_of(result, name);
    return d != nullptr && d->live && !d->body.empty() ? d : nullptr;
}

// A body can grow with every level it expands (a name used twice in its own
// body doubles it twenty times): the text shown stops here.
constexpr std::size_t max_expansion = 4000;
constexpr int max_expansion_depth = 20;  // the lexer's pending bodies

void expand(const session::Result &result, std::string_view body, int depth, std::string &out) {
    for (std::size_t p = 0; p < body.size() && out.size() < max_expansion;) {
        const char c = body[p];
        std::size_t end = p + 1;
        if (c == '"' || c == '\'' || (c == '<' && p + 1 < body.size() && body[p + 1] == '"')) {
            end = literal_end(body, p);  // a literal is copied whole: a word in it is no name
            out.append(body.substr(p, end - p));
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            while (end < body.size() && is_word_char(body[end])) ++end;
            const std::string word(body.substr(p, end - p));
            const session::Define *d =
                depth < max_expansion_depth ? body_of(result, upper(word)) : nullptr;
            if (d != nullptr) {
                std::string_view inner = d->body;  // without its last blank: the blank after
                while (!inner.empty() && inner.back() == ' ') inner.remove_suffix(1);
                expand(result, inner, depth + 1, out);  // the name follows it
            } else {
                out += word;
            }
        } else {
            out += c;
        }
        p = end;
    }
}

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The first token of the document on a line or after it, or at least no
// later one. The document's tokens come in its order, with those of the
// files it includes among them: a binary search over the document's alone.
std::size_t first_token_from(Sources &sources, std::uint32_t line) {
    const std::vector<session::Token> &tokens = sources.result().tokens;
    std::size_t low = 0, high = tokens.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        std::size_t own = middle;  // the document's next token
        while (own < high && !sources.in_document(tokens[own].at)) ++own;
        if (own < high && tokens[own].at.line < line)
            low = own + 1;
        else
            high = middle;  // none of the document's, or one on the line or after it
    }
    return low;
}

// The tokens the lexer delivered out of bodies at the use of a name that
// stands at a place of the document: its expansion as the lexer read it.
std::string delivered_at(Sources &sources, LibraryPlace place) {
    std::string out;
    const std::vector<session::Token> &tokens = sources.result().tokens;
    for (std::size_t i = first_token_from(sources, place.line); i < tokens.size(); ++i) {
        const session::Token &t = tokens[i];
        if (t.at.line > place.line && sources.in_document(t.at)) break;  // past the line
        if (t.body_of.empty() || t.at.line != place.line || t.at.column != place.column ||
            !sources.in_document(t.at))
            continue;
        out += (out.empty() ? "" : " ") + t.text;
        if (out.size() > max_expansion) break;
    }
    return out;
}

std::string where(const session::Place &at) {
    return "`" + absolute_path(at.path) + "` line " + std::to_string(at.line);
}

std::string code_block(const std::string &text) {
    return "```tplex\n" + text + "\n```\n";
}

json markdown(const std::string &text, json range) {
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}, {"range", std::move(range)}};
}

std::string include_hover(Sources &sources, const session::Include &inc) {
    std::string text = "**#include** `" + inc.written + "`\n\n";
    if (!inc.opened.empty()) return text + "opens `" + absolute_path(inc.opened) + "`";
    text += "opens no file";
    for (const session::Failure &f : sources.result().failures)
        if (f.code == inc.result && f.at.line == inc.at.line && sources.in_document(f.at))
            return text + ": " + f.message;
    return text;
}

// A place where a name is written: a #define of it (written), or a use.
struct Mention {
    session::Place at;
    bool definition;
};

// The name written in the body of a #define, on the #define's line after
// its name (outside literals and comments).
void body_mentions(Sources &sources, const session::Define &d, const std::string &name,
                   std::vector<Mention> &out) {
    const FileText *file = sources.file(d.at.path);
    if (file == nullptr || d.at.line == 0) return;
    const std::string_view text = file->text();
    const std::size_t start = file->offset(d.at.line, 1), end = file->offset(d.at.line, UINT32_MAX);
    for (std::size_t p = file->token_end(d.at); p < end;) {
        const char c = text[p];
        if (c == '/' && p + 1 < end && (text[p + 1] == '/' || text[p + 1] == '*')) return;
        if (c == '"' || c == '\'' || (c == '<' && p + 1 < end && text[p + 1] == '"')) {
            p = literal_end(text, p);
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
            std::size_t e = p;
            while (e < end && is_word_char(text[e])) ++e;
            if (upper(std::string(text.substr(p, e - p))) == name) {
                const auto column = static_cast<std::uint32_t>(p - start + 1);
                out.push_back(
                    {{d.at.path, d.at.line, column, column + static_cast<std::uint32_t>(e - p)},
                     false});
            }
            p = e;
        } else {
            ++p;
            while (is_word_char(c) && p < end && is_word_char(text[p])) ++p;  // a number
        }
    }
}

// Where a name stands, as the library saw it: its #defines (live or not),
// the bodies of #defines that name it, the #ifdef and #ifndef that test it,
// the uses it expanded (tokens out of its body, at a place where the name
// itself is written, not a name whose body uses it), and the identifier
// tokens delivered with its text (a name defined without a body, or one used
// before its #define). Uses inside switched-off regions are no tokens and do
// not count.
std::vector<Mention> mentions(Sources &sources, const std::string &name) {
    std::vector<Mention> out;
    const session::Result &result = sources.result();
    for (const session::Define &d : result.defines)
        if (d.name == name) out.push_back({d.at, true});
    for (const session::Define &d : result.defines)
        if (d.body.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
            body_mentions(sources, d, name, out);
    for (const session::Region &r : result.regions)
        if (upper(r.name) == name) out.push_back({r.opened, false});
    const session::Place *last_use = nullptr;
    for (const session::Token &t : result.tokens) {
        if (t.at.line == 0) continue;
        if (t.body_of.empty()) {
            const bool identifier = t.kind == tk_new_identifier || t.kind == tk_undeclared ||
                                    (t.kind >= tk_first_class && t.kind <= tk_last_class);
            if (identifier && t.text == name) out.push_back({t.at, false});
            continue;
        }
        if (last_use != nullptr && last_use->line == t.at.line && last_use->column == t.at.column &&
            last_use->path == t.at.path)
            continue;  // the rest of one body
        last_use = &t.at;
        const FileText *text = sources.file(t.at.path);
        if (text != nullptr && word_at(text->text(), text->offset(t.at.line, t.at.column)) == name)
            out.push_back({t.at, false});
    }
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const Mention &m) {
                                 return !seen.insert({m.at.path, m.at.line, m.at.column}).second;
                             }),
              out.end());
    return out;
}

}  // namespace

std::string expansion(const session::Result &result, const std::string &body) {
    std::string out;
    expand(result, body, 0, out);
    return out.size() >= max_expansion ? out.substr(0, max_expansion) + " ..." : trimmed(out);
}

json definition(Sources &sources, Position at) {
    const Target t = target_at(sources, at);
    if (t.include != nullptr) {
        if (t.include->opened.empty()) return nullptr;
        return {{"uri", sources.uri(t.include->opened)}, {"range", range_of({}, {})}};
    }
    const session::Define *d = definition_of(sources.result(), t.name);
    return d != nullptr ? sources.location(d->at) : json(nullptr);
}

json document_links(Sources &sources) {
    json out = json::array();
    for (const session::Include &inc : sources.result().includes) {
        if (!sources.in_document(inc.at) || inc.opened.empty()) continue;
        out.push_back({{"range", sources.document().range(inc.at)},
                       {"target", sources.uri(inc.opened)},
                       {"tooltip", absolute_path(inc.opened)}});
    }
    return out;
}

json hover(Sources &sources, Position at) {
    const Target t = target_at(sources, at);
    if (t.include != nullptr)
        return markdown(include_hover(sources, *t.include),
                        sources.document().range(t.include->at));
    const session::Define *d = definition_of(sources.result(), t.name);
    if (d == nullptr) return nullptr;
    const FileText &doc = sources.document();
    const std::size_t start = doc.offset(t.word.line, t.word.column);
    const json range = range_of(doc.position(start), doc.position(start + t.name.size()));
    std::string text = "**" + d->name + "**";
    if (d->body.empty()) {
        text += " is defined without a body\n\n";
    } else {
        // The expansion first: what the lexer delivered at this use, else
        // the body with the names in it expanded.
        std::string exp = delivered_at(sources, t.word);
        if (exp.empty()) exp = expansion(sources.result(), d->body);
        text += " expands to\n" + code_block(exp);
        if (trimmed(d->body) != exp) text += "\nits body:\n" + code_block(trimmed(d->body));
        text += "\n";
    }
    text += "defined at " + where(d->at);
    if (!d->live) text += ", in a switched-off region: it defined nothing";
    return markdown(text, range);
}

json references(Sources &sources, Position at, bool with_definitions) {
    const Target t = target_at(sources, at);
    if (t.name.empty()) return nullptr;
    json out = json::array();
    for (const Mention &m : mentions(sources, t.name))
        if (with_definitions || !m.definition) out.push_back(sources.location(m.at));
    return out;
}

json document_highlights(Sources &sources, Position at) {
    const Target t = target_at(sources, at);
    if (t.name.empty()) return nullptr;
    json out = json::array();
    constexpr int read = 2, write = 3;  // DocumentHighlightKind
    for (const Mention &m : mentions(sources, t.name))
        if (sources.in_document(m.at))
            out.push_back(
                {{"range", sources.document().range(m.at)}, {"kind", m.definition ? write : read}});
    return out;
}

}  // namespace tplex::lsp::features
