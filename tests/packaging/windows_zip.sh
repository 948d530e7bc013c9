#!/usr/bin/env bash
# The Windows release archive as its users get it (CPack's ZIP of a Release
# MinGW-w64 build, unpacked): its files, tplex.def, a parser built against
# each import library (and with lld-link against tplex.lib), each run under
# Wine (WINEPREFIX, WINELOADER: the caller's) where the host runs ARCH.
#
#   windows_zip.sh SOURCE_DIR ARCH RUN      ARCH i686 or x86_64; RUN 1 or 0
set -euo pipefail
src=$(cd "$1" && pwd) arch=$2 run=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
cc=$arch-w64-mingw32-gcc-posix

cmake -S "$src" -B "$tmp/build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTPLEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$tmp/build" -j "$(nproc)" >/dev/null
(cd "$tmp/build" && cpack -G ZIP >/dev/null)
zip=$(ls "$tmp"/build/tplex-*-win*.zip)
echo "== $arch: $(basename "$zip"), $(stat -c %s "$zip") bytes"
(cd "$tmp" && unzip -q "$zip")
pkg=$(ls -d "$tmp"/tplex-*-win*/)
for f in bin/tplex.dll bin/tplex.exe include/tplex/lexer.h include/tplex/services.h \
    include/tplex/table_output.h lib/libtplex.dll.a lib/tplex.def lib/tplex.lib README.md LICENSE; do
    [ -f "$pkg/$f" ] || fail "$f is not in the archive"
done
[ "$(sed -n 's/^ *\([a-zA-Z_]*\) @[0-9]*$/\1/p' "$pkg/lib/tplex.def" | LC_ALL=C sort)" = \
    "$(LC_ALL=C sort "$src/tests/exports.txt")" ] || fail "tplex.def does not list the sixteen exports"

for lib in libtplex.dll.a tplex.lib; do
    "$cc" -std=c99 -Wall -Werror -I"$pkg/include" -o "$pkg/bin/parser-$lib.exe" \
        "$src/tests/packaging/consumer/main.c" "$pkg/lib/$lib" || { fail "linking with $lib"; continue; }
    [ "$run" = 1 ] || continue
    out=$("${WINELOADER:-wine}" "$pkg/bin/parser-$lib.exe" "$src/tests/packaging/pass.tpl" 2>/dev/null) &&
        grep -q ' tokens' <<<"$out" || fail "the parser linked with $lib, under Wine: $out"
done
# tplex.lib read as Microsoft's linker reads it: lld-link, an object of clang's MSVC target.
printf '%s\n' '__declspec(dllimport) int __cdecl sc_lex_init(void);' \
    '__declspec(dllimport) void __cdecl lex_free(void);' \
    'int __stdcall entry(void) { int r = sc_lex_init(); lex_free(); return r == 0 ? 42 : 1; }' >"$tmp/msvc.c"
clang --target="${arch/i686/i386}-pc-windows-msvc" -c -o "$tmp/msvc.obj" "$tmp/msvc.c" &&
    lld-link -nologo -entry:entry -subsystem:console -nodefaultlib -out:"$pkg/bin/msvc.exe" \
        "$tmp/msvc.obj" "$pkg/lib/tplex.lib" || fail "lld-link with tplex.lib"
if [ "$run" = 1 ]; then
    status=0
    "${WINELOADER:-wine}" "$pkg/bin/msvc.exe" 2>/dev/null || status=$?
    [ "$status" = 42 ] || fail "the program lld-link made, under Wine: exit status $status, not 42"
    out=$(cd "$src/examples" && "${WINELOADER:-wine}" "$pkg/bin/tplex.exe" check -I include signalling.tpl 2>/dev/null) &&
        grep -q '0 failures' <<<"$out" || fail "tplex.exe check under Wine: $out"
fi
echo "== $arch: the archive checked; its programs $([ "$run" = 1 ] && echo run under Wine || echo "linked, not run here")"
echo "$failed failed"
[ "$failed" = 0 ]
