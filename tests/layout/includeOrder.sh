#!/usr/bin/env bash
# Fails when a folder of src/ includes a folder after it in the layout order (see README).
set -euo pipefail
src=${1:?usage: includeOrder.sh <src folder>}
order=(util dialogs picture align compare grid system widgets filelist viewer app decodehelper)
status=0
for i in "${!order[@]}"; do
    folder=${order[$i]}
    later=("${order[@]:$((i + 1))}")
    [ ${#later[@]} -eq 0 ] && continue
    pattern="^#include \"($(IFS='|'; echo "${later[*]}"))/"
    if grep -EHn "$pattern" "$src/$folder"/*.h "$src/$folder"/*.cpp; then
        echo "src/$folder includes a folder after it" >&2
        status=1
    fi
done
exit $status
