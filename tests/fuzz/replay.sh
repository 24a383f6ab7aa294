#!/usr/bin/env bash
# The ctest test of a fuzz target's replay (tests/CMakeLists.txt, tallowfen_add_fuzzer):
#   replay.sh <replay program> <seed folder name> <reader test program> <its replay test>
#             <saved crash folder> [<name prefix of the target's saved crashes>]
# The reader test program's replay test writes the target's seeds into a temporary folder
# (TALLOWFEN_FUZZ_SEED_DIR, as tools/fuzz_reader.sh seeds the fuzzer); then the replay program
# reads every seed and every saved crash input of the target (the files of the crash folder
# whose names start with the prefix; without one, all but README.md and hidden files), in a
# folder of its own, as the fuzz script runs the fuzzer.
set -euo pipefail
replay=$1 seeds=$2 reader=$3 filter=$4 crashes=$5 prefix=${6:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowfen-fuzz-replay.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! TALLOWFEN_FUZZ_SEED_DIR="$work/seeds" "$reader" --gtest_filter="$filter" > "$work/seeds.log" 2>&1; then
  cat "$work/seeds.log"
  echo "replay.sh: $(basename "$reader") --gtest_filter=$filter, which writes the seeds, failed" >&2
  exit 1
fi
if [[ ! -d "$work/seeds/$seeds" ]]; then
  echo "replay.sh: $(basename "$reader") --gtest_filter=$filter wrote no seeds into \"$seeds\"" >&2
  exit 1
fi
inputs=("$work/seeds/$seeds")
if [[ -d "$crashes" ]]; then
  for file in "$crashes/$prefix"*; do
    name=$(basename "$file")
    [[ -f "$file" && "$name" != README.md && "$name" != .* ]] && inputs+=("$file")
  done
fi
mkdir "$work/run"
cd "$work/run"
"$replay" "${inputs[@]}"
