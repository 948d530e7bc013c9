// The platform layer on Windows: the C library's text mode already does
// what the lexer needs, so each operation passes straight through.
#include <climits>
#include <cstring>

#include "source/platform.h"

namespace tplex::platform {

namespace {

// The slot that remembers a cut line of file, or null.
std::FILE **cut_slot(std::FILE *file) {
    for (std::FILE *&slot : sources.host.cut_streams)
        if (slot == file) return &slot;
    return nullptr;
}

// Whether the last line read from file was cut; forgets or notes it anew.
// (With every slot taken, a cut line goes unremembered: its rest then
// counts as a line of its own.)
bool take_cut(std::FILE *file, bool cut_now) {
    std::FILE **slot = cut_slot(file);
    const bool was_cut = slot != nullptr;
    if (slot != nullptr && !cut_now) *slot = nullptr;
    if (slot == nullptr && cut_now && (slot = cut_slot(nullptr)) != nullptr) *slot = file;
    return was_cut;
}

}  // namespace

// A stream opened now is no continuation of a closed one at its address.
std::FILE *open_source(const char *path) {
    if (path == nullptr) return nullptr;
    std::FILE *file = std::fopen(path, "r");
    if (file != nullptr) take_cut(file, false);
    return file;
}

int close_source(std::FILE *file) {
    if (file == nullptr) return 0;
    take_cut(file, false);
    return std::fclose(file) != 0 ? 1 : 0;
}

// A capacity below 2 has no room for a character: nothing is read, as on a
// POSIX host. A read that gets nothing leaves the line as it was.
//
// fgets writes the characters it read and one NUL after them, and nothing
// beyond: with the line filled with line feeds first, the last NUL in it
// ends the characters, also when a NUL byte stands among them, and also in
// a last line without a line feed. (A character is first taken and put
// back, so the line is filled only when there is one to read.)
bool read_line(std::FILE *file, char *line, std::size_t capacity) {
    sources.host.line_facts = 0;
    if (line == nullptr || capacity < 2 || file == nullptr) return false;
    const int size = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    const int first = std::getc(file);
    if (first == EOF || std::ungetc(first, file) == EOF) {
        if (std::ferror(file) != 0) sources.host.line_facts = line_read_error;
        return false;
    }
    std::memset(line, '\n', static_cast<std::size_t>(size));
    if (std::fgets(line, size, file) == nullptr) {
        if (std::ferror(file) != 0) sources.host.line_facts = line_read_error;
        return false;
    }
    std::size_t n = std::strlen(line);
    const bool nul = n + 1 < static_cast<std::size_t>(size) && (n == 0 || line[n - 1] != '\n');
    if (nul) {
        n = static_cast<std::size_t>(size) - 1;
        while (line[n] != '\0') --n;
    }
    const bool ended = n > 0 && line[n - 1] == '\n';
    const bool cut = !ended && n == static_cast<std::size_t>(size) - 1;
    if (take_cut(file, cut)) sources.host.line_facts |= line_continues;
    if (cut) sources.host.line_facts |= line_cut;
    if (std::memchr(line, 0, n) != nullptr) sources.host.line_facts |= line_has_nul;
    if (std::memchr(line, 0xFF, n) != nullptr) sources.host.line_facts |= line_has_end_byte;
    return true;
}

}  // namespace tplex::platform
