// The language server in memory: bytes a client sends in, the messages the
// server sends out, one line each ("#ID RESULT", "#ID error CODE", "METHOD
// PARAMS", "exit STATUS" once exit came).
#include "lsp/server.h"

#include <gtest/gtest.h>

#include <string>

#include "tplex/lexer.h"

namespace tplex::lsp {
namespace {

std::string frame(const std::string &body) {
    return encode_frame(body);
}
std::string body(int id, const std::string &method, const std::string &params = "null") {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
           R"(","params":)" + params + "}";
}
std::string request(int id, const std::string &method, const std::string &params = "null") {
    return frame(body(id, method, params));
}
std::string notice(const std::string &method, const std::string &params = "null") {
    return frame(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}");
}
const std::string init = request(1, "initialize", R"({"processId":null,"capabilities":{}})");
std::string open(int version, const std::string &text) {
    return notice("textDocument/didOpen", R"({"textDocument":{"uri":"file:///a.tpl",)"
                                          R"("languageId":"tpl","version":)" +
                                              std::to_string(version) + R"(,"text":")" + text +
                                              "\"}}");
}
std::string change(int version, const std::string &changes) {
    return notice("textDocument/didChange", R"({"textDocument":{"uri":"file:///a.tpl","version":)" +
                                                std::to_string(version) +
                                                R"(},"contentChanges":[)" + changes + "]}");
}
// Prefix of a publication with no diagnostics; each test appends the uri and, when one is known,
// the version.
const std::string published = R"(textDocument/publishDiagnostics {"diagnostics":[],)";

// One session over the input fed in pieces of `piece` bytes, everything
// handled, then published.
std::string run(const std::string &input, std::size_t piece) {
    // Each message the server sends becomes one line of `out`: an answer by its id, an error by
    // its code, and a notification by method and params.
    EmptyAnalysis analysis;
    std::string out;
    Server server(
        analysis,
        [&](const std::string &body) {
            const json m = json::parse(body);
            const std::string id = m.contains("id") ? "#" + m["id"].dump() + " " : "";
            if (m.contains("error"))
                out += id + "error " + m["error"]["code"].dump() + "\n";
            else if (m.contains("result"))
                out += id + m["result"].dump() + "\n";
            else
                out += m["method"].get<std::string>() + " " + m["params"].dump() + "\n";
        },
        [](const std::string &) {});
    FrameDecoder decoder;
    Frame f;
    // A frame is passed to the server as soon as it is complete, even when its bytes arrive across
    // many feeds.
    for (std::size_t at = 0; at < input.size(); at += piece) {
        decoder.feed(std::string_view(input).substr(at, piece));
        while (decoder.next(f)) server.receive(f);
    }
    while (server.has_queued() && !server.finished()) server.handle_next();
    server.publish();
    if (server.finished()) out += "exit " + std::to_string(server.exit_status()) + "\n";
    return out;
}

// The transcript must not depend on how the input is split: once in one piece, once a byte at a
// time.
void expect_transcript(const std::string &input, const std::string &wanted) {
    EXPECT_EQ(run(input, input.size() + 1), wanted);
    EXPECT_EQ(run(input, 1), wanted) << "fed a byte at a time";
}

// The expected answer to initialize when the client names no position encoding: UTF-16, and
// incremental changes (change 2).
const std::string ready =
    R"(#1 {"capabilities":{"positionEncoding":"utf-16","textDocumentSync":)"
    R"({"change":2,"openClose":true,"save":{"includeText":false}}},)"
    R"("serverInfo":{"name":"tplex","version":")" TPLEX_VERSION_STRING "\"}}\n";

TEST(LspServer, Lifecycle) {
    // Before initialize, shutdown gets -32002, didOpen is dropped, and exit without shutdown gives
    // status 1.
    expect_transcript(request(3, "shutdown") + open(1, "x") + notice("exit"),
                      "#3 error -32002\nexit 1\n");
    // A second initialize and any request after shutdown get -32600; exit after shutdown gives
    // status 0.
    expect_transcript(init + init + request(2, "shutdown") + request(3, "x") + notice("exit"),
                      ready + "#1 error -32600\n#2 null\n#3 error -32600\nexit 0\n");
    // An unknown $/ request gets -32601 (method not found), while the $/ and initialized
    // notifications get no answer.
    expect_transcript(init + request(2, "$/x") + notice("$/x") + notice("initialized") +
                          request(3, "tplex/x", "[]"),
                      ready + "#2 error -32601\n#3 error -32601\n");
    // processId must be null or a non-negative number, and capabilities must be present; otherwise
    // -32602.
    expect_transcript(request(1, "initialize", R"({"processId":"x","capabilities":{}})") +
                          request(2, "initialize", R"({"processId":-1,"capabilities":{}})") +
                          request(3, "initialize", R"({"processId":7})"),
                      "#1 error -32602\n#2 error -32602\n#3 error -32602\n");
    const std::string utf8 = R"({"processId":7,"capabilities":{"general":)"
                             R"({"positionEncodings":["utf-32","utf-8"]}}})";
    // Of the two encodings offered, the server picks utf-8 here.
    EXPECT_NE(run(request(1, "initialize", utf8), 1).find(R"("positionEncoding":"utf-8")"),
              std::string::npos);
}

