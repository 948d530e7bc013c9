// The platform layer on Windows: the C library's text mode already does
// what the lexer needs (CR LF arrives as LF, a 0x1A ends the file), so the
// files are opened in it, and its output is read in 32 KiB blocks (fread,
// which takes them straight from the file into the block) and cut into
// lines as on a POSIX host: each line is searched for its line feed and
// copied 16 bytes at a time in one pass. A block is searched for NUL and
// 0xFF bytes once, and only a block that holds one has its lines searched.
// Texts from memory and streams opened elsewhere are read a character at a
// time, as the C library gives them.
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "source/line_copy.h"
#include "source/platform.h"

namespace tplex::platform {

namespace {

stream_state *find_slot(const std::FILE *file) {
    if (sources.host.slots[sources.host.last_used].file == file)
        return &sources.host.slots[sources.host.last_used];
    for (int i = 0; i < stream_slot_count; ++i) {
        if (sources.host.slots[i].file == file) {
            sources.host.last_used = i;
            return &sources.host.slots[i];
        }
    }
    return nullptr;
}

memory_stream *find_memory(const std::FILE *file) {
    for (memory_stream &m : sources.host.memory)
        if (m.file == file) return &m;
    return nullptr;
}

// A stream opened now is no continuation of a closed one at its address:
// what any slot or list still says of that address (a stream closed without
// close_source) is forgotten.
void forget_stream(const std::FILE *file) {
    if (stream_state *s = find_slot(file)) s->file = nullptr;
    if (sources.host.memory_open > 0) {
        if (memory_stream *m = find_memory(file)) {
            *m = memory_stream{};
            --sources.host.memory_open;
        }
    }
}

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
    const bool regular = _fstat(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    if (regular_only && !regular) {
        std::fclose(file);  // a device (CON) or a pipe would never end
        sources.host.open_failure = tplex_open_not_regular;
        return nullptr;
    }
    take_cut(file, false);
    forget_stream(file);
    // A main file that is a device or a pipe is read a character at a time,
    // each line as soon as it is there (a block would wait for 32 KiB); so
    // is a file when no slot is free (streams the caller opened here and
    // keeps).
    stream_state *s = regular ? find_slot(nullptr) : nullptr;
    if (s != nullptr) {
        s->file = file;
        s->pos = s->end = 0;
        s->at_end = s->read_error = false;
        s->unusual = 0;
    }
    return file;
}

namespace {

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
    forget_stream(file);
    *m = memory_stream{file, text, length, 0};
    ++sources.host.memory_open;
    return file;
}

int close_source(std::FILE *file) {
    if (file == nullptr) return 0;
    take_cut(file, false);
    forget_stream(file);
    return std::fclose(file) != 0 ? 1 : 0;
}

namespace {

// read_line for a stream without a slot, a character at a time as the C
// library's text mode gives them (fgets could not tell a NUL byte in a last
// line without a line feed from that line's end), or from its text.
TPLEX_NOINLINE bool read_line_by_character(std::FILE *file, char *line, std::size_t capacity) {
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
    sources.host.line_facts |= odd_byte_facts(line, n);
    return true;
}

// Reads the next block of the stream's translated text, once the last is
// delivered. A short read is the end of the stream: its end, a 0x1A or a
// read error (told as line_read_error).
void refill(stream_state &s) {
    s.pos = s.end = 0;
    if (s.at_end) return;
    s.end = std::fread(s.block, 1, read_block_size, s.file);
    if (s.end < read_block_size) {
        s.at_end = true;
        s.read_error = std::ferror(s.file) != 0;
    }
    // Two searches a block; an ordinary file's lines are never searched.
    const bool odd =
        std::memchr(s.block, 0, s.end) != nullptr || std::memchr(s.block, 0xFF, s.end) != nullptr;
    s.unusual = static_cast<unsigned char>((s.unusual & ~odd_bytes) | (odd ? odd_bytes : 0u));
}

}  // namespace

// read_line for a stream with a slot, from its block, whatever the line
// holds: several blocks, odd bytes, a cut. The first out characters of the
// line are already in line, taken from the block.
bool read_line_from_block(stream_state *s, char *line, std::size_t capacity, std::size_t out) {
    const std::size_t limit = capacity - 1;
    bool line_ended = false;
    // A line may take bytes from two blocks (or more): it is searched for a
    // NUL or a 0xFF when any block it took bytes from holds one.
    unsigned odd = s->unusual & odd_bytes;
    while (out < limit && !line_ended) {
        if (s->pos == s->end) {
            if (s->at_end) break;
            refill(*s);
            odd |= s->unusual & odd_bytes;
            continue;
        }
        const std::size_t n = copy_run(line + out, s->block + s->pos,
                                       std::min(s->end - s->pos, limit - out), line_ended);
        out += n;
        s->pos += n;
    }
    if (out == 0) {
        if (s->read_error) sources.host.line_facts = line_read_error;
        return false;
    }
    sources.host.line_facts = end_block_line(s->unusual, odd, line, out, limit, line_ended);
    return true;
}

// A capacity below 2 has no room for a character: nothing is read, as on a
// POSIX host. A read that gets nothing leaves the line as it was.
//
// Most lines are one run of the stream used last: no odd byte in the block,
// room in the buffer, and the block not ending first. Such a line is copied
// here; any other goes on in read_line_from_block from where it stopped.
bool read_line(std::FILE *file, char *line, std::size_t capacity) {
    sources.host.line_facts = 0;
    if (line == nullptr || capacity < 2 || file == nullptr) return false;
    stream_state *s = &sources.host.slots[sources.host.last_used];
    if (s->file != file) {
        s = find_slot(file);
        if (s == nullptr) return read_line_by_character(file, line, capacity);
    }
#ifdef TPLEX_ALLOC_HOOK
    if (read_fails_now()) {  // the rest of the stream is dropped
        s->pos = s->end = 0;
        s->at_end = true;
        sources.host.line_facts = line_read_error;
        return false;
    }
#endif
    if (s->unusual == 0) {
        const std::size_t run = std::min(s->end - s->pos, capacity - 1);
        bool line_ended = false;
        const std::size_t n = copy_run(line, s->block + s->pos, run, line_ended);
        s->pos += n;
        if (line_ended) {
            line[n] = '\0';
            return true;
        }
        return read_line_from_block(s, line, capacity, n);
    }
    return read_line_from_block(s, line, capacity, 0);
}

}  // namespace tplex::platform
