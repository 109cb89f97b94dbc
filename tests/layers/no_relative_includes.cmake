# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source under FOLDERS includes a file by a path that climbs out
# of its folder ("../"), which the layers' include roots would not see.
set(found "")
foreach(folder ${FOLDERS})
  file(GLOB_RECURSE sources ${folder}/*.h ${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
    foreach(line ${lines})
      string(APPEND found "\n  ${source}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that climb out of their folder:${found}")
endif()
