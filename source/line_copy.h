// A line copied out of a block of raw bytes, searched for its line feed and
// copied in one pass, and its facts: what both hosts' line readers share.
#ifndef TPLEX_SOURCE_LINE_COPY_H
#define TPLEX_SOURCE_LINE_COPY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/compiler.h"
#include "base/limits.h"
#include "source/platform.h"

#if TPLEX_SSE2
#include <emmintrin.h>
#endif

namespace tplex::platform {

#if TPLEX_SSE2
// Copies [0, end) for sizeof(Word) <= end <= 2 * sizeof(Word): the first
// and the last word, which overlap unless end is twice the word.
template <typename Word>
inline void copy_two_words(char *dst, const unsigned char *src, std::size_t end) {
    Word a, b;
    std::memcpy(&a, src, sizeof a);
    std::memcpy(&b, src + end - sizeof b, sizeof b);
    std::memcpy(dst, &a, sizeof a);
    std::memcpy(dst + end - sizeof b, &b, sizeof b);
}

// Copies exactly the bytes [0, end) of src to dst, end at least 1: the last
// piece of 16 bytes is stored again so that it ends at end, or for a short
// run, two overlapping words of the largest size that fits.
inline void copy_exact(char *dst, const unsigned char *src, std::size_t end) {
    if (end >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + end - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + end - 16)));
    } else if (end >= 8) {
        copy_two_words<std::uint64_t>(dst, src, end);
    } else if (end >= 4) {
        copy_two_words<std::uint32_t>(dst, src, end);
    } else {
        dst[0] = static_cast<char>(src[0]);
        dst[end / 2] = static_cast<char>(src[end / 2]);
        dst[end - 1] = static_cast<char>(src[end - 1]);
    }
}
#endif

// Copies the n bytes at src, up to and including the first line feed (or
// with cr_too the first line feed or carriage return), to dst: the count
// copied, and stopped set when such a byte ended it. Sixteen bytes are
// searched and copied at once (the block has 16 bytes of slack past its
// end); nothing is written past the bytes copied.
template <bool cr_too>
TPLEX_HOT_INLINE std::size_t copy_run_to(char *dst, const unsigned char *src, std::size_t n,
                                         bool &stopped) {
#if TPLEX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto stops = [&](__m128i x) {
        const __m128i at = cr_too ? _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr))
                                  : _mm_cmpeq_epi8(x, lf);
        return static_cast<unsigned>(_mm_movemask_epi8(at));
    };
    const std::size_t whole = n & ~std::size_t{15};
    std::size_t i = 0;
    for (; i < whole; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const unsigned m = stops(x);
        if (m != 0) {
            stopped = true;
            const std::size_t end = i + __builtin_ctz(m) + 1;
            copy_exact(dst, src, end);
            return end;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), x);
    }
    if (i == n) return n;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    const unsigned m = stops(x) & ((1u << (n - i)) - 1);
    stopped = m != 0;
    const std::size_t end = m != 0 ? i + __builtin_ctz(m) + 1 : n;
    copy_exact(dst, src, end);
    return end;
#else
    const auto *lf = static_cast<const unsigned char *>(std::memchr(src, '\n', n));
    std::size_t end = lf != nullptr ? static_cast<std::size_t>(lf - src) + 1 : n;
    const auto *cr =
        cr_too ? static_cast<const unsigned char *>(std::memchr(src, '\r', end)) : nullptr;
    if (cr != nullptr) end = static_cast<std::size_t>(cr - src) + 1;
    stopped = lf != nullptr || cr != nullptr;
    std::memcpy(dst, src, end);
    return end;
#endif
}

// The run up to and including the first line feed.
TPLEX_HOT_INLINE std::size_t copy_run(char *dst, const unsigned char *src, std::size_t n,
                                      bool &line_ended) {
    return copy_run_to<false>(dst, src, n, line_ended);
}

// The bits of stream_state::unusual.
constexpr unsigned odd_bytes = 1, after_cut = 2, cr_bytes = 4;

// The line_* flags of a line of n characters, the cut left to the caller.
inline unsigned odd_byte_facts(const char *line, std::size_t n) {
    unsigned facts = 0;
    if (std::memchr(line, 0, n) != nullptr) facts |= line_has_nul;
    if (std::memchr(line, 0xFF, n) != nullptr) facts |= line_has_end_byte;
    return facts;
}

