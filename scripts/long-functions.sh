#!/usr/bin/env bash
# Lists the functions over 80 lines (blank lines and comments included) in the places kept
# short: src/editor/, src/frontend/, src/engine/PlayDriver.cpp and src/graphics/View.cpp.
# Usage: scripts/long-functions.sh [--changed] [more source files or folders...]
#   --changed  only the files of those places that changed against the base commit, the
#              include check's (scripts/check-includes.py): where HEAD left origin/main (or
#              main), on that commit itself HEAD's first parent, TALLOWFEN_INCLUDE_BASE when
#              set ("all": every file); every file when there is no base (a shallow clone).
#              scripts/test.sh runs it so: a function that grows past the rule fails the CI
#              run of the commit that grows it, at the cost of the files that commit changed.
# It configures a plain (non-unity) build tree in /tmp (one per checkout) to get one compile
# command per file and asks clang-tidy's function-size check; nothing is built. Prints nothing when all is well.
# Exits 1 naming each function over the rule ("file:line:column name N lines"), and 2, with
# clang-tidy's own errors, when clang-tidy is missing or could not read a file: a check that
# did not run never passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

changed=""
if [[ "${1:-}" == "--changed" ]]; then
  changed=1
  shift
fi
places=(src/editor src/frontend src/engine/PlayDriver.cpp src/graphics/View.cpp "$@")

if ! command -v clang-tidy >/dev/null; then
  echo "long-functions: clang-tidy is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# The base of --changed, as check-includes.py finds it: "all" when asked for every file,
# empty when there is none.
base_commit() {
  local base=${TALLOWFEN_INCLUDE_BASE:-} branch head
  [[ "$base" == all ]] && echo all && return 0
  git rev-parse --git-dir >/dev/null 2>&1 || return 0
  if [[ -z "$base" ]]; then
    head=$(git rev-parse HEAD)
    for branch in origin/main main; do
      base=$(git merge-base HEAD "$branch" 2>/dev/null) && break
    done
    [[ -n "$base" ]] || return 0
    if [[ "$base" == "$head" ]]; then
      base=$(git rev-parse --verify --quiet 'HEAD^1') || return 0
    fi
  fi
  printf '%s\n' "$base"
}

mapfile -t files < <(find "${places[@]}" -name '*.cpp' | sort)
if [[ -n "$changed" ]]; then
  base=$(base_commit)
  if [[ "$base" == all ]]; then
    :
  elif [[ -n "$base" ]] && names=$(git diff --name-only "$base" && git ls-files --others --exclude-standard); then
    mapfile -t files < <(printf '%s\n' "${files[@]}" | grep -Fxf <(printf '%s\n' "$names") || true)
  else
    echo "long-functions: no base commit to compare with: every file of the places kept short"
  fi
fi
[[ ${#files[@]} -gt 0 ]] || exit 0

# Ninja, which install-deps.sh installs (make may not be there).
db=${TMPDIR:-/tmp}/tallowfen-long-functions-ninja-$(printf %s "$root" | md5sum | cut -c1-8)
if ! configured=$(cmake -S "$root" -B "$db" -G Ninja -DTALLOWFEN_UNITY=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1); then
  printf '%s\n' "$configured" >&2
  echo "long-functions: could not configure $db for the files' compile commands" >&2
  exit 2
fi

# One clang-tidy per file, as many at once as this process may use cores; each file's output
# kept apart, and the files it could not read (a compiler error: exit status not 0) named.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  log="$2/$(printf %s "$1" | tr / _).log"
  clang-tidy -p "$3" --quiet -checks="-*,readability-function-size" \
    -config="{CheckOptions: [{key: readability-function-size.LineThreshold, value: 80}]}" "$1" >"$log" 2>&1 ||
    printf "%s\n" "$1" >>"$2/unread"' _ {} "$out" "$db"
if [[ -s "$out/unread" ]]; then
  while read -r file; do
    echo "long-functions: clang-tidy could not read $file:" >&2
    grep -E 'error' "$out/$(printf %s "$file" | tr / _).log" >&2 || cat "$out/$(printf %s "$file" | tr / _).log" >&2
  done < "$out/unread"
  exit 2
fi
long=$(cat "$out"/*.log | grep -E 'exceeds recommended size|note: [0-9]+ lines' |
  sed -E -e "s|^$root/||" -e 's/: warning: function (.*) exceeds.*/ \1/' -e 's/.*note: ([0-9]+) lines.*/\1 lines/' |
  paste -d ' ' - - | sort || true)
[[ -z "$long" ]] && exit 0
echo "long-functions: functions over 80 lines in the places kept short; split each into named steps:"
printf '%s\n' "$long"
exit 1
