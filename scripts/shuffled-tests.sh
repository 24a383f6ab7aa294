#!/usr/bin/env bash
# Runs every test program of a build as a whole, one process each, in a shuffled order with a
# seed chosen at run time: the run ctest makes of each program (with the seed the build was
# configured with, TALLOWFEN_SHUFFLE_SEED in CMake), outside ctest, to try other orders. The
# play program (the real game, run by `ctest -L '^play$'`) is left out. Run it from inside
# `xvfb-run -a`.
#   scripts/shuffled-tests.sh [build folder]       (default build)
# Environment: TALLOWFEN_SHUFFLE_SEED (default below) repeats or varies the order;
# TALLOWFEN_SHUFFLE_JOBS programs at once (default nproc); TALLOWFEN_SHUFFLE_LIMIT the seconds
# a program may run (default 900, generous for a loaded two-core machine, where the largest
# program takes a minute or two): a program still running then is stopped (SIGTERM, SIGKILL 10 s
# later) and fails the run, named with its limit.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(cd "${1:-build}" && pwd)
seed=${TALLOWFEN_SHUFFLE_SEED:-61415}
jobs=${TALLOWFEN_SHUFFLE_JOBS:-$(nproc)}
limit=${TALLOWFEN_SHUFFLE_LIMIT:-900}
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

programs=()
for p in "$dir"/tests/test_*; do
  [[ -f "$p" && -x "$p" ]] || continue
  [[ "$(basename "$p")" == test_play ]] && continue
  programs+=("$p")
done
if [[ ${#programs[@]} -eq 0 ]]; then
  echo "shuffled-tests: no test programs in $dir/tests" >&2
  exit 1
fi

logs=$(mktemp -d "${TMPDIR:-/tmp}/tallowfen-shuffled.XXXXXX")
trap 'rm -rf "$logs"' EXIT
echo "shuffled-tests: ${#programs[@]} programs, --gtest_shuffle --gtest_random_seed=$seed"
# ctest runs the tests in build/tests; so do these. Each program writes its log and, when it
# fails, a marker file (when it ran past the limit, another); the summary below reads them.
printf '%s\n' "${programs[@]}" | (cd "$dir/tests" && xargs -P "$jobs" -I{} bash -c '
  name=$(basename "$1")
  if timeout --kill-after=10 "$4" "$1" --gtest_shuffle --gtest_random_seed="$2" > "$3/$name.log" 2>&1; then
    :
  else
    code=$?
    echo $code > "$3/$name.failed"
    # timeout says 124 when its TERM ended the program, 137 when the KILL after it did.
    if [[ $code -eq 124 || $code -eq 137 ]]; then touch "$3/$name.stopped"; fi
  fi' _ {} "$seed" "$logs" "$limit")

failed=0
for p in "${programs[@]}"; do
  name=$(basename "$p")
  if [[ -f "$logs/$name.stopped" ]]; then
    failed=1
    echo "shuffled-tests: $name FAILED: still running after its limit of $limit s (TALLOWFEN_SHUFFLE_LIMIT), stopped; seed $seed; its output:"
    sed 's/^/  /' "$logs/$name.log"
  elif [[ -f "$logs/$name.failed" ]]; then
    failed=1
    echo "shuffled-tests: $name FAILED (exit $(cat "$logs/$name.failed")), seed $seed; its output:"
    sed 's/^/  /' "$logs/$name.log"
  else
    echo "shuffled-tests: $name passed ($(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$logs/$name.log" | tail -n 1 || true))"
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "shuffled-tests: failures above; repeat with: TALLOWFEN_SHUFFLE_SEED=$seed xvfb-run -a scripts/shuffled-tests.sh" >&2
  echo "  (or one program: build/tests/<program> --gtest_shuffle --gtest_random_seed=$seed)" >&2
  exit 1
fi
echo "shuffled-tests: all ${#programs[@]} programs passed in shuffled order (seed $seed)"
