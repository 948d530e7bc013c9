// The features that answer from the last finished analysis of a document:
// what the server can do beyond diagnostics, and how it answers.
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

// The switched-off regions of a snapshot, as the params of the notification
// that marks them (null: nothing to send).
json inactive_regions(const Snapshot &snapshot, const Documents &documents);

}  // namespace tplex::lsp

#endif
