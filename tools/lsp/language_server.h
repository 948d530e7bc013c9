// tplex lsp: the language server on standard input and output.
#ifndef TPLEX_TOOLS_LSP_LANGUAGE_SERVER_H
#define TPLEX_TOOLS_LSP_LANGUAGE_SERVER_H

namespace tplex::lsp {

// Runs the server with the arguments after "lsp" until exit, the end of
// standard input or the end of the client's process. Returns the exit
// status: 0 after shutdown, 1 without, 2 for a usage error.
int run_language_server(int argc, char **argv);

}  // namespace tplex::lsp

#endif
