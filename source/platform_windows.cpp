// The platform layer on Windows: the C library's text mode already does
// what the lexer needs, so each operation passes straight through.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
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
std::FILE *open_source(const char *path, bool regular_only) {
    if (path == nullptr) return nullptr;
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        // Windows refuses a directory with EACCES: it is told apart here.
        struct _stat info;
        sources.host.open_failure = _stat(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0
                                        ? static_cast<int>(tplex_open_directory)
                                        : open_failure_of(errno);
        return nullptr;
    }
    struct _stat info;
    if (regular_only &&
        (_fstat(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG)) {
        std::fclose(file);  // a device (CON) or a pipe would never end
        sources.host.open_failure = tplex_open_not_regular;
        return nullptr;
    }
    take_cut(file, false);
    return file;
}

namespace {

memory_stream *find_memory(const std::FILE *file) {
    for (memory_stream &m : sources.host.memory)
        if (m.file == file) return &m;
    return nullptr;
}

// A line of a text in memory, read as the C library's text mode reads a
// file: CR LF arrives as LF, a 0x1A ends the text for good, a NUL byte is
// stored like any other. The characters stored.
std::size_t read_memory_line(memory_stream &m, char *line, std::size_t capacity) {
    std::size_t out = 0;
    while (out < capacity - 1 && m.pos < m.length) {
        auto c = static_cast<unsigned char>(m.text[m.pos]);
        if (c == 0x1A) {
            m.length = m.pos;
            break;
        }
        if (c == '\r' && m.pos + 1 < m.length && m.text[m.pos + 1] == '\n') {
            ++m.pos;
            c = '\n';
        }
        line[out++] = static_cast<char>(c);
        ++m.pos;
        if (c == '\n') break;
    }
    return out;
}

}  // namespace

// The text is read from memory; the null device gives a stream to stand
// for it.
std::FILE *open_memory(const char *text, std::size_t length) {
    memory_stream *m = find_memory(nullptr);
    std::FILE *file = m != nullptr ? std::fopen("NUL", "r") : nullptr;
    if (file == nullptr) {
        sources.host.open_failure = tplex_open_other;
        return nullptr;
    }
    take_cut(file, false);
    *m = memory_stream{file, text, length, 0};
    ++sources.host.memory_open;
    return file;
}

int close_source(std::FILE *file) {
    if (file == nullptr) return 0;
    take_cut(file, false);
    if (sources.host.memory_open > 0) {
        if (memory_stream *m = find_memory(file)) {
            *m = memory_stream{};
            --sources.host.memory_open;
        }
    }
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
    memory_stream *m = sources.host.memory_open > 0 ? find_memory(file) : nullptr;
#ifdef TPLEX_ALLOC_HOOK
    if (read_fails_now()) {  // the rest of the stream (or text) is read and dropped
        if (m != nullptr) m->pos = m->length;
        while (m == nullptr && std::getc(file) != EOF) {
        }
        sources.host.line_facts = line_read_error;
        return false;
    }
#endif
    std::size_t n = 0;
    if (m != nullptr) {
        n = read_memory_line(*m, line, capacity);
    } else {
        for (int c; n < capacity - 1 && (c = std::getc(file)) != EOF;) {
            line[n++] = static_cast<char>(c);
            if (c == '\n') break;
        }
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
