// Content-Length framing.
#include "transport.h"

#include <algorithm>
#include <cctype>

#include "json_rpc.h"

namespace tplex::lsp {
namespace {

// Lower case, because same_letters compares without regard to case; resync also uses its size to
// know how many bytes a candidate needs before it can be checked.
const std::string_view length_name = "content-length";
const std::string_view header_end = "\r\n\r\n";

// The casts to unsigned char are needed because std::tolower is undefined for negative char
// values, which bytes at or above 0x80 become.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips only spaces and tabs, the whitespace allowed around a header name and value; CR and LF
// were split off already.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The length a header gives, or why it gives none. A length past
// max_message_size is read no further than that.
struct HeaderLength {
    std::size_t length = 0;
    std::string problem;
};

// Header lines are split at CR LF, and the last one may lack it. Lines with other names are passed
// over. A line with no colon, a repeated Content-Length (even with the same value) or a value that
// is not all digits ends the search with a problem. For example, "Content-Type:
// x\r\ncontent-length: 12" gives 12.
HeaderLength header_length(std::string_view header) {
    HeaderLength result;
    bool seen = false;
    while (!header.empty()) {
        const std::size_t eol = std::min(header.find("\r\n"), header.size());
        const std::string_view line = header.substr(0, eol);
        // Taking the minimum keeps remove_prefix within the view when the last line has no CR LF
        // after it.
        header.remove_prefix(std::min(eol + 2, header.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return {0, "a header line without ':'"};
        if (!same_letters(trimmed(line.substr(0, colon)), length_name)) continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (seen) return {0, "Content-Length given twice"};
        if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
            return {0, "Content-Length is not a number"};
        for (const char digit : value) {
            result.length = result.length * 10 + static_cast<std::size_t>(digit - '0');
            // Stopping as soon as the value passes the limit keeps the product from overflowing
            // size_t, and the result is still above max_message_size, so read_header treats it as
            // too long.
            if (result.length > max_message_size) break;
        }
        seen = true;
    }
    if (!seen) result.problem = "no Content-Length";
    return result;
}

Frame fault(int code, std::string text) {
    return {true, code, std::move(text)};
}

}  // namespace

// The used bytes are erased only once they make up at least half the buffer, so each byte is moved
// a bounded number of times. Offsets stay valid because start_, searched_ and length_ are all
// counted from start_.
void FrameDecoder::feed(std::string_view bytes) {
    if (start_ > 0 && start_ >= buffer_.size() / 2) {  // drop what was used
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(bytes.data(), bytes.size());
}

// Only resync loops: once it finds a header it sets the state and the loop goes on to read_header.
bool FrameDecoder::next(Frame &out) {
    for (;;) {
        switch (state_) {
            case State::header:
                return read_header(out);
            case State::body:
                return read_body(out);
            case State::resync:
                if (!resync()) return false;
                break;
        }
    }
}

// Blank lines are skipped only when searched_ is 0: in the middle of a header search, moving
// start_ would shift the bytes searched_ counts.
bool FrameDecoder::read_header(Frame &out) {
    // Line ends between frames are passed over.
    while (searched_ == 0 && start_ < buffer_.size() &&
           (buffer_[start_] == '\r' || buffer_[start_] == '\n'))
        ++start_;
    const std::string_view held(buffer_.data() + start_, buffer_.size() - start_);
    // A header that comes a byte at a time is searched once, not once a byte.
    const std::size_t from = searched_ > 3 ? searched_ - 3 : 0;
    const std::size_t end = held.substr(0, max_header_size).find(header_end, from);
    searched_ = std::min(held.size(), max_header_size);
    if (end == std::string_view::npos) {
        // Fewer than max_header_size bytes with no empty line yet: wait for more.
        if (held.size() < max_header_size) return false;
        searched_ = 0;
        out = fault(parse_error, "malformed header: no empty line within " +
                                     std::to_string(max_header_size) + " bytes");
        // Moving one byte on keeps resync from finding this same "Content-Length:" again at start_
        // and looping.
        ++start_;
        state_ = State::resync;
        return true;
    }
    searched_ = 0;
    const HeaderLength h = header_length(held.substr(0, end));
    if (!h.problem.empty()) {
        out = fault(parse_error, "malformed header: " + h.problem);
        ++start_;  // the next frame may begin in what looked like this header
        state_ = State::resync;
        return true;
    }
    // For an over-long message, start_ stays at the body's first byte. The body is not skipped by
    // count: resync scans it for the next header.
    start_ += end + header_end.size();
    if (h.length > max_message_size) {
        out = fault(invalid_request, "message longer than the " + std::to_string(max_message_size) +
                                         " bytes the server reads: skipped");
        state_ = State::resync;
        return true;
    }
    length_ = h.length;
    state_ = State::body;
    // Reads the body at once, so a frame that arrived whole is returned by this same call. A
    // length of 0 gives an empty body straight away.
    return read_body(out);
}

bool FrameDecoder::read_body(Frame &out) {
    if (held() < length_) return false;
    // substr copies the body, so a later erase in feed cannot affect a Frame already handed out.
    out = Frame{false, 0, buffer_.substr(start_, length_)};
    start_ += length_;
    state_ = State::header;
    return true;
}

// Drops bytes up to the next "Content-Length:", keeping a tail that may be
// the beginning of one.
bool FrameDecoder::resync() {
    // Each 'c' or 'C' is tried in turn. A candidate too short to check, including its colon, is
    // kept as the start of the held bytes, to be checked when more bytes come. For example, held
    // bytes ending in "Content-Len" keep those 11 bytes.
    const std::string_view held(buffer_.data() + start_, buffer_.size() - start_);
    for (std::size_t p = held.find_first_of("cC"); p != std::string_view::npos;
         p = held.find_first_of("cC", p + 1)) {
        const std::string_view rest = held.substr(p);
        if (rest.size() <= length_name.size()) {
            start_ += p;
            return false;
        }
        if (same_letters(rest.substr(0, length_name.size()), length_name) &&
            rest[length_name.size()] == ':') {
            start_ += p;
            state_ = State::header;
            return true;
        }
    }
    // No candidate is left, so nothing held can start a header and all of it is dropped.
    start_ = buffer_.size();
    return false;
}

// Writes only the Content-Length header, and the length is counted in bytes of the body.
std::string encode_frame(std::string_view body) {
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frame.append(body.data(), body.size());
    return frame;
}

}  // namespace tplex::lsp
