#!/usr/bin/env bash
# scripts/shuffled-tests.sh on a build folder of two fake test programs: one passes, one
# hangs. The run must stop the hung one at its limit and fail naming it, and still report the
# one that passed. The whole run is itself bounded (timeout), so a script that waits for the
# hung program forever fails this test instead of hanging it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowfen-shuffled-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/tests"
cat > "$work/build/tests/test_passes" <<'PROGRAM'
#!/usr/bin/env bash
echo "[==========] 1 test from 1 test suite ran. (0 ms total)"
echo "[  PASSED  ] 1 test."
PROGRAM
cat > "$work/build/tests/test_hangs" <<'PROGRAM'
#!/usr/bin/env bash
echo "[ RUN      ] Hangs.Forever"
echo $$ > "$(dirname "$0")/../hung.pid"
exec sleep 100000
PROGRAM
chmod +x "$work/build/tests/test_passes" "$work/build/tests/test_hangs"

status=0
TALLOWFEN_SHUFFLE_LIMIT=2 TALLOWFEN_SHUFFLE_JOBS=2 timeout 60 "$here/scripts/shuffled-tests.sh" "$work/build" \
  > "$work/out.txt" 2>&1 || status=$?
cat "$work/out.txt"
fail() { echo "shuffled_tests_test: $*" >&2; exit 1; }
[[ $status -ne 124 ]] || fail "the run itself hung (stopped after 60 s)"
[[ $status -eq 1 ]] || fail "the run ended with $status, not 1"
grep -q 'test_hangs FAILED: still running after its limit of 2 s' "$work/out.txt" || fail "the hung program is not named with its limit"
grep -q 'Hangs.Forever' "$work/out.txt" || fail "the hung program's output is not shown"
grep -q 'test_passes passed (1 test from 1 test suite ran)' "$work/out.txt" || fail "the passing program is not reported"
if kill -0 "$(cat "$work/build/hung.pid")" 2>/dev/null; then
  kill -9 "$(cat "$work/build/hung.pid")"
  fail "the hung program still runs after the run"
fi
echo "shuffled_tests_test: passed"
