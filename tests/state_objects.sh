#!/usr/bin/env bash
# Each of the library's folders owns its mutable state as one object: no
# folder's object files define more than one writable namespace-scope or
# static object (constant tables, even those placed in .data.rel.ro, do not
# count). The test build's allocation hook, which the library as built by
# default does not have, is not counted. Prints each folder that has more,
# with its objects, and fails.
#
#   tests/state_objects.sh OBJECT...   (ELF object files of the library)
set -euo pipefail
[ $# -gt 0 ] || { echo "state_objects.sh: no object files given" >&2; exit 2; }
for object in "$@"; do
    folder=$(basename "$(dirname "$object")")
    objdump -t "$object" | awk -v folder="$folder" '
        $3 == "O" && $4 ~ /^\.(bss|data)/ && $4 !~ /^\.data\.rel\.ro/ && $NF !~ /alloc_hook/ {
            print folder, $NF }'
done | sort -u | c++filt | awk '
    { objects[$1] = objects[$1] "  " $2 "\n"; count[$1]++ }
    END {
        faults = 0
        for (f in count) if (count[f] > 1) {
            printf "%s/ has %d mutable objects:\n%s", f, count[f], objects[f]; faults++ }
        exit faults > 0 }'
