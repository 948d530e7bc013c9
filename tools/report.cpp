#include "report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tplex/services.h"

namespace tplex::tool {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4), or 0
// when the byte there (at or above 0x80) starts none: no overlong forms,
// no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(const std::string &text, std::size_t i) {
    const auto byte = [&](std::size_t k) {
        return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
    };
    const unsigned c = byte(i);
    std::size_t n;
    unsigned low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

// Text between double quotes, with \\ \" \n \r \t, and every other byte
// below 32 or above 126 written with the printf format `other`. With
// utf8_as_is, well-formed UTF-8 sequences are copied unchanged.
std::string escaped(const std::string &text, const char *other, bool utf8_as_is) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                if (c >= 32 && c <= 126) {
                    out += ch;
                    break;
                }
                const bool outside_ascii = utf8_as_is && c > 127;
                const std::size_t n = outside_ascii ? utf8_length(text, i) : 0;
                if (n > 0) {
                    out.append(text, i, n);
                    i += n - 1;
                    break;
                }
                // A stray byte becomes the lone surrogate 0xDC00 + byte,
                // which no well-formed text holds: the byte stays recoverable.
                char code[8];
                std::snprintf(code, sizeof code, other, outside_ascii ? 0xDC00u + c : c);
                out += code;
            }
        }
    }
    return out + "\"";
}

}  // namespace

Diagnostic diagnostic_of(status_code code) {
    static tplex_diagnostic record;  // 5 KiB: not on the stack of every failure
    Diagnostic d;
    d.code = code;
    if (tplex_diagnose(code, &record) != 0) return d;
    d.message = record.message;
    d.has_position = record.has_position != 0;
    d.file = record.path;
    d.line = static_cast<long>(record.line);
    d.column = record.column;
    d.source_column = record.source_column;
    d.source = record.source;
    d.directive = record.directive;
    d.name = record.name;
    const tplex_token_place &first = record.first_definition;
    if (first.at.line != 0)
        d.first_place = display_path(first.at.path) + ":" + std::to_string(first.at.line) + ":" +
                        std::to_string(first.column);
    for (std::uint32_t i = 0; i < record.tried_count && i < TPLEX_OPEN_TRIES; ++i)
        d.tried.push_back({record.tried[i].path, record.tried[i].reason});
    return d;
}

void print_table_summary(const table_check &c, std::FILE *out) {
    const std::uint32_t header_size = 16;
    std::uint32_t body_end = c.string_offset;
    std::fprintf(out, "form: %s, %u bytes\n", c.hex_text ? "hex text" : "raw", c.size);
    std::fprintf(out, "header: tag %u, length %u, relocations at %u, word %u\n", c.tag, c.length,
                 c.relocation_offset, c.header_word);
    std::fprintf(out, "body: %u bytes at offsets 16 to %u\n", body_end - header_size, body_end);
    std::fprintf(out, "strings: %u, string table at %u\n", c.string_count, c.string_offset);
    for (std::uint32_t i = 0; i < c.relocation_count; ++i) {
        table_relocation entry = TableRelocationAt(&c, i);
        if (!entry.is_string) continue;
        std::fprintf(out, "  %u: %s\n", entry.target,
                     quoted(TableStringAt(&c, entry.target)).c_str());
    }
    std::fprintf(out, "relocations: %u\n", c.relocation_count);
    for (std::uint32_t i = 0; i < c.relocation_count; ++i) {
        table_relocation entry = TableRelocationAt(&c, i);
        std::fprintf(out, "  %u -> %u%s\n", entry.location, entry.target,
                     entry.is_string ? " (string)" : "");
    }
}

std::string kind_name(std::uint16_t kind) {
    switch (kind) {
        case tk_number:
            return "number";
        case tk_string:
            return "string";
        case tk_operator:
            return "operator";
        case tk_macro:
            return "macro";
        case tk_end_of_input:
            return "end-of-input";
        case tk_reserved_word:
            return "reserved-word";
        case tk_new_identifier:
            return "identifier";
        case tk_undeclared:
            return "undeclared";
        case tk_hash_word:
            return "hash-word";
        case tk_hash_definition:
            return "hash-definition";
        case tk_pdf_string:
            return "pdf-string";
        case tk_char:
            return "char";
        case tk_end_of_line:
            return "end-of-line";
        default:
            break;
    }
    if (kind >= tk_first_class && kind <= tk_last_class) return "class-" + std::to_string(kind);
    return "kind-" + std::to_string(kind);
}

bool kind_has_value(std::uint16_t kind) {
    return kind == tk_number || kind == tk_operator || kind == tk_reserved_word ||
           (kind >= tk_undeclared && kind <= tk_last_class);
}

std::string operator_spelling(std::int32_t value) {
    switch (value) {
#define TPLEX_PAIR_NAME(name, pair_value, c1, c2) \
    case name:                                    \
        return std::string{c1, c2};
        TPLEX_OPERATOR_PAIRS(TPLEX_PAIR_NAME)
#undef TPLEX_PAIR_NAME
        default:
            return std::string(1, static_cast<char>(value & 0xFF));
    }
}

std::string quoted(const std::string &text) {
    return escaped(text, "\\x%02x", false);
}

std::string json_string(const std::string &text) {
    return escaped(text, "\\u%04x", true);
}

std::string terminal_safe(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        const bool utf8_c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
        if ((c >= 32 && c != 127 && (c < 0x80 || c > 0x9F) && !utf8_c1) || c == '\t') {
            out += text[i];
            continue;
        }
        char code[8];
        std::snprintf(code, sizeof code, "\\x%02x", c);
        out += code;
        if (utf8_c1) {
            std::snprintf(code, sizeof code, "\\x%02x", next);
            out += code;
            ++i;
        }
    }
    return out;
}

std::string display_path(std::string path) {
#ifndef _WIN32
    for (char &c : path)
        if (c == '\\') c = '/';
#endif
    return path;
}

std::string hex_code(status_code code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(code));
    return buffer;
}

}  // namespace tplex::tool
