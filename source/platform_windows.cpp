// The platform layer on Windows: the C library's text mode already does
// what the lexer needs, so each operation passes straight through.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "source/platform.h"

namespace tplex::platform {

// A stream opened now is no continuation of a closed one at its address.
std::FILE *open_source(const char *path) {
    if (path == nullptr) return nullptr;
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        // Windows refuses a directory with EACCES: it is told apart here.
        struct _stat info;
        sources.host.open_failure = _stat(path, &info) == 0 && (info.st_mode & _S_IFDIR) != 0
                                        ? static_cast<int>(tplex_open_directory)
                                        : open_failure_of(errno);
    }
    if (file == sources.host.cut_stream) sources.host.cut_stream = nullptr;
    return file;
}

namespace {

memory_stream *find_memory(const std::FILE *file) {
    for (memory_stream &m : sources.host.memory)
        if (m.file == file) return &m;
    return nullptr;
}

// A line of a text in memory, read as fgets reads a file in the C library's
// text mode: CR LF arrives as LF, a 0x1A ends the text for good, a NUL byte
// is stored like any other. The characters stored; at_end is set, as feof
// would be, when the read stopped at the text's end.
std::size_t read_memory_line(memory_stream &m, char *line, std::size_t capacity, bool &at_end) {
    std::size_t out = 0;
    at_end = false;
    while (out < capacity - 1) {
        if (m.pos >= m.length) {
            at_end = true;
            break;
        }
        auto c = static_cast<unsigned char>(m.text[m.pos]);
        if (c == 0x1A) {
            m.length = m.pos;
            at_end = true;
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
    line[out] = '\0';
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
    if (file == sources.host.cut_stream) sources.host.cut_stream = nullptr;
    *m = memory_stream{file, text, length, 0};
    ++sources.host.memory_open;
    return file;
}

int close_source(std::FILE *file) {
    if (file == nullptr) return 0;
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

// The line_* flags come from what fgets leaves: a line that stops short of
// its line feed, of the buffer's end and of the file's end held a NUL byte.
// A NUL byte in a last line that has no line feed cannot be told from
// that line's end, and is not noted: a warning for every file without a
// final line feed would be worse.
bool read_line(std::FILE *file, char *line, std::size_t capacity) {
    sources.host.line_facts = 0;
    if (line == nullptr || capacity < 2 || file == nullptr) return false;
    const int size = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    memory_stream *m = sources.host.memory_open > 0 ? find_memory(file) : nullptr;
    bool at_end = false;  // a text in memory: read to its end (feof)
    if (m != nullptr) {
        if (read_memory_line(*m, line, static_cast<std::size_t>(size), at_end) == 0) return false;
    } else if (std::fgets(line, size, file) == nullptr) {
        if (std::ferror(file) != 0) sources.host.line_facts = line_read_error;
        return false;
    }
    const std::size_t n = std::strlen(line);
    const bool ended = n > 0 && line[n - 1] == '\n';
    if (sources.host.cut_stream == file) sources.host.line_facts |= line_continues;
    const bool cut = !ended && n == static_cast<std::size_t>(size) - 1;
    if (cut) sources.host.line_facts |= line_cut;
    sources.host.cut_stream = cut                               ? file
                              : sources.host.cut_stream == file ? nullptr
                                                                : sources.host.cut_stream;
    if (!ended && n < static_cast<std::size_t>(size) - 1 &&
        !(m != nullptr ? at_end : std::feof(file) != 0))
        sources.host.line_facts |= line_has_nul;
    if (std::memchr(line, 0xFF, n) != nullptr) sources.host.line_facts |= line_has_end_byte;
    return true;
}

}  // namespace tplex::platform
