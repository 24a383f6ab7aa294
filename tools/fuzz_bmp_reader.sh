#!/usr/bin/env bash
# Fuzzes the BMP codec for a while (default 300 s): tools/fuzz_reader.sh bmp.
#   tools/fuzz_bmp_reader.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" bmp "${1:-300}"