// Ends a line of out characters (out at least 1) taken from a stream's
// blocks, odd set when one of those blocks holds a NUL or a 0xFF: its NUL,
// and its line_* flags, the cut carried to the next line in unusual. An
// ordinary line costs one test.
inline unsigned end_block_line(unsigned char &unusual, unsigned odd, char *line, std::size_t out,
                               std::size_t limit, bool line_ended) {
    line[out] = '\0';
    if ((unusual | odd) == 0 && out != limit) return 0;
    const bool cut = !line_ended && out == limit;
    const unsigned facts = (odd != 0 ? odd_byte_facts(line, out) : 0u) |
                           ((unusual & after_cut) != 0 ? line_continues : 0u) |
                           (cut ? line_cut : 0u);
    unusual = static_cast<unsigned char>((unusual & ~after_cut) | (cut ? after_cut : 0u));
    return facts;
}

// read_line for a stream with a slot (each host's own), from its block,
// whatever the line holds; the first out characters of the line are already
// in line, taken from the block.
TPLEX_INTERNAL TPLEX_NOINLINE bool read_line_from_block(stream_state *s, char *line,
                                                        std::size_t capacity, std::size_t out);

// What read_frame_line gave: no line (read_line's false), a line whose
// facts are in sources.host.line_facts, or an ordinary line, which has none
// (and leaves sources.host.line_facts as it was) and does not start with a
// NUL.
enum frame_read : int { no_line_read = 0, line_read = 1, ordinary_line_read = 2 };

// The slot of file when its next line may be an ordinary one: the stream
// read last, with no odd byte in its block and no cut line before, and with
// lf_only no carriage return in its block either. Null for any other stream
// (read_line reads it).
template <bool lf_only>
TPLEX_HOT_INLINE stream_state *ordinary_slot(std::FILE *file) {
    stream_state *s = &sources.host.slots[sources.host.last_used];
    const unsigned allowed = lf_only ? 0u : cr_bytes;
    if (TPLEX_UNLIKELY(s->file != file || file == nullptr || (s->unusual & ~allowed) != 0))
        return nullptr;
#ifdef TPLEX_ALLOC_HOOK
    // The test hook counts a read once: in read_line, when it fails it.
    if (read_fails_now()) {
        --sources.host.reads_made;
        return nullptr;
    }
#endif
    return s;
}

// Copies the first run of the next line of an ordinary slot into a frame's
// line buffer (line_size bytes), 16 bytes at a time, and takes it: the
// count. When the line ends in it (an ordinary line) line_ended is set and
// the line has its NUL; else finish_frame_line goes on from there. A block
// that holds a carriage return is searched for CR and LF alike, and a CR LF
// arrives as LF here too (a CR alone, or the block's last byte, is left to
// read_line_from_block).
template <bool lf_only>
TPLEX_HOT_INLINE std::size_t copy_line_run(stream_state *s, char *line, bool &line_ended) {
    const std::size_t pos = s->pos;
    const std::size_t run = std::min(s->end - pos, std::size_t{line_size} - 1);
    if (!lf_only && (s->unusual & cr_bytes) != 0) {
        bool stopped = false;
        std::size_t n = copy_run_to<true>(line, s->block + pos, run, stopped);
        if (stopped && line[n - 1] == '\r') {
            if (pos + n < s->end && s->block[pos + n] == '\n') {
                line[n - 1] = '\n';
                line[n] = '\0';
                s->pos = pos + n + 1;
                line_ended = true;
                return n;
            }
            --n;  // the CR is read_line_from_block's
        } else if (stopped) {
            line[n] = '\0';
            line_ended = true;
        }
        s->pos = pos + n;
        return n;
    }
    const std::size_t n = copy_run(line, s->block + pos, run, line_ended);
    s->pos = pos + n;
    if (line_ended) line[n] = '\0';
    return n;
}

// The rest of a line of the slot read last whose first n characters
// copy_line_run took: line_read or no_line_read (n == 0 at the end of the
// file), its facts in sources.host.line_facts.
inline frame_read finish_frame_line(char *line, std::size_t n) {
    sources.host.line_facts = 0;
    return read_line_from_block(&sources.host.slots[sources.host.last_used], line, line_size, n)
               ? line_read
               : no_line_read;
}

// read_line into a source frame's line buffer (line_size bytes), inline on
// the path of every line: an ordinary line is copied here, any other goes
// on in read_line or finish_frame_line.
TPLEX_HOT_INLINE frame_read read_frame_line(std::FILE *file, char *line) {
    stream_state *s = ordinary_slot<false>(file);
    if (s == nullptr) return read_line(file, line, line_size) ? line_read : no_line_read;
    bool line_ended = false;
    const std::size_t n = copy_line_run<false>(s, line, line_ended);
    if (TPLEX_UNLIKELY(!line_ended)) return finish_frame_line(line, n);
    return ordinary_line_read;
}

}  // namespace tplex::platform

#endif
