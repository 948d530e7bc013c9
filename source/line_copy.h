// A line copied out of a block of raw bytes, searched for its line feed and
// copied in one pass, and its facts: what both hosts' line readers share.
#ifndef TPLEX_SOURCE_LINE_COPY_H
#define TPLEX_SOURCE_LINE_COPY_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/compiler.h"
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

// Copies the n bytes at src, up to and including the first line feed, to
// dst: the count copied, and line_ended set when a line feed ended it.
// Sixteen bytes are searched and copied at once (the block has 16 bytes of
// slack past its end); nothing is written past the bytes copied.
TPLEX_HOT_INLINE std::size_t copy_run(char *dst, const unsigned char *src, std::size_t n,
                                      bool &line_ended) {
#if TPLEX_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    const std::size_t whole = n & ~std::size_t{15};
    std::size_t i = 0;
    for (; i < whole; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
        if (m != 0) {
            line_ended = true;
            const std::size_t end = i + __builtin_ctz(m) + 1;
            copy_exact(dst, src, end);
            return end;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), x);
    }
    if (i == n) return n;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    const auto m =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf))) & ((1u << (n - i)) - 1);
    line_ended = m != 0;
    const std::size_t end = m != 0 ? i + __builtin_ctz(m) + 1 : n;
    copy_exact(dst, src, end);
    return end;
#else
    if (const void *lf = std::memchr(src, '\n', n)) {
        n = static_cast<std::size_t>(static_cast<const unsigned char *>(lf) - src) + 1;
        line_ended = true;
    }
    std::memcpy(dst, src, n);
    return n;
#endif
}

// The bits of stream_state::unusual.
constexpr unsigned odd_bytes = 1, after_cut = 2;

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

}  // namespace tplex::platform

#endif
