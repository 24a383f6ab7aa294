#!/usr/bin/env bash
# Fuzzes the menu's slot caption reader ("player.dat", byte and bit forms) for a while
# (default 300 s): tools/fuzz_reader.sh slot_caption.
#   tools/fuzz_slot_caption.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" slot_caption "${1:-300}"
