// The features' capabilities, and their requests read through checked
// accessors and answered from a snapshot.
#include "features.h"

#include <algorithm>
#include <limits>

#include "requests.h"

namespace tplex::lsp {
namespace {

Position position_of(const Fields &place) {
    // A position out of range is clamped: a line past the last is the end
    // of the text, a character past its line's end the line's end.
    const auto clamp = [](std::int64_t n) {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
    };
    return {clamp(place.integer("line")), clamp(place.integer("character"))};
}

// These are the requests served from a snapshot, one per method name that kind_of knows.
enum class Kind {
    definition,
    links,
    hover,
    symbols,
    folding,
    references,
    highlights,
    completion,
    tokens_full,
    tokens_range,
};

// This is a linear scan over the ten names; an unknown method gives nullopt, so the caller can
// route it elsewhere.
std::optional<Kind> kind_of(const std::string &method) {
    static const std::pair<const char *, Kind> methods[] = {
        {"textDocument/definition", Kind::definition},
        {"textDocument/documentLink", Kind::links},
        {"textDocument/hover", Kind::hover},
        {"textDocument/documentSymbol", Kind::symbols},
        {"textDocument/foldingRange", Kind::folding},
        {"textDocument/references", Kind::references},
        {"textDocument/documentHighlight", Kind::highlights},
        {"textDocument/completion", Kind::completion},
        {"textDocument/semanticTokens/full", Kind::tokens_full},
        {"textDocument/semanticTokens/range", Kind::tokens_range},
    };
    for (const auto &[name, kind] : methods)
        if (method == name) return kind;
    return std::nullopt;
}

// The answer for a document without an analysis yet: nothing found.
json nothing(Kind kind) {
    // Links, symbols and folding answer an empty array, and semantic tokens an empty data array;
    // every other kind answers null.
    switch (kind) {
        case Kind::links:
        case Kind::symbols:
        case Kind::folding:
            return json::array();
        case Kind::tokens_full:
        case Kind::tokens_range:
            return {{"data", json::array()}};
        default:
            return nullptr;
    }
}

}  // namespace

void add_feature_capabilities(json &capabilities) {
    capabilities["definitionProvider"] = true;
    capabilities["documentLinkProvider"] = {{"resolveProvider", false}};
    capabilities["hoverProvider"] = true;
    capabilities["documentSymbolProvider"] = true;
    capabilities["foldingRangeProvider"] = true;
    capabilities["referencesProvider"] = true;
    capabilities["documentHighlightProvider"] = true;
    // The trigger characters match completion's cases: "#" brings hash words, while a quote or
    // slash inside an #include brings file names.
    capabilities["completionProvider"] = {{"triggerCharacters", {"#", "\"", "/"}},
                                          {"resolveProvider", false}};
    capabilities["semanticTokensProvider"] = {
        {"legend", features::semantic_legend()}, {"full", true}, {"range", true}};
}

std::optional<Reply> answer_feature(const std::string &method, const json &params,
                                    const Snapshot *snapshot, const Documents &documents) {
    const std::optional<Kind> kind = kind_of(method);
    if (!kind) return std::nullopt;
    std::string problem;
    // Every field is read before problem is checked at the end, so one invalid_params reply covers
    // whichever read went wrong.
    const Fields p(params, problem);
    const std::string uri = p.object("textDocument").string("uri");
    // Only definition, hover, references, highlights and completion read a position; the others
    // answer for the whole document.
    const bool positional = *kind != Kind::links && *kind != Kind::symbols &&
                            *kind != Kind::folding && *kind != Kind::tokens_full &&
                            *kind != Kind::tokens_range;
    const Position at = positional ? position_of(p.object("position")) : Position{};
    Position first{}, last{std::numeric_limits<std::uint32_t>::max(), 0};
    if (*kind == Kind::tokens_range) {
        const Fields range = p.object("range");
        first = position_of(range.object("start"));
        last = position_of(range.object("end"));
    }
    // references' context is required by the protocol; a client that leaves
    // it out gets the definitions too, as most ask for them.
    bool with_definitions = true;
    // An includeDeclaration that is left out keeps with_definitions true; a context that is not an
    // object, or a flag that is not a boolean, is invalid.
    if (*kind == Kind::references && p.has("context")) {
        const json &context = params["context"];
        const auto include =
            context.is_object() ? context.find("includeDeclaration") : context.end();
        if (!context.is_object() || (include != context.end() && !include->is_boolean()))
            problem = "params.context: not an object with a boolean includeDeclaration";
        else if (include != context.end())
            with_definitions = include->get<bool>();
    }
    if (!problem.empty()) return Reply::failure(invalid_params, problem);

    const Document *doc = documents.find(uri);
    // A snapshot of another document is ignored, and the request is answered as if no analysis
    // existed yet.
    if (snapshot != nullptr && snapshot->uri != uri) snapshot = nullptr;  // another document's
    if (snapshot == nullptr) {
        // Without a snapshot, completion still offers the reserved words, since it reads only the
        // open text when sources is null.
        if (*kind == Kind::completion && doc != nullptr)
            return Reply::of(
                features::completion(doc->text, doc->lines, documents.encoding, nullptr, at));
        return Reply::of(nothing(*kind));
    }
    // Sources is built fresh for each request from the snapshot and the open texts.
    features::Sources sources(*snapshot, documents);
    switch (*kind) {
        case Kind::definition:
            return Reply::of(features::definition(sources, at));
        case Kind::links:
            return Reply::of(features::document_links(sources));
        case Kind::hover:
            return Reply::of(features::hover(sources, at));
        case Kind::symbols:
            return Reply::of(features::document_symbols(sources));
        case Kind::folding:
            return Reply::of(features::folding_ranges(sources));
        case Kind::references:
            return Reply::of(features::references(sources, at, with_definitions));
        case Kind::highlights:
            return Reply::of(features::document_highlights(sources, at));
        case Kind::completion: {
            // Completion needs the client's current text, so a document that is no longer open
            // gets the empty answer.
            if (doc == nullptr) return Reply::of(nothing(*kind));
            return Reply::of(
                features::completion(doc->text, doc->lines, documents.encoding, &sources, at));
        }
        case Kind::tokens_full:
            return Reply::of(features::semantic_tokens(sources, 0, last.line));
        case Kind::tokens_range:
            return Reply::of(features::semantic_tokens(sources, first.line, last.line));
    }
    return std::nullopt;
}

json inactive_regions(const Snapshot &snapshot, const Documents &documents) {
    // The result is the params of the inactiveRegions notification for the snapshot's uri.
    features::Sources sources(snapshot, documents);
    return {{"textDocument", {{"uri", snapshot.uri}}},
            {"regions", features::switched_off_ranges(sources)}};
}

}  // namespace tplex::lsp
