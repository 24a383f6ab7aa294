#!/usr/bin/env bash
# Builds everything and runs every test headless.
#   scripts/test.sh          the normal build in build/
#   scripts/test.sh --asan   build-asan/ with AddressSanitizer and UBSan, tests labelled "reader"
set -euo pipefail
cd "$(dirname "$0")/.."
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1

if [[ "${1:-}" == "--asan" ]]; then
  # Only the reader test programs (and what they link) are built here.
  if [[ ! -f build-asan/build.ninja ]]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWFEN_SANITIZE=ON
  fi
  readers=$(ninja -C build-asan -t targets all | sed -n 's/^\(test_[a-z_]*_reader\): .*/\1/p' | sort -u | tr '\n' ' ')
  BUILD_DIR=build-asan BUILD_TARGETS="$readers" scripts/build.sh
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-asan
  exec xvfb-run -a ctest -j"$(nproc)" --no-tests=error --output-on-failure -L reader
fi

scripts/build.sh
cd build
exec xvfb-run -a ctest -j"$(nproc)" --no-tests=error --output-on-failure
