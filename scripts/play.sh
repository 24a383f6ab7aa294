#!/usr/bin/env bash
# Builds the game (the program and its folder's files only: no tests, benchmarks or tools)
# and starts it on the bundled content. scripts/test.sh builds everything.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS=tallowfen scripts/build.sh
exec build/game/tallowfen
