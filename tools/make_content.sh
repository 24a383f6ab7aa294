#!/usr/bin/env bash
# Writes every generated file of the bundled content, one generator after the other in a
# fixed order, into the source folder (outputs are committed). The C++ generators are
# built first as the CMake tool targets of tools/CMakeLists.txt.
#
#   tools/make_content.sh [build folder]        (default: build)
#
# Every generator draws from fixed seeds and reads no clock, so two runs give byte-identical
# files; each writes only under the folder it is given.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
[[ -f "$build/CMakeCache.txt" ]] || { echo "make_content: $build is not a configured build folder" >&2; exit 1; }

cd "$root"
cmake --build "$build" -j4 --target make_fen_sounds make_demo_maps make_gui_pictures

# Pictures, cursors, script definitions and the short sounds.
python3 tools/make_fen_textures.py mainmod ui
python3 tools/make_script_definitions.py data
"$build/make_fen_sounds" mainmod/sound
"$build/make_gui_pictures" . tools/content_files.tsv

# ---- bodies, item looks, models and sounds: art-bodies' generators go here ----
# The races' bodies, item and prop looks (through the game's object-file writer), their
# pictures and the OBJ models; the sounds at 44100 Hz are make_fen_sounds above.
cmake --build "$build" -j4 --target make_fen_bodies
"$build/make_fen_bodies" mainmod
# ---- end of bodies, item looks, models and sounds ----

# The demo maps: they are built from the content above.
"$build/make_demo_maps" .

# The new-mod template last: it packs the main content's logo.
cmake --build "$build" -j4 --target make_barebones
"$build/make_barebones" .
