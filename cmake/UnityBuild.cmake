# Included at the end of the top-level CMakeLists.txt, once every target exists.
#
# Targets compiled file by file whatever TALLOWFEN_UNITY says: scripts/build.sh names here,
# for one run, the targets of a unity batch in which two files define the same file-local
# name, and sets it back to empty afterwards.
set(TALLOWFEN_FILE_BY_FILE "" CACHE STRING "Targets compiled file by file for one run (scripts/build.sh)")
foreach(target IN LISTS TALLOWFEN_FILE_BY_FILE)
  if(TARGET ${target})
    set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
  endif()
endforeach()
