#!/usr/bin/env bash
# scripts/build.sh on a scratch project of its own (the real build.sh and check-includes.py,
# the project's cmake/UnityBuild.cmake and cmake/LibraryHeaders.cmake, a stub install-deps.sh):
# a library built file by file with its precompiled header of standard headers and a test
# program in one unity batch, as the project builds them. Cases:
#   - a test file that calls an undeclared function: the build fails, its summary names the
#     error with its file, line and source line, nothing is rebuilt file by file and the
#     folder's configuration (every TALLOWFEN_ cache entry) is as it was;
#   - two test files of the batch that define the same name in their anonymous namespaces: the
#     test program is built file by file for that run only (passes), the configuration stays;
#   - a test file that misses an include another file of its batch brings: the build fails
#     naming it;
#   - a library file that misses a standard include the precompiled header brings: the build
#     fails naming it.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tallowfen-build-sh-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "build_sh_test: $*" >&2; exit 1; }

proj=$work/proj
mkdir -p "$proj/scripts" "$proj/cmake" "$proj/src" "$proj/tests"
cp "$here/scripts/build.sh" "$here/scripts/check-includes.py" "$proj/scripts/"
cp "$here/cmake/UnityBuild.cmake" "$here/cmake/LibraryHeaders.cmake" "$proj/cmake/"
printf '#!/usr/bin/env bash\nexit 0\n' > "$proj/scripts/install-deps.sh"
chmod +x "$proj/scripts/"*.sh
cat > "$proj/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(BuildShFixture CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
option(TALLOWFEN_UNITY "" OFF)
option(TALLOWFEN_UNITY_LIBRARIES "" OFF)
set(TALLOWFEN_UNITY_BATCH 16 CACHE STRING "")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TALLOWFEN_UNITY_BATCH})
set(TALLOWFEN_TEST_FLAGS "" CACHE STRING "")
option(TALLOWFEN_WARNINGS_AS_ERRORS "" OFF)
add_compile_options(-Wall -Wextra)
if(TALLOWFEN_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
include(cmake/LibraryHeaders.cmake)
set(CMAKE_UNITY_BUILD ${TALLOWFEN_UNITY_LIBRARIES})
add_library(game STATIC src/Game.cpp src/More.cpp)
target_include_directories(game PUBLIC src)
tallowfen_library_precompiled_headers(game)
set(CMAKE_UNITY_BUILD ${TALLOWFEN_UNITY})
add_executable(test_game tests/Main.cpp tests/A_test.cpp tests/B_test.cpp tests/C_test.cpp)
target_link_libraries(test_game PRIVATE game)
include(cmake/UnityBuild.cmake)
CMAKE
cat > "$proj/src/Game.h" <<'CPP'
#pragma once
int gameValue();
int moreValue();
CPP
cat > "$proj/src/Game.cpp" <<'CPP'
#include "Game.h"
int gameValue() { return 7; }
CPP
writeMore() {
  cat > "$proj/src/More.cpp" <<CPP
$1
#include "Game.h"
int moreValue() {
    std::map<int, int> values{{1, gameValue()}};
    return values[1];
}
CPP
}
cat > "$proj/tests/Main.cpp" <<'CPP'
int testA();
int testB();
int testC();
int main() { return testA() + testB() + testC() == 21 ? 0 : 1; }
CPP
writeA() {
  cat > "$proj/tests/A_test.cpp" <<'CPP'
#include <map>
#include <string>

#include "Game.h"

namespace {
int own() { return gameValue(); }
} // namespace

int testA() {
    std::map<std::string, int> values{{"a", own()}};
    return values["a"];
}
CPP
}
writeB() {
  cat > "$proj/tests/B_test.cpp" <<CPP
#include "Game.h"

int testB() {
    $1
    return gameValue();
}
CPP
}
writeC() {
  cat > "$proj/tests/C_test.cpp" <<CPP
$1
#include "Game.h"

namespace {
int $2() { return gameValue(); }
} // namespace

int testC() {
    $3
    return $2();
}
CPP
}
clean() { writeA; writeB ""; writeC "#include <map>" "ownC" ""; writeMore "#include <map>"; }
settings() { grep -E '^TALLOWFEN_' "$proj/build/CMakeCache.txt"; }
run() {
  local status=0
  (cd "$proj" && scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
  echo "--- build.sh ($1): exit $status"
  cat "$work/out.txt"
  return $status
}

clean
run "clean" || fail "the clean project did not build"
settings > "$work/settings.txt"

# An undeclared function in a test file: named with its lines, no second build.
writeB "undeclaredInThisTest();"
if run "undeclared function"; then fail "a call of an undeclared function built"; fi
grep -q "B_test.cpp:4:[0-9]*: error: use of undeclared identifier .undeclaredInThisTest." "$work/out.txt" ||
  fail "the summary does not name the error with its file and line"
sed -n '/^build.sh: the build of .* failed on these errors/,$p' "$work/out.txt" | grep -q "undeclaredInThisTest();" ||
  fail "the summary does not show the error's source line"
if grep -q "file by file" "$work/out.txt"; then fail "an error in a test file was taken for a unity clash"; fi
settings | diff "$work/settings.txt" - || fail "the folder's configuration changed"
writeB ""

# Two files of the batch define the same file-local name: file by file for this run only.
writeC "#include <map>" "own" ""
run "clash of file-local names" || fail "a clash of file-local names failed the build"
grep -q "define the same file-local name" "$work/out.txt" || fail "the clash is not named"
grep -q "building test_game file by file for this run" "$work/out.txt" || fail "the clash's target is not named"
settings | diff "$work/settings.txt" - || fail "the folder's configuration changed after the clash"

# A test file that misses an include: A_test.cpp, before it in the batch, includes <map>.
writeC "" "ownC" "std::map<int, int> counts{{1, 2}};"
if run "missing include"; then fail "a test file that misses an include built"; fi
grep -q "C_test.cpp:[0-9]*:[0-9]*: error: " "$work/out.txt" || fail "the missing include is not named"
sed -n '/^build.sh: the build of .* failed on these errors/,$p' "$work/out.txt" | grep -q "std::map<int, int> counts" ||
  fail "the summary does not show the line that misses the include"
settings | diff "$work/settings.txt" - || fail "the folder's configuration changed after the missing include"
writeC "#include <map>" "ownC" ""

# A library file that misses <map>: its precompiled header brings it, so it compiles in the
# build, and the check of the file on its own fails.
writeMore ""
if run "library file missing an include"; then fail "a library file that misses an include built"; fi
grep -q "More.cpp:[0-9]*:[0-9]*: error: " "$work/out.txt" || fail "the library file's missing include is not named"
grep -q "check-includes: src/More.cpp does not compile on its own" "$work/out.txt" ||
  fail "the check does not name the library file"

echo "build_sh_test: passed"
