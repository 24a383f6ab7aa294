#!/usr/bin/env bash
# Configures (once) and builds build/ with Ninja. Used by play.sh and test.sh, so the play
# command, the test command and CI build one configuration, the project's own:
#   - clang (the sanitizer build's compiler too): the test programs compile in half of GCC's
#     CPU, the libraries in nine tenths (scripts/README.md);
#   - the game's libraries and the game file by file, at -O2 -g1, each library's files with
#     its precompiled header of standard headers (cmake/LibraryHeaders.cmake);
#   - the test programs, benchmarks and tools in unity batches (TALLOWFEN_UNITY), the test
#     programs at -O0 (scripts/README.md has the costs);
#   - then each file of a batch or a library that changed against the check's base (on
#     main the newest commit's parent; none in a shallow clone) is compiled on its own
#     (-fsyntax-only, scripts/check-includes.py; a library file without its precompiled
#     header), so such a file that misses an include fails here, whatever its batch or the
#     precompiled header brought; on main, one that came in an older commit is not
#     checked again; a file that passed is not compiled on its own again in that folder
#     while it, the headers it includes and its command are as they were when it passed
#     (their contents, not their times), so the builds of one CI run check it once;
#     TALLOWFEN_INCLUDE_CHECK=off skips the check (the sanitizer build: its files are the
#     normal build's, checked there);
#   - every warning an error (TALLOWFEN_WARNINGS_AS_ERRORS): the build stays free of them.
#   BUILD_DIR      the build folder (default build)
#   BUILD_TARGETS  only these targets (default everything)
# Arguments are passed to cmake after the project's settings when the folder is configured
# (test.sh --asan gives the sanitizer build's own); a folder configured before keeps its own.
# ccache, when installed, is used by the CMake files; the settings below let a fresh clone in
# another folder and the precompiled headers hit its cache.
#
# A failed build ends with a summary that names every compiler and linker error with its
# lines (a warning made an error is named as such). One failure alone is retried: two files
# of one unity batch that define the same file-local name (a redefinition or conflicting
# declaration in an anonymous namespace or of a static, the other definition in another
# .cpp file of the batch). Then the targets of those batches build file by file for this
# run only (TALLOWFEN_FILE_BY_FILE, set back to empty afterwards, whatever the outcome).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
dir=${BUILD_DIR:-build}
if [[ ! -f "$dir/build.ninja" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DTALLOWFEN_UNITY=ON -DTALLOWFEN_TEST_FLAGS=-O0 -DTALLOWFEN_WARNINGS_AS_ERRORS=ON "$@"
fi
targets=()
if [[ -n "${BUILD_TARGETS:-}" ]]; then
  # shellcheck disable=SC2206
  targets=(--target ${BUILD_TARGETS})
fi
output=$(mktemp)
restore=""
finish() {
  # A file-by-file run leaves the folder's configuration as it found it.
  if [[ -n "$restore" ]]; then
    cmake -S . -B "$dir" -DTALLOWFEN_FILE_BY_FILE= >/dev/null || echo "build.sh: could not set TALLOWFEN_FILE_BY_FILE back in $dir" >&2
  fi
  rm -f "$output"
}
trap finish EXIT

build() {
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}" 2>&1 | tee "$output"
}

# The diagnostics of the output with their lines: GCC's source line and caret ("  12 | ..."),
# clang's (the line as it stands, then the caret), lld's ">>> referenced by", CMake's indented
# text. $1: "errors" for compiler, linker and CMake errors, "warnings" for warnings made errors
# ("[-Werror=...]", "[-Werror,...]").
diagnostics() {
  awk -v want="$1" '
    function starts(line) {
      if (line ~ /\[-Werror/) return want == "warnings"
      if (want != "errors") return 0
      return line ~ /(^|: )(fatal )?error:/ || line ~ /undefined reference/ || line ~ /^CMake Error/ ||
             line ~ /^collect2: error/
    }
    starts($0) { print; keep = 1; source = 1; next }
    # clang prints the source line as it stands in the file, so the line straight after a
    # diagnostic is its source unless it begins something else.
    keep && source && $0 !~ /^[^ ]+:[0-9]+:[0-9]+: / &&
      $0 !~ /^(In file included from |FAILED: |ninja: |\[[0-9]+\/[0-9]+\] |[0-9]+ (errors?|warnings?) generated)/ {
      print; source = 0; next
    }
    keep && ($0 ~ /^ *[0-9]* *\| / || $0 ~ /^ *\|/ || $0 ~ /^>>> / || $0 ~ /^  [^ ]/ || $0 ~ /^ +~*\^/) {
      print; source = 0; next
    }
    { keep = 0; source = 0 }
  ' "$output"
}

# The targets whose unity batches failed on a clash of file-local names: an error that
# redefines or conflicts with a name whose earlier definition the compiler places in another
# .cpp file of the same batch.
clashing_targets() {
  awk '
    /^FAILED: / {
      target = ""
      if (match($0, /CMakeFiles\/[^ ]*\.dir\/Unity\/unity_/)) {
        target = substr($0, RSTART + 11, RLENGTH - 11)
        sub(/\.dir\/Unity\/unity_$/, "", target)
      }
      pending = ""
      next
    }
    target != "" && /\.(cpp|cc|cxx):[0-9]+:[0-9]+: error: (redefinition of|conflicting declaration|.*redeclared as different kind)/ {
      pending = $0; sub(/:[0-9]+:[0-9]+: error: .*/, "", pending); left = 8; next
    }
    pending != "" && /\.(cpp|cc|cxx):[0-9]+:[0-9]+: note: .*previous/ {
      other = $0; sub(/:[0-9]+:[0-9]+: note: .*/, "", other)
      if (other != pending) found[target] = 1
      pending = ""; next
    }
    pending != "" && --left <= 0 { pending = "" }
    END { for (t in found) print t }
  ' "$output" | sort
}

report() {
  local errors warned
  errors=$(diagnostics errors)
  warned=$(diagnostics warnings)
  if [[ -n "$errors" ]]; then
    echo "build.sh: the build of $dir failed on these errors${warned:+ (and on warnings made errors)}:" >&2
    printf '%s\n' "$errors" >&2
    [[ -z "$warned" ]] || printf '%s\n' "$warned" >&2
  elif [[ -n "$warned" ]]; then
    echo "build.sh: a warning failed the build (warnings are errors in $dir):" >&2
    printf '%s\n' "$warned" >&2
  else
    echo "build.sh: the build of $dir failed; no compiler or linker error in its output names why (see above)." >&2
  fi
}

# A build that passed: the files of the unity batches and the libraries each compiled on their
# own, those that changed (scripts/check-includes.py says which): such a file that misses an
# include fails here.
check_includes() {
  if [[ "${TALLOWFEN_INCLUDE_CHECK:-}" == off ]]; then
    echo "build.sh: the include check is off for this build (TALLOWFEN_INCLUDE_CHECK=off)"
    return 0
  fi
  if scripts/check-includes.py "$dir" 2>&1 | tee "$output"; then
    return 0
  fi
  report
  exit 1
}

if build; then
  check_includes
  exit 0
fi
clashes=$(clashing_targets)
if [[ -z "$clashes" ]]; then
  report
  exit 1
fi
echo "build.sh: two files of one unity batch define the same file-local name:" >&2
diagnostics errors >&2
list=$(printf '%s;' $clashes)
list=${list%;}
echo "build.sh: building ${list//;/, } file by file for this run; rename the clashing names (scripts/README.md)." >&2
restore=1
cmake -S . -B "$dir" "-DTALLOWFEN_FILE_BY_FILE=$list" >/dev/null
if build; then
  echo "build.sh: the build passed file by file; the unity batches of ${list//;/, } still clash." >&2
  check_includes
  exit 0
fi
report
exit 1
