#!/usr/bin/env bash
# The Vim files of editors/vim in the real Vim, with nothing of the user's:
# the highlight group at each case of cases.txt, the shipped example with no
# gap and no error, and `:compiler tplex` then `:make %` filling the quickfix
# list from tplex check (and leaving out echoed lines that look like failures).
#
#   vim.sh VIM_DIR TPLEX EXAMPLES_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
vimdir=$1 tplex=$2 examples=$3
command -v vim >/dev/null || { echo "SKIPPED: vim is not installed"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
PATH="$(dirname "$tplex"):$PATH"
export HOME=$tmp TMPDIR=$tmp PATH
failed=0
# vim_run FILE SCRIPT: Vim on FILE with the tplex files, the script's output in $tmp/out.
vim_run() {
    printf '%s\n' "$2" >"$tmp/script.vim"
    : >"$tmp/out"
    vim -es -u NONE -i NONE -N --cmd "set rtp^=$vimdir" -c 'filetype on' -c 'syntax on' \
        -c "edit $1" -S "$tmp/script.vim" -c 'qall!' </dev/null >/dev/null 2>&1
}
# same WHAT EXPECTED ACTUAL
same() {
    [ "$2" = "$3" ] && return
    failed=$((failed + 1)); echo "FAILED: $1"; diff <(echo "$2") <(echo "$3")
}
# The group the item at l, c links to ('' for none).
group='matchstr(execute("hi " . synIDattr(synID(l, c, 1), "name")), "links to \\zs\\S\\+")'

vim_run "$here/cases.tpl" "
for [l, needle] in [$(grep -v '^#' "$here/cases.txt" | awk '{ gsub("\x27", "\x27\x27", $2); printf "[%s, \x27%s\x27], ", $1, $2 }')]
  let c = stridx(getline(l), needle) + 1
  let g = $group
  call writefile([l . ' ' . needle . ' ' . (g == '' ? '-' : g)], '$tmp/out', 'a')
endfor
call writefile(['filetype ' . &filetype], '$tmp/out', 'a')"
same "Vim highlight groups of cases.tpl" "$(grep -v '^#' "$here/cases.txt" | awk '{ print $1, $2, $3 }'; echo filetype tplex)" "$(cat "$tmp/out")"

# Every character of the example that is not blank is in a syntax item, none an error.
for f in "$examples/signalling.tpl" "$examples/include/common.tpl"; do
    vim_run "$f" "
for l in range(1, line('$'))
  for c in range(1, col([l, '$']) - 1)
    if getline(l)[c - 1] !~ '\\s' && (synID(l, c, 1) == 0 || synIDattr(synIDtrans(synID(l, c, 1)), 'name') == 'Error')
      call writefile([l . ':' . c], '$tmp/out', 'a')
    endif
  endfor
endfor"
    same "$(basename "$f"): characters in no item or in an error" "" "$(cat "$tmp/out")"
done

# :compiler tplex, :make %: two failures and a warning, by file, line, column and type.
printf 'STATE a$;\nFIELD b VALUE 0b12;\n#ifdef X\n' >"$tmp/bad.tpl"
quickfix='for e in getqflist() | call writefile([bufname(e.bufnr) . ":" . e.lnum . ":" . e.col . ":" . e.type . ":" . e.valid], "'$tmp'/out", "a") | endfor'
(cd "$tmp" && vim_run bad.tpl "compiler tplex
silent make %
$quickfix")
same ":make % with :compiler tplex" "bad.tpl:1:8:e:1
bad.tpl:2:15:e:1
bad.tpl:3:0:w:1" "$(cat "$tmp/out")"
# The echoed line after the '    N | ' prefix C compilers use, also one that
# looks like a failure, and its caret line, are left out.
(cd "$tmp" && vim_run bad.tpl "compiler! tplex
cgetexpr ['x.tpl:4:9: error: Bad Character [0xd3470207]', '    4 | HEADER \"y.tpl:1: warning: no\" \$', '      |         ^', 'x.tpl: 1 failure, 0 warnings']
$quickfix")
same "prefixed echoed lines left out" "x.tpl:4:9:e:1" "$(cat "$tmp/out")"

echo "$failed failed"
[ "$failed" = 0 ]
