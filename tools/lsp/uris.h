// File URIs and the paths the library opens. A document's URI names the
// file the session reads; the library's places name files by path and come
// back to the client as URIs.
#ifndef TPLEX_TOOLS_LSP_URIS_H
#define TPLEX_TOOLS_LSP_URIS_H

#include <optional>
#include <string>

namespace tplex::lsp {

// The path of a file: URI ("file:///a%20b/c.tpl" -> "/a b/c.tpl"); none for
// another scheme, a remote host, a malformed escape or a NUL in the path.
std::optional<std::string> path_of_uri(const std::string &uri);
// The file: URI of an absolute path, every byte but the unreserved ones and
// '/' escaped as %XX (upper-case hex), as clients write them.
std::string uri_of_path(const std::string &path);

}  // namespace tplex::lsp

#endif
