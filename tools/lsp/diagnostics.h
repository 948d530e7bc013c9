// A session's failures and warnings as the protocol's diagnostics, file by
// file: places converted to positions with the text the library read.
#ifndef TPLEX_TOOLS_LSP_DIAGNOSTICS_H
#define TPLEX_TOOLS_LSP_DIAGNOSTICS_H

#include <cstddef>
#include <map>
#include <string>

#include "json_rpc.h"
#include "session/session.h"
#include "text.h"

namespace tplex::lsp {

// A file shows at most this many diagnostics: the last of them says how
// many more there were.
constexpr std::size_t max_diagnostics_per_file = 1000;

// The diagnostics of every file the session read that has any, by path
// (session::forward_slashes), the main file's always there. A failure in an
// included file is shown there and, once for each #include of the main
// file it came through, at that #include ("In included file: ...").
std::map<std::string, json> diagnostics_of(const session::Result &result,
                                           const std::string &main_path, Encoding encoding);

}  // namespace tplex::lsp

#endif
