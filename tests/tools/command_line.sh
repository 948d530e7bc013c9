#!/usr/bin/env bash
# The tool's command line: exit status 0 (clean), 1 (the input had failures),
# 2 (usage or I/O error), its messages, and whole outputs equal to the files
# in expected/ (TPLEX_UPDATE_EXPECTED=1 rewrites them).
#   command_line.sh TOOL VERSION TABLES_DIR [CORPUS_GEN]    (run in examples/)
set -u
tool=$1 version=$2 tables=$3 corpus_gen=${4:-} here=$(cd "$(dirname "$0")" && pwd)
failed=0
windows=$([ "${TPLEX_TARGET_SYSTEM:-}" = Windows ] && echo 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# expect STATUS PATTERN ARGS...: tplex ARGS exits with STATUS and prints a
# line matching the extended regular expression PATTERN (either stream);
# COUNT=N asks for exactly N such lines.
expect() {
    local out rc n
    out=$("$tool" "${@:3}" 2>&1 </dev/null)
    rc=$?
    n=$(grep -Ec -- "$2" <<<"$out")
    if [ "$rc" != "$1" ] || [ "$n" = 0 ] || [ "${COUNT:-$n}" != "$n" ]; then
        failed=$((failed + 1))
        printf 'FAILED: tplex %s -> status %s, wanted %s and %s line(s) matching %s:\n%s\n' \
            "${*:3}" "$rc" "$1" "${COUNT:-1+}" "$2" "$(head -n 20 <<<"$out")"
    fi
}

# same NAME STATUS ARGS...: tplex ARGS exits with STATUS and prints expected/NAME.
same() {
    "$tool" "${@:3}" </dev/null >"$tmp/out"
    local rc=$?
    [ "${TPLEX_UPDATE_EXPECTED:-0}" = 1 ] && cp "$tmp/out" "$here/expected/$1"
    if [ "$rc" != "$2" ] || ! diff -u "$here/expected/$1" "$tmp/out"; then
        failed=$((failed + 1)) && echo "FAILED: tplex ${*:3} -> status $rc, wanted $2 and expected/$1"
    fi
}

same check_failures_3.txt 1 check --classic --max-failures=3 failures.tpl
same dict_signalling.txt 0 dict -I include signalling.tpl

expect 0 "^tplex $version\$" --version
expect 0 '^usage: tplex tokens' help
expect 0 '^  --max-failures N$' tokens --help
expect 2 '^usage: tplex tokens'
expect 2 'no FILE given' check -I include
expect 2 "only one FILE" check signalling.tpl failures.tpl
expect 2 "unknown option '--json'" dict --json signalling.tpl
expect 2 '-I needs a value' check signalling.tpl -I
expect 2 '--max-failures needs a count' check --max-failures x signalling.tpl

# Files and names the lexer refuses: the reason, then the library's code.
no_dirs='\(0xd3470209: No Includes to Search for Included File\)$'
cannot_open='\(0xd3470226: Cannot Open Source File\)$'
expect 2 "^tplex: cannot open nowhere.tpl: not found $no_dirs" check nowhere.tpl
expect 2 "^tplex: cannot open include: is a directory $no_dirs" tokens include
expect 2 "^tplex: cannot open -: not found; standard input is not read" check -
long=$(printf 'x%.0s' {1..196}).tpl
expect 2 "^tplex: cannot open $long: the name is longer than the 199 characters" check "$long"
if [ "$windows" ]; then  # "/x" is absolute on a POSIX host only; a drive path on Windows
    expect 2 "^tplex: cannot open C:\\\\nowhere\\\\x\\.tpl: not found $cannot_open" check 'C:\nowhere\x.tpl'
else
    expect 2 "^tplex: cannot open /nowhere/x.tpl: not found $cannot_open" check /nowhere/x.tpl
fi
expect 2 '^tplex: -D x: the name is already known' check -D X -D x signalling.tpl
nine=(-I a -I b -I c -I d -I e -I f -I g -I h -I include)
expect 2 '^tplex: -I include: Attempting too many Includes$' check -I i "${nine[@]}" signalling.tpl
expect 1 '^tplex table: signalling.tpl: ' table signalling.tpl

# Accepted forms; failures past --max-failures are counted, not printed.
expect 0 '^signalling.tpl: 0 failures$' check -Iinclude -DTRACE -- signalling.tpl
expect 1 '^tplex: 1 more failure not shown \(--max-failures 16\)$' tokens --max-failures 16 failures.tpl

# Sources of the tool's own making, in a folder of their own.
cd "$tmp" || exit 2
mkdir inc
head -c 150 /dev/zero | tr '\0' '$' >dollars.tpl
printf 'STATE a;\n#ifdef X\n/* open\n' >inc/open.tpl
printf 'PROCESS p;\n#ifndef Y\n#include "inc\\open.tpl"\n' >main.tpl
expect 1 '^\.\.\. 50 more failures not shown \(--max-failures 100\)$' check dollars.tpl
COUNT=150 expect 1 '"Bad Character"$' tokens --max-failures 0 dollars.tpl
if [ "$(id -u)" != 0 ] && [ ! "$windows" ]; then  # root reads any file
    printf 'STATE a;\n' >secret.tpl && chmod 000 secret.tpl
    expect 2 "^tplex: cannot open secret.tpl: permission denied $no_dirs" check secret.tpl
fi
# Warnings: where a comment and two regions were opened.
expect 0 '^inc[/\\]open.tpl:3: warning: /\* comment opened here is still open at the end of the file \(line 3\)$' check main.tpl
region='warning: #ifdef/#ifndef region still open at the end of input$'
expect 0 "^main.tpl:2: $region" check main.tpl
expect 1 '^main.tpl: 0 failures, 3 warnings$' check --strict main.tpl
printf '#ifdef X\n%.0s' {1..21} >deep.tpl  # a 21st region is refused: the 20th keeps its line
COUNT=20 expect 1 "^deep.tpl:([1-9]|1[0-9]|20): $region" check deep.tpl

# Losses, each warned about at its file and line (tokens: on standard error);
# lines count as the file's after a line of 6002 characters.
n128=$(printf 'n%.0s' {1..128})
printf 'A;\nSTATE %sx;\nSTATE %sy;\n' "$n128" "$n128" >word.tpl
{ printf 'A;\nB "%03000d";\n' 0; } >text.tpl
printf 'A;\nSTATE \0B;\n' >zero.tpl  # not nul.tpl: NUL.* names a device on Windows
printf 'A;\nB \377 x;\nC;\n' >ff.tpl
printf 'A;\n%5996sSTATE;\nB $\n' '' >long.tpl
loss() { expect "$1" "^$2: warning: $3" "${@:4}" "${2%%:*}"; }
COUNT=2 loss 0 'word.tpl:[23]' 'word longer than 128 characters cut to its first 128$' check
loss 0 text.tpl:2 'string longer than 2499 characters cut to its first 2499$' tokens
loss 0 zero.tpl:2 'NUL byte in the line: the rest of the line is not read$' check
loss 1 zero.tpl:2 'NUL byte' check --strict
loss 0 ff.tpl:2 'byte 0xFF in the line: the lexer reads it as the end of input$' check
loss 1 long.tpl:2 'line longer than 4999 characters read in pieces' dict
expect 1 '^long.tpl:3:3: error: ' check long.tpl
expect 1 '^long.tpl:3: FAILURE' tokens long.tpl
if [ -r /proc/self/mem ] && [ ! "$windows" ]; then  # reading it from offset 0 fails with EIO
    expect 2 '^tplex: cannot read /proc/self/mem past line 0: read error' check /proc/self/mem
fi

# Failures that say why, and a source line that cannot drive the terminal.
mkdir d.tpl inc/d.tpl
printf '#define MASK 1\n#define X 5\n#ifdef X\n#endif\n#include defs.tpl\n#include "d.tpl"\n#include ;\n' >why.tpl
printf 'A;\n\033]0;TITLE\007 $\n' >esc.tpl
for i in {1..1550}; do echo "#define N$i"; done >full.tpl
why() { expect 1 "^Why: $1" check "${@:2}"; }
why 'MASK is a reserved word' why.tpl
why '#ifdef and #ifndef test names defined without a body \(#define X\); X was defined with a body' why.tpl
why '#include DEFS: not found; a name with a dot needs quotes: #include "defs.tpl"' why.tpl
why '#include d.tpl: is a directory$' why.tpl
why '#include d.tpl: inc[/\\]d.tpl: is a directory$' -I inc why.tpl
why '#include DEFS: not found in inc, \.;' -I inc -I . why.tpl
why '#include names no file' why.tpl
why 'the dictionary is full' full.tpl
# Where each failure stands and what it concerns, as the library tells it.
row() { printf "$2" >"row$1.tpl" && expect 1 "$3" check "${@:4}" "row$1.tpl"; }
row 1 'a #define X 1 $\n' '^row1.tpl:1:15: error: Bad Character'
row 2 'a #include $\n' '^row2.tpl:1:12: error: '
row 3 '#ifndef Q\n#endif $\n' '^row3.tpl:2:8: error: Bad Character'
row 4 'A /* start\n  end */ $\n' '^row4.tpl:2:10: error: Bad Character'
row 5 'x\n  "abc\n\nz\n' '^row5.tpl:2:3: error: End of Line in String'
printf 'y "abc\n' >open.tpl
row 6 '#include "open.tpl"\nq\n' '^\.[/\\]open.tpl:1:3: error: End of Line in String' -I .
row 7 '/* define it */ #define MASKX 2\n#define MASKX 3\n' '^Why: MASKX was defined with a body and expanded first \(at row7.tpl:1:25\)'
row 8 '#include "C:y.tpl"\n' '^Why: #include C:y.tpl: not found in inc$' -I inc
expect 1 '^\\x1b\]0;TITLE\\x07 \$$' check esc.tpl
"$tool" check esc.tpl | grep -q $'\033' && failed=$((failed + 1)) && echo "FAILED: a raw ESC reached the terminal"
expect 2 "^tplex: -D 'a b' is not a name: a name holds letters" check -D 'a b' why.tpl
expect 2 "^Run 'tplex check --help' for its usage" check -D 1x why.tpl

# The pager on a terminal: one key turns a page, q ends the listing, Ctrl-C
# ends the tool; the terminal's mode is as before either way.
if command -v tmux >/dev/null && [ ! "$windows" ]; then
    for i in {1..30}; do echo "#define N$i"; done >names.tpl
    pager() {  # WANTED_ENTRIES KEY...: each key sent once the pager waits for it
        local t=(tmux -f /dev/null -S "$tmp/tmux") tty before n=0 key ok=
        rm -f go && "${t[@]}" new-session -d -x 80 -y 60 \
            "bash -c 'trap : INT; until [ -e go ]; do sleep 0.1; done; \"\$0\" dict names.tpl; sleep 60' $tool" ||
            { echo "SKIPPED: the pager: tmux cannot open a terminal here (no /dev/pts?)" && return; }
        tty=$("${t[@]}" display -p '#{pane_tty}') && before=$(stty -a -F "$tty") && touch go
        for key in "${@:2}"; do
            n=$((n + 1))
            for _ in {1..100}; do
                [ "$("${t[@]}" capture-pane -p | grep -c 'Press a key')" -ge $n ] && break || sleep 0.1
            done
            "${t[@]}" send-keys "$key"
        done
        for _ in {1..100}; do  # the listing as wanted, the terminal's mode put back
            [ "$("${t[@]}" capture-pane -p | grep -c 'Hash Definition')" = "$1" ] &&
                [ "$(stty -a -F "$tty")" = "$before" ] && ok=1 && break || sleep 0.1
        done
        [ "$ok" ] || { failed=$((failed + 1)) && echo "FAILED: the pager, keys ${*:2}"; }
        "${t[@]}" kill-server
    }
    pager 19 x q
    pager 9 C-c
fi

# A failed write of standard output is an I/O error: a file that may not
# grow (ulimit -f 0) stands for a full disk.
if [ ! "$windows" ]; then
    full() { (trap '' XFSZ && ulimit -f 0 && exec "$tool" "$@" >full.txt); }
    if ! full tokens dollars.tpl 2>&1 | grep -q '^tplex: cannot write standard output' ||
        full --help 2>/dev/null || [ $? != 2 ]; then
        failed=$((failed + 1)) && echo "FAILED: writing to a full file is not an I/O error"
    fi
fi
cd "$OLDPWD" || exit 2

# The listing's key-press pause does not wait on an open input that is not a terminal.
exec 3< <(sleep 30)
sleeper=$!
timeout 20 "$tool" dict --all -I include signalling.tpl <&3 2>&1 | grep -q '^ End of Listing $' ||
    { failed=$((failed + 1)) && echo "FAILED: tplex dict --all waited on an open pipe (or failed)"; }
exec 3<&- && kill "$sleeper"

# The token stream of a short file, and the summary of a table file.
cd "$here" || exit 2
same tokens.txt 1 tokens tokens.tpl
same tokens.json 1 tokens --json tokens.tpl
cd "$tables" || exit 2
same table_sound.txt 0 table sound.tbl

# runs STATUS WHAT COMMAND...: COMMAND exits with STATUS.
runs() {
    "${@:3}" >/dev/null 2>&1
    local rc=$?
    [ "$rc" = "$1" ] || { failed=$((failed + 1)) && echo "FAILED: $2 (status $rc, wanted $1)"; }
}
# roundtrip OPTIONS... FILE: the tokens of tplex expand's text, lexed again
# (with the same -D names), equal the tokens of FILE: kind, value and text.
tokens_of() { "$tool" tokens --max-failures 0 "$@" 2>&1 | sed 's/^[^:]*:[0-9]*: //' | grep -v '^FAILURE'; }
roundtrip() {
    local defines=() i
    for ((i = 1; i < $#; i++)); do [ "${!i}" = -D ] && defines+=(-D "${@:i+1:1}"); done
    "$tool" expand "$@" >"$tmp/expanded.tpl" 2>/dev/null
    diff <(tokens_of "$@") <(cd "$tmp" && tokens_of "${defines[@]}" expanded.tpl) >"$tmp/diff" ||
        { failed=$((failed + 1)) && echo "FAILED: tplex expand $* reads back otherwise:" && head "$tmp/diff"; }
}
cd "$here/../../examples" && roundtrip -I include signalling.tpl && roundtrip -I include -D TRACE signalling.tpl
mkdir -p "$tmp/rt/inc" && cd "$tmp/rt" || exit 2
printf 'MATCH <"p ""q"""> %s 1234567 ;\n' "'z'" >inc/part.tpl
printf '%s\n' '#define HEX 0x1F' '#define NEG -0b101 /* c */' '#define Q "say ""hi""" <"pdf"> -7 <= x..y' \
    '#define FLAG' "STATE HEX NEG Q; 'c' '\"' FLAG // c" '#ifdef FLAG' '  #ifndef NOPE' \
    '    VALUE 0b0011 -12 0xABCDEF /= "two' 'lines" 12ab' '  #endif' '  #ifdef NOPE' '    gone $' \
    '  #endif' '#endif' '#include "inc/part.tpl"' 'x-1 a/b c * d' '#define W abcdefgh' >main.tpl
printf 'W %.0s' {1..2000} >>main.tpl  # expands past a line's 4999 characters
runs 1 "tplex expand: a failure is status 1" "$tool" expand main.tpl
expect 1 '^VALUE 0b0011 -12 0xABCDEF /= "two$' expand main.tpl  # a string starts where it started
roundtrip main.tpl && roundtrip -D NOPE main.tpl
if [ -n "$corpus_gen" ]; then
    "$corpus_gen" --variant directive --size 64K --seed 7 --out corpus.tpl >/dev/null && roundtrip corpus.tpl
fi

# The failure lines as vim's quickfix reads them, with its default errorformat:
# true lines past a line of 6000 characters, the column of the failing token
# (of the name whose body fails), an included file, a warning.
if [ ! "$windows" ]; then
    mkdir -p "$tmp/ed/sub" && cd "$tmp/ed" || exit 2
    printf '#define LOOP x LOOP\n#include "sub/inc.tpl"\n%s\n\tSTATE x; LOOP;\n  $\n#ifdef Q\n' \
        "$(printf 'A %.0s' {1..3000})" >main.tpl
    printf 'STATE a;\n  ?x;\n' >sub/inc.tpl
    "$tool" check main.tpl >out.txt
    HOME=$PWD vim -es -u NONE -i NONE -N -c 'cgetfile out.txt' -c 'redir! > list.txt' \
        -c 'silent clist' -c 'redir END' -c 'qa!' </dev/null >/dev/null 2>&1
    printf '%s\n' '' ' 1 sub/inc.tpl:2 col 3: error: Bad Character [0xd3470207]' \
        ' 4 main.tpl:4 col 11: error: Too Many CONST Include Levels [0xd3470227]' \
        ' 7 main.tpl:5 col 3: error: Bad Character [0xd3470207]' \
        '10 main.tpl:3: warning: line longer than 4999 characters read in pieces: a token across a piece'"'"'s end is split in two' \
        '11 main.tpl:6: warning: #ifdef/#ifndef region still open at the end of input' |
        diff - <(cat list.txt && echo) || { failed=$((failed + 1)) && echo "FAILED: vim's quickfix list above"; }
    grep -qxF "$(printf '\t         ^')" out.txt || { failed=$((failed + 1)) && echo "FAILED: caret"; }
    expect 1 '^\{"file":"main.tpl","line":5,"column":3,"severity":"error","code":"0xd3470207","message":"Bad Character"\}$' check --json main.tpl

    # tplex deps driving GNU make and ninja, through a folder with a blank, an
    # include two levels deep, a file name that make must escape.
    mkdir -p "$tmp/mk/my dir/inc dir" && cd "$tmp/mk/my dir" || exit 2
    printf '#include "a.tpl"\nSTATE m;\n' >main.tpl
    printf '#include "b$#.tpl"\n' >"inc dir/a.tpl"
    printf 'STATE b;\n' >"inc dir/b\$#.tpl"
    printf 'out.tbl: main.tpl\n\t"%s" deps -I "inc dir" --target $@ -o out.d main.tpl\n\ttouch $@\n-include out.d\n' \
        "$tool" >Makefile
    printf 'rule tpl\n  command = "%s" deps -I "inc dir" --target $out -o $out.d $in && touch $out\n' "$tool" >build.ninja
    printf '  depfile = $out.d\n  deps = gcc\nbuild n.tbl: tpl main.tpl\n' >>build.ninja
    runs 0 "make builds" make && runs 0 "make is then up to date" make -q
    runs 0 "ninja builds" ninja && runs 0 "ninja is then up to date" grep -q "no work" <(ninja -n)
    touch "inc dir/b\$#.tpl"
    runs 1 "make -q: a file included two levels deep changed" make -q
    runs 1 "ninja -n: a file included two levels deep changed" grep -q "no work" <(ninja -n)
    runs 0 "make rebuilds" make && runs 0 "make is then up to date" make -q
    printf 'STATE a;\n' >"inc dir/a.tpl" && rm "inc dir/b\$#.tpl"
    runs 0 "make builds after an include and its file are removed" make
    # Failures as check reports them, its status, and every file opened in the rule.
    printf '#include "a.tpl"\n#include "nowhere.tpl"\n$\n' >main.tpl
    printf '#include "c d.tpl"\n' >"inc dir/a.tpl" && printf 'STATE c;\n' >"inc dir/c d.tpl"
    runs 1 "tplex deps: failures" "$tool" deps -I "inc dir" -o main.d main.tpl
    printf '%s\n' 'main.tbl: \' ' main.tpl \' ' inc\ dir/a.tpl \' ' inc\ dir/c\ d.tpl' '' \
        'inc\ dir/a.tpl:' '' 'inc\ dir/c\ d.tpl:' | diff - main.d || { failed=$((failed + 1)) && echo "FAILED: main.d"; }
    COUNT=1 expect 1 '^main.tpl:3:1: error: Bad Character' deps -I "inc dir" main.tpl
fi
echo "$failed failed"
[ "$failed" = 0 ]