TEST(LspServer, Cancellation) {
    // The cancellation is answered as frames arrive, before the queue is handled, so -32800
    // precedes the initialize reply. The cancel for unknown id 9 is ignored.
    expect_transcript(init + request(5, "x") + request(6, "y") +
                          notice("$/cancelRequest", R"({"id":5})") +
                          notice("$/cancelRequest", R"({"id":9})"),
                      "#5 error -32800\n" + ready + "#6 error -32601\n");
    // A client's answer is no request: it gets no answer of its own.
    expect_transcript(init + frame(R"({"jsonrpc":"2.0","id":null,"error":{"code":1}})"), ready);
}

TEST(LspServer, NoMessages) {
    // A million levels of nesting still end in a plain parse error, -32700.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    // Bad JSON and invalid UTF-8 give -32700; a valid JSON that is no request gives -32600, with
    // its id only when it has a usable one. The last request shows the server still answers
    // afterwards.
    expect_transcript(frame("{") + frame(deep) + frame("[1,\"\xff\"]") + frame("[1]") +
                          frame(R"({"id":4,"method":"x"})") +
                          frame(R"({"jsonrpc":"2.0","id":1.5})") + request(2, "x"),
                      "#null error -32700\n#null error -32700\n#null error -32700\n"
                      "#null error -32600\n#4 error -32600\n#null error -32600\n#2 error -32002\n");
}

TEST(LspServer, Framing) {
    const std::string after = "#2 error -32002\n";
    // A length too large for 64 bits gets -32600; a length that is no number gets -32700.
    expect_transcript("Content-Length: 18446744073709551617\r\n\r\n{}" + request(2, "x"),
                      "#null error -32600\n" + after);
    expect_transcript("Content-Length: x1\r\n\r\n{}" + request(2, "x"),
                      "#null error -32700\n" + after);
    expect_transcript("Content-Type: a\r\n\r\n{}" + request(2, "x"),
                      "#null error -32700\n" + after);
    // The search for the next frame finds the second Content-Length.
    expect_transcript("Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}" + request(2, "x"),
                      "#null error -32700\n#null error -32600\n" + after);
    // Each header error costs only that frame; the request after it is still read.
    expect_transcript("no colon\r\n\r\n" + request(2, "x"), "#null error -32700\n" + after);
    // 9000 bytes with no header end give one parse error, then the frame after them is found.
    expect_transcript(std::string(9000, 'x') + request(2, "x"), "#null error -32700\n" + after);
    const std::string b = body(2, "x");
    // Blank lines before the headers, a lowercase header name, extra spaces and a Content-Type are
    // all accepted.
    expect_transcript(
        "\r\n\r\ncontent-length:  " + std::to_string(b.size()) + " \r\nContent-Type: x\r\n\r\n" + b,
        after);
}

TEST(LspServer, TextSync) {
    // Only one publication appears because run publishes once, after all messages are handled; it
    // carries the latest version.
    expect_transcript(init + open(1, "ab") + change(2, R"({"text":"xyz"})"),
                      ready + published + R"("uri":"file:///a.tpl","version":2})" + "\n");
    expect_transcript(
        init + open(1, "ab") +
            notice("textDocument/didClose", R"({"textDocument":{"uri":"file:///a.tpl"}})"),
        ready + published + R"("uri":"file:///a.tpl"})" + "\n");
    // Wrongly typed or missing fields: the notification is ignored.
    expect_transcript(init + open(1, "ab") + change(2, R"({"text":5})"),
                      ready + published + R"("uri":"file:///a.tpl","version":1})" + "\n");
    expect_transcript(
        init +
            notice("textDocument/didOpen", R"({"textDocument":{"uri":5,"version":1,"text":""}})") +
            notice("textDocument/didSave", "{}"),
        ready);
    // A change for a document never opened publishes nothing.
    expect_transcript(init + change(2, R"({"text":"x"})"), ready);  // never opened
}

}  // namespace
}  // namespace tplex::lsp
