// The analysis that stands in until the features come.
#include "analysis.h"

namespace tplex::lsp {

std::vector<Publication> EmptyAnalysis::analyse(const Documents &documents,
                                                const std::vector<std::string> &changed) {
    std::vector<Publication> out;
    for (const std::string &uri : changed) {
        const Document *doc = documents.find(uri);
        out.push_back({uri, doc != nullptr ? std::optional(doc->version) : std::nullopt});
    }
    return out;
}

}  // namespace tplex::lsp
