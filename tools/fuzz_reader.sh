#!/usr/bin/env bash
# Fuzzes one binary reader for a while (default 300 s) with libFuzzer, ASan and UBSan.
#   tools/fuzz_reader.sh <target> [seconds]
# Targets: map_reader_fuzz (loadWorld), actor_record_fuzz (current actor records),
# old_actor_record_fuzz (old bit-stream actor records), object_file_fuzz (".ob2" groups).
# Each uses the field mutator (tests/fuzz/FieldMutator.h) beside libFuzzer's own.
# Needs clang and libclang-rt-14-dev (scripts/install-deps.sh); installs nothing itself.
# Seeds are made at run time by the replay tests of the normal build (build/) and kept in
# build-fuzz/seeds/<target>; the corpus grows in build-fuzz/corpus/<target>, the log is
# build-fuzz/logs/<target>/fuzz-0.log. A crash input lands in build-fuzz/crashes/<target>:
# copy it to the target's crashes folder (tests/world/fuzz/crashes/ for the map reader,
# tests/actor/fuzz/crashes/<target>/ for the others) once the reader is mended.
# One run at a time, one job; builds use at most 4 jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?target name}"
seconds="${2:-300}"
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

case "$target" in
  map_reader_fuzz) replay=test_world_reader; filter='MapReaderReplay.*'; saved=tests/world/fuzz/crashes ;;
  actor_record_fuzz|old_actor_record_fuzz|object_file_fuzz)
    replay=test_actor_reader; filter='ActorReaderReplay.*'; saved="tests/actor/fuzz/crashes/$target" ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

if [[ ! -f build-fuzz/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWFEN_FUZZ=ON
fi
ninja -C build-fuzz -j4 "$target"

if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja
fi
ninja -C build -j4 "$replay"
rm -rf build-fuzz/seeds
mkdir -p build-fuzz/seeds "build-fuzz/corpus/$target" "build-fuzz/crashes/$target" "build-fuzz/logs/$target" "$saved"
TALLOWFEN_FUZZ_SEED_DIR="$PWD/build-fuzz/seeds" xvfb-run -a "build/tests/$replay" --gtest_filter="$filter"

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The target moves into a temporary folder of its own, so every path it gets is absolute.
here="$PWD"
cd "build-fuzz/logs/$target"
exec xvfb-run -a "$here/build-fuzz/tests/$target" -jobs=1 -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -malloc_limit_mb=1024 -artifact_prefix="$here/build-fuzz/crashes/$target/" \
  "$here/build-fuzz/corpus/$target" "$here/build-fuzz/seeds/$target" "$here/$saved"
