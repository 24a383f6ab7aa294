#!/usr/bin/env bash
# Fuzzes the map reader for a while (default 300 s) with libFuzzer, ASan and UBSan.
#   tools/fuzz_map_reader.sh [seconds]
# Needs clang and libclang-rt-14-dev (scripts/install-deps.sh); installs nothing itself.
# Seeds are made at run time by the replay test of the normal build (build/) and kept in
# build-fuzz/seeds; the corpus grows in build-fuzz/corpus. A crash input lands in
# build-fuzz/crashes: copy it to tests/world/fuzz/crashes/ once the reader is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

if [[ ! -f build-fuzz/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWFEN_FUZZ=ON
fi
ninja -C build-fuzz map_reader_fuzz

if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja
fi
ninja -C build test_world_reader
rm -rf build-fuzz/seeds
mkdir -p build-fuzz/seeds build-fuzz/corpus build-fuzz/crashes
TALLOWFEN_FUZZ_SEED_DIR="$PWD/build-fuzz/seeds" xvfb-run -a build/tests/test_world_reader \
  --gtest_filter='MapReaderReplay.*'

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The target moves into a temporary folder of its own, so every path it gets is absolute.
here="$PWD"
exec xvfb-run -a "$here/build-fuzz/tests/map_reader_fuzz" -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -artifact_prefix="$here/build-fuzz/crashes/" "$here/build-fuzz/corpus" \
  "$here/build-fuzz/seeds" "$here/tests/world/fuzz/crashes"
