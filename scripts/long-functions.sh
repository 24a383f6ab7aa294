#!/bin/sh
# Lists the functions over 80 lines (blank lines and comments included) in the places kept
# short: src/editor/, src/frontend/, src/engine/PlayDriver.cpp and src/graphics/View.cpp.
# Usage: scripts/long-functions.sh [more source files or folders...]
# It configures a plain (non-unity) build tree in /tmp to get one compile command per file and
# asks clang-tidy's function-size check; nothing is built. Prints nothing when all is well and
# exits 1 when something is listed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
db=${TMPDIR:-/tmp}/tallowfen-long-functions-$(printf %s "$root" | md5sum | cut -c1-8)
cmake -S "$root" -B "$db" -DTALLOWFEN_UNITY=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
places="src/editor src/frontend src/engine/PlayDriver.cpp src/graphics/View.cpp $*"
files=$(cd "$root" && find $places -name '*.cpp' | sort)
out=$(cd "$root" && printf '%s\n' $files | xargs -P "$(nproc)" -n 1 clang-tidy -p "$db" --quiet \
    -checks='-*,readability-function-size' \
    -config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 80}]}' 2>/dev/null |
    grep -E 'exceeds recommended size|note: [0-9]+ lines' |
    sed -E -e "s|^$root/||" -e 's/: warning: function (.*) exceeds.*/ \1/' -e 's/.*note: ([0-9]+) lines.*/\1 lines/' |
    paste -d ' ' - - | sort || true)
[ -z "$out" ] && exit 0
printf '%s\n' "$out"
exit 1
