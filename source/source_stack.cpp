// The source stack: the main file at frame 1 and each included file above
// the file that includes it; the include directory list searched for
// relative names.
#include "source/source_stack.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>

#include "base/memory.h"
#include "base/text.h"

namespace tplex {

source_state sources{};

namespace {

// The scanner reads up to read_slack bytes past a line's NUL: the last
// frame's line is followed by its file handle and that slack.
constexpr std::size_t source_stack_bytes = sizeof(source_frame) * source_frame_count + read_slack;

// Length of text when it has at most limit characters, else limit + 1;
// reads no further than that.
inline std::size_t bounded_length(const char *text, std::size_t limit) {
    return text_length(text, limit + 1);
}

// Lists a path not listed yet. The list is searched at each open only:
// opening a file costs far more. Its number in the list (0: not listed).
std::uint16_t note_opened(const char *path, std::size_t path_len) {
    for (std::uint32_t i = 0; i < sources.opened_count; ++i)
        if (std::memcmp(sources.opened_files[i], path, path_len + 1) == 0)
            return static_cast<std::uint16_t>(i + 1);
    if (sources.opened_count == opened_files_max) {
        ++sources.opened_unlisted;
        return 0;
    }
    std::memcpy(sources.opened_files[sources.opened_count++], path, path_len + 1);
    return static_cast<std::uint16_t>(sources.opened_count);
}

// Puts an opened file on the stack as the new top frame.
status_code push_frame(std::FILE *file, const char *path, std::size_t path_len) {
    source_frame &frame = sources.frames[sources.depth + 1];
    frame.read_pos = 0;
    frame.line_no = no_line_yet;
    std::memcpy(frame.path, path, path_len);
    frame.path[path_len] = '\0';
    // No line has been read yet: a diagnostic shows an empty line rather
    // than what an earlier file left in this frame.
    frame.line_text[0] = '\0';
    sources.frame_pieces[sources.depth + 1] = line_pieces{};
    frame.file = file;
    losses_frame_opened(sources.depth + 1);
    sources.frame_opened[sources.depth + 1] = note_opened(frame.path, path_len);
    return ++sources.depth;
}

// Notes a path tried (cut to a frame's path) and why it failed, or 0.
void note_try(const char *path, std::size_t len, int reason) {
    open_tries &t = sources.tries;
    if (t.count == TPLEX_OPEN_TRIES) return;  // never: one a directory and the name
    tplex_open_try &entry = t.tried[t.count++];
    const std::size_t kept = len < sizeof entry.path ? len : sizeof entry.path - 1;
    std::memcpy(entry.path, path, kept);
    entry.path[kept] = '\0';
    entry.reason = reason;
}

// Paths compare with a slash and a backslash equal: the search joins with a
// backslash, and a POSIX host opens it as a slash.
bool same_path(const char *a, const char *b) {
    for (;; ++a, ++b) {
        const char x = *a == '\\' ? '/' : *a, y = *b == '\\' ? '/' : *b;
        if (x != y) return false;
        if (x == '\0') return true;
    }
}

memory_source *memory_source_for(const char *path) {
    if (sources.memory_count == 0) return nullptr;
    for (memory_source &m : sources.memory)
        if (m.text != nullptr && same_path(m.path, path)) return &m;
    return nullptr;
}

// Whether a source file is open: the texts must not change then.
bool files_open() {
    if (sources.frames == nullptr) return false;
    for (int d = 1; d < source_frame_count; ++d)
        if (sources.frames[d].file != nullptr) return true;
    return false;
}

// Opens the path of len characters (at most a frame's path), from its text
// in memory when it has one, and pushes it, noting the try. Above the main
// file (which may be a pipe), only a regular file is opened.
status_code open_and_push(const char *path, std::size_t len, status_code failure_code) {
    const memory_source *m = memory_source_for(path);
    std::FILE *file = m != nullptr ? platform::open_memory(m->text, m->length)
                                   : platform::open_source(path, sources.depth >= 1);
    note_try(path, len, file != nullptr ? 0 : sources.host.open_failure);
    if (file == nullptr) return failure_code;
    return push_frame(file, path, len);
}

// Opens name as given. A name too long for a frame's path is not opened:
// failure_code, as if the file did not exist. Above the main file (which
// may be a pipe), only a regular file is opened.
status_code open_as_given(const char *name, status_code failure_code) {
    const std::size_t len = bounded_length(name, path_size - 1);
    if (len > static_cast<std::size_t>(path_size - 1)) {
        note_try(name, len, tplex_open_too_long);
        return failure_code;
    }
    return open_and_push(name, len, failure_code);
}

// Tries each include directory in order: directory, one backslash, name.
// A directory whose joined text would not fit a frame's path is passed over
// as one that does not hold the file; nothing is opened under a cut name.
status_code open_from_include_dirs(const char *name) {
    char joined[join_buffer_size];
    const std::size_t path_max = path_size - 1;
    const std::size_t name_len = bounded_length(name, path_max);
    for (int32_t i = 0; i < sources.include_dir_count; ++i) {
        const char *dir = sources.include_dirs[i];
        const std::size_t dir_len = bounded_length(dir, include_dir_size - 1);
        std::memcpy(joined, dir, dir_len);
        joined[dir_len] = '\\';
        std::memcpy(joined + dir_len + 1, name, name_len);
        joined[dir_len + 1 + name_len] = '\0';
        if (dir_len + 1 + name_len > path_max) {
            note_try(joined, dir_len + 1 + name_len, tplex_open_too_long);
            continue;
        }
        const status_code r = open_and_push(joined, dir_len + 1 + name_len, 0);
        if (r != 0) return r;
    }
    return TPLEX_CANNOT_OPEN_SOURCE;
}

}  // namespace

status_code source_stack_create() {
    sources.frames = static_cast<source_frame *>(mem_alloc(source_stack_bytes));
    if (sources.frames == nullptr) return TPLEX_MALLOC_FAILED;
    std::memset(sources.frames, 0, source_stack_bytes);
    // Frame 0 never holds a file, yet a diagnostic at depth 0 prints its
    // position: with no line yet it prints as line 0.
    for (int d = 0; d < source_frame_count; ++d) sources.frames[d].line_no = no_line_yet;
    sources.opened_count = sources.opened_unlisted = 0;
    return 0;
}

// Files left open when the frames go would be unreachable: they are closed.
void source_stack_destroy() {
    close_source_files();
    mem_free(sources.frames);
    sources.frames = nullptr;
    sources.depth = 0;
}

void source_stack_reset() {
    sources.depth = 0;
    sources.include_dir_count = 0;
}

// On a POSIX host a name that begins with "/" is absolute as well.
bool is_absolute_path(const char *name) {
    if (name == nullptr) return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (letter && name[1] == ':' && name[2] == '\\' && name[3] != '\0' && name[4] != '\0')
        return true;
    if (first == '\\') return true;
#ifndef _WIN32
    if (first == '/') return true;
#endif
    return false;
}

// A failed open leaves the frame it would have used as a frame without a
// file (position 0, no line yet, no stream), where the parser can see it;
// the depth and the file below are unchanged.
status_code push_source_file(const char *name) {
    if (sources.frames == nullptr) return TPLEX_NOT_INITIALISED;
    if (name == nullptr) return TPLEX_NULL_FILENAME;
    // A negative depth (only a caller writing through the handed-out
    // address can make one) is refused like a full stack rather than
    // followed outside the block.
    if (sources.depth < 0 || sources.depth >= max_source_depth)
        return TPLEX_TOO_MANY_INCLUDE_LEVELS;

    status_code result;
    sources.tries.count = 0;
    if (is_absolute_path(name))
        result = open_as_given(name, TPLEX_CANNOT_OPEN_SOURCE);
    else if (sources.include_dir_count > 0)
        result = open_from_include_dirs(name);
    else
        result = open_as_given(name, TPLEX_NO_INCLUDE_DIRS);
    if (result < 0) {
        source_frame &failed = sources.frames[sources.depth + 1];
        failed.read_pos = 0;
        failed.line_no = no_line_yet;
        failed.file = nullptr;
    }
    return result;
}

int platform::open_failure_of(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return tplex_open_not_found;
        case EISDIR:
            return tplex_open_directory;
        case EACCES:
        case EPERM:
            return tplex_open_no_permission;
        case ENAMETOOLONG:
            return tplex_open_too_long;
        default:
            return tplex_open_other;
    }
}

