#!/usr/bin/env bash
# Configures (once) and builds build/ with Ninja. Used by play.sh and test.sh.
#   BUILD_DIR      the build folder (default build)
#   BUILD_TARGETS  only these targets (default everything)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=${BUILD_DIR:-build}
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$(nproc)" --target ${BUILD_TARGETS}
else
  cmake --build "$dir" -j"$(nproc)"
fi
