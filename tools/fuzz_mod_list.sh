#!/usr/bin/env bash
# Fuzzes the launcher's mod-list parser and merge (the web server's list and its cache
# "mods.txt") for a while (default 300 s): tools/fuzz_reader.sh mod_list.
#   tools/fuzz_mod_list.sh [seconds]
exec "$(dirname "$0")/fuzz_reader.sh" mod_list "${1:-300}"
