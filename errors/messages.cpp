// The message catalogue: one text per status code from 0xD3470201 on, and
// the two operations that show it to the compiler's user.
#include "errors/messages.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "base/limits.h"
#include "base/text.h"
#include "source/source_stack.h"
#include "tplex/services.h"

namespace tplex {

namespace {

constexpr std::uint32_t first_listed = 0xD3470201u;
constexpr std::uint32_t slot_count = 50;

// Slot of a code: below first_listed the subtraction wraps to a huge index.
constexpr std::uint32_t slot_of(status_code code) {
    return static_cast<std::uint32_t>(code) - first_listed;
}

// The catalogue, slot by slot, from the one list of texts (tplex/lexer.h).
constexpr std::array<const char *, slot_count> make_messages() {
    std::array<const char *, slot_count> t{};
#define TPLEX_STATUS_TEXT(code, text) t[slot_of(code)] = text;
    TPLEX_STATUS_TEXTS(TPLEX_STATUS_TEXT)
#undef TPLEX_STATUS_TEXT
    return t;
}
constexpr std::array<const char *, slot_count> messages = make_messages();

static_assert(same_text(messages[slot_of(TPLEX_GENERAL_FAILURE)], "General Failure Code"),
              "first slot");
static_assert(same_text(messages[slot_of(TPLEX_CLOSE_FAILED)], "Error Closing File"),
              "display_error prints this code in a form of its own");
static_assert(same_text(messages[slot_of(TPLEX_CANNOT_OPEN_SOURCE)], "Cannot Open Source File"),
              "source stack codes");
static_assert(same_text(messages[slot_of(TPLEX_NO_INCLUDE_DIRS)],
                        "No Includes to Search for Included File"),
              "source stack codes");
static_assert(messages[slot_of(TPLEX_STATUS(0xD3470231u))] == nullptr, "the empty slot");
static_assert(same_text(messages[slot_of(TPLEX_FIELD_NOT_PRESENT)],
                        "Not an allowed field not present statement"),
              "last slot");
static_assert(slot_of(TPLEX_STATUS(0xD3470200u)) >= slot_count && slot_of(0) >= slot_count,
              "codes below the catalogue wrap past its end");

constexpr char heading[] = "\nTemplate compiler error :\n";
constexpr const char *close_failed_line = "Error Closing File\n";

// The longest message: the catalogue's, or an unlisted code's.
constexpr std::size_t longest_message() {
    std::size_t longest = sizeof "unspecified error: ffffffff" - 1;
    for (const char *m : messages) {
        std::size_t n = 0;
        while (m != nullptr && m[n] != '\0') ++n;
        if (n > longest) longest = n;
    }
    return longest;
}
static_assert(sizeof heading - 1 + longest_message() + sizeof "\nFile:     Line: -2147483648\n" -
                      1 + (path_size - 1) + (line_size - 1) + 1 <=
                  TPLEX_DIAGNOSTIC_SIZE,
              "a diagnostic fits TPLEX_DIAGNOSTIC_SIZE");
constexpr const char *unlisted_sentence = "Unspecified error. The Parser is now very confused.";

// The frame whose position a diagnostic shows: the current one; null when
// no file is open (the position is then shown empty, at line 0, as frame 0,
// which never holds a file, would show it).
const source_frame *reported_frame() {
    return current_source_frame();
}

}  // namespace

const char *status_text(status_code code) {
    const std::uint32_t slot = slot_of(code);
    return slot < slot_count ? messages[slot] : nullptr;
}

// Before the stack exists the position reads as an empty path, line 0 and
// an empty line. Path and line are printed with a precision of their field
// size, so a field that a caller left without its NUL is not read past.
std::size_t format_diagnostic(status_code code, char *buffer, std::size_t size) {
    int n;
    if (code == TPLEX_CLOSE_FAILED) {
        n = std::snprintf(buffer, size, "%s%s", heading, close_failed_line);
    } else {
        const char *text = status_text(code);
        char unlisted[32];
        if (text == nullptr) {
            std::snprintf(unlisted, sizeof unlisted, "unspecified error: %x",
                          static_cast<unsigned>(code));
            text = unlisted;
        }
        const source_frame *frame = reported_frame();
        const char *path = frame != nullptr ? frame->path : "";
        const char *line = frame != nullptr ? frame->line_text : "";
        static_assert(no_line_yet + 1u == 0u, "no line yet reads as line 0");
        const std::uint32_t line_no = frame != nullptr ? frame->line_no + 1u : 0u;
        n = std::snprintf(buffer, size, "%s%s\nFile: %.*s    Line: %d\n%.*s", heading, text,
                          path_size - 1, path, static_cast<int>(static_cast<std::int32_t>(line_no)),
                          line_size - 1, line);
    }
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

static_assert(longest_message() < TPLEX_MESSAGE_SIZE, "a message fits the record's field");

status_code diagnose(status_code code, tplex_diagnostic *out) {
    if (out == nullptr) return TPLEX_GENERAL_FAILURE;
    out->code = code;
    out->has_position = code == TPLEX_CLOSE_FAILED ? 0 : 1;
    out->path[0] = out->source[0] = '\0';
    out->line = out->column = out->source_column = 0;
    out->from_body = 0;
    out->directive = -1;
    out->body_of[0] = out->name[0] = '\0';
    out->first_definition = tplex_token_place{};
    out->tried_count = 0;
    out->written[0] = '\0';
    const char *text = status_text(code);
    if (text != nullptr)
        copy_text(out->message, sizeof out->message, text);
    else
        std::snprintf(out->message, sizeof out->message, "unspecified error: %x",
                      static_cast<unsigned>(code));
    if (out->has_position == 0) return TPLEX_OK;
    const source_frame *frame = reported_frame();
    if (frame == nullptr) return TPLEX_OK;
    copy_text(out->path, sizeof out->path, frame->path);
    std::size_t n = copy_text(out->source, sizeof out->source, frame->line_text);
    while (n > 0 && out->source[n - 1] == '\n') out->source[--n] = '\0';
    const true_position at = frame_true_position(*frame, frame->read_pos);
    out->line = at.line;
    out->column = at.column;
    out->source_column = at.column - frame->read_pos;
    return TPLEX_OK;
}

status_code frame_position(std::int32_t depth, std::uint32_t *line, std::uint32_t *column) {
    if (source_frames() == nullptr || depth < 1 || depth >= source_frame_count)
        return TPLEX_GENERAL_FAILURE;
    const source_frame &frame = source_frame_at(depth);
    const true_position at = frame_true_position(frame, frame.read_pos);
    if (line != nullptr) *line = at.line;
    if (column != nullptr) *column = at.column;
    return TPLEX_OK;
}

void display_error(status_code code) {
    char text[TPLEX_DIAGNOSTIC_SIZE];
    const std::size_t n = format_diagnostic(code, text, sizeof text);
    std::fwrite(text, 1, n < sizeof text ? n : sizeof text - 1, stdout);
    std::fflush(stdout);
}

const char *get_error(status_code code) {
    std::printf("\n\nError:   ");
    std::fflush(stdout);
    const char *text = status_text(code);
    return text != nullptr ? text : unlisted_sentence;
}

}  // namespace tplex
