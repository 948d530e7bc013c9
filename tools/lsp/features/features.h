// The language features: navigation and information answered from the last
// finished analysis of a document (definition, document links, hover,
// document symbols, folding ranges, references and highlights, completion,
// semantic tokens, and the switched-off regions). Nothing here runs the
// lexer or waits for an analysis: every answer is rendered from the values
// one session left, with positions converted through the texts it read.
#ifndef TPLEX_TOOLS_LSP_FEATURES_FEATURES_H
#define TPLEX_TOOLS_LSP_FEATURES_FEATURES_H

#include <optional>
#include <string>

#include "lsp/analysis.h"
#include "lsp/documents.h"
#include "lsp/json_rpc.h"
#include "session/session.h"

namespace tplex::lsp {

// The last finished analysis of one open document: its session's values
// and the path the session read the document under.
struct Snapshot {
    std::string uri;
    std::string path;
    session::Result result;
};

// Adds every feature's capability (definitionProvider, hoverProvider, ...).
void add_feature_capabilities(json &capabilities);

// Answers a feature's request from the snapshot of the document the params
// name (null when that document has none yet: answer null or empty, never
// wait); std::nullopt for a method no feature serves.
std::optional<Reply> answer_feature(const std::string &method, const json &params,
                                    const Snapshot *snapshot, const Documents &documents);

// The switched-off regions of a document, as the params of the notification
// "textDocument/inactiveRegions": {"textDocument": {"uri"}, "regions":
// [Range...]}, each the lines between a switched-off region's directives.
// Send it only to a client that declared it, through the client capability
// textDocument.inactiveRegionsCapabilities.inactiveRegions = true (an
// extension of the protocol that some clients implement).
json inactive_regions(const Snapshot &snapshot, const Documents &documents);

}  // namespace tplex::lsp

#endif
