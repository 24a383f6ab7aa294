#!/usr/bin/env bash
# Fuzzes one binary reader for a while (default 300 s) with libFuzzer, ASan and UBSan,
# one process (-jobs=1), with the target's structure-aware mutator beside libFuzzer's own.
#   tools/fuzz_reader.sh <target> [seconds]
# Targets: map_reader_fuzz (loadWorld), actor_record_fuzz (current actor records),
# old_actor_record_fuzz (old bit-stream actor records), object_file_fuzz (".ob2" groups),
# each with the field mutator (tests/fuzz/FieldMutator.h); png, jpeg (the texture store's
# decoders), cursor, ini (reader and writers), obj (OBJ models), bmp (the floor's BMP codec)
# and player_file ("player.dat", both forms), each with a mutator of its own format;
# slot_caption (the menu's slot captions from "player.dat", both forms) with its own too;
# mod_list (the launcher's mod list from the web server or its cache) with its own;
# dialogue_file (the dialogue editor's ".dia" files) with its own.
# Needs clang and libclang-rt-14-dev (scripts/install-deps.sh); installs nothing itself.
# Seeds are made at run time by the replay tests of the normal build (build/) and kept in
# build-fuzz/seeds/<target>; the corpus grows in build-fuzz/corpus/<target>, the log is
# build-fuzz/logs/<target>/fuzz-0.log. A crash input lands in build-fuzz/crashes/: copy it
# into the target's crashes folder (the "saved" folder below) once the reader is mended;
# the replay test feeds it from there.
# One run at a time, one job; builds use at most 4 jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:?target name}"
seconds="${2:-300}"
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

# fuzzer: the executable; saved: crash inputs replayed by the tests; prefix: when set, only the
# saved files starting with it belong to this target.
fuzzer="$target" prefix=""
case "$target" in
  map_reader_fuzz) replay=test_world_reader; filter='MapReaderReplay.*'; saved=tests/world/fuzz/crashes ;;
  actor_record_fuzz|old_actor_record_fuzz|object_file_fuzz)
    replay=test_actor_reader; filter='ActorReaderReplay.*'; saved="tests/actor/fuzz/crashes/$target" ;;
  png|jpeg) fuzzer="${target}_reader_fuzz" replay=test_graphics_reader filter='PictureReaderReplay.*'
            saved=tests/graphics/fuzz/crashes prefix="$target-" ;;
  cursor)   fuzzer=cursor_reader_fuzz replay=test_engine_reader filter='EngineReaderReplay.*'
            saved=tests/engine/fuzz/crashes prefix="$target-" ;;
  ini)      fuzzer=ini_file_fuzz replay=test_engine_reader filter='EngineReaderReplay.*'
            saved=tests/engine/fuzz/crashes prefix="$target-" ;;
  bmp)      fuzzer=bmp_reader_fuzz replay=test_terrain_reader filter='BmpImageReplay.*'
            saved=tests/terrain/fuzz/crashes prefix="$target-" ;;
  player_file) fuzzer=player_file_fuzz replay=test_singleplayer_reader filter='PlayerFileReplay.*'
            saved=tests/singleplayer/fuzz/crashes prefix="$target-" ;;
  slot_caption) fuzzer=slot_caption_fuzz replay=test_frontend_reader filter='SaveSlotCaptionTest.Fuzz*'
            saved=tests/frontend/fuzz/crashes prefix="$target-" ;;
  mod_list) fuzzer=mod_list_fuzz replay=test_frontend_reader filter='ModListReplay.Fuzz*'
            saved=tests/frontend/fuzz/crashes prefix="$target-" ;;
  dialogue_file) fuzzer=dialogue_file_fuzz replay=test_editor_reader filter='DialogueFileReplay.*'
            saved=tests/editor/fuzz/crashes prefix="$target-" ;;
  obj)      fuzzer=obj_reader_fuzz replay=test_content_reader filter='ObjReaderReplay.*'
            saved=tests/content/fuzz/crashes prefix="$target-" ;;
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
mkdir -p build-fuzz/seeds "build-fuzz/corpus/$target" build-fuzz/crashes "build-fuzz/logs/$target" "$saved"
rm -rf "build-fuzz/seeds/$target"
TALLOWFEN_FUZZ_SEED_DIR="$here/build-fuzz/seeds" xvfb-run -a "build/tests/$replay" --gtest_filter="$filter" >/dev/null

# Saved crash inputs of the target join the seeds.
extra=("$here/$saved")
if [[ -n "$prefix" ]]; then
  rm -rf "build-fuzz/saved/$target"
  mkdir -p "build-fuzz/saved/$target"
  if compgen -G "$here/$saved/$prefix*" >/dev/null; then
    cp "$here/$saved/$prefix"* "build-fuzz/saved/$target/"
  fi
  extra=("$here/build-fuzz/saved/$target")
fi

export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The target runs in a folder of its own, so every path it gets is absolute.
cd "build-fuzz/logs/$target"
exec xvfb-run -a "$here/build-fuzz/tests/$fuzzer" -jobs=1 -workers=1 -max_total_time="$seconds" -timeout=20 \
  -rss_limit_mb=4096 -malloc_limit_mb=1024 -artifact_prefix="$here/build-fuzz/crashes/${prefix:-$target-}" \
  "$here/build-fuzz/corpus/$target" "$here/build-fuzz/seeds/$target" "${extra[@]}"
