#!/usr/bin/env bash
# Builds the game and starts it on the bundled content.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/game/tallowfen
