#!/usr/bin/env bash
# The committed highlighting files are what the generator writes from the
# lexer now: a reserved word, hash word or operator added to the library
# without them fails here (cmake --build BUILD --target highlighting).
#
#   highlighting_current.sh MAKE_HIGHLIGHTING EDITORS_DIR
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$1" "$tmp/tplex.vim" "$tmp/tplex.tmLanguage.json" || exit 1
diff -u "$2/vim/syntax/tplex.vim" "$tmp/tplex.vim" &&
    diff -u "$2/vscode/syntaxes/tplex.tmLanguage.json" "$tmp/tplex.tmLanguage.json" ||
    { echo "FAILED: the highlighting differs from the lexer's lists: run cmake --build BUILD --target highlighting"; exit 1; }
