#!/usr/bin/env bash
# README's tables of reserved words and hash words hold what the library
# holds: the reserved words of tplex/services.h in code order (the list the
# keyword table is built from) and the hash word codes of tplex/lexer.h; its
# token table lists the operator pairs of tplex/lexer.h.
set -euo pipefail
cd "$(dirname "$0")/.."
library=$({
    sed -n 's/^ *X(rw_[a-z0-9_]*, *"\(.*\)").*/\1/p' include/tplex/services.h | awk '{ print NR - 1, $0 }'
    sed -n 's/^ *hw_\([a-z]*\) = \([0-9]*\).*/\2 #\1/p' include/tplex/lexer.h | tr 'a-z' 'A-Z'
} | sort -n)
readme=$(sed -n '/<!-- word tables/,/<!-- end of word tables/p' README.md |
    grep -o '| [0-9]* | `[^`]*`' | sed 's/^| \([0-9]*\) | `\(.*\)`$/\1 \2/' | sort -n)
if [ "$library" != "$readme" ] || [ "$(wc -l <<<"$library")" != 123 ]; then
    echo "README's word tables differ from the library's lists:"
    diff <(echo "$library") <(echo "$readme") || true
    exit 1
fi
# The operator pairs, in value order, as the token table lists them.
pairs=$(sed -n "s/^ *X(op_[a-z_]*, *\([0-9]*\), *'\(.\)', *'\(.\)').*/\1 \2\3/p" include/tplex/lexer.h |
    sort -n | awk '{ printf "%s`%s`", (NR > 1 ? " " : ""), $2 }' | sed 's/|/\\|/g')
grep -qF "for $pairs |" README.md || { echo "README's operator pairs differ from the library's: $pairs"; exit 1; }
# The packages README's build by hand installs, with those it says the tests
# need, are those tests/run.sh installs for its builds and tests.
suite=$(sed -n 's/^need_packages \([^#]*\)#.*/\1/p' tests/run.sh | tr ' ' '\n' | sed '/^$/d' | sort)
hand=$(sed -n '/^installing a C++17 compiler/,/^$/p' README.md | tr '\n' ' ' |
    sed 's/.*(`apt-get install \([^`]*\)`;.*the tests also need \(.*\)):.*/\1 \2/' |
    tr -d '`,' | sed 's/ and / /g' | tr ' ' '\n' | sed '/^$/d' | sort)
[ "$suite" = "$hand" ] || { echo "README's packages for the build by hand differ from tests/run.sh's:" &&
    diff <(echo "$suite") <(echo "$hand"); exit 1; }
echo "README: the 118 reserved words, 5 hash words and 10 operator pairs as the library holds them" and packages
