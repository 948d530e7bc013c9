// Lines and positions of document text.
#include "text.h"

#include <algorithm>
#include <cstring>

namespace tplex::lsp {
namespace {

// Whether a line starts at offset p (0 < p <= size): after an LF, or after a
// CR that no LF follows.
bool line_starts_at(std::string_view text, std::size_t p) {
    const char before = text[p - 1];
    return before == '\n' || (before == '\r' && (p == text.size() || text[p] != '\n'));
}

void add_starts(std::string_view text, std::size_t from, std::size_t to,
                std::vector<std::uint32_t> &starts) {
    for (std::size_t p = std::max<std::size_t>(from, 1); p <= to; ++p)
        if (line_starts_at(text, p)) starts.push_back(static_cast<std::uint32_t>(p));
}

// The characters of one code point (or of one byte that is not UTF-8) at p.
std::size_t units_at(const unsigned char *p, std::size_t available, Encoding encoding,
                     std::size_t &bytes) {
    bytes = utf8_length(p, available);
    if (bytes == 0) bytes = 1;  // a byte that is not UTF-8: one replacement character
    if (encoding == Encoding::utf8) return bytes;
    return bytes == 4 ? 2 : 1;
}

}  // namespace

std::size_t utf8_length(const unsigned char *p, std::size_t available) {
    const unsigned lead = p[0];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (available < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return length;
}

LineIndex::LineIndex(std::string_view text) {
    starts_.push_back(0);
    add_starts(text, 1, text.size(), starts_);
}

// Starts before the edit stay; those in the removed bytes go; the inserted
// bytes and the byte after them are scanned afresh (a CR and an LF may have
// met or parted there); those after move by the change in length.
void LineIndex::replaced(std::string_view text, std::size_t at, std::size_t removed,
                         std::size_t inserted) {
    const auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), at);
    const auto after = std::upper_bound(first, starts_.end(), at + removed);
    std::vector<std::uint32_t> tail(after, starts_.end());
    starts_.erase(first, starts_.end());
    add_starts(text, at, at + inserted, starts_);
    for (const std::uint32_t s : tail)
        starts_.push_back(static_cast<std::uint32_t>(s - removed + inserted));
}

std::size_t LineIndex::end(std::string_view text, std::size_t line) const {
    std::size_t e = line + 1 < starts_.size() ? starts_[line + 1] : text.size();
    if (e > starts_[line] && text[e - 1] == '\n') --e;
    if (e > starts_[line] && text[e - 1] == '\r') --e;
    return e;
}

std::size_t LineIndex::line_of(std::size_t offset) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                    starts_.begin()) -
           1;
}

std::size_t offset_at(std::string_view text, const LineIndex &lines, Position position,
                      Encoding encoding) {
    if (position.line >= lines.lines()) return text.size();
    std::size_t p = lines.start(position.line);
    const std::size_t end = lines.end(text, position.line);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t counted = 0; p < end;) {
        std::size_t length = 0;
        counted += units_at(bytes + p, end - p, encoding, length);
        if (counted > position.character) break;
        p += length;
    }
    return p;
}

Position position_at(std::string_view text, const LineIndex &lines, std::size_t offset,
                     Encoding encoding) {
    offset = std::min(offset, text.size());
    const std::size_t line = lines.line_of(offset);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t character = 0;
    for (std::size_t p = lines.start(line); p < offset;) {
        std::size_t length = 0;
        character += units_at(bytes + p, offset - p, encoding, length);
        p += length;
    }
    return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(character)};
}

std::size_t library_offset(std::string_view text, std::uint32_t line, std::uint32_t column) {
    std::size_t start = 0;
    for (std::uint32_t l = 1; l < line; ++l) {
        const void *lf = std::memchr(text.data() + start, '\n', text.size() - start);
        if (lf == nullptr) return text.size();
        start = static_cast<std::size_t>(static_cast<const char *>(lf) - text.data()) + 1;
    }
    const void *lf = std::memchr(text.data() + start, '\n', text.size() - start);
    std::size_t end = lf == nullptr ? text.size() : static_cast<const char *>(lf) - text.data();
    if (lf != nullptr && end > start && text[end - 1] == '\r') --end;  // read as LF alone
    return std::min(start + (column > 0 ? column - 1 : 0), end);
}

}  // namespace tplex::lsp
