#!/usr/bin/env bash
# Two builds of the library, B against A, on the benchmark's mixes: the
# instructions of a whole run (callgrind, B over A) and the CPU time (the
# geometric mean of B over A in paired rounds). Each round copies both
# libraries afresh into two folders of equal name length and swaps which
# library takes which folder, and the environment's size varies from round
# to round: on a virtual machine the copy a library runs from and the
# stack's place each shift times by a few per cent (see README.md).
#
#   bench/compare.sh DIR_A DIR_B [--rounds 20] [--build DIR]
#
# DIR_A and DIR_B each hold a libtplex.so.1 (a build folder of the library).
# bench/run.sh must have run once with the same --build: its driver and its
# corpora are used: the largest size timed, the smallest under callgrind.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 2 ] || { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
a=$(cd "$1" && pwd) b=$(cd "$2" && pwd)
shift 2
rounds=20 build="$here/build"
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --build) build=$2; shift 2 ;;
        *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
driver="$build/bench/tplex_driver"
[ -x "$driver" ] || { echo "compare.sh: no $driver: run bench/run.sh first" >&2; exit 2; }
timed=$(ls -d "$build"/corpus/*/ | sort -V | tail -1) cg=$(ls -d "$build"/corpus/*/ | sort -V | head -1)
for d in "$a" "$b"; do
    [ -e "$d/libtplex.so.1" ] || { echo "compare.sh: no libtplex.so.1 in $d" >&2; exit 2; }
done
mixes="plain crlf directive dense dense5k numbers short terse"
slots=$(mktemp -d)
trap 'rm -rf "$slots"' EXIT
mkdir "$slots/s0" "$slots/s1"
cp -L "$a/libtplex.so.1" "$slots/s0/"
LD_LIBRARY_PATH="$slots/s0" ldd "$driver" | grep "$slots/s0/libtplex" >/dev/null ||
    { echo "compare.sh: the driver does not load libtplex.so.1 through LD_LIBRARY_PATH" >&2; exit 2; }

ir() {  # library folder, mix
    (cd "$cg" && LD_LIBRARY_PATH=$1 valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$driver" -c "$2.tpl" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
}
cpu() {  # slot, mix, padding
    (cd "$timed" && env PAD="$3" LD_LIBRARY_PATH="$1" "$driver" -c "$2.tpl" 2>&1 >/dev/null |
        sed -n 's/.*cpu_seconds=\([0-9.]*\).*/\1/p')
}
declare -A logs
for i in $(seq "$rounds"); do
    rm -f "$slots"/s?/libtplex.so.1
    sa="$slots/s$((i % 2))" sb="$slots/s$(((i + 1) % 2))"
    cp -L "$a/libtplex.so.1" "$sa/"
    cp -L "$b/libtplex.so.1" "$sb/"
    pad=$(head -c $(((i * 368) % 4096)) /dev/zero | tr '\0' x)
    for v in $mixes; do
        if [ $(((i / 2) % 2)) -eq 0 ]; then ta=$(cpu "$sa" $v "$pad"); tb=$(cpu "$sb" $v "$pad")
        else tb=$(cpu "$sb" $v "$pad"); ta=$(cpu "$sa" $v "$pad"); fi
        logs[$v]+="$(awk -v a="$ta" -v b="$tb" 'BEGIN { print log(b / a) }') "
    done
done
printf '%-10s %14s %14s %8s %10s\n' mix "instr A" "instr B" "B/A" "time B/A"
for v in $mixes; do
    ia=$(ir "$a" $v) ib=$(ir "$b" $v)
    t=$(printf '%s\n' ${logs[$v]} | awk '{ s += $1; n++ } END { printf "%.3f", exp(s / n) }')
    printf '%-10s %14s %14s %8.4f %10s\n' $v "$ia" "$ib" "$(awk -v a="$ia" -v b="$ib" 'BEGIN { print b / a }')" "$t"
done
