#!/usr/bin/env bash
# The whole test suite, warnings as errors; installs what it needs (Debian).
#
#   tests/run.sh [all]      every step below, in this order
#   tests/run.sh lint       layers, state owners, README's word tables, clang-format, clang-tidy,
#                           and the shell scripts through shellcheck
#   tests/run.sh plain      the plain build and its tests, and the scanner's and
#                           line reader's tests over the plain (no SSE2) paths
#   tests/run.sh clang      the plain build and tests built with clang (warnings as errors there too)
#   tests/run.sh sanitize   the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   tests/run.sh windows    the Windows builds under Wine (TPLEX_NO_32BIT=1 takes
#                           the 64-bit path on any host)
#   tests/run.sh fuzz       each fuzz target for TPLEX_FUZZ_SECONDS (default 60)
#   tests/run.sh editors    the TextMate grammar under vscode-textmate, the VS Code
#                           extension packed with npm (packages from the npm registry)
#   tests/run.sh debian     the Debian packages on a bare Debian 12 (debootstrap, as
#                           root; not in all: several minutes of downloads)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

need_packages() {
    local missing=() p sudo=
    for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "== installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_and_test() {  # name, extra cmake options...; only_test=NAME runs that test alone
    local name=$1 dir="$root/build-tests/$1"
    shift
    echo "== $name build"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTPLEX_BUILD_TESTS=ON \
        -DTPLEX_WERROR=ON -DTPLEX_ALLOC_HOOK=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== $name tests${only_test:+: $only_test only}"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" ${only_test:+-R "^$only_test\$"})
}

# Whether this host runs 32-bit x86 programs (some kernels cannot: 32-bit Wine
# then fails with "Exec format error"): a three-instruction program that exits
# with 42, under a time limit. TPLEX_NO_32BIT=1 answers no on any host.
host_runs_32bit() {
    [ "${TPLEX_NO_32BIT:-0}" = 1 ] && { probe_result="TPLEX_NO_32BIT=1 is set"; return 1; }
    local dir status=0
    dir=$(mktemp -d)
    printf '.globl _start\n_start: movl $1, %%eax\n movl $42, %%ebx\n int $0x80\n' >"$dir/p.s"
    as --32 -o "$dir/p.o" "$dir/p.s" 2>/dev/null && ld -m elf_i386 -o "$dir/p" "$dir/p.o" 2>/dev/null ||
        { rm -rf "$dir"; probe_result="no 32-bit x86 program could be linked here to try"; return 1; }
    timeout 10 "$dir/p" </dev/null >/dev/null 2>&1 || status=$?
    rm -rf "$dir"
    [ "$status" = 42 ] || { probe_result="a 32-bit x86 program exits with status $status here, not 42"; return 1; }
}

# One Wine server for every test program of a build, stopped however this
# ends; its services start here, away from ctest, whose output pipes they
# would hold open. WINEPREFIX, WINEARCH and the loader are the caller's.
wine_build_and_test() {  # name, wine loader, wineserver, cmake options...
    local name=$1 loader=$2 server=$3; shift 3
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    [ -f "$WINEPREFIX/system.reg" ] || echo "== creating the Wine prefix $WINEPREFIX"
    "$server" -p </dev/null >/dev/null 2>&1 || true
    # shellcheck disable=SC2064 # the server's path as it is now
    trap "'$server' -k >/dev/null 2>&1 || true" EXIT
    "$loader" wineboot </dev/null >/dev/null 2>&1
    build_and_test "$name" -DTPLEX_WINE="$loader" "$@"
    "$server" -k >/dev/null 2>&1 || true
    trap - EXIT
}

# The Windows release archive of one architecture (tests/packaging/windows_zip.sh),
# its programs run under the Wine of the caller's environment when RUN is 1.
release_zip() {  # arch, run
    echo "== Windows release archive, $1"
    need_packages unzip clang lld llvm
    local server=${WINESERVER:-wineserver}
    "$server" -p </dev/null >/dev/null 2>&1 || true
    bash "$root/tests/packaging/windows_zip.sh" "$root" "$@"
    "$server" -k >/dev/null 2>&1 || true
}

