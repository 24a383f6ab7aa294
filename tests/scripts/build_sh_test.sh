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
#     fails naming it, uncommitted, and committed on a branch with a later commit on top
#     (checked against where the branch left main);
#   - a shallow clone (no parent of HEAD to compare with): no file is compiled on its own and
#     the check says so; TALLOWFEN_INCLUDE_BASE=all there checks every file;
#   - a changed file is checked once: the next build of the folder, with nothing to do,
#     compiles it on its own no more, until a header it includes changes (every file that
#     includes it is checked again, also when the header's time was set back and Ninja builds
#     nothing); a file changed since it passed is checked again after a partial build that
#     left its program, and so is one whose newly included header changed after it passed
#     (the headers its own check read, not those Ninja recorded for its left object); the
#     check runs as many compilers as the build may use cores (taskset), not as the machine has.
# The scratch project is a git repository of two commits on main, as a clone of the game is.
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

g() { git -C "$proj" -c user.name=fixture -c user.email=fixture@localhost "$@"; }
clean
echo "build/" > "$proj/.gitignore"
g init -q -b main
g add -A && g commit -qm "the project"
echo "fixture" > "$proj/README.md"
g add -A && g commit -qm "a readme"
run "clean" || fail "the clean project did not build"
settings > "$work/settings.txt"

