#!/usr/bin/env bash
# The library's folders are layers that include one way only: a folder may
# include the public headers (tplex/), its own headers and those of the
# folders below it, in the order of TPLEX_LAYERS in CMakeLists.txt (bottom
# first). The tool (tools/) and the highlighting generator (editors/) include
# the public headers and their own files only, and the tool reaches the language
# server (tools/lsp/) through its entry header; the server includes the public
# headers and its own files only, the session layer (tools/session/), which
# includes the public headers only, and its features (tools/lsp/features/),
# which include the server's headers as lsp/... Prints every include against the order and
# fails if there is one.
# Inside the library no two files include each other, directly or round a
# loop (a file and its header count as one): tsort names every loop found.
#
#   tests/layers.sh [ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
read -r -a layers <<<"$(sed -n 's/^set(TPLEX_LAYERS \(.*\))$/\1/p' CMakeLists.txt)"
[ ${#layers[@]} -gt 0 ] || { echo "layers.sh: no set(TPLEX_LAYERS ...) in CMakeLists.txt" >&2; exit 2; }
declare -A rank=([tplex]=-1)
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0
for folder in "${layers[@]}" tools tools/session tools/lsp tools/lsp/features editors; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS=: read -r line include; do
            target=${include#*\"} target=${target%\"*} dir=${target%%/*}
            if [ "${folder%%/*}" = tools ] || [ "$folder" = editors ]; then  # tplex/... or its own file
                [ "$dir" = tplex ] || [ "$dir" = "$target" ] && continue
                [ "$folder/$target" = tools/lsp/language_server.h ] && continue
                [ "$dir" = session ] && [ "$folder" != tools/session ] && continue
                [ "$folder/$dir" = tools/lsp/features ] || { [ "$folder" = tools/lsp/features ] && [ "$dir" = lsp ]; } && continue
            elif [ -n "${rank[$dir]:-}" ] && [ "${rank[$dir]}" -le "${rank[$folder]}" ]; then
                continue
            fi
            echo "$file:$line: includes \"$target\" against the layers (${layers[*]})"
            faults=$((faults + 1))
        done < <(grep -n '^#include "' "$file" || true)
    done
done
loops=$(for folder in "${layers[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        sed -n 's/^#include "\(.*\)\.h"$/\1/p' "$file" | while read -r target; do
            [ -n "${rank[${target%%/*}]:-}" ] && [ "$target" != "${file%.*}" ] && echo "${file%.*} $target"
        done
    done
done | tsort 2>&1 >/dev/null | sed -n 's/^tsort: \([^-]\)/include loop: \1/p' || true)
[ -z "$loops" ] || { echo "$loops"; faults=$((faults + 1)); }
[ "$faults" -eq 0 ]
