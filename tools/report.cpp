/*
 * Turns the library's results into text for the tool's reports. diagnostic_of fills a Diagnostic
 * from tplex_diagnose and sg_FormatError, reusing two static buffers on every call.
 * print_table_summary lists a checked table through TableRelocationAt and TableStringAt.
 * kind_name, kind_has_value and operator_spelling name tokens. quoted, json_string, terminal_safe
 * and display_width all rest on the one utf8_length check, so a byte that begins no well-formed
 * sequence is escaped or counted as a single column.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "session/session.h"
#include "tplex/services.h"

namespace tplex::tool {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4), or 0
// when the byte there (at or above 0x80) starts none: no overlong forms,
// no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(const std::string &text, std::size_t i) {
    // Past the end it yields 0, which fails every range check, so a sequence cut short by the end
    // of the text gives 0.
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
    // The narrowed second-byte range is what rejects overlong forms. For example, E0 80 80 fails
    // because 0x80 is below 0xA0.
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
                // Without utf8_as_is, every byte above 126 goes to the format as itself. DEL and
                // the bytes below 32 always do.
                const bool outside_ascii = utf8_as_is && c > 127;
                const std::size_t n = outside_ascii ? utf8_length(text, i) : 0;
                if (n > 0) {
                    out.append(text, i, n);
                    // n - 1, because the loop's own increment steps past the last byte.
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
    // When tplex_diagnose fails, the Diagnostic carries only its code.
    if (tplex_diagnose(code, &record) != 0) return d;
    d.message = record.message;
    d.has_position = record.has_position != 0;
    d.file = record.path;
    d.line = static_cast<long>(record.line);
    d.column = record.column;
    d.source_column = record.source_column;
    d.source = record.source;
    static char classic[TPLEX_DIAGNOSTIC_SIZE];
    const std::size_t n = sg_FormatError(code, classic, sizeof classic);
    // A count at or past the buffer's size keeps only the bytes the buffer holds, short of its
    // last byte.
    d.classic.assign(classic, n < sizeof classic ? n : sizeof classic - 1);
    d.directive = record.directive;
    d.name = record.name;
    const tplex_token_place &first = record.first_definition;
    // A line of 0 means the record has no first definition, and first_place stays empty.
    if (first.at.line != 0)
        d.first_place = display_path(first.at.path) + ":" + std::to_string(first.at.line) + ":" +
                        std::to_string(first.column);
    // Limited to TPLEX_OPEN_TRIES as well, so a larger tried_count never reads past the array.
    for (std::uint32_t i = 0; i < record.tried_count && i < TPLEX_OPEN_TRIES; ++i)
        d.tried.push_back({record.tried[i].path, record.tried[i].reason});
    d.written = record.written;
    return d;
}

void print_table_summary(const table_check &c, std::FILE *out) {
    const std::uint32_t header_size = 16;
    std::uint32_t body_end = c.string_offset;
    std::fprintf(out, "form: %s, %u bytes\n", c.hex_text ? "hex text" : "raw", c.size);
    std::fprintf(out, "header: tag %u, length %u, relocations at %u, word %u\n", c.tag, c.length,
                 c.relocation_offset, c.header_word);
    // The body lies between the 16-byte header and the string table. For example, a string_offset
    // of 116 gives a body of 100 bytes.
    std::fprintf(out, "body: %u bytes at offsets 16 to %u\n", body_end - header_size, body_end);
    std::fprintf(out, "strings: %u, string table at %u\n", c.string_count, c.string_offset);
    // Strings are listed through the string relocations, so a string that several relocations
    // point at is printed once for each of them.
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
    // Kinds without a name of their own: those in the class range become "class-N", and any other
    // becomes "kind-N".
    if (kind >= tk_first_class && kind <= tk_last_class) return "class-" + std::to_string(kind);
    return "kind-" + std::to_string(kind);
}

// The range covers every kind from tk_undeclared through tk_last_class in enum order, class kinds
// included.
bool kind_has_value(std::uint16_t kind) {
    return kind == tk_number || kind == tk_operator || kind == tk_reserved_word ||
           (kind >= tk_undeclared && kind <= tk_last_class);
}

std::string operator_spelling(std::int32_t value) {
    switch (value) {
// Each operator pair becomes a case that spells its two characters. Any other value is one
// character, taken from its low byte.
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

// Keeps printable ASCII, tab and well-formed UTF-8. Every other byte is written as \xNN, including
// LF, DEL and both bytes of a C1 control.
std::string terminal_safe(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 0;
        // U+0080 to U+009F, C2 80 to C2 9F, are controls too: both bytes escaped.
        const bool c1 = c == 0xC2 && n == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if ((c >= 32 && c < 127) || c == '\t') {
            out += text[i];
        } else if (n > 0 && !c1) {
            out.append(text, i, n);
            i += n - 1;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        }
    }
    return out;
}

// Escapes each line on its own and keeps the LF between them. Because i may equal the size, the
// piece after a final LF is handled too, as an empty line.
std::string terminal_safe_lines(const std::string &text) {
    std::string out;
    for (std::size_t i = 0, end; i <= text.size(); i = end + 1) {
        end = std::min(text.find('\n', i), text.size());
        out += terminal_safe(text.substr(i, end - i));
        if (end < text.size()) out += '\n';
    }
    return out;
}

unsigned display_width(const std::string &text) {
    unsigned columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c >= 0x80 ? utf8_length(text, i) : 0;
        if (n == 0) {
            ++columns;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For example, E4 B8 AD decodes to
        // U+4E2D, which falls in a wide range and counts 2 columns.
        std::uint32_t u = c & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k)
            u = u << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += n - 1;
        // Only the ranges listed count as zero-width or as two columns; every other code point
        // counts 1, and so does each ASCII or stray byte.
        const bool combining = (u >= 0x300 && u <= 0x36F) || (u >= 0x200B && u <= 0x200F) ||
                               (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE20 && u <= 0xFE2F);
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) ||
                          (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD);
        columns += combining ? 0 : wide ? 2 : 1;
    }
    return columns;
}

std::string with_comment_brackets(const std::string &text) {
    std::string out;
    for (const char c : text) {
        const char *bracket = c == '\xFD'   ? "//"
                              : c == '\xFB' ? "/*"
                              : c == '\xFC' ? "*/"
                                            : nullptr;
        if (bracket != nullptr && (out.empty() || (out.back() != '/' && out.back() != '*')))
            out += bracket;
        else
            out += c;
    }
    return out;
}

// Off Windows, the path goes through session::forward_slashes; on Windows it is returned
// unchanged.
std::string display_path(std::string path) {
#ifndef _WIN32
    path = session::forward_slashes(std::move(path));
#endif
    return path;
}

}  // namespace tplex::tool
