// The few compiler attributes the library uses, in one place.
#ifndef TPLEX_BASE_COMPILER_H
#define TPLEX_BASE_COMPILER_H

// The per-token path is a handful of small functions; the few that must be
// inlined into the scan loop, whatever the compiler's own judgement, say so.
#if defined(__GNUC__)
#define TPLEX_HOT_INLINE inline __attribute__((always_inline))
#else
#define TPLEX_HOT_INLINE inline
#endif

// The call for every token starts on a 64-byte line, so the layout of its
// quick path in the fetch windows does not change with whatever the linker
// puts before it (one such shift alone cost the dense mix 6 % of its time).
#if defined(__GNUC__)
#define TPLEX_HOT_ENTRY __attribute__((aligned(64)))
#else
#define TPLEX_HOT_ENTRY
#endif

// A function kept out of its caller, so that the caller's quick path stays
// small (no registers to save on the way in and out).
#if defined(__GNUC__)
#define TPLEX_NOINLINE __attribute__((noinline))
#else
#define TPLEX_NOINLINE
#endif

// A test the per-token path almost never passes, said so: the compiler
// then lays the common case out straight.
#if defined(__GNUC__)
#define TPLEX_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#else
#define TPLEX_UNLIKELY(condition) (condition)
#endif

// A global that only the library's own code reads, declared so: the
// compiler then reaches it directly rather than through the symbol table
// (the per-token path reads several). ELF targets; elsewhere a no-op.
#if defined(__GNUC__) && !defined(_WIN32)
#define TPLEX_INTERNAL __attribute__((visibility("hidden")))
#else
#define TPLEX_INTERNAL
#endif

// The 16-byte paths (SSE2) where the target has them, else their plain
// fallbacks. TPLEX_SCALAR (a test build's option) takes the fallbacks on any
// target, so that they are built and tested on a host that has SSE2 too.
#if defined(__SSE2__) && !defined(TPLEX_SCALAR)
#define TPLEX_SSE2 1
#else
#define TPLEX_SSE2 0
#endif

// A target with few registers (32-bit x86: three that a call may use
// freely, one of them taken by position-independent code for its globals).
// There a function saves and restores the registers its busiest path needs
// on every path, so the per-token entry keeps the paths that need several
// (the operators, the loops over blanks) in functions of their own.
#if defined(__i386__)
#define TPLEX_FEW_REGISTERS 1
#else
#define TPLEX_FEW_REGISTERS 0
#endif

// An internal function entered through a table of addresses takes its
// arguments in registers on 32-bit x86, as every argument is elsewhere: a
// function without arguments can then jump to it rather than call it (a
// call with an argument on the stack cannot be a jump).
#if defined(__i386__) && defined(__GNUC__)
#define TPLEX_REGISTER_ARGS __attribute__((regparm(3)))
#else
#define TPLEX_REGISTER_ARGS
#endif

// printf-style argument checking. MinGW checks against the formats of the C
// library it links (which know %zu), not Microsoft's.
#if defined(__MINGW32__)
#define TPLEX_PRINTF_FORMAT(string_index, first_to_check) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, string_index, first_to_check)))
#elif defined(__GNUC__)
#define TPLEX_PRINTF_FORMAT(string_index, first_to_check) \
    __attribute__((format(printf, string_index, first_to_check)))
#else
#define TPLEX_PRINTF_FORMAT(string_index, first_to_check)
#endif

#endif
