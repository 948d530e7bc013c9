// libFuzzer entry of the lsp target: the bytes a client sends, through the
// language server's frame decoder, dispatcher and analysis. Every message the server
// sends must be JSON, and the bytes read in pieces of any size (the first
// byte chooses) must give the same messages as read at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/server.h"
#include "lsp/source_analysis.h"

namespace {

std::string session(std::string_view input, std::size_t piece) {
    tplex::lsp::SourceAnalysis analysis;
    std::string sent;
    tplex::lsp::Server server(
        analysis,
        [&](const std::string &body) {
            if (tplex::lsp::parse_body(body).is_discarded()) std::abort();  // invariant broken
            sent += body + "\n";
        },
        [](const std::string &) {});
    tplex::lsp::FrameDecoder decoder;
    tplex::lsp::Frame frame;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        decoder.feed(input.substr(at, piece));
        while (decoder.next(frame)) server.receive(frame);
    }
    while (server.has_queued() && !server.finished()) server.handle_next();
    server.publish();
    return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::size_t piece = 1 + data[0] % 64;
    if (session(input, piece) != session(input, std::max<std::size_t>(input.size(), 1)))
        std::abort();  // invariant broken: reading in pieces changed what was sent
    return 0;
}
