#!/usr/bin/env bash
# Fuzzes the map reader for a while (default 300 s): tools/fuzz_reader.sh map_reader_fuzz.
#   tools/fuzz_map_reader.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" map_reader_fuzz "${1:-300}"
