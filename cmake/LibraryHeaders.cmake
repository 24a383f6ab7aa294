# The game's libraries compile file by file, each file with a precompiled header of the
# standard headers most of them include (tallowfen_add_library, cmake/Subsystems.cmake).
# Parsing those headers was a third of the CPU of the play command's build; read from the
# precompiled header, each file costs about two thirds of what it did (scripts/README.md).
# Only standard headers and Box2D go in: they never change within a build, and no project
# header is read before a file's own includes.
#
# What the header hides, a file that uses <vector> without including it, the build catches
# only in the run that checks the file: scripts/check-includes.py compiles each library file
# that changed against its base (and each one that includes a changed header) on its own
# without the precompiled header, after every build that passed. On main the base is the
# newest commit's parent, so a file that came in an older commit is not checked again, nor is
# any file in a clone without a base (shallow); every file on its own would cost CI more than
# it has (scripts/README.md).
option(TALLOWFEN_LIBRARY_PCH "Compile the game's libraries with a precompiled header of standard headers" ON)
set(TALLOWFEN_LIBRARY_PCH_HEADERS
  <string> <string_view> <vector> <array> <map> <set> <unordered_map> <unordered_set> <deque>
  <algorithm> <functional> <memory> <utility> <optional> <limits> <atomic> <mutex> <chrono>
  <filesystem> <system_error> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>)

# tallowfen_library_precompiled_headers(<target> [<libraries it links>...])
# The precompiled header of a C++ library target of more than one source (a single file gains
# nothing: the header costs about as much to make as the file it would save); the Box2D header
# too when the target links Box2D.
function(tallowfen_library_precompiled_headers target)
  get_target_property(_sources ${target} SOURCES)
  list(LENGTH _sources _count)
  set(_c_sources ${_sources})
  list(FILTER _c_sources INCLUDE REGEX "\\.c$")
  if(NOT TALLOWFEN_LIBRARY_PCH OR _count LESS 2 OR _c_sources)
    return()
  endif()
  set(_headers ${TALLOWFEN_LIBRARY_PCH_HEADERS})
  if("box2d::box2d" IN_LIST ARGN)
    list(APPEND _headers <box2d/box2d.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${_headers})
endfunction()
