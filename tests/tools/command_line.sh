#!/usr/bin/env bash
# The tool's command line, in parts that ctest runs one by one (tool_PART):
# exit status 0 (clean), 1 (the input had failures), 2 (usage or I/O error),
# its messages, whole outputs equal to the files in expected/
# (TPLEX_UPDATE_EXPECTED=1 rewrites them), and the programs that read them.
#   command_line.sh PART TOOL VERSION [CORPUS_GEN [PTY_RUN]]   (run in examples/)
set -u
part=$1 tool=$2 version=$3 corpus_gen=${4:-} pty_run=${5:-}
here=$(cd "$(dirname "$0")" && pwd) examples=$PWD
failed=0
windows=$([ "${TPLEX_TARGET_SYSTEM:-}" = Windows ] && echo 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { failed=$((failed + 1)) && echo "FAILED: $*"; }
# needs PROGRAM...: true when each is installed (and the host is no Windows), else says why not.
needs() {
    [ "$windows" ] && echo "SKIPPED: tool_$part runs on POSIX hosts" && return 1
    local p
    for p in "$@"; do command -v "$p" >/dev/null || { echo "SKIPPED: tool_$part: $p is not installed" && return 1; }; done
}

# expect STATUS PATTERN ARGS...: tplex ARGS exits with STATUS and prints a
# line matching the extended regular expression PATTERN (either stream);
# COUNT=N asks for exactly N such lines.
expect() {
    local out rc n
    out=$("$tool" "${@:3}" 2>&1 </dev/null)
    rc=$?
    n=$(grep -Ec -- "$2" <<<"$out")
    if [ "$rc" != "$1" ] || [ "$n" = 0 ] || [ "${COUNT:-$n}" != "$n" ]; then
        fail "$(printf 'tplex %s -> status %s, wanted %s and %s line(s) matching %s:\n%s' \
            "${*:3}" "$rc" "$1" "${COUNT:-1+}" "$2" "$(head -n 20 <<<"$out")")"
    fi
}

# same NAME STATUS ARGS...: tplex ARGS exits with STATUS and prints expected/NAME.
same() {
    "$tool" "${@:3}" </dev/null >"$tmp/out"
    local rc=$?
    [ "${TPLEX_UPDATE_EXPECTED:-0}" = 1 ] && cp "$tmp/out" "$here/expected/$1"
    if [ "$rc" != "$2" ] || ! diff -u "$here/expected/$1" "$tmp/out"; then
        fail "tplex ${*:3} -> status $rc, wanted $2 and expected/$1"
    fi
}

# runs STATUS WHAT COMMAND...: COMMAND exits with STATUS.
runs() {
    "${@:3}" >/dev/null 2>&1
    local rc=$?
    [ "$rc" = "$1" ] || fail "$2 (status $rc, wanted $1)"
}

part_outputs() {
    same check_failures_3.txt 1 check --classic --max-failures=3 failures.tpl
    same dict_signalling.txt 0 dict -I include signalling.tpl
    cd "$here" && same tokens.txt 1 tokens tokens.tpl && same tokens.json 1 tokens --json tokens.tpl
    same table_sound.txt 0 table sound.tbl  # a stored table: raw, aligned, a forward reference
}

part_usage() {
    expect 0 "^tplex $version\$" --version
    expect 0 '^usage: tplex tokens' help
    if [ -z "$windows" ]; then  # the language server is built on POSIX hosts only
        expect 0 '^usage: tplex lsp \[--stdio\]$' lsp --help
        expect 2 "^tplex: unknown option '--tcp'" lsp --tcp
    fi
    expect 0 '^  --max-failures N$' tokens --help
    expect 2 '^usage: tplex tokens'
    expect 2 'no FILE given' check -I include
    expect 2 "only one FILE" check signalling.tpl failures.tpl
    expect 2 "unknown option '--json'" dict --json signalling.tpl
    expect 2 '-I needs a value' check signalling.tpl -I
    expect 2 '--max-failures needs a count' check --max-failures x signalling.tpl

    # Files and names the lexer refuses: the reason, then the library's code (each reason and
    # code the library gives: tests/scan/scanner_test.cpp, tests/source/source_test.cpp).
    local no_dirs='\(0xd3470209: No Includes to Search for Included File\)$' long
    expect 2 "^tplex: cannot open nowhere.tpl: not found $no_dirs" check nowhere.tpl
    expect 2 "^tplex: cannot open -: not found; standard input is not read" check -
    [ "$windows" ] || expect 2 '^tplex: cannot open \\x1b\]0;T\\x07.tpl: not found' check $'\e]0;T\a.tpl'
    long=$(printf 'x%.0s' {1..196}).tpl
    expect 2 "^tplex: cannot open $long: the name is longer than the 199 characters" check "$long"
    expect 2 '^tplex: -D x: the name is already known' check -D X -D x signalling.tpl
    local nine=(-I a -I b -I c -I d -I e -I f -I g -I h -I include)
    expect 2 '^tplex: -I include: Attempting too many Includes$' check -I i "${nine[@]}" signalling.tpl
    expect 1 '^tplex table: signalling.tpl: ' table signalling.tpl
    expect 2 '^tplex: cannot open include: is a directory$' table include
    expect 2 "^tplex: -D 'a b' is not a name: a name holds letters" check -D 'a b' signalling.tpl
    expect 2 "^Run 'tplex check --help' for its usage" check -D 1x signalling.tpl

    # Accepted forms; failures past --max-failures are counted, not printed.
    expect 0 '^signalling.tpl: 0 failures$' check -Iinclude -DTRACE -- signalling.tpl
    expect 1 '^tplex: 1 more failure not shown \(--max-failures 16\)$' tokens --max-failures 16 failures.tpl
    cd "$tmp" || exit 2
    head -c 150 /dev/zero | tr '\0' '$' >dollars.tpl
    expect 1 '^\.\.\. 50 more failures not shown \(--max-failures 100\)$' check dollars.tpl
    COUNT=150 expect 1 '"Bad Character"$' tokens --max-failures 0 dollars.tpl
    if [ "$(id -u)" != 0 ] && [ ! "$windows" ]; then  # root reads any file
        printf 'STATE a;\n' >secret.tpl && chmod 000 secret.tpl
        expect 2 "^tplex: cannot open secret.tpl: permission denied $no_dirs" check secret.tpl
    fi
}

# Warnings: where a comment, a string and two regions were opened; losses,
# each at its file and line (tokens: on standard error), lines counted as
# the file's after a line of 6002 characters; the first 100 of each kind.
part_warnings() {
    cd "$tmp" && mkdir inc || exit 2
    printf 'STATE a;\n#ifdef X\n/* open\n' >inc/open.tpl
    printf 'PROCESS p;\n#ifndef Y\n#include "inc\\open.tpl"\n' >main.tpl
    expect 0 '^inc[/\\]open.tpl:3: warning: /\* comment opened here is still open at the end of the file \(line 3\)$' check main.tpl
    local region='warning: #ifdef/#ifndef region still open at the end of input$'
    expect 0 "^main.tpl:2: $region" check main.tpl
    expect 1 '^main.tpl: 0 failures, 3 warnings$' check --strict main.tpl
    printf '#ifdef X\n%.0s' {1..21} >deep.tpl  # a 21st region is refused: the 20th keeps its line
    COUNT=20 expect 1 "^deep.tpl:([1-9]|1[0-9]|20): $region" check deep.tpl
    printf 'A;\nHEADER "open\nB;\n' >inc/str.tpl && printf '#include "inc/str.tpl"\nSTATE b;\n"x";\n' >str.tpl
    expect 1 '^inc/str.tpl:2: warning: string opened here is still open at the end of the file \(line 3\)$' check str.tpl

    # Each loss at its file's line (0xFF and 0x1A, which end what is read, last in their files), and
    # none for a cut word in a dead region, a line of 4999, a comment after an #include name or
    # a 0x1A that ends its file; from check, tokens and dict alike; --strict makes them status 1.
    local n128 cmd
    n128=$(printf 'n%.0s' {1..128})
    printf 'A;\nSTATE %sx %sy;\nB "%03000d";\nSTATE \0B;\n%5996sSTATE;\nA // c \377 x\nB 99999999999;\nB %0130d;\n#include "inc/ok.tpl" STATE lost\nSTATE \377B;' \
        "$n128" "$n128" 0 '' 1 >loss.tpl
    printf 'X;\n#ifdef N\n%sxx\n#endif\n%4999s\n#include "inc/e.tpl" // c\n\032STATE HIDDEN $ ;\n' "$n128" '' >inc/ok.tpl
    printf 'A;\n\032' >inc/e.tpl
    printf 'loss.tpl:%s\n' '2: warning: word longer than 128 characters cut to its first 128' \
        '2: warning: word longer than 128 characters cut to its first 128' \
        '3: warning: string longer than 2499 characters cut to its first 2499' \
        '4: warning: NUL byte in the line: the rest of the line is not read' \
        "5: warning: line longer than 4999 characters read in pieces: a token across a piece's end is split in two" \
        '6: warning: byte 0xFF in a comment: it ends the comment there, and the rest of the line is read as source' \
        '7: warning: number too large for 32 bits: its value is kept modulo 2^32' \
        '8: warning: number longer than 128 digits: its text cut to its first 128' \
        '9: warning: the rest of the line after the #include name is not read' \
        '10: warning: byte 0xFF in the line: the lexer reads it as the end of input' >losses.txt
    [ "$windows" ] || echo 'inc/ok.tpl:7: warning: byte 0x1A ends the file here: the rest of the file is not read' >>losses.txt
    for cmd in check tokens dict; do
        "$tool" "$cmd" loss.tpl 2>&1 </dev/null | tr -d '\r' | grep ': warning: ' | diff losses.txt - || fail "tplex $cmd: the losses above"
    done
    runs 1 "tplex check --strict: warnings are status 1" "$tool" check --strict loss.tpl
    printf 'A;\n%5996sSTATE;\nB $\n' '' >long.tpl
    # --classic: the library's own block (its line count counts each piece of a long line).
    printf 'X $\n' >inc/bad.tpl && printf '#include "inc\\bad.tpl"\n"open' >classic.tpl
    expect 1 '^File: long.tpl    Line: 4$' check --classic long.tpl
    expect 1 '^File: inc\\bad.tpl    Line: 1$' check --classic classic.tpl
    expect 1 '^File:     Line: 0$' dict --classic classic.tpl
    expect 1 '^long.tpl:3:3: error: ' check long.tpl
    expect 1 '^long.tpl:3: FAILURE' tokens long.tpl
    for i in {1..250}; do printf 'a\0\n'; done >zeros.tpl
    COUNT=100 expect 0 'NUL byte' check zeros.tpl
    expect 0 '^\.\.\. 150 more warnings not shown \(the first 100 of each kind are\)$' check zeros.tpl
    expect 0 '^zeros.tpl: 0 failures, 250 warnings$' check zeros.tpl
    if [ -r /proc/self/mem ] && [ ! "$windows" ]; then  # reading it from offset 0 fails with EIO
        expect 2 '^tplex: cannot read /proc/self/mem past line 0: read error' check /proc/self/mem
    fi
    # An include of a FIFO fails at once (nothing writes to it); the main file may be a pipe.
    if [ ! "$windows" ] && mkfifo fifo.tpl; then
        printf '#include "fifo.tpl"\n' >fifo_main.tpl
        expect 1 '^Why: #include fifo.tpl: is not a regular file' check fifo_main.tpl
        expect 0 '^/dev/fd/[0-9]+: 0 failures$' check <(printf 'STATE a;\n')
    fi
}

# Failures that say why, and text that cannot drive the terminal.
part_why() {
    cd "$tmp" && mkdir d.tpl inc inc/d.tpl || exit 2
    printf '#define MASK 1\n#define X 5\n#ifdef X\n#endif\n#include defs.tpl\n#include "d.tpl"\n#include ;\n' >why.tpl
    printf "#define F\n#define B x 'c'\n#define C 1 F\n#define L \"%02500d\"\n" 0 >body.tpl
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
    why "'c' is a character literal: a #define body holds one only as its first token" body.tpl
    why 'F is a name defined without a body: a #define body holds numbers' body.tpl
    why 'a #define body holds at most 2498 characters' body.tpl
    # What a failure concerns, as the library tells it (where each stands: tests/scan/scanner_test.cpp).
    row() { printf "$2" >"row$1.tpl" && expect 1 "$3" check "${@:4}" "row$1.tpl"; }
    row 7 '/* define it */ #define MASKX 2\n#define MASKX 3\n' '^Why: MASKX was defined with a body and expanded first \(at row7.tpl:1:25\)'

    # Source lines as C compilers show them: valid UTF-8 kept, the caret under
    # the column on the terminal; every byte that could drive it escaped.
    printf 'A;\n\033]0;TITLE\007 $\n' >esc.tpl
    printf '\tB "\342\202\254\303\237\346\227\245" $ \302\233x \200;\n' >utf8.tpl
    cp esc.tpl $'\e[31mred.tpl'
    expect 1 '^    2 \| \\x1b\]0;TITLE\\x07 \$$' check esc.tpl
    expect 1 $'^    1 \\| \tB "\342\202\254\303\237\346\227\245" \\$ \\\\xc2\\\\x9bx \\\\x80;$' check utf8.tpl
    expect 1 $'^      \\| \t         \\^$' check utf8.tpl
    expect 1 '^utf8.tpl:1:15: error: Bad Character' check utf8.tpl
    local cmd
    for cmd in check tokens dict; do
        "$tool" "$cmd" esc.tpl $'\e[31mred.tpl' 2>&1 | grep -q $'\e' && fail "a raw ESC reached the terminal (tplex $cmd)"
        "$tool" "$cmd" $'\e[31mred.tpl' 2>&1 | grep -q $'\e' && fail "a raw ESC reached the terminal (tplex $cmd FILE)"
    done
}

# The pager on a terminal: one key turns a page, q ends the listing, Ctrl-C
# ends the tool; the terminal's mode is as before either way. deps and
# expand write to a terminal only what cannot drive it.
part_terminal() {
    needs "$pty_run" || return 0
    cd "$tmp" || exit 2
    for i in {1..30}; do echo "#define N$i"; done >names.tpl
    pager() {  # ENTRIES STATUS TEXT KEY...
        local out
        out=$("$pty_run" "${@:3}" -- "$tool" dict names.tpl)
        [ "$(grep -c 'Hash Definition' <<<"$out")" = "$1" ] && grep -q "^\[pty_run: $2, mode kept\]" <<<"$out" ||
            fail "the pager (text, keys: ${*:3}): $(tail -n 3 <<<"$out")"
    }
    pager 19 'exit 0' 'Press a key' x 'Press a key' q
    pager 9 'signal 2' 'Press a key' $'\003'
    printf '#include "\033[31mred.tpl"\nB "\033]0;T\007";\n' >main.tpl && printf 'A;\n' >$'\e[31mred.tpl'
    shown() { local out && out=$("$pty_run" -- "$tool" "$1" main.tpl) && grep -q "$2" <<<"$out" && ! grep -q $'\e' <<<"$out"; }
    shown deps 'x1b\[31mred.tpl' || fail "tplex deps on a terminal: escaped, and no raw ESC"
    shown expand 'B "\\x1b\]0;T\\x07"' || fail "tplex expand on a terminal: escaped, and no raw ESC"
}

part_io() {
    cd "$tmp" || exit 2
    # A failed write of standard output is an I/O error: a file that may not
    # grow (ulimit -f 0) stands for a full disk.
    if [ ! "$windows" ]; then
        full() { (trap '' XFSZ && ulimit -f 0 && exec "$tool" "$@" >full.txt); }
        if ! full tokens "$examples/signalling.tpl" 2>&1 | grep -q '^tplex: cannot write standard output' ||
            full --help 2>/dev/null || [ $? != 2 ]; then
            fail "writing to a full file is not an I/O error"
        fi
    fi
    # A source that would keep the tool for hours ends it as a failure.
    { echo '#define A A' && printf 'A\n%.0s' {1..20}; } >deep.tpl
    expect 1 'names nested too deep.*; stopped' check deep.tpl
    # The listing's key-press pause does not wait on an open input that is not a terminal.
    cd "$examples" || exit 2
    exec 3< <(sleep 30)
    local sleeper=$!
    timeout 20 "$tool" dict --all -I include signalling.tpl <&3 2>&1 | grep -q '^ End of Listing $' ||
        fail "tplex dict --all waited on an open pipe (or failed)"
    exec 3<&- && kill "$sleeper"
}

# roundtrip OPTIONS... FILE: the tokens of tplex expand's text, lexed again
# (with the same -D names), equal the tokens of FILE: kind, value and text.
part_expand() {
    tokens_of() { "$tool" tokens --max-failures 0 "$@" 2>&1 | sed 's/^[^:]*:[0-9]*: //' | grep -v '^FAILURE'; }
    roundtrip() {
        local defines=() i
        for ((i = 1; i < $#; i++)); do [ "${!i}" = -D ] && defines+=(-D "${@:i+1:1}"); done
        "$tool" expand "$@" >"$tmp/expanded.tpl" 2>/dev/null
        diff <(tokens_of "$@") <(cd "$tmp" && tokens_of "${defines[@]}" expanded.tpl) >"$tmp/diff" ||
            { fail "tplex expand $* reads back otherwise:" && head "$tmp/diff"; }
    }
    roundtrip -I include signalling.tpl && roundtrip -I include -D TRACE signalling.tpl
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
    printf 'A "x//y /* z */" <"p//"> %s;\n' "'/'" >marks.tpl  # comment brackets in strings and characters
    expect 0 '^marks.tpl:1: string +- "x//y /\* z \*/"$' tokens marks.tpl
    expect 0 '"text":"p//"\}$' tokens --json marks.tpl
    expect 0 "^A \"x//y /\\* z \\*/\" <\"p//\"> '/' ;$" expand marks.tpl && roundtrip marks.tpl
    # A CR before a line feed in a string; a "/" and a "*" that a line piece's end keeps apart; a
    # PDF string across a piece's end; paths a "// FILE:LINE" comment cannot hold as they are.
    printf '"a\r\r\nb" x\n' >cr.tpl
    for pair in '/*' '*/' '//'; do printf '%2600s"%s%sy"\n' '' "$(printf 'x%.0s' {1..2397})" "$pair"; done >apart.tpl
    printf ' <"%s">\n' "$(printf '""%.0s' {1..2499})" >pdf.tpl
    roundtrip apart.tpl && roundtrip pdf.tpl
    if [ ! "$windows" ]; then  # names Windows does not allow; under Wine a CR LF loses its CR
        roundtrip cr.tpl && printf 'IN x;\n' >$'a\nb.tpl' && mkdir $'d\377' && printf 'IN y;\n' >$'d\377/c.tpl'
        printf 'A;\n#include "a\nb.tpl"\nB;\n#include "c.tpl"\nC;\n' >paths.tpl && roundtrip -I . -I $'d\377' paths.tpl
    fi
    if [ -n "$corpus_gen" ]; then
        "$corpus_gen" --variant directive --size 64K --seed 7 --out corpus.tpl >/dev/null && roundtrip corpus.tpl
    fi
}

# The failure lines as vim's quickfix reads them: with its default
# errorformat, true lines past a line of 6000 characters, the column of the
# failing token (of the name whose body fails), an included file, a warning;
# with README's errorformat line, no echoed source line is taken for one.
part_vim() {
    needs vim || return 0
    mkdir -p "$tmp/ed/sub" && cd "$tmp/ed" || exit 2
    printf '#define LOOP x LOOP\n#include "sub/inc.tpl"\n%s\n\tSTATE x; LOOP;\n  $\n#ifdef Q\n' \
        "$(printf 'A %.0s' {1..3000})" >main.tpl
    printf 'STATE a;\n  ?x;\n' >sub/inc.tpl
    "$tool" check main.tpl >out.txt
    quickfix() {  # VIM COMMAND...: each entry vim takes from out.txt, as :clist shows it
        HOME=$PWD vim -es -u NONE -i NONE -N "$@" -c 'cgetfile out.txt' -c 'redir! > list.txt' \
            -c 'silent clist' -c 'redir END' -c 'qa!' </dev/null >/dev/null 2>&1
        cat list.txt && echo
    }
    printf '%s\n' '' ' 1 sub/inc.tpl:2 col 3: error: Bad Character [0xd3470207]' \
        ' 4 main.tpl:4 col 11: error: Too Many CONST Include Levels [0xd3470227]' \
        ' 7 main.tpl:5 col 3: error: Bad Character [0xd3470207]' \
        '10 main.tpl:3: warning: line longer than 4999 characters read in pieces: a token across a piece'"'"'s end is split in two' \
        '11 main.tpl:6: warning: #ifdef/#ifndef region still open at the end of input' |
        diff - <(quickfix) || fail "vim's quickfix list above"
    expect 1 '^\{"file":"main.tpl","line":5,"column":3,"severity":"error","code":"0xd3470207","message":"Bad Character"\}$' check --json main.tpl
    printf 'A;\nHEADER "x.tpl:1: y" $\nMATCH a(3): $\n' >main.tpl
    "$tool" check main.tpl >out.txt
    local efm
    efm=$(sed -n 's/^:set errorformat^=/set errorformat^=/p' "$here/../../README.md")
    printf '%s\n' '' ' 1 main.tpl:2 col 21: error: Bad Character [0xd3470207]' \
        ' 2 main.tpl:3 col 13: error: Bad Character [0xd3470207]' | diff - <(quickfix -c "$efm") ||
        fail "vim with README's errorformat ($efm) took an echoed line for a failure"
}

# tplex deps' rule for names with a blank, its failures, the names no rule
# holds, and make running four of it at once (make and ninja: part_readme).
part_deps() {
    needs make || return 0
    mkdir -p "$tmp/mk/my dir/inc dir" && cd "$tmp/mk/my dir" || exit 2
    # Failures as check reports them, its status, and every file opened in the rule.
    printf '#include "a.tpl"\n#include "nowhere.tpl"\n$\n' >main.tpl
    printf '#include "c d.tpl"\n' >"inc dir/a.tpl" && printf 'STATE c;\n' >"inc dir/c d.tpl"
    runs 1 "tplex deps: failures" "$tool" deps -I "inc dir" -o main.d main.tpl
    printf '%s\n' 'main.tbl: \' ' main.tpl \' ' inc\ dir/a.tpl \' ' inc\ dir/c\ d.tpl' '' \
        'inc\ dir/a.tpl:' '' 'inc\ dir/c\ d.tpl:' | diff - main.d || fail "main.d"
    COUNT=1 expect 1 '^main.tpl:3:1: error: Bad Character' deps -I "inc dir" main.tpl
    # No make rule can hold a tab or a line feed; DEPFILE written by four at once stays whole.
    printf '#include "t\tb.tpl"\n' >tab.tpl && printf 'A;\n' >"t	b.tpl"
    expect 2 '^tplex: no rule: "t\\tb.tpl" holds a tab or a line feed' deps tab.tpl
    expect 2 '^tplex: no rule: "x\\ny" holds a tab' deps --target $'x\ny' tab.tpl
    cp "inc dir/a.tpl" a.tpl
    printf 'all: 1 2 3 4\n1 2 3 4:\n\t@"%s" deps -o same.d -I "inc dir" a.tpl\n' "$tool" >Same.mk
    for i in {1..100}; do
        make -s -j4 -f Same.mk && diff -q <(printf 'a.tbl: \\\n a.tpl \\\n inc\\ dir/c\\ d.tpl\n\ninc\\ dir/c\\ d.tpl:\n') same.d ||
            { fail "four tplex deps -o same.d at once (round $i)" && break; }
    done
    compgen -G 'same.d.*' >/dev/null && fail "temporary files left beside same.d"
}

# README's snippets as printed: the VS Code problem matcher, applied with
# node's regular expressions (VS Code's) to check's lines for a path with a
# colon and a blank; the make and ninja fragments in a copy of the example
# with a table in a folder of its own and a name they must escape.
part_readme() {
    needs node make ninja || return 0
    local readme="$here/../../README.md"
    mkdir -p "$tmp/x:y z" && cd "$tmp/x:y z" || exit 2
    printf 'A;\nHEADER "a.tpl:1: y" $\n#ifdef Q\n' >m.tpl
    "$tool" check m.tpl >out.txt
    "$tool" check "$PWD/m.tpl" >>out.txt
    node - "$readme" out.txt >got.txt <<'EOF'
const fs = require('fs');
const [readme, out] = process.argv.slice(2);
const task = JSON.parse(/```json\n([\s\S]*?)```/.exec(fs.readFileSync(readme, 'utf8'))[1]);
const m = task.problemMatcher, p = m.pattern, re = new RegExp(p.regexp);
for (const line of fs.readFileSync(out, 'utf8').split('\n')) {
    const g = re.exec(line);
    if (g) console.log([m.fileLocation[0], g[p.file], g[p.line], g[p.column], g[p.severity], g[p.message]].join('|'));
}
EOF
    printf '%s\n' 'autoDetect|m.tpl|2|21|error|Bad Character [0xd3470207]' \
        'autoDetect|m.tpl|3||warning|#ifdef/#ifndef region still open at the end of input' \
        "autoDetect|$PWD/m.tpl|2|21|error|Bad Character [0xd3470207]" \
        "autoDetect|$PWD/m.tpl|3||warning|#ifdef/#ifndef region still open at the end of input" |
        diff - got.txt || fail "README's problem matcher"

    mkdir "$tmp/bin" && ln -s "$tool" "$tmp/bin/tplex"
    local kind b='b$#:% c.tpl'
    for kind in make ninja; do
        mkdir "$tmp/$kind" && cp -R "$examples/." "$tmp/$kind" && cd "$tmp/$kind" || exit 2
        # The table in protocols/ alone includes, two levels deep, a name make and ninja escape.
        mkdir protocols && printf '#include "q931.tpl"\n' >protocols/q931.tpl && printf 'STATE b;\n' >"include/$b"
        printf '#include "%s"\n' "$b" >include/q931.tpl
        sed -n "/^\`\`\`$kind\$/,/^\`\`\`\$/p" "$readme" | sed '1d;$d' >"$([ $kind = make ] && echo Makefile || echo build.ninja)"
        up_to_date() { if [ $kind = make ]; then make -q; else ninja -n | grep -q 'no work'; fi; }
        PATH=$tmp/bin:$PATH runs 0 "README's $kind fragment builds" $kind
        [ -f protocols/q931.tbl ] && up_to_date || fail "README's $kind fragment: not built, or not up to date"
        # A file's time has the clock's coarse grain: sources and tables are set
        # back, so the file touched now is newer than the tables for certain.
        find . -name '*.tpl' -exec touch -d 2001-01-01 {} + && touch -d 2002-01-01 ./*.tbl protocols/*.tbl
        up_to_date || fail "README's $kind fragment: tables set back are not up to date"
        touch "include/$b"
        up_to_date && fail "README's $kind fragment: a change to an included file is not seen"
        PATH=$tmp/bin:$PATH runs 0 "README's $kind fragment rebuilds" $kind
        up_to_date || fail "README's $kind fragment: not up to date after the rebuild"
        printf 'STATE q;\n' >include/q931.tpl && rm "include/$b"
        PATH=$tmp/bin:$PATH runs 0 "README's $kind fragment builds after an include and its file are removed" $kind
    done
}

"part_$part"
echo "$failed failed"
[ "$failed" = 0 ]
