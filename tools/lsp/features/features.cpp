// No feature yet: nothing announced, nothing answered.
#include "features.h"

namespace tplex::lsp {

void add_feature_capabilities(json &) {}

std::optional<Reply> answer_feature(const std::string &, const json &, const Snapshot *,
                                    const Documents &) {
    return std::nullopt;
}

json inactive_regions(const Snapshot &, const Documents &) {
    return nullptr;
}

}  // namespace tplex::lsp
