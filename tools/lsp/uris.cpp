// File URIs: RFC 8089's "file:" scheme with an empty or "localhost" host.
#include "uris.h"

namespace tplex::lsp {

namespace {

// Returns -1 for anything that is not a hex digit, in either case, which path_of_uri takes as a
// malformed escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unreserved characters of RFC 3986, plus '/', which stays as the path separator.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> path_of_uri(const std::string &uri) {
    static const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string rest = uri.substr(scheme.size());
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return std::nullopt;  // a remote host
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') break;  // neither names part of a file
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must be in the string and be hex. A "%00" is refused because it would put a
        // NUL in the path.
        const int high = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // The decoded byte goes in as it is; the result is not checked for UTF-8.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string uri_of_path(const std::string &path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (unreserved(b)) {
            uri += c;
        } else {
            uri += '%';
            uri += digits[b >> 4];
            uri += digits[b & 15];
        }
    }
    return uri;
}

}  // namespace tplex::lsp
