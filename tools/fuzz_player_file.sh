#!/usr/bin/env bash
# Fuzzes the player-file reader ("player.dat", byte and bit forms) for a while (default
# 300 s): tools/fuzz_reader.sh player_file.
#   tools/fuzz_player_file.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" player_file "${1:-300}"
