#!/usr/bin/env bash
# Builds everything and runs every test headless.
#   scripts/test.sh          the include rules (check-headers.sh), the long functions of the files
#                            that changed (long-functions.sh --changed), then the normal build in build/
#                            (scripts/build.sh: the same configuration the play command builds)
#   scripts/test.sh --asan   build-asan/ with AddressSanitizer and UBSan, tests labelled "reader"
# A folder configured before keeps its own settings.
# TALLOWFEN_PHASE_LOG=<file> appends "<phase> <wall s> <user s> <sys s>" per phase
# (scripts/ci-time.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

# shellcheck source=scripts/timed.sh
source scripts/timed.sh

if [[ "${1:-}" == "--asan" ]]; then
  # Only the reader test programs (and what they link) are built here, with clang at -O1 -g1:
  # under the sanitizers clang compiles in 40% of GCC's CPU, and -O1 in 40% of -O2 -g
  # (scripts/README.md); -g1 keeps file and line in the sanitizer's stack traces. The
  # libraries compile in batches of up to 64 files (most a batch each: the parsing they share
  # is done once), the test programs' own code at -O0 as in the normal build; together a
  # fifth less CPU, and the readers' tests run as fast (the code under test keeps -O1). No
  # precompiled header for the libraries: a batch parses the standard headers once anyway,
  # and making the header cost the build a seventh more CPU (scripts/README.md).
  # Every warning is an error here too, as in the normal build.
  if [[ ! -f build-asan/build.ninja ]]; then
    scripts/install-deps.sh
    timed asan-configure cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTALLOWFEN_SANITIZE=ON -DTALLOWFEN_UNITY=ON -DTALLOWFEN_UNITY_LIBRARIES=ON \
      -DTALLOWFEN_UNITY_BATCH=64 -DTALLOWFEN_TEST_FLAGS=-O0 -DTALLOWFEN_LIBRARY_PCH=OFF \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
      -DTALLOWFEN_WARNINGS_AS_ERRORS=ON
  fi
  readers=$(ninja -C build-asan -t targets all | sed -n 's/^\(test_[a-z_]*_reader\): .*/\1/p' | sort -u | tr '\n' ' ')
  # Its files are the normal build's, whose build checks each changed one on its own.
  BUILD_DIR=build-asan BUILD_TARGETS="$readers" TALLOWFEN_INCLUDE_CHECK=off timed asan-build scripts/build.sh
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-asan
  timed asan-tests xvfb-run -a ctest -j"$(nproc)" --no-tests=error --output-on-failure -L reader
  exit
fi

# The include rules that keep the build cheap (scripts/README.md), before anything compiles:
# a second's work, and a breach fails the run at once.
scripts/check-headers.sh
# No function over 80 lines where the code is kept short (scripts/long-functions.sh): the
# files changed against the include check's base, so the commit that grows one fails.
scripts/install-deps.sh
timed long-functions scripts/long-functions.sh --changed

# The project's one configuration (scripts/build.sh): the libraries and the game file by file
# at -O2 -g1, the test programs at -O0 and the benchmarks and tools in unity batches, every
# warning an error. -g1 (line tables, no local variables) is the same code as -g and compiles
# a third faster; debug a failure in a build of your own.
timed build scripts/build.sh
# Every test program runs whole, its tests shuffled with a fixed seed that it prints (a test
# that only passes after, or before, another one fails); each play run is a test of its own.
# As many tests run at once as there are cores, so the software renderer draws each program's
# frames on one thread of its own (unless told otherwise): the same pictures, without its
# threads' hand-offs on cores that are busy anyway (scripts/README.md).
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
(cd build && timed tests xvfb-run -a ctest -j"$(nproc)" --no-tests=error --output-on-failure)
