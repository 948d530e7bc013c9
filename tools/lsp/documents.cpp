// Open documents and their edits.
#include "documents.h"

#include <algorithm>
#include <utility>

namespace tplex::lsp {

// Closing first takes the old text's bytes out of bytes_ before the size check, so reopening a
// document counts only its new text; when the new text is too large, the old one is already gone
// and nothing stays open under this uri.
Documents::Outcome Documents::open(const std::string &uri, std::int64_t version, std::string text) {
    close(uri);
    if (text.size() > max_document_size || bytes_ + text.size() > max_open_bytes)
        return Outcome::too_large;
    bytes_ += text.size();
    Document &doc = open_[uri];
    doc.version = version;
    // The line index is built from text before text is moved into the document, since a moved-from
    // string has no usable contents.
    doc.lines = LineIndex(text);
    doc.text = std::move(text);
    return Outcome::done;
}

Documents::Outcome Documents::change(const std::string &uri, std::int64_t version,
                                     const std::vector<TextChange> &changes) {
    const auto found = open_.find(uri);
    if (found == open_.end()) return Outcome::not_open;
    Document &doc = found->second;
    // Each change's positions are read against the text and line index the previous change left; a
    // change that fails closes the document, and the version is not updated.
    for (const TextChange &c : changes) {
        if (!apply(doc, c)) {
            close(uri);
            return Outcome::too_large;
        }
    }
    doc.version = version;
    // A text that shrank gives its memory back, so that many edits in a row
    // hold no more than the largest text needs twice.
    if (doc.text.capacity() > 2 * doc.text.size() + 65536) doc.text.shrink_to_fit();
    return Outcome::done;
}

bool Documents::apply(Document &doc, const TextChange &change) {
    // A whole change removes everything from offset 0. Otherwise both positions go through the
    // current line index, so doc.lines must always match doc.text.
    const std::size_t old_size = doc.text.size();
    std::size_t at = 0, removed = old_size;
    if (!change.whole) {
        at = offset_at(doc.text, doc.lines, change.start, encoding);
        // An end before the start (a client's slip) removes nothing.
        removed = std::max(offset_at(doc.text, doc.lines, change.end, encoding), at) - at;
    }
    // For example, an old size of 100 with 10 bytes removed and 30 inserted gives 120; bytes_
    // already holds old_size, so subtracting it first cannot wrap.
    const std::size_t new_size = old_size - removed + change.text.size();
    if (new_size > max_document_size || bytes_ - old_size + new_size > max_open_bytes) return false;
    doc.text.replace(at, removed, change.text);
    bytes_ = bytes_ - old_size + new_size;
    // A whole replacement rebuilds the index, while a range edit updates only what follows the
    // edit.
    if (change.whole)
        doc.lines = LineIndex(doc.text);
    else
        doc.lines.replaced(doc.text, at, removed, change.text.size());
    return true;
}

Documents::Outcome Documents::close(const std::string &uri) {
    const auto found = open_.find(uri);
    if (found == open_.end()) return Outcome::not_open;
    // This keeps bytes_ equal to the sum of all open texts.
    bytes_ -= found->second.text.size();
    open_.erase(found);
    return Outcome::done;
}

// The pointer stays valid until this uri is closed or reopened, because open erases the node and
// makes a new one.
const Document *Documents::find(const std::string &uri) const {
    const auto found = open_.find(uri);
    return found == open_.end() ? nullptr : &found->second;
}

}  // namespace tplex::lsp
