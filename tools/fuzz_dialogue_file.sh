#!/usr/bin/env bash
# Fuzzes the dialogue editor's ".dia" reader for a while (default 300 s):
# tools/fuzz_reader.sh dialogue_file.
#   tools/fuzz_dialogue_file.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" dialogue_file "${1:-300}"