std::uint16_t opened_number(int depth) {
    return depth >= 1 && depth < source_frame_count ? sources.frame_opened[depth] : 0;
}

std::uint32_t files_listed(std::uint32_t *unlisted) {
    if (unlisted != nullptr) *unlisted = sources.opened_unlisted;
    return sources.opened_count;
}

const char *opened_path(std::uint32_t number) {
    return number >= 1 && number <= sources.opened_count ? sources.opened_files[number - 1] : "";
}

const open_tries &last_open_tries() {
    return sources.tries;
}

status_code set_memory_source(const char *path, const char *text, std::size_t length) {
    if (path == nullptr || (text == nullptr && length > 0) ||
        bounded_length(path, path_size - 1) > static_cast<std::size_t>(path_size - 1))
        return TPLEX_GENERAL_FAILURE;
    if (files_open()) return TPLEX_MEMORY_SOURCE_BUSY;
    memory_source *m = memory_source_for(path);
    if (m == nullptr)
        for (memory_source &free : sources.memory)
            if (free.text == nullptr) {
                m = &free;
                break;
            }
    if (m == nullptr) return TPLEX_MEMORY_SOURCES_FULL;
    // The text and the 16 bytes a reader may look at past it.
    char *copy = static_cast<char *>(mem_alloc(length + read_slack));
    if (copy == nullptr) return TPLEX_MALLOC_FAILED;
    if (length > 0) std::memcpy(copy, text, length);
    std::memset(copy + length, 0, read_slack);
    if (m->text == nullptr) ++sources.memory_count;
    mem_free(m->text);
    copy_text(m->path, sizeof m->path, path);
    m->text = copy;
    m->length = length;
    return TPLEX_OK;
}