# A changed test file is checked once, by as many compilers as the build has cores; the next
# build of the folder leaves it, until a header it includes changes.
writeB "(void)gameValue();"
once() {
  local status=0
  (cd "$proj" && taskset -c 0 scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
  echo "--- build.sh ($1, one core): exit $status"
  cat "$work/out.txt"
  return $status
}
once "a changed test file" || fail "a changed test file that includes what it uses did not build"
grep -q "check-includes: 1 file(s) .* each compiled on its own (changed against the base), 1 at once" "$work/out.txt" ||
  fail "the changed test file was not checked, or not by one compiler on one core"
once "nothing to do" || fail "a build with nothing to do failed"
if grep -q "each compiled on its own" "$work/out.txt"; then fail "a file that passed was checked again"; fi
grep -q "check-includes: the 1 file(s) to check passed before in this folder" "$work/out.txt" ||
  fail "the check does not say the changed file passed before"
# Every file that includes Game.h: the library's two and the test batch's four (the batch's
# files are checked together, as its recorded headers are the batch's).
echo "int gameValue();" >> "$proj/src/Game.h"
once "a header changed" || fail "a build after a header changed failed"
grep -q "check-includes: 6 file(s) .* each compiled on its own" "$work/out.txt" ||
  fail "the 6 files that include the header were not checked again after it changed"

# A header edited with its time set back (cp -p, rsync -a, tar): Ninja builds nothing, and the
# files that include it are checked again all the same; B_test.cpp, which includes it alone,
# misses the <string> it now needs.
cp "$proj/src/Game.h" "$work/Game.h"
echo "inline unsigned long nameLength(const std::string& name) { return name.size(); }" >> "$work/Game.h"
touch -r "$proj/tests/Main.cpp" "$work/Game.h"
cp -p "$work/Game.h" "$proj/src/Game.h"
if once "a header edited with its time set back"; then
  fail "a header edited with its time set back passed the include check"
fi
grep -q "ninja: no work to do" "$work/out.txt" || fail "the header set back in time was built after all"
grep -q "check-includes: tests/B_test.cpp does not compile on its own" "$work/out.txt" ||
  fail "the check does not name the test file the header set back in time broke"
if grep -q "passed before in this folder" "$work/out.txt"; then
  fail "the files of a header set back in time are said to have passed before"
fi
g checkout -q src/Game.h
once "the header as committed" || fail "a build with the header as committed failed"

# A partial build that leaves the test program (BUILD_TARGETS): a test file changed since it
# passed is checked again, not said to have passed before; this one misses <map>, which
# A_test.cpp brings in the batch.
writeB "std::map<int, int> counts{{1, 2}}; (void)counts;"
status=0
(cd "$proj" && BUILD_TARGETS=game taskset -c 0 scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
echo "--- build.sh (the library alone after a test file changed, one core): exit $status"; cat "$work/out.txt"
[[ $status -ne 0 ]] || fail "a test file changed since it passed, left by a partial build, passed the include check"
grep -q "check-includes: tests/B_test.cpp does not compile on its own" "$work/out.txt" ||
  fail "the check does not name the test file changed since it passed"
if grep -q "passed before in this folder" "$work/out.txt"; then
  fail "a test file changed since it passed is said to have passed before"
fi
writeB ""

# A test file that newly includes a header, then a partial build that leaves its program: its
# object keeps the headers Ninja recorded before, without the new one. The file passes; the
# header is then edited so that the file no longer compiles on its own (it uses <map>, which
# A_test.cpp brings in the batch), and the next partial build checks the file again and names it.
cat > "$proj/tests/Extra.h" <<'CPP'
#pragma once
inline int extraValue() { return 1; }
CPP
cat > "$proj/tests/B_test.cpp" <<'CPP'
#include "Extra.h"
#include "Game.h"

int testB() { return gameValue() + extraValue() - 1; }
CPP
status=0
(cd "$proj" && BUILD_TARGETS=game taskset -c 0 scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
echo "--- build.sh (the library alone after a test file newly includes a header): exit $status"; cat "$work/out.txt"
[[ $status -eq 0 ]] || fail "a test file that newly includes a header that includes what it uses failed the check"
grep -q "check-includes: 1 file(s) .* each compiled on its own" "$work/out.txt" ||
  fail "the test file that newly includes a header was not checked"
cat > "$proj/tests/Extra.h" <<'CPP'
#pragma once
inline int extraValue() {
    std::map<int, int> values{{1, 1}};
    return values[1];
}
CPP
status=0
(cd "$proj" && BUILD_TARGETS=game taskset -c 0 scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
echo "--- build.sh (the library alone after the newly included header changed): exit $status"; cat "$work/out.txt"
[[ $status -ne 0 ]] ||
  fail "a test file whose newly included header changed, left by a partial build, passed the include check"
grep -q "check-includes: tests/B_test.cpp does not compile on its own" "$work/out.txt" ||
  fail "the check does not name the test file whose newly included header changed"
if grep -q "passed before in this folder" "$work/out.txt"; then
  fail "a test file whose newly included header changed is said to have passed before"
fi
rm "$proj/tests/Extra.h"
writeB ""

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

# The same file committed on a branch, a later commit on top: the check compares with where
# the branch left main, so the file is still checked.
g checkout -qb topic
g commit -qam "More.cpp without <map>"
echo "later" >> "$proj/README.md"
g commit -qam "a later commit"
if run "library file missing an include, a commit before the branch's last"; then
  fail "a library file that misses an include, committed before the branch's last commit, built"
fi
grep -q "check-includes: src/More.cpp does not compile on its own" "$work/out.txt" ||
  fail "the check does not name the library file committed before the branch's last commit"

# The branch merged, main cloned shallow: no parent of HEAD to compare with, so the clone
# compiles no file on its own (every file would cost CI more than it has) and says so;
# TALLOWFEN_INCLUDE_BASE=all checks them all.
g checkout -q main && g merge -q --ff-only topic
clone=$work/shallow
git clone -q --depth 1 "file://$proj" "$clone"
status=0
(cd "$clone" && scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
echo "--- build.sh (shallow clone): exit $status"; cat "$work/out.txt"
[[ $status -eq 0 ]] || fail "the shallow clone's build failed"
grep -q "check-includes: no base commit (a shallow clone without HEAD's parent): no file compiled on its own" \
  "$work/out.txt" || fail "the shallow clone's check does not say that it checked no file"
status=0
(cd "$clone" && TALLOWFEN_INCLUDE_BASE=all scripts/build.sh) > "$work/out.txt" 2>&1 || status=$?
echo "--- build.sh (shallow clone, TALLOWFEN_INCLUDE_BASE=all): exit $status"; cat "$work/out.txt"
[[ $status -ne 0 ]] || fail "the shallow clone's check of every file passed a library file that misses an include"
grep -q "check-includes: src/More.cpp does not compile on its own" "$work/out.txt" ||
  fail "the shallow clone's check of every file does not name the library file"

echo "build_sh_test: passed"
