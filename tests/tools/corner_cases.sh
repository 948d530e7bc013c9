#!/usr/bin/env bash
# The tool on the corners of a source: --classic as the library formats a
# failure, the losses warned about, and tplex expand's text read back.
#   corner_cases.sh TOOL    (in a scratch folder of its own)
set -u
tool=$1 failed=0
windows=$([ "${TPLEX_TARGET_SYSTEM:-}" = Windows ] && echo 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 2

# expect STATUS PATTERN ARGS...: tplex ARGS exits with STATUS and prints a
# line matching the extended regular expression PATTERN (either stream).
expect() {
    local out rc
    out=$("$tool" "${@:3}" 2>&1 </dev/null)
    rc=$?
    if [ "$rc" != "$1" ] || ! grep -Eq -- "$2" <<<"$out"; then
        failed=$((failed + 1))
        printf 'FAILED: tplex %s -> status %s, wanted %s and a line matching %s:\n%s\n' \
            "${*:3}" "$rc" "$1" "$2" "$(head -n 12 <<<"$out")"
    fi
}

# --classic: sg_FormatError's own block (the library's line count, which
# counts each piece of a long line, its path, no file at the end of input).
mkdir inc
printf 'A;\n%5996sSTATE;\nB $\n' '' >long.tpl
printf 'X $\n' >inc/bad.tpl
printf '#include "inc\\bad.tpl"\n"open' >main.tpl
expect 1 '^File: long.tpl    Line: 4$' check --classic long.tpl
expect 1 '^File: inc\\bad.tpl    Line: 1$' check --classic main.tpl
expect 1 '^File:     Line: 0$' dict --classic main.tpl

# What the lexer cuts or drops is a warning at its line, and --strict fails on it.
printf 'STATE \377B;' >ff.tpl  # a last line without a line feed
printf 'A // c \377 x\nB;\n' >cff.tpl
printf 'A;\nB 99999999999;\n' >big.tpl
printf 'A;\nB %0130d;\n' 1 >digits.tpl
: >inc/ok.tpl && printf 'A;\n#include "inc/ok.tpl" STATE lost\n' >rest.tpl
printf 'STATE A ;\n\032STATE HIDDEN $ ;\n' >mark.tpl
loss() { expect 1 "^$1: warning: $2" check --strict "${1%%:*}"; }
loss ff.tpl:1 'byte 0xFF in the line: the lexer reads it as the end of input$'
loss cff.tpl:1 'byte 0xFF in a comment: it ends the comment there, and the rest of the line'
loss big.tpl:2 'number too large for 32 bits: its value is kept modulo 2\^32$'
loss digits.tpl:2 'number longer than 128 digits: its text cut to its first 128$'
loss rest.tpl:2 'the rest of the line after the #include name is not read$'
[ "$windows" ] || loss mark.tpl:2 'byte 0x1A ends the file here: the rest of the file is not read$'

# tplex expand's text lexes back to the same tokens: a CR before a line feed in a string, a "/"
# and a "*" that a line piece's end keeps apart, a PDF string across a piece's end, and paths
# that a "// FILE:LINE" comment cannot hold as they are (a line feed, 0xFF).
toks() { "$tool" tokens --json --max-failures 0 "$@" 2>/dev/null | sed 's/^{"file":.*,"line":[0-9]*,//'; }
roundtrip() {  # FILE OPTIONS...
    "$tool" expand "${@:2}" "$1" >expanded.txt 2>/dev/null
    diff <(toks "${@:2}" "$1") <(toks expanded.txt) >/dev/null ||
        { failed=$((failed + 1)) && echo "FAILED: tplex expand $* reads back otherwise"; }
}
printf '"a\r\r\nb" x\n' >cr.tpl
for pair in '/*' '*/' '//'; do printf '%2600s"%s%sy"\n' '' "$(printf 'x%.0s' {1..2397})" "$pair"; done >apart.tpl
printf ' <"%s">\n' "$(printf '""%.0s' {1..2499})" >pdf.tpl
roundtrip apart.tpl && roundtrip pdf.tpl
# (Under Wine the tool's output reaches this script with one CR of each CR LF taken off.)
[ "$windows" ] || roundtrip cr.tpl
if [ ! "$windows" ]; then  # names Windows does not allow
    printf 'IN x;\n' >$'a\nb.tpl' && mkdir $'d\377' && printf 'IN y;\n' >$'d\377/c.tpl'
    printf 'A;\n#include "a\nb.tpl"\nB;\n#include "c.tpl"\nC;\n' >paths.tpl
    roundtrip paths.tpl -I . -I $'d\377'
fi

echo "$failed failed"
[ "$failed" = 0 ]
