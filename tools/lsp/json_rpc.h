// JSON for the language server: the checks a body passes before it is
// parsed, fields read through checked accessors, and messages written as
// UTF-8 whatever bytes their strings hold.
#ifndef TPLEX_TOOLS_LSP_JSON_RPC_H
#define TPLEX_TOOLS_LSP_JSON_RPC_H

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tplex::lsp {

using json = nlohmann::json;

// The error codes of JSON-RPC and of the protocol.
enum ErrorCode : int {
    parse_error = -32700,             // the body is not JSON
    invalid_request = -32600,         // not a message, or not taken in this state
    method_not_found = -32601,        // a request no one answers
    invalid_params = -32602,          // a field missing or of the wrong type
    internal_error = -32603,          // the server failed (out of memory)
    server_not_initialized = -32002,  // a request before initialize
    request_cancelled = -32800,       // cancelled before it was answered
};

// The deepest nesting of arrays and objects a body may have. Messages nest a
// dozen levels; the check runs before the parser, so nothing recurses deeper
// however deep the input nests.
constexpr int max_json_depth = 64;

// Why a body cannot be a message before it is even parsed: nested deeper
// than max_json_depth, or holding bytes that are not UTF-8 (JSON text is
// UTF-8). Empty when it may be parsed.
std::string body_problem(std::string_view body);

// The JSON of a body, or a discarded value when it is not JSON.
json parse_body(std::string_view body);

// A message as compact JSON. A string's byte that is not part of well-formed
// UTF-8 (document text may hold any bytes) is written as U+FFFD.
std::string write_json(const json &message);

// Reads the fields of a message through checks. A field that is missing or
// of the wrong type reads as empty (0, "", an object with no fields) and
// leaves the first such problem, with its path ("textDocument.version: not
// an integer"), in the string the reader was given.
class Fields {
public:
    Fields(const json &value, std::string &problem, std::string path = "params");
    // An object field; a missing optional one reads as an object with no fields.
    Fields object(const char *name, bool required = true) const;
    std::string string(const char *name) const;
    std::int64_t integer(const char *name) const;
    // An optional boolean field: false when missing.
    bool flag(const char *name) const;
    // An array field (an empty one when missing and optional).
    const json &array(const char *name, bool required = true) const;
    // A field that is there and not null.
    bool has(const char *name) const;
    // Another value read with the same problem slot ("params.contentChanges[2]").
    Fields nested(const json &value, std::string path) const {
        return {value, *problem_, std::move(path)};
    }
    const std::string &problem() const { return *problem_; }

private:
    const json *field(const char *name, bool required, bool (json::*is)() const noexcept,
                      const char *wanted) const;
    const json *value_;
    std::string *problem_;
    std::string path_;
};

}  // namespace tplex::lsp

#endif
