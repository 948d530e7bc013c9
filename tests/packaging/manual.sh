#!/usr/bin/env bash
# The manual page: formatted with warnings as errors (groff, and mandoc's
# lint where it is installed), and every command and option that
# `tplex --help` and `tplex COMMAND --help` print documented in it.
#
#   manual.sh TPLEX_1 TPLEX
set -u
page=$1 tplex=$2
failed=0
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
out=$(groff -ww -z -man "$page" 2>&1) && [ -z "$out" ] || fail "groff -ww: $out"
if command -v mandoc >/dev/null; then
    out=$(mandoc -T lint -W warning "$page" 2>&1) || fail "mandoc -T lint: $out"
else
    echo "SKIPPED: mandoc -T lint (mandoc is not installed)"
fi
commands=$("$tplex" --help | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')
[ -n "$commands" ] || fail "no commands found in tplex --help"
help=$("$tplex" --help; for c in $commands; do "$tplex" "$c" --help; done)
# An option: a word that begins with - or -- after a blank, a bracket, a bar,
# a comma, a quote or a parenthesis, or at the start of a line.
for option in $(grep -oE "(^|[][ |,'(])--?[A-Za-z][A-Za-z-]*" <<<"$help" | sed "s/^[][ |,'(]//" | sort -u); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "option $option is not in the manual page"
done
for c in $commands; do
    grep -qx ".B $c" "$page" || fail "command $c is not in the manual page"
done
for status in 0 1 2; do grep -qx ".B $status" "$page" || fail "exit status $status is not in the manual page"; done
echo "$failed failed"
[ "$failed" = 0 ]
