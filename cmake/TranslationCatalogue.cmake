# SPDX-License-Identifier: GPL-3.0-or-later
# The translation catalogue: every text of the folders named in
# VANTREL_TRANSLATED_FOLDERS that a person reads, as lupdate finds it in the
# sources. The catalogue is checked in; `cmake --build build --target
# vantrel_lupdate` brings it up to date, and the test translations.catalogue
# fails while it is not.
#
# Run as a script (cmake -P) with LUPDATE, SOURCE_DIR, FOLDERS (separated by
# commas), CATALOGUE and MODE (update, or check with WORK, a folder for the
# check's copy).

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" FOLDERS "${FOLDERS}")
  set(sources)
  foreach(folder IN LISTS FOLDERS)
    file(GLOB found ${SOURCE_DIR}/src/${folder}/*.cpp ${SOURCE_DIR}/src/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  # No line numbers: a change elsewhere in a file leaves the catalogue as it
  # is; no obsolete entries: a text gone from the sources goes from it too.
  set(options -silent -locations none -no-obsolete -no-ui-lines -source-language en
    -I ${SOURCE_DIR}/src)

  if(MODE STREQUAL "update")
    set(target ${CATALOGUE})
  else()
    get_filename_component(name ${CATALOGUE} NAME)
    set(target ${WORK}/${name})
    file(COPY_FILE ${CATALOGUE} ${target})
  endif()
  execute_process(COMMAND ${LUPDATE} ${options} ${sources} -ts ${target}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "lupdate failed on ${target}")
  endif()
  if(MODE STREQUAL "check")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CATALOGUE} ${target}
      RESULT_VARIABLE differs)
    if(differs)
      execute_process(COMMAND diff -u ${CATALOGUE} ${target})
      message(FATAL_ERROR "${CATALOGUE} is out of date with the sources: "
        "run cmake --build <build folder> --target vantrel_lupdate and check it in")
    endif()
  endif()
  return()
endif()

set(VANTREL_TRANSLATED_FOLDERS info comms)
set(VANTREL_CATALOGUE ${PROJECT_SOURCE_DIR}/i18n/vantrel-tool.ts)
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)
# Commas: a list's semicolons would split the argument in two.
string(JOIN "," vantrel_translated_folders ${VANTREL_TRANSLATED_FOLDERS})
set(vantrel_catalogue_args
  -DLUPDATE=$<TARGET_FILE:Qt6::lupdate>
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DFOLDERS=${vantrel_translated_folders}
  -DCATALOGUE=${VANTREL_CATALOGUE})
add_custom_target(vantrel_lupdate
  COMMAND ${CMAKE_COMMAND} ${vantrel_catalogue_args} -DMODE=update
    -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Bringing the translation catalogue up to date"
  VERBATIM)
