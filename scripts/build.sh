#!/usr/bin/env bash
# Configures (once) and builds build/ with Ninja. Used by play.sh and test.sh, so the play
# command, the test command and CI build one configuration, the project's own:
#   - the game's libraries and the game file by file, at -O2 -g1 (a file that misses an
#     include fails here, as it would in any build of the game);
#   - the test programs, benchmarks and tools in unity batches (TALLOWFEN_UNITY), the test
#     programs at -O0 (scripts/README.md has the costs);
#   - every warning an error (TALLOWFEN_WARNINGS_AS_ERRORS): the build stays free of them.
#   BUILD_DIR      the build folder (default build)
#   BUILD_TARGETS  only these targets (default everything)
# Arguments are passed to cmake after the project's settings when the folder is configured
# (test.sh --asan gives the sanitizer build's own); a folder configured before keeps its own.
# ccache, when installed, is used by the CMake files; the settings below let a fresh clone in
# another folder and the precompiled headers hit its cache.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
dir=${BUILD_DIR:-build}
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DTALLOWFEN_UNITY=ON -DTALLOWFEN_TEST_FLAGS=-O0 -DTALLOWFEN_WARNINGS_AS_ERRORS=ON "$@"
fi
targets=()
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2206
  targets=(--target ${BUILD_TARGETS})
fi
output=$(mktemp)
trap 'rm -f "$output"' EXIT
if cmake --build "$dir" -j"$(nproc)" "${targets[@]}" 2>&1 | tee "$output"; then
  exit 0
fi
# What failed, as the output says it: compiler and linker errors, and warnings made errors
# (TALLOWFEN_WARNINGS_AS_ERRORS: GCC's "[-Werror=...]", clang's "[-Werror,...]"). Each is
# named for what it is: a missing include is an error, never "a warning".
warned=$(grep -e '\[-Werror' "$output" | head -n 5 || true)
errors=$(grep -E -e 'error:' -e 'undefined reference' -e '^CMake Error' "$output" | grep -v -e '\[-Werror' | head -n 5 || true)
# A warning made an error fails file by file too: no second build.
if [[ -z "$errors" && -n "$warned" ]]; then
  echo "build.sh: a warning failed the build (warnings are errors in $dir):" >&2
  printf '%s\n' "$warned" >&2
  exit 1
fi
# A unity build also fails when two .cpp files of one folder define the same name in their
# anonymous namespaces (scripts/README.md). Then build file by file, so such a clash costs
# time, never a run; a real error fails again below. An error in a file compiled on its own
# (the game's libraries) fails at once.
if grep -q '^FAILED: .*/Unity/unity_' "$output"; then
  echo "build.sh: the unity build of $dir failed; building it again file by file." >&2
  echo "build.sh: if it passes now, rename the clashing file-local names (scripts/README.md)." >&2
  cmake -S . -B "$dir" -DTALLOWFEN_UNITY=OFF -DTALLOWFEN_UNITY_LIBRARIES=OFF
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
  exit
fi
if [[ -n "$errors" ]]; then
  echo "build.sh: the build of $dir failed on an error${warned:+ (and on a warning made an error)}:" >&2
  printf '%s\n' "$errors" >&2
  [[ -z "$warned" ]] || printf '%s\n' "$warned" >&2
else
  echo "build.sh: the build of $dir failed; no compiler or linker error in its output names why (see above)." >&2
fi
exit 1