status_code remove_memory_source(const char *path) {
    if (files_open()) return TPLEX_MEMORY_SOURCE_BUSY;
    if (memory_source *m = path != nullptr ? memory_source_for(path) : nullptr) {
        mem_free(m->text);
        *m = memory_source{};
        --sources.memory_count;
    }
    return TPLEX_OK;
}

status_code clear_memory_sources() {
    if (files_open()) return TPLEX_MEMORY_SOURCE_BUSY;
    for (memory_source &m : sources.memory) {
        mem_free(m.text);
        m = memory_source{};
    }
    sources.memory_count = 0;
    return TPLEX_OK;
}

// Before the stack exists there is nothing open to close: 0.
status_code close_source_files() {
    if (sources.frames == nullptr) return TPLEX_OK;
    status_code result = TPLEX_OK;
    for (int i = max_source_depth; i >= 1; --i) {
        source_frame &frame = sources.frames[i];
        if (frame.file == nullptr) continue;
        if (platform::close_source(frame.file) != 0) result = TPLEX_CLOSE_FAILED;
        frame.file = nullptr;
    }
    return result;
}

// A null directory, or one too long for an entry (254 characters), is
// refused with TPLEX_BAD_DIRECTORY_NAME and the list is unchanged.
status_code add_search_dir(const char *dir) {
    if (sources.include_dir_count + 1 >= include_dir_entries) return TPLEX_TOO_MANY_INCLUDE_DIRS;
    if (dir == nullptr) return TPLEX_BAD_DIRECTORY_NAME;
    const std::size_t len = bounded_length(dir, include_dir_size - 1);
    if (len > static_cast<std::size_t>(include_dir_size - 1)) return TPLEX_BAD_DIRECTORY_NAME;
    std::memcpy(sources.include_dirs[sources.include_dir_count], dir, len + 1);
    ++sources.include_dir_count;
    return TPLEX_OK;
}

namespace {

// Where f stands among the frames: its index, or -1 for a record that is no
// frame of the stack (or when there are no frames).
std::ptrdiff_t frame_index(const source_frame &f) {
    const source_frame *first = sources.frames;
    const std::less<const source_frame *> before;
    if (first == nullptr || before(&f, first) || !before(&f, first + source_frame_count)) return -1;
    return &f - first;
}

}  // namespace

void note_joined_piece(const source_frame &f) {
    const std::ptrdiff_t index = frame_index(f);
    if (index < 0) return;
    line_pieces &p = sources.frame_pieces[index];
    if (p.joined == 0 || p.run_last + 1u != f.line_no) p.run_first = f.line_no - 1u;
    p.run_last = f.line_no;
    ++p.joined;
}

// The counts hold for the line numbers the library wrote; a line number the
// parser changed through its address is taken as it is, never below 0.
true_position frame_true_position(const source_frame &f, std::uint32_t read_pos) {
    if (f.line_no == no_line_yet) return {0, read_pos + 1u};
    const std::ptrdiff_t index = frame_index(f);
    const line_pieces p = index >= 0 ? sources.frame_pieces[index] : line_pieces{};
    const std::uint32_t pieces = f.line_no + 1u;
    const std::uint32_t line = p.joined < pieces ? pieces - p.joined : pieces;
    std::uint32_t offset = 0;
    if (p.joined > 0 && p.run_last == f.line_no && p.run_first <= f.line_no)
        offset = (f.line_no - p.run_first) * std::uint32_t{line_size - 1};
    return {line, offset + read_pos + 1u};
}

source_frame *pop_source_file() {
    source_frame &f = sources.frames[sources.depth];
    if (f.file != nullptr) platform::close_source(f.file);
    f.file = nullptr;
    --sources.depth;
    return current_source_frame();
}

void note_read_facts(const source_frame &f) {
    const std::ptrdiff_t index = frame_index(f);
    if (index < 0) return;
    const unsigned facts = sources.host.line_facts;
    if ((facts & platform::line_read_error) == 0 && (facts & platform::line_continues) != 0)
        note_joined_piece(f);
    note_line_facts(f, static_cast<int>(index), facts, frame_true_position(f, 0).line);
}

}  // namespace tplex
