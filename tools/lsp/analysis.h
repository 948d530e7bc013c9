// The seam between the protocol and what the server knows of the sources.
// The dispatcher keeps the documents in step and asks an Analysis what to
// publish after they changed and how to answer the requests it does not
// answer itself; an Analysis renders what the library tells as protocol
// values and never reads the protocol's framing or lifecycle.
#ifndef TPLEX_TOOLS_LSP_ANALYSIS_H
#define TPLEX_TOOLS_LSP_ANALYSIS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "documents.h"
#include "json_rpc.h"

namespace tplex::lsp {

// The diagnostics of one document: a textDocument/publishDiagnostics; or,
// with a method, another notification with its params.
struct Publication {
    Publication(std::string u, std::optional<std::int64_t> v, json d = json::array())
        : uri(std::move(u)), version(v), diagnostics(std::move(d)) {}
    static Publication notification(std::string uri, std::string method, json params) {
        Publication p(std::move(uri), std::nullopt);
        p.method = std::move(method);
        p.params = std::move(params);
        return p;
    }
    std::string uri;
    std::optional<std::int64_t> version;  // of the open document analysed; none once closed
    json diagnostics = json::array();
    std::string method;  // empty: the diagnostics
    json params;
};

// The answer to a request: a result, or an error code and its message.
struct Reply {
    json result;
    int error = 0;
    std::string message;

    static Reply of(json result) { return {std::move(result), 0, {}}; }
    static Reply failure(int code, std::string message) {
        return {nullptr, code, std::move(message)};
    }
};

class Analysis {
public:
    virtual ~Analysis() = default;
    // initialize's params (initializationOptions, rootUri, capabilities), read
    // through Fields: a problem found there is the -32602 answer.
    virtual void configure(const Fields &initialize_params) = 0;
    // Adds to the capabilities initialize announces: the one place where a
    // feature makes itself known (hoverProvider, definitionProvider, ...).
    virtual void add_capabilities(json &capabilities) const = 0;
    // The documents named were opened, changed, saved or closed (a closed one
    // is no longer in documents): what to publish now, for them and for any
    // other file they touch. Called when the client's messages read so far
    // are handled, so a run of edits is analysed once.
    virtual std::vector<Publication> analyse(const Documents &documents,
                                             const std::vector<std::string> &changed) = 0;
    // A request the dispatcher does not answer itself (after initialize,
    // before shutdown): method_not_found for a method no feature serves.
    virtual Reply answer(const std::string &method, const json &params,
                         const Documents &documents) = 0;
};

// Until the features come: every document analysed has no diagnostics, and
// no request is answered.
class EmptyAnalysis final : public Analysis {
public:
    void configure(const Fields &) override {}
    void add_capabilities(json &) const override {}
    std::vector<Publication> analyse(const Documents &documents,
                                     const std::vector<std::string> &changed) override;
    Reply answer(const std::string &method, const json &, const Documents &) override {
        return Reply::failure(method_not_found, "no such request: " + method);
    }
};

}  // namespace tplex::lsp

#endif
