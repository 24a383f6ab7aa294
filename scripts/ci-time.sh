#!/usr/bin/env bash
# Times CI: clones the committed HEAD into a fresh temporary folder (with shared/ beside it,
# as CI lays it out), runs .ci/run there pinned to two cores and prints each phase's wall
# and CPU time. CI's limit is 90 minutes; keep the total at or below 30 (scripts/README.md).
#   scripts/ci-time.sh [cores]     cores for taskset (default 0,1)
# Environment: CI_TIME_KEEP=1 keeps the clone; CCACHE_DISABLE=1 is set unless given, so the
# numbers are those of a machine with an empty cache.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cores=${1:-0,1}
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowfen-ci.XXXXXX")
if [[ "${CI_TIME_KEEP:-}" != 1 ]]; then
  trap 'rm -rf "$work"' EXIT
fi

git clone -q --no-local "$repo" "$work/repo"
# CI puts a copy of shared/ beside the clone; link the one beside this repository if any.
for cand in "$repo/../shared" /work/shared; do
  if [[ -d "$cand" ]]; then ln -s "$(cd "$cand" && pwd)" "$work/shared"; break; fi
done

export TALLOWFEN_PHASE_LOG="$work/phases.txt" CCACHE_DISABLE=${CCACHE_DISABLE:-1} CI=true
: > "$TALLOWFEN_PHASE_LOG"
echo "ci-time: $(git -C "$work/repo" rev-parse --short HEAD) in $work/repo, cores $cores" >&2
start=$(date +%s.%N)
status=0
(cd "$work/repo" && taskset -c "$cores" bash .ci/run < /dev/null) > "$work/ci.log" 2>&1 || status=$?
end=$(date +%s.%N)

echo "phase                       wall      user+sys (CPU)"
awk '{ printf "%-26s %6.1f min  %6.1f min\n", $1, $2 / 60, ($3 + $4) / 60 }' "$TALLOWFEN_PHASE_LOG"
awk -v s="$start" -v e="$end" 'BEGIN { printf "%-26s %6.1f min\n", "total (.ci/run)", (e - s) / 60 }'
grep -E "tests passed|tests failed" "$work/ci.log" | sed 's/^/ctest: /' || true
if [[ $status -ne 0 ]]; then
  echo "ci-time: .ci/run failed ($status); last lines of its log:" >&2
  tail -n 40 "$work/ci.log" >&2
fi
exit $status
