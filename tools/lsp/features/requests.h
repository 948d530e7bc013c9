// The answer of each feature, rendered from the sources of one snapshot.
#ifndef TPLEX_TOOLS_LSP_FEATURES_REQUESTS_H
#define TPLEX_TOOLS_LSP_FEATURES_REQUESTS_H

#include <optional>
#include <string_view>

#include "sources.h"

namespace tplex::lsp::features {

// Navigation and information (navigation.cpp).
json definition(Sources &sources, Position at);
json document_links(Sources &sources);
json hover(Sources &sources, Position at);
json references(Sources &sources, Position at, bool with_definitions);
json document_highlights(Sources &sources, Position at);
// The body of a defined name with every defined name in it replaced by its
// own body in turn, as deep as the lexer expands (20 bodies).
std::string expansion(const session::Result &result, const std::string &body);

// The outline (outline.cpp).
json document_symbols(Sources &sources);
json folding_ranges(Sources &sources);
json switched_off_ranges(Sources &sources);

// Completion at a position of a document's text (completion.cpp); sources
// may be null before the document's first analysis.
json completion(std::string_view text, const LineIndex &lines, Encoding encoding, Sources *sources,
                Position at);

// Semantic tokens (semantic_tokens.cpp): the legend, and the tokens of the
// document or of the protocol lines first_line to last_line.
json semantic_legend();
json semantic_tokens(Sources &sources, std::uint32_t first_line, std::uint32_t last_line);

}  // namespace tplex::lsp::features

#endif