# The Windows builds (MinGW-w64, GoogleTest built along). Where the host runs
# 32-bit programs, every Windows test runs under 32-bit Wine. Elsewhere the
# i686 build is compiled (its layouts are checked at compile time) and its
# DLL's exports checked, and every test runs in an x86-64 build under wine64.
windows_build_and_test() {
    local probe_result="" ran skipped
    echo "== Windows: probing whether this host runs 32-bit x86 programs"
    if host_runs_32bit; then
        echo "== Windows: it does: the 32-bit DLL's tests run under 32-bit Wine"
        dpkg --print-foreign-architectures | grep -qx i386 ||
            { echo "== adding the i386 architecture (for 32-bit Wine)"; dpkg --add-architecture i386; }
        need_packages g++-mingw-w64-i686 googletest wine wine32:i386
        export WINEPREFIX=${TPLEX_WINEPREFIX:-/tmp/tplex-wine-$(id -u)} WINEARCH=win32
        wine_build_and_test windows "$(command -v wine)" "$(command -v wineserver)" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake"
        release_zip i686 1
        ran="32-bit: compile-time layout checks, export table, unit tests, tool tests, C loader, release archive (32-bit Wine)"
        skipped="none"
    else
        echo "== Windows: it does not ($probe_result): the i686 DLL is built and checked"
        echo "   without running, and every Windows test runs in a 64-bit build under 64-bit Wine"
        need_packages g++-mingw-w64-i686 g++-mingw-w64-x86-64 googletest wine64
        only_test=windows_dll_interface build_and_test windows32 \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake"
        export WINEPREFIX=${TPLEX_WINEPREFIX64:-/tmp/tplex-wine64-$(id -u)} WINEARCH=win64
        export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
        wine_build_and_test windows64 "$WINELOADER" "$WINESERVER" \
            -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
        release_zip i686 0
        release_zip x86_64 1
        ran="32-bit: compile-time layout checks, export table, __cdecl, release archive linked; 64-bit: export table, unit tests, tool tests, C loader, release archive (64-bit Wine)"
        skipped="every 32-bit program at run time (unit tests, tool tests, the C loader with its 5212-byte frame stride check, the release archive's parsers), since $probe_result"
    fi
    echo "== Windows checks that ran: $ran"
    echo "== Windows checks that could not run: $skipped"
}

lint() {
    need_packages clang-format clang-tidy shellcheck
    echo "== lint"
    bash "$root/tests/layers.sh" "$root"
    bash "$root/tests/state_owners.sh" "$root"
    bash "$root/tests/readme_words.sh"
    local layers  # the library's folders, as CMakeLists.txt lists them
    read -r -a layers <<<"$(sed -n 's/^set(TPLEX_LAYERS \(.*\))$/\1/p' "$root/CMakeLists.txt")"
    local sources=("${layers[@]}" tools editors tests fuzz include bench)
    (cd "$root" && find "${sources[@]}" -path bench/build -prune -o \
        \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run -Werror)
    # Every shell script the project keeps; its notes of style (info, style) are
    # left out, what may be a fault (warning, error) fails the step.
    (cd "$root" && find tests fuzz bench examples .ci -path bench/build -prune -o -type f \
        \( -name '*.sh' -o -path .ci/run \) -print0 | xargs -0 shellcheck -S warning)
    local dir="$root/build-tests/lint"
    cmake -S "$root" -B "$dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTPLEX_BUILD_TESTS=OFF >/dev/null
    # clang-tidy counts the warnings it suppresses on standard error, one
    # "N warnings generated." per file: only what it reports is shown.
    local tidy status=0
    tidy=$(cd "$root" && find "${layers[@]}" tools editors -name '*.cpp' \
        ! -name '*_windows.cpp' -print0 | xargs -0 clang-tidy -p "$dir" --quiet 2>&1) || status=$?
    grep -Ev '^[0-9]+ warnings? generated\.$' <<<"$tidy" || true
    return "$status"
}

# The npm packages of the language server's client test (tests/lsp), as its
# lock file pins them, in a build folder of their own.
node_modules="$root/build-tests/node/node_modules"
node_packages() {
    command -v npm >/dev/null || need_packages npm
    local dir="$root/build-tests/node"
    if [ -d "$node_modules" ] && cmp -s "$root/tests/lsp/package-lock.json" "$dir/package-lock.json"; then
        return 0
    fi
    echo "== npm ci (tests/lsp)"
    mkdir -p "$dir"
    cp "$root/tests/lsp/package.json" "$root/tests/lsp/package-lock.json" "$dir/"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
}

