// The platform layer on a POSIX host: Windows text-mode reading emulated
// over large blocks.
//
// Each stream opened here has a slot with a 32 KiB block of raw bytes (a
// nested include costs that much memory, and no more is needed to read at
// full speed). A line is copied out of the block in runs, each searched for
// its line feed and copied 16 bytes at a time in one pass; carriage returns
// and the 0x1A end mark are found with memchr, once per block and once
// after each carriage return, so every byte is looked at a small constant
// number of times. The slots
// live in static storage: opening a file allocates nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/limits.h"
#include "source/line_copy.h"
#include "source/platform.h"

namespace tplex::platform {

namespace {

constexpr unsigned char end_mark = 0x1A;  // ends a file read in text mode

stream_state *find_slot(std::FILE *file) {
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

void find_next_cr(stream_state &s) {
    const void *cr = std::memchr(s.block + s.pos, '\r', s.end - s.pos);
    s.next_cr = cr != nullptr
                    ? static_cast<std::size_t>(static_cast<const unsigned char *>(cr) - s.block)
                    : s.end;
}

// Moves the undelivered bytes (at most a CR waiting for its successor) to the
// front of the block and reads the next block behind them. Everything from a
// 0x1A on is cut off, and the stream is then at its end for good.
void refill(stream_state &s) {
    const std::size_t keep = s.end - s.pos;
    if (keep > 0) std::memmove(s.block, s.block + s.pos, keep);
    s.pos = 0;
    s.end = keep;
    if (!s.at_end) {
        std::size_t got = std::fread(s.block + keep, 1, read_block_size - keep, s.file);
        // A read error counts as the end of the file, and is told (line_read_error).
        if (got < read_block_size - keep && std::ferror(s.file) != 0) s.read_error = true;
        if (got == 0 || s.read_error) s.at_end = true;
        const void *mark = std::memchr(s.block + keep, end_mark, got);
        if (mark != nullptr) {
            const std::size_t before = static_cast<std::size_t>(
                static_cast<const unsigned char *>(mark) - (s.block + keep));
            // Is there more after it? (A 0x1A that only ends the file loses nothing.)
            s.marked_end =
                before + 1 < got || (got == read_block_size - keep && std::fgetc(s.file) != EOF);
            got = before;
            s.at_end = true;
        }
        s.end = keep + got;
    }
    // Two searches a block; an ordinary file's lines are never searched.
    const bool odd =
        std::memchr(s.block, 0, s.end) != nullptr || std::memchr(s.block, 0xFF, s.end) != nullptr;
    s.unusual = static_cast<unsigned char>((s.unusual & ~odd_bytes) | (odd ? odd_bytes : 0u));
    find_next_cr(s);
    s.unusual =
        static_cast<unsigned char>((s.unusual & ~cr_bytes) | (s.next_cr != s.end ? cr_bytes : 0u));
}

// The same translation a byte at a time, for a stream that was not opened
// by open_source and so has no slot. A 0x1A is pushed back, so every later
// read stops at it again.
TPLEX_NOINLINE bool read_line_unbuffered(std::FILE *file, char *line, std::size_t capacity) {
    std::size_t out = 0;
    while (out < capacity - 1) {
        int c = std::getc(file);
        if (c == EOF) {
            if (std::ferror(file) != 0 && out == 0) sources.host.line_facts = line_read_error;
            break;
        }
        if (c == end_mark) {
            std::ungetc(c, file);
            break;
        }
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        line[out++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (out == 0) return false;
    line[out] = '\0';
    sources.host.line_facts = odd_byte_facts(line, out);
    if (out == capacity - 1 && line[out - 1] != '\n') sources.host.line_facts |= line_cut;
    return true;
}

// A regular file, opened without waiting: open() of a FIFO with no writer
// would wait for one. Null when it cannot, or when it is no regular file,
// with the reason in sources.host.open_failure.
std::FILE *open_regular(const char *path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        sources.host.open_failure = open_failure_of(errno);
        return nullptr;
    }
    struct stat info;
    const bool stated = fstat(fd, &info) == 0;
    std::FILE *file =
        stated && S_ISREG(info.st_mode) && fcntl(fd, F_SETFL, 0) == 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        sources.host.open_failure = !stated || S_ISREG(info.st_mode) ? tplex_open_other
                                    : S_ISDIR(info.st_mode)          ? tplex_open_directory
                                                                     : tplex_open_not_regular;
        close(fd);
    }
    return file;
}

// Gives an opened stream its read state; none free: closed, and null.
std::FILE *with_slot(std::FILE *file) {
    // A slot that still names this stream belongs to a stream closed without
    // close_source, whose address the C library has handed out again: its
    // bytes are not this file's.
    if (stream_state *stale = find_slot(file)) stale->file = nullptr;
    stream_state *slot = find_slot(nullptr);
    if (slot == nullptr) {
        sources.host.open_failure = tplex_open_other;
        std::fclose(file);
        return nullptr;
    }
    slot->file = file;
    slot->pos = slot->end = slot->next_cr = 0;
    slot->at_end = slot->read_error = slot->marked_end = false;
    slot->unusual = 0;
    return file;
}

}  // namespace

// The path is turned into a local copy with forward slashes; a path too long
// for that copy is refused rather than cut. A directory is refused too, as
// Windows refuses it: fopen on a POSIX host would open it and then fail to
// read, so an include search would stop at a directory of the file's name.
std::FILE *open_source(const char *path, bool regular_only) {
    if (path == nullptr) return nullptr;
    char local[join_buffer_size];
    std::size_t i = 0;
    for (; path[i] != '\0'; ++i) {
        if (i == sizeof local - 1) {
            sources.host.open_failure = tplex_open_too_long;
            return nullptr;
        }
        local[i] = path[i] == '\\' ? '/' : path[i];
    }
    local[i] = '\0';

    std::FILE *file = regular_only ? open_regular(local) : std::fopen(local, "r");
    if (file == nullptr) {
        if (!regular_only) sources.host.open_failure = open_failure_of(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        sources.host.open_failure = S_ISDIR(info.st_mode) ? static_cast<int>(tplex_open_directory)
                                                          : static_cast<int>(tplex_open_other);
        std::fclose(file);
        return nullptr;
    }
    return with_slot(file);
}

// The C library reads the text as it reads a file; an empty text is read as
// a file whose first byte ends it.
std::FILE *open_memory(const char *text, std::size_t length) {
    static const char end_only[1] = {static_cast<char>(end_mark)};
    // Opened for reading only: the text is never written.
    std::FILE *file =
        fmemopen(const_cast<char *>(length > 0 ? text : end_only), length > 0 ? length : 1, "r");
    if (file == nullptr) {
        sources.host.open_failure = tplex_open_other;
        return nullptr;
    }
    return with_slot(file);
}

int close_source(std::FILE *file) {
    if (file == nullptr) return 0;
    stream_state *slot = find_slot(file);
    if (slot != nullptr) slot->file = nullptr;
    return std::fclose(file) != 0 ? 1 : 0;
}

// read_line for a stream with a slot, from its block, whatever the line
// holds: several runs, carriage returns, refills, odd bytes, a cut. The
// first out characters of the line are already in line, taken from the
// block (a run that ended at a CR, the block's end or the room left).
bool read_line_from_block(stream_state *s, char *line, std::size_t capacity, std::size_t out) {
    const std::size_t limit = capacity - 1;
    bool line_ended = false;
    // A line may take bytes from two blocks (or more): it is searched for a
    // NUL or a 0xFF when any block it took bytes from holds one.
    unsigned odd = s->unusual & odd_bytes;
    if ((s->unusual & cr_bytes) != 0) find_next_cr(*s);
    while (out < limit && !line_ended) {
        if (s->pos == s->end) {
            if (s->at_end) break;
            refill(*s);
            odd |= s->unusual & odd_bytes;
            continue;
        }
        if (s->pos != s->next_cr) {
            // A run without CR: up to the next CR, the room left or a LF.
            std::size_t stop = s->pos + (limit - out);
            if (stop > s->next_cr) stop = s->next_cr;
            const std::size_t n =
                copy_run(line + out, s->block + s->pos, stop - s->pos, line_ended);
            out += n;
            s->pos += n;
            continue;
        }
        // A CR: CR LF arrives as LF, a CR before anything else as CR.
        if (s->pos + 1 == s->end && !s->at_end) {
            refill(*s);  // its successor is in the next block
            odd |= s->unusual & odd_bytes;
            continue;
        }
        if (s->pos + 1 < s->end && s->block[s->pos + 1] == '\n') {
            line[out++] = '\n';
            s->pos += 2;
            line_ended = true;
        } else {
            line[out++] = '\r';
            s->pos += 1;
        }
        find_next_cr(*s);
    }
    if (out == 0) {
        if (s->read_error) sources.host.line_facts = line_read_error;
        if (s->marked_end) sources.host.line_facts = line_end_mark;  // told once
        s->marked_end = false;
        return false;
    }
    sources.host.line_facts = end_block_line(s->unusual, odd, line, out, limit, line_ended);
    return true;
}

// A capacity below 2 has no room for a character: nothing is read. As with
// the C library's line reader, a read that gets no character leaves the line
// as it was.
//
// A frame's ordinary lines are taken without it (read_frame_line,
// line_copy.h); it reads every other line of a slot's block in
// read_line_from_block.
bool read_line(std::FILE *file, char *line, std::size_t capacity) {
    sources.host.line_facts = 0;
    if (line == nullptr || capacity < 2 || file == nullptr) return false;
    stream_state *s = &sources.host.slots[sources.host.last_used];
    if (s->file != file) {
        s = find_slot(file);
        if (s == nullptr) return read_line_unbuffered(file, line, capacity);
    }
#ifdef TPLEX_ALLOC_HOOK
    if (read_fails_now()) {
        s->pos = s->end, s->at_end = s->read_error = true;
        return read_line_from_block(s, line, capacity, 0);  // next_cr may now lie before pos
    }
#endif
    return read_line_from_block(s, line, capacity, 0);
}

}  // namespace tplex::platform
