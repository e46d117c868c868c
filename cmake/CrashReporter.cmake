# Linking the crash reporter into a program.
#
# tuner_link_crash_reporter(<target> [NO_DATA] [NO_DIALOGS] [STRIP])
#   Links the reporter's objects into <target> ahead of the libraries, wraps
#   the run-time's throw (every raise is recorded before it unwinds) and its
#   rethrow of an exception_ptr (the place of an exception from another
#   thread), adds the reporter's dialog templates and pictures to its
#   resources, and puts the reporter data in after each link: without its
#   data a program stays unreported. The link fails when the program still imports the
#   thread functions that the reporter's hooks stand in for. NO_DATA leaves
#   the data out (a program whose reporter stays uninstalled). NO_DIALOGS
#   leaves the templates and pictures out (a program whose report dialog
#   cannot be shown). STRIP ships the program without its debug information
#   (see tuner_add_reporter_data).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ReporterData.cmake)
# The pictures' resource script names the files that tools/art draws into
# the build's art folder.
set(TUNER_REPORTER_PICTURES_RC ${CMAKE_BINARY_DIR}/crashreport/Pictures.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/../crashreport/Pictures.rc.in ${TUNER_REPORTER_PICTURES_RC}
               @ONLY)
set(TUNER_REPORTER_PICTURES "")
foreach(name dll bpl vcl pas monitor)
  list(APPEND TUNER_REPORTER_PICTURES ${TUNER_ART_DIR}/reporter-${name}.bmp)
endforeach()
set(TUNER_REPORTER_PICTURES ${TUNER_REPORTER_PICTURES} CACHE INTERNAL "")
set(TUNER_REPORTER_RESOURCES ${CMAKE_CURRENT_LIST_DIR}/../crashreport/DialogTemplates.rc
    ${TUNER_REPORTER_PICTURES_RC} CACHE INTERNAL "")
set(TUNER_CHECK_THREAD_IMPORTS ${CMAKE_CURRENT_LIST_DIR}/CheckThreadImports.sh CACHE INTERNAL "")

function(tuner_link_crash_reporter target)
  cmake_parse_arguments(R "NO_DATA;NO_DIALOGS;STRIP" "" "" ${ARGN})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:crashreport_reporter>)
  if(NOT R_NO_DIALOGS)
    target_sources(${target} PRIVATE ${TUNER_REPORTER_RESOURCES})
    set_source_files_properties(${TUNER_REPORTER_RESOURCES} PROPERTIES OBJECT_DEPENDS "${TUNER_REPORTER_PICTURES}")
    add_dependencies(${target} tuner_art)
  endif()
  target_link_libraries(${target} PRIVATE crashreport)
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_throw
                      -Wl,--wrap=_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${TUNER_CHECK_THREAD_IMPORTS} --remove ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>
    VERBATIM)
  if(NOT R_NO_DATA)
    set(strip "")
    if(R_STRIP)
      set(strip STRIP)
    endif()
    tuner_add_reporter_data(${target} ${strip})
  endif()
endfunction()
