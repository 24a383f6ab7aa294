#!/usr/bin/env bash
# Fuzzes one of the file readers for a while (default 300 s) with libFuzzer, ASan and UBSan,
# one process (-jobs=1), through the target's structure-aware mutator.
#   tools/fuzz_readers.sh png|jpeg|cursor|ini|obj [seconds]
# Needs clang and libclang-rt-14-dev (scripts/install-deps.sh); installs nothing itself.
# Builds with at most 4 jobs. Seeds are made at run time by the target's replay test of the
# normal build (build/) and kept in build-fuzz/seeds/<target>; the corpus grows in
# build-fuzz/corpus/<target>, the log is build-fuzz/logs/<target>/fuzz-0.log. A crash
# input lands in build-fuzz/crashes as "<target>-crash-..."; copy it to the folder's
# tests/<folder>/fuzz/crashes/ once the reader is mended (the replay test feeds it).
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?png, jpeg, cursor, ini or obj}"
seconds="${2:-300}"
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

case "$target" in
  png|jpeg) fuzzer="${target}_reader_fuzz" replay=test_graphics_reader filter='PictureReaderReplay.*'
            saved=tests/graphics/fuzz/crashes ;;
  cursor)   fuzzer=cursor_reader_fuzz replay=test_engine_reader filter='EngineReaderReplay.*'
            saved=tests/engine/fuzz/crashes ;;
  ini)      fuzzer=ini_file_fuzz replay=test_engine_reader filter='EngineReaderReplay.*'
            saved=tests/engine/fuzz/crashes ;;
  obj)      fuzzer=obj_reader_fuzz replay=test_content_reader filter='ObjReaderReplay.*'
            saved=tests/content/fuzz/crashes ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac

if [[ ! -f build-fuzz/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWFEN_FUZZ=ON
fi
ninja -C build-fuzz -j4 "$fuzzer"
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja
fi
ninja -C build -j4 "$replay"

here="$PWD"
mkdir -p "build-fuzz/seeds" "build-fuzz/corpus/$target" "build-fuzz/crashes" "build-fuzz/logs/$target"
rm -rf "build-fuzz/seeds/$target"
TALLOWFEN_FUZZ_SEED_DIR="$here/build-fuzz/seeds" xvfb-run -a "build/tests/$replay" --gtest_filter="$filter" >/dev/null

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "build-fuzz/logs/$target"
# Saved crash inputs of the target join the seeds.
extra=()
if compgen -G "$here/$saved/$target-*" >/dev/null; then
  mkdir -p "$here/build-fuzz/saved/$target"
  cp "$here/$saved/$target-"* "$here/build-fuzz/saved/$target/"
  extra=("$here/build-fuzz/saved/$target")
fi
exec "$here/build-fuzz/tests/$fuzzer" -jobs=1 -workers=1 -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=2048 -artifact_prefix="$here/build-fuzz/crashes/$target-" \
  "$here/build-fuzz/corpus/$target" "$here/build-fuzz/seeds/$target" "${extra[@]}"
