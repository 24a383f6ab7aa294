#!/usr/bin/env bash
# The README's play command as a new user meets it: scripts/play.sh (which builds the game
# alone, then starts it) with an empty home folder, on a fresh Xvfb, driven by
# first-start.play: the first-run questions answered, the title's "New Game" reached, the
# window closed. Exits non-zero when the build fails or the game does not get there.
# .ci/run calls it first, on its clean checkout, before anything else is built.
# The driver's log, the title's picture and the output stay in build/test-artefacts/first-start/.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/timed.sh
source scripts/timed.sh
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
artefacts=$PWD/build/test-artefacts/first-start
rm -rf "$artefacts"
mkdir -p "$artefacts"
# The build first, outside Xvfb, so its output reads as the play command's own.
BUILD_TARGETS=tallowfen timed play-build scripts/build.sh
status=0
timed play-start xvfb-run -a -s "-screen 0 1280x720x24" \
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_DOCUMENTS_DIR -u TALLOWFEN_WEB_SERVER -u TALLOWFEN_NO_DIALOGS \
  HOME="$home" SDL_AUDIODRIVER=dummy \
  TALLOWFEN_PLAY_SCRIPT="$PWD/scripts/first-start.play" TALLOWFEN_PLAY_ARTEFACTS="$artefacts" \
  timeout 600 scripts/play.sh > "$artefacts/output.txt" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  echo "first-start: the play command did not reach the title's \"New Game\" (exit code $status);" >&2
  echo "first-start: its output and log are in $artefacts" >&2
  tail -n 30 "$artefacts/output.txt" >&2
  exit "$status"
fi
echo "first-start: the play command reached the title's \"New Game\" on a new user's first start."
