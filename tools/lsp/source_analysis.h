// The analysis behind the server: one lexing session for each open document
// that changed (and each open document that includes one that did), read
// from the editor's buffers, its diagnostics published and its values kept
// for the features until the next session of that document finishes.
#ifndef TPLEX_TOOLS_LSP_SOURCE_ANALYSIS_H
#define TPLEX_TOOLS_LSP_SOURCE_ANALYSIS_H

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis.h"
#include "features/features.h"
#include "settings.h"

namespace tplex::lsp {

// The tokens a session keeps for the features: a 10 MiB document has more,
// and its features then know the tokens of its first part only.
constexpr std::size_t max_kept_tokens = std::size_t{1} << 18;

class SourceAnalysis final : public Analysis {
public:
    explicit SourceAnalysis(std::function<void(const std::string &)> log = {})
        : log_(std::move(log)) {}

    void configure(const Fields &initialize_params) override;
    void add_capabilities(json &capabilities) const override;
    std::vector<Publication> analyse(const Documents &documents,
                                     const std::vector<std::string> &changed) override;
    Reply answer(const std::string &method, const json &params,
                 const Documents &documents) override;

    // The last finished analysis of an open document; null before its first.
    const Snapshot *snapshot(const std::string &uri) const;

private:
    Settings settings_for(const std::string &path) const;
    void run(const std::string &uri, const std::string &path, const Documents &documents,
             std::vector<Publication> &out);

    std::function<void(const std::string &)> log_;
    std::optional<Settings> configured_;  // from initializationOptions
    std::string root_;                    // the workspace's folder, when the client named one
    bool inactive_regions_ = false;       // the client takes the inactive-regions notification
    std::map<std::string, Snapshot> snapshots_;
    // The files other than itself each document's last session published
    // diagnostics for (by URI).
    std::map<std::string, std::set<std::string>> published_;
};

}  // namespace tplex::lsp

#endif
