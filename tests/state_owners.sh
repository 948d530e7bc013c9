#!/usr/bin/env bash
# Each of the library's folders names only its own state object: the objects
# are the ones the folders' headers declare extern (sources, dictionary,
# scanning, ...), and another folder reaches one through its owner's
# functions. Comments and #include lines are not read. The token record
# current_token is no folder's own: it is the record the parser reads, and
# every folder that makes a token writes it. Prints every use against this
# and fails if there is one.
#
#   tests/state_owners.sh [ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
read -r -a layers <<<"$(sed -n 's/^set(TPLEX_LAYERS \(.*\))$/\1/p' CMakeLists.txt)"
[ ${#layers[@]} -gt 0 ] || { echo "state_owners.sh: no set(TPLEX_LAYERS ...) in CMakeLists.txt" >&2; exit 2; }
declare -A owner
for folder in "${layers[@]}"; do
    for header in "$folder"/*.h; do
        [ -e "$header" ] || continue
        for name in $(sed -n 's/^extern .* \([a-z_]*\);$/\1/p' "$header"); do owner[$name]=$folder; done
    done
done
[ ${#owner[@]} -gt 1 ] || { echo "state_owners.sh: no state objects found" >&2; exit 2; }
faults=0
for folder in "${layers[@]}"; do
    for name in "${!owner[@]}"; do
        [ "${owner[$name]}" = "$folder" ] || [ "$name" = current_token ] && continue
        for file in "$folder"/*.h "$folder"/*.cpp; do
            [ -e "$file" ] || continue
            while IFS=: read -r line text; do
                echo "$file:$line: names $name, the state of ${owner[$name]}/:$text"
                faults=$((faults + 1))
            done < <(sed -e 's://.*$::' -e 's/^#include .*$//' "$file" | grep -nw -- "$name" || true)
        done
    done
done
[ "$faults" -eq 0 ]
