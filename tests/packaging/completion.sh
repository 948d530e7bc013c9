#!/usr/bin/env bash
# The bash completion in a real bash: what each command line completes to.
#
#   completion.sh TPLEX_BASH TPLEX
set -u
script=$1 tplex=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" && mkdir inc && touch a.tpl b.TPL c.txt t.tbl inc/d.tpl "my file.tpl"
# shellcheck disable=SC1090
PATH="$(dirname "$tplex"):$PATH" && source "$script"
failed=0
# completes "COMMAND LINE" "EXPECTED WORDS": the line completed where it ends.
completes() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMPREPLY=()
    _tplex 2>/dev/null  # compopt says it runs outside a completion
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
    [ "$got" = "$2" ] || { failed=$((failed + 1)); echo "FAILED: '$1' completes to '$got', not '$2'"; }
}
[ "$(complete -p tplex)" = "complete -F _tplex tplex" ] || { failed=1; echo "FAILED: complete -p tplex"; }
completes "tplex " "--help|--version|check|deps|dict|expand|table|tokens"
completes "tplex ch" "check"
completes "tplex check --s" "--strict"
completes "tplex check -" "--classic|--help|--json|--max-failures|--strict|-D|-I|-h"
completes "tplex deps --t" "--target"
completes "tplex table -" "--help|-h"
completes "tplex check -I " "inc"
completes "tplex check -I inc -D X " "a.tpl|b.TPL|inc|my file.tpl"
completes "tplex expand my" "my file.tpl"
completes "tplex expand inc/" "inc/d.tpl"
completes "tplex table " "a.tpl|b.TPL|c.txt|inc|my file.tpl|t.tbl"
completes "tplex deps -o " "a.tpl|b.TPL|c.txt|inc|my file.tpl|t.tbl"
completes "tplex check --max-failures " ""
echo "$failed failed"
[ "$failed" = 0 ]
