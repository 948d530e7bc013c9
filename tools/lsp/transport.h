// Content-Length framing: the decoder takes the client's bytes as they come
// and gives whole message bodies and the faults of the framing; the encoder
// frames the server's messages.
//
// A frame is header lines ending in CR LF, an empty line, then the body of
// as many bytes as Content-Length says. A header that cannot be read, or a
// body longer than max_message_size, is a fault: it is reported once, no
// body is kept, and the decoder looks for the next "Content-Length:" in what
// follows (a JSON body cannot hold that text outside a string), so the
// frames after it are read again.
#ifndef TPLEX_TOOLS_LSP_TRANSPORT_H
#define TPLEX_TOOLS_LSP_TRANSPORT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tplex::lsp {

constexpr std::size_t max_message_size = std::size_t{64} << 20;
// Headers are two short lines; more than this without an empty line is no header.
constexpr std::size_t max_header_size = 8192;

struct Frame {
    bool fault = false;  // a framing fault: text says what was wrong
    int code = 0;        // the error code a fault is answered with
    std::string text;    // the body, or the fault
};

class FrameDecoder {
public:
    void feed(std::string_view bytes);
    // The next body or fault; false when more bytes are needed.
    bool next(Frame &out);
    // The bytes held: a body being gathered, or a header.
    std::size_t held() const { return buffer_.size() - start_; }

private:
    enum class State { header, body, resync };
    bool read_header(Frame &out);
    bool read_body(Frame &out);
    bool resync();
    std::string buffer_;
    std::size_t start_ = 0;  // the bytes before it are used
    State state_ = State::header;
    std::size_t length_ = 0;    // of the body being gathered
    std::size_t searched_ = 0;  // header bytes searched for its end already
};

std::string encode_frame(std::string_view body);

}  // namespace tplex::lsp

#endif
