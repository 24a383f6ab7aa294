#!/usr/bin/env bash
# Runs the launcher's mod-list worker (merges under the list lock, pictures, stopping the
# launcher while a request stalls), the browser's list pictures, a list refresh with an install
# and a "Remove mod?" box at once, the mod installer and like sender (installs, failures,
# a stop during a stalled download), the updater's check and download workers, the feedback
# form's upload worker and the HTTP client against the loopback web server under
# ThreadSanitizer, in the build folder build-tsan/ (at most 4 build jobs).
#   tools/tsan_modlist.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."
filter="${1:-ModListLoadTest.*:ModScreen.*:BrowserTest.AListRefreshAnInstallAndARemoveBoxAtOnce:BrowserTest.ListPictures*:ModInstallerTest.*:UpdaterTest.*:FeedbackFormTest.*:HttpTest.*}"
export SDL_AUDIODRIVER=dummy TALLOWFEN_NO_DIALOGS=1
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLOWFEN_TSAN=ON -DTALLOWFEN_UNITY=ON >/dev/null
cmake --build build-tsan -j4 --target test_frontend test_platform
# halt_on_error: a reported race fails the run.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
(cd build-tsan/tests && ./test_frontend --gtest_filter="$filter" && ./test_platform --gtest_filter="$filter")