# The TextMate grammar and the VS Code extension, with packages from the npm
# registry pinned by their lock files, installed under build-tests/editors.
editor_packages() {
    command -v npm >/dev/null || need_packages npm
    local dir="$root/build-tests/editors"
    rm -rf "$dir" && mkdir -p "$dir/textmate"
    echo "== editors: the TextMate grammar under vscode-textmate"
    cp "$root"/tests/editors/package{,-lock}.json "$dir/textmate/"
    (cd "$dir/textmate" && npm ci --no-audit --no-fund --loglevel=error)
    NODE_PATH="$dir/textmate/node_modules" node "$root/tests/editors/textmate.js" \
        "$root/editors/vscode/syntaxes/tplex.tmLanguage.json" "$root/tests/editors" \
        "$root/examples/signalling.tpl" "$root/examples/include/common.tpl"
    echo "== editors: the VS Code extension, packed with npm"
    cp -r "$root/editors/vscode" "$dir/vscode"
    (cd "$dir/vscode" && npm ci --no-audit --no-fund --loglevel=error && npm pack --silent >/dev/null)
    [ "$(tar tzf "$dir"/vscode/tplex-*.tgz | grep -cxE 'package/(package.json|extension.js|language-configuration.json|syntaxes/tplex.tmLanguage.json|node_modules/vscode-languageclient/package.json)')" = 5 ] ||
        { echo "FAILED: the packed extension lacks a file"; return 1; }
    node "$root/tests/editors/vscode.js" "$dir/vscode"
}

debian_packages() {
    need_packages debootstrap dpkg-dev
    bash "$root/tests/packaging/debian.sh" "$root"
}

# The plain (no SSE2) word, number, string and line paths, which an x86-64
# build never takes: the scanner's and the line reader's tests over them.
scalar_build_and_test() {
    local dir="$root/build-tests/scalar"
    echo "== scalar build (TPLEX_SCALAR: no 16-byte paths)"
    cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTPLEX_BUILD_TESTS=ON \
        -DTPLEX_BUILD_TOOLS=OFF -DTPLEX_WERROR=ON -DTPLEX_SCALAR=ON >/dev/null
    cmake --build "$dir" -j "$jobs" --target test_scan test_source test_dict
    echo "== scalar tests"
    local t
    for t in scan source dict; do "$dir/tests/test_$t" --gtest_brief=1 || return 1; done
}

# The same build with clang: its warnings differ from gcc's, and -Werror holds there too.
clang_build_and_test() {
    need_packages clang
    CC=clang CXX=clang++ build_and_test clang -DTPLEX_NODE_MODULES="$node_modules"
}

fuzz_targets() {
    need_packages clang libclang-rt-14-dev
    bash "$root/fuzz/run.sh" "${TPLEX_FUZZ_SECONDS:-60}"
}

# nlohmann-json3-dev: the language server; groff-base, mandoc: the manual page; dpkg-dev:
# CPack's Debian package dependencies
need_packages cmake g++ make pkg-config libgtest-dev file vim neovim ninja-build nodejs nlohmann-json3-dev groff-base mandoc dpkg-dev  # vim, neovim, make, ninja, node: the tool's integrations

what=${1:-all}
case "$what" in
    lint)     lint ;;
    # One command a line, never joined by &&: set -e ignores a failure
    # inside a function called from an && list, and the list's own failure
    # (when not its last command) ends nothing, so a failed step would end
    # in "all tests passed".
    plain)
        node_packages
        build_and_test plain -DTPLEX_NODE_MODULES="$node_modules"
        scalar_build_and_test
        ;;
    clang)
        node_packages
        clang_build_and_test
        ;;
    sanitize)
        node_packages
        build_and_test sanitize -DTPLEX_SANITIZE=ON -DTPLEX_NODE_MODULES="$node_modules"
        ;;
    windows)  windows_build_and_test ;;
    fuzz)     fuzz_targets ;;
    editors)  editor_packages ;;
    debian)   debian_packages ;;
    all)
        lint
        node_packages
        build_and_test plain -DTPLEX_NODE_MODULES="$node_modules"
        scalar_build_and_test
        clang_build_and_test
        build_and_test sanitize -DTPLEX_SANITIZE=ON -DTPLEX_NODE_MODULES="$node_modules"
        editor_packages
        windows_build_and_test
        fuzz_targets
        ;;
    *) echo "usage: tests/run.sh [all|lint|plain|clang|sanitize|windows|fuzz|editors|debian]" >&2; exit 2 ;;
esac
echo "== all tests passed"
