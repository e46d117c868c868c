# The crash reporter's data of a module: its settings and the debug tables
# made from the compiler's own debug information (tools/reporterdata).
#
# tuner_add_reporter_data(<target> [STRIP])
#   After every link of <target>, puts the data into its file as the
#   compressed TLDATA resource. A module that gets no data fails the build.
#   STRIP ships <target> without its debug information: the module as linked
#   is kept in the build's "unstripped" folder (TUNER_UNSTRIPPED_DIR, beside
#   the bin folder) for the tools that read it, such as addr2line.
# tuner_reporter_data_resource(<target> <output>)
#   Writes <output>, the compressed TLDATA resource made from <target>, for
#   a second link of the same objects with that resource.
include_guard(GLOBAL)

if(NOT CMAKE_OBJDUMP OR NOT CMAKE_NM OR NOT CMAKE_STRIP OR NOT CMAKE_ADDR2LINE)
  message(FATAL_ERROR "The crash reporter's data needs the MinGW objdump, nm, strip and addr2line")
endif()
# The folders of the C++ library's and the system's headers: code of theirs
# put in place in the program's functions is described by the program's
# call of it.
string(REPLACE ";" ":" TUNER_LIBRARY_HEADER_FOLDERS "${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")
set(TUNER_LIBRARY_HEADER_FOLDERS "${TUNER_LIBRARY_HEADER_FOLDERS}" CACHE INTERNAL "")
set(TUNER_UNSTRIPPED_DIR ${CMAKE_BINARY_DIR}/unstripped CACHE INTERNAL "")

# The step's script, beside its tool; cached so that every folder sees it
# although this file is read once.
set(TUNER_REPORTERDATA_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/reporterdata/reporterdata.sh CACHE INTERNAL "")

function(tuner_add_reporter_data target)
  cmake_parse_arguments(R "STRIP" "" "" ${ARGN})
  set(unstripped "")
  if(R_STRIP)
    set(unstripped ${TUNER_UNSTRIPPED_DIR}/$<TARGET_FILE_NAME:${target}>)
  endif()
  add_dependencies(${target} reporterdata)
  # The data is appended after the link only: a changed tool or script
  # relinks the module, so that it never keeps tables of an older tool.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:reporterdata>
               ${TUNER_REPORTERDATA_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND bash ${TUNER_REPORTERDATA_SCRIPT} ${CMAKE_OBJDUMP} ${CMAKE_NM} ${CMAKE_STRIP} ${CMAKE_ADDR2LINE}
            ${TUNER_LIBRARY_HEADER_FOLDERS} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:reporterdata> embed $<TARGET_FILE:${target}> ${unstripped}
    VERBATIM)
endfunction()

function(tuner_reporter_data_resource target output)
  add_custom_command(OUTPUT ${output}
    COMMAND bash ${TUNER_REPORTERDATA_SCRIPT} ${CMAKE_OBJDUMP} ${CMAKE_NM} ${CMAKE_STRIP} ${CMAKE_ADDR2LINE}
            ${TUNER_LIBRARY_HEADER_FOLDERS} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:reporterdata> resource $<TARGET_FILE:${target}> ${output}
    DEPENDS ${target} reporterdata ${TUNER_REPORTERDATA_SCRIPT}
    VERBATIM)
endfunction()
