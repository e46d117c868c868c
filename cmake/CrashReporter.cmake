# Linking the crash reporter into a program.
#
# tuner_link_crash_reporter(<target> [NO_DATA])
#   Links the reporter's objects into <target> ahead of the libraries, wraps
#   the run-time's throw (every raise is recorded before it unwinds) and
#   appends the reporter data after each link: without its data a program
#   stays unreported. The link fails when the program still imports the
#   thread functions that the reporter's hooks stand in for. NO_DATA leaves
#   the data out (a program whose reporter stays uninstalled).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/ReporterData.cmake)
set(TUNER_CHECK_THREAD_IMPORTS ${CMAKE_CURRENT_LIST_DIR}/CheckThreadImports.sh CACHE INTERNAL "")

function(tuner_link_crash_reporter target)
  cmake_parse_arguments(R "NO_DATA" "" "" ${ARGN})
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:crashreport_reporter>)
  target_link_libraries(${target} PRIVATE crashreport)
  target_link_options(${target} PRIVATE -Wl,--wrap=__cxa_throw)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${TUNER_CHECK_THREAD_IMPORTS} --remove ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>
    VERBATIM)
  if(NOT R_NO_DATA)
    tuner_add_reporter_data(${target})
  endif()
endfunction()
