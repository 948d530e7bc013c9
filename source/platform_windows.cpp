// The platform layer on Windows: the C library's text mode already does
// what the lexer needs, so each operation passes straight through.
#include <sys/stat.h>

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

#ifdef TPLEX_ALLOC_HOOK
unsigned long fail_read_at(unsigned long n) {
    const unsigned long made = sources.host.reads_made;
    sources.host.reads_made = 0;
    sources.host.read_to_fail = n;
    return made;
}
bool read_fails_now() {
    return ++sources.host.reads_made == sources.host.read_to_fail;
}
#endif

// A stream opened now is no continuation of a closed one at its address.
std::FILE *open_source(const char *path, bool regular_only) {
    if (path == nullptr) return nullptr;
    std::FILE *file = std::fopen(path, "r");
    struct _stat info;
    if (file != nullptr && regular_only &&
        (_fstat(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
        std::fclose(file);  // a device (CON) or a pipe would never end
        return nullptr;
    }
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
// The line is taken a character at a time, as the C library's text mode
// gives them (fgets could not tell a NUL byte in a last line without a line
// feed from that line's end).
bool read_line(std::FILE *file, char *line, std::size_t capacity) {
    sources.host.line_facts = 0;
    if (line == nullptr || capacity < 2 || file == nullptr) return false;
#ifdef TPLEX_ALLOC_HOOK
    if (read_fails_now()) {  // the rest of the stream is read and dropped
        while (std::getc(file) != EOF) {
        }
        sources.host.line_facts = line_read_error;
        return false;
    }
#endif
    std::size_t n = 0;
    for (int c; n < capacity - 1 && (c = std::getc(file)) != EOF;) {
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0) {
        if (std::ferror(file) != 0) sources.host.line_facts = line_read_error;
        return false;
    }
    line[n] = '\0';
    const bool cut = n == capacity - 1 && line[n - 1] != '\n';
    if (take_cut(file, cut)) sources.host.line_facts |= line_continues;
    if (cut) sources.host.line_facts |= line_cut;
    if (std::memchr(line, 0, n) != nullptr) sources.host.line_facts |= line_has_nul;
    if (std::memchr(line, 0xFF, n) != nullptr) sources.host.line_facts |= line_has_end_byte;
    return true;
}

}  // namespace tplex::platform
