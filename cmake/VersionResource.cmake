# SPDX-License-Identifier: GPL-3.0-or-later
# vantrel_add_version_resource(<target> <version> <description>)
#
# Gives a Windows executable a version resource whose file version is
# <version> (up to four numbers, "1.0.0.0"; missing ones are 0), so that
# FileVersionText reads it back. The .rc is generated into the build folder
# and compiled by the resource compiler (windres with mingw-w64).
function(vantrel_add_version_resource target version description)
  string(REPLACE "." ";" numbers "${version}")
  list(LENGTH numbers count)
  while(count LESS 4)
    list(APPEND numbers 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN numbers "," VANTREL_RC_VERSION_COMMAS)
  list(JOIN numbers "." VANTREL_RC_VERSION_DOTS)
  set(VANTREL_RC_DESCRIPTION "${description}")
  set(VANTREL_RC_FILE_NAME "${target}.exe")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()
