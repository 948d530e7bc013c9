// The outline of a document: its #defines, #includes and conditional
// regions as symbols (a region holds what it encloses), its folding ranges,
// and its switched-off regions.
#include <algorithm>
#include <functional>
#include <vector>

#include "requests.h"

namespace tplex::lsp::features {
namespace {

// SymbolKind of the protocol: a region holds symbols as a namespace does.
constexpr int symbol_file = 1, symbol_namespace = 3, symbol_constant = 14;

struct Node {
    std::size_t begin, end;  // byte offsets in the document's text
    bool region;
    json symbol;
    std::vector<std::size_t> children;
};

json symbol(const std::string &name, const std::string &detail, int kind, json range,
            json selection) {
    return {{"name", name},
            {"detail", detail},
            {"kind", kind},
            {"range", std::move(range)},
            {"selectionRange", std::move(selection)}};
}

// A region's lines, from its #ifdef or #ifndef to its #endif (or to the end
// of the document, for one never closed or closed in another file).
std::pair<std::size_t, std::size_t> region_span(Sources &sources, const session::Region &r) {
    const FileText &doc = sources.document();
    const std::size_t end = r.closed && sources.in_document(*r.closed)
                                ? doc.offset(r.closed->line, UINT32_MAX)
                                : doc.text().size();
    return {doc.offset(r.opened.line, 1), std::max(end, doc.offset(r.opened.line, UINT32_MAX))};
}

// A body as a symbol's detail: without the blank after its last token, and
// cut to what an outline shows.
std::string shortened(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    constexpr std::size_t shown = 80;
    return text.size() <= shown ? text : text.substr(0, shown) + " ...";
}

}  // namespace

json document_symbols(Sources &sources) {
    const FileText &doc = sources.document();
    const session::Result &result = sources.result();
    std::vector<Node> nodes;
    const auto line_of = [&](const session::Place &at) -> std::pair<std::size_t, std::size_t> {
        return {doc.offset(at.line, 1), doc.offset(at.line, UINT32_MAX)};
    };
    const auto range = [&](std::pair<std::size_t, std::size_t> span) {
        return range_of(doc.position(span.first), doc.position(span.second));
    };
    for (const session::Region &r : result.regions) {
        if (!sources.in_document(r.opened)) continue;
        const auto span = region_span(sources, r);
        const std::string name = (r.directive == hw_ifndef ? "#ifndef " : "#ifdef ") + r.name;
        nodes.push_back({span.first,
                         span.second,
                         true,
                         symbol(name, r.live ? "" : "switched off", symbol_namespace, range(span),
                                doc.range(r.opened)),
                         {}});
    }
    for (const session::Define &d : result.defines) {
        if (!sources.in_document(d.at)) continue;
        const auto span = line_of(d.at);
        const std::string detail = d.live ? shortened(d.body) : "switched off";
        nodes.push_back({span.first,
                         span.second,
                         false,
                         symbol(d.name, detail, symbol_constant, range(span), doc.range(d.at)),
                         {}});
    }
    for (const session::Include &inc : result.includes) {
        if (!sources.in_document(inc.at)) continue;
        const auto span = line_of(inc.at);
        const std::string detail = inc.opened.empty() ? "no file" : absolute_path(inc.opened);
        nodes.push_back(
            {span.first,
             span.second,
             false,
             symbol("#include " + inc.written, detail, symbol_file, range(span), doc.range(inc.at)),
             {}});
    }
    // In document order, a region before what it holds; each symbol goes into
    // the innermost region still open where it starts.
    std::vector<std::size_t> order(nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return nodes[a].begin != nodes[b].begin ? nodes[a].begin < nodes[b].begin
                                                : nodes[a].region && !nodes[b].region;
    });
    std::vector<std::size_t> top, open;
    for (const std::size_t i : order) {
        while (!open.empty() && nodes[open.back()].end < nodes[i].end) open.pop_back();
        (open.empty() ? top : nodes[open.back()].children).push_back(i);
        if (nodes[i].region) open.push_back(i);
    }
    const std::function<json(std::size_t)> build = [&](std::size_t i) {
        json s = std::move(nodes[i].symbol);
        if (!nodes[i].children.empty()) {
            s["children"] = json::array();
            for (const std::size_t c : nodes[i].children) s["children"].push_back(build(c));
        }
        return s;
    };
    json out = json::array();
    for (const std::size_t i : top) out.push_back(build(i));
    return out;
}

json folding_ranges(Sources &sources) {
    const FileText &doc = sources.document();
    json out = json::array();
    const auto fold = [&](std::uint32_t first, std::uint32_t last, const char *kind) {
        if (last > first) out.push_back({{"startLine", first}, {"endLine", last}, {"kind", kind}});
    };
    // A region folds to the line before its #endif, which stays in sight;
    // switched-off regions fold as well.
    for (const session::Region &r : sources.result().regions) {
        if (!sources.in_document(r.opened)) continue;
        const auto span = region_span(sources, r);
        const std::uint32_t last = doc.position(span.second).line;
        const bool closed = r.closed && sources.in_document(*r.closed);
        fold(doc.position(span.first).line, closed && last > 0 ? last - 1 : last, "region");
    }
    for (const Span &c : block_comments(doc.text()))
        fold(doc.position(c.begin).line, doc.position(c.end).line, "comment");
    return out;
}

json switched_off_ranges(Sources &sources) {
    const FileText &doc = sources.document();
    json out = json::array();
    // Only the outermost: a region within a switched-off one is inside it.
    for (const session::Region &r : sources.result().regions) {
        if (r.live || r.in_dead || !sources.in_document(r.opened)) continue;
        const bool closed = r.closed && sources.in_document(*r.closed);
        const std::uint32_t first = r.opened.line + 1;
        const std::size_t last = closed ? r.closed->line - 1 : doc.library_lines();
        if (first <= last) out.push_back(doc.lines_range(first, static_cast<std::uint32_t>(last)));
    }
    return out;
}

}  // namespace tplex::lsp::features
