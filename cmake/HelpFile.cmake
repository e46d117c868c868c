# The program's help file: the HTML pages of app/help compiled by chmcmd
# into tuner.chm beside the program, and checked with chmls: the build fails
# unless every page of the project and its contents file are inside.
#
#   include(${CMAKE_SOURCE_DIR}/cmake/HelpFile.cmake)
#   tuner_add_help_file(<target> <project.hhp>)
if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DCHMLS=<chmls> -DCHM=<file> -DPROJECT=<hhp> -P HelpFile.cmake
  file(STRINGS "${PROJECT}" lines)
  set(in_files FALSE)
  set(expected "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\[FILES\\]")
      set(in_files TRUE)
    elseif(line MATCHES "^\\[")
      set(in_files FALSE)
    elseif(in_files AND NOT line STREQUAL "")
      list(APPEND expected "${line}")
    elseif(line MATCHES "^Contents file=(.*)$")
      list(APPEND expected "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  execute_process(COMMAND "${CHMLS}" list "${CHM}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "chmls could not read ${CHM}")
  endif()
  foreach(name IN LISTS expected)
    string(TOLOWER "${name}" lower)
    string(TOLOWER "${listing}" lower_listing)
    if(NOT lower_listing MATCHES "/${lower}[\r\n]")
      message(FATAL_ERROR "${CHM} lacks ${name}")
    endif()
  endforeach()
  return()
endif()

find_program(TUNER_CHMCMD chmcmd REQUIRED)
find_program(TUNER_CHMLS chmls REQUIRED)

function(tuner_add_help_file target project)
  get_filename_component(source_dir "${project}" DIRECTORY)
  get_filename_component(name "${project}" NAME_WE)
  file(GLOB pages CONFIGURE_DEPENDS "${source_dir}/*")
  set(work "${CMAKE_CURRENT_BINARY_DIR}/help")
  set(chm "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.chm")
  add_custom_command(
    OUTPUT "${chm}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${work}"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${source_dir}" "${work}"
    COMMAND ${CMAKE_COMMAND} -E chdir "${work}" ${TUNER_CHMCMD} "${name}.hhp"
    COMMAND ${CMAKE_COMMAND} -DCHMLS=${TUNER_CHMLS} -DCHM=${work}/${name}.chm -DPROJECT=${work}/${name}.hhp
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E copy "${work}/${name}.chm" "${chm}"
    DEPENDS ${pages} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Help file ${name}.chm"
    VERBATIM)
  add_custom_target(${target}_help ALL DEPENDS "${chm}")
  add_dependencies(${target} ${target}_help)
endfunction()
