// The documents open in the editor: their text as the client holds it, kept
// in step through whole texts and incremental edits.
#ifndef TPLEX_TOOLS_LSP_DOCUMENTS_H
#define TPLEX_TOOLS_LSP_DOCUMENTS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text.h"

namespace tplex::lsp {

// A document larger than this is not kept (a message is at most 64 MiB, but
// edits could grow a text without end); nor is one that would take the open
// documents past max_open_bytes.
constexpr std::size_t max_document_size = std::size_t{64} << 20;
constexpr std::size_t max_open_bytes = std::size_t{256} << 20;

struct Document {
    std::int64_t version = 0;
    std::string text;
    LineIndex lines;
};

// One change of a didChange: a range replaced, or the whole text.
struct TextChange {
    bool whole = false;
    Position start, end;
    std::string text;
};

class Documents {
public:
    enum class Outcome { done, not_open, too_large };

    // Opens a document (again: its text replaced).
    Outcome open(const std::string &uri, std::int64_t version, std::string text);
    // Applies changes in order, each to the text the one before left. A text
    // that grows too large is dropped with its document: the server can no
    // longer follow the client's.
    Outcome change(const std::string &uri, std::int64_t version,
                   const std::vector<TextChange> &changes);
    Outcome close(const std::string &uri);
    const Document *find(const std::string &uri) const;
    const std::map<std::string, Document> &all() const { return open_; }

    // How positions count characters, as agreed at initialize.
    Encoding encoding = Encoding::utf16;

private:
    bool apply(Document &doc, const TextChange &change);
    std::map<std::string, Document> open_;
    std::size_t bytes_ = 0;  // the texts of all open documents
};

}  // namespace tplex::lsp

#endif
