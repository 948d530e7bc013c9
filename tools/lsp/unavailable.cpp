// tplex lsp where the tool was built without the language server (no JSON
// library found, or a host without poll and kill).
#include <cstdio>

#include "language_server.h"

namespace tplex::lsp {

int run_language_server(int, char **) {
    std::fprintf(stderr, "tplex: this tplex was built without the language server (lsp)\n");
    return 2;
}

}  // namespace tplex::lsp
