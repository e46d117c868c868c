# Language libraries: a resource script of string tables built into a DLL
# that answers the reader's queries (localisation/LanguageLibrary.h) from
# its own string table (localisation/LanguageLibraryEntry.cpp).
#
#   include(${CMAKE_SOURCE_DIR}/cmake/LanguageLibrary.cmake)
#   tuner_add_language_library(<target> SCRIPT <finished .rc>
#                              [OUTPUT_NAME <name>] [OUTPUT_DIRECTORY <dir>]
#                              [DEF <.def>] [DEFINES <NAME=VALUE>...])
#   tuner_add_language_library(<target> FORMS <form>... TRANSLATION <file>
#                              [OUTPUT_NAME <name>] [OUTPUT_DIRECTORY <dir>])
#
# The target is the library <OUTPUT_DIRECTORY>/<OUTPUT_NAME>.dll (by default
# build/bin/<target>.dll). The steps:
#   1. the script to build: SCRIPT, a finished script; or the one that
#      langscript (tools/langscript) writes from the text forms FORMS, read
#      in design state, and the translation file TRANSLATION: the forms'
#      texts in English and French, finished and checked (a text without
#      its French text, or whose English text changed since, fails the
#      build naming its key). It stays in the build tree as
#      language-libraries/<target>/<OUTPUT_NAME>.rc;
#   2. windres compiles it, reading 8-bit text as code page 1252;
#   3. the compiled script, the entry points and the .def are linked
#      statically: no imports besides system DLLs;
#   4. the link fails unless the library exports exactly _DLLUpdate2 and
#      _DLLUpdate3 and imports only from system DLLs.
# DEF replaces the export list; it is for test libraries that lack an entry
# point, and skips the export check of step 4 (imports are still checked).
# DEFINES are handed to the script's preprocessor, so that test libraries
# that differ in a few strings share one script.
#
# Run as a script, this file is the check of step 4:
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> [-DEXPORTS=a,b] [-DREMOVE_ON_FAILURE=ON]
#         -P LanguageLibrary.cmake
# fails, naming what it found, unless the library's exports are exactly
# EXPORTS (when given) and every imported DLL is a system DLL.

# System DLLs a library may import from: the kernel, the user interface
# library (LoadStringA) and the C run-time.
set(TUNER_LANGUAGE_LIBRARY_IMPORTS kernel32.dll user32.dll msvcrt.dll)

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.20)
  # With REMOVE_ON_FAILURE (the build's own check) a refused library is
  # deleted, so that the next build links it again instead of keeping it.
  function(refuse text)
    if(REMOVE_ON_FAILURE)
      file(REMOVE "${LIBRARY}")
    endif()
    message(FATAL_ERROR "${LIBRARY}: ${text}")
  endfunction()
  if(NOT EXISTS "${LIBRARY}")
    message(FATAL_ERROR "${LIBRARY}: no such library")
  endif()
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}"
                  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    refuse("objdump -p failed: ${errors}")
  endif()
  # One list entry per line; square brackets would hold lines together, so
  # they become angle brackets.
  string(REPLACE "\r" "" dump "${dump}")
  string(REPLACE ";" " " dump "${dump}")
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  # Exported names: the rows of the name pointer table, "[   0] name" (newer
  # binutils put "+base[   1]  0000" between index and name).
  set(exports "")
  set(imports "")
  set(addresses 0)
  set(in_names FALSE)
  set(saw_names FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^<Ordinal/Name Pointer> Table")
      set(in_names TRUE)
      set(saw_names TRUE)
    elseif(in_names)
      if(line MATCHES "^[ \t]*<[ \t]*[0-9]+>([ \t]+\\+base<[ \t]*[0-9]+>[ \t]+[0-9a-fA-F]+)?[ \t]+([^ \t]+)[ \t]*$")
        list(APPEND exports "${CMAKE_MATCH_2}")
      else()
        set(in_names FALSE)
      endif()
    endif()
    # Every exported address, named or not: "[   0] +base[   1] 14b0 Export RVA".
    if(line MATCHES "^[ \t]*<[ \t]*[0-9]+>.*(Export|Forwarder) RVA")
      math(EXPR addresses "${addresses} + 1")
    endif()
    if(line MATCHES "^[ \t]*DLL Name:[ \t]*([^ \t]+)")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      list(APPEND imports "${dll}")
    endif()
  endforeach()
  if(DEFINED EXPORTS)
    if(NOT saw_names AND NOT EXPORTS STREQUAL "")
      refuse("objdump -p shows no export name table, expected ${EXPORTS}")
    endif()
    list(SORT exports)
    string(REPLACE "," ";" expected "${EXPORTS}")
    list(SORT expected)
    if(NOT exports STREQUAL expected)
      refuse("exports '${exports}', expected exactly '${expected}'")
    endif()
    list(LENGTH exports named)
    if(NOT addresses EQUAL named)
      refuse("exports ${addresses} addresses but only ${named} names")
    endif()
  endif()
  if(NOT imports)
    refuse("objdump -p shows no imports; a library needs at least LoadStringA")
  endif()
  foreach(dll IN LISTS imports)
    if(NOT dll IN_LIST TUNER_LANGUAGE_LIBRARY_IMPORTS)
      refuse("imports from ${dll}, which is no system DLL")
    endif()
  endforeach()
  return()
endif()

include_guard(GLOBAL)

if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "Language libraries are checked with the MinGW objdump")
endif()

# Cached so that every folder sees them although this file is read once.
set(TUNER_LANGUAGE_LIBRARY_CMAKE ${CMAKE_CURRENT_LIST_FILE} CACHE INTERNAL "")
set(TUNER_LANGUAGE_LIBRARY_ENTRY ${CMAKE_CURRENT_LIST_DIR}/../localisation/LanguageLibraryEntry.cpp CACHE INTERNAL "")
set(TUNER_LANGUAGE_LIBRARY_DEF ${CMAKE_CURRENT_LIST_DIR}/../localisation/LanguageLibraryEntry.def CACHE INTERNAL "")

function(tuner_add_language_library target)
  cmake_parse_arguments(L "" "SCRIPT;TRANSLATION;OUTPUT_NAME;OUTPUT_DIRECTORY;DEF" "FORMS;DEFINES" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tuner_add_language_library(${target}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_OUTPUT_NAME)
    set(L_OUTPUT_NAME ${target})
  endif()
  if(NOT L_OUTPUT_DIRECTORY)
    set(L_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/language-libraries/${target})

  # 1. The script to build.
  if(L_FORMS OR L_TRANSLATION)
    if(L_SCRIPT OR NOT L_FORMS OR NOT L_TRANSLATION)
      message(FATAL_ERROR "tuner_add_language_library(${target}): either SCRIPT, or FORMS and TRANSLATION")
    endif()
    # The forms as the build stores them (cmake/FormResources.cmake): the
    # reader refuses a form that still names its picture files. Pictures
    # hold no text, so only the form itself is a dependency.
    set(form_resources ${CMAKE_SOURCE_DIR}/cmake/FormResources.cmake)
    set(copies "")
    foreach(form ${L_FORMS})
      get_filename_component(source "${form}" ABSOLUTE)
      get_filename_component(name "${form}" NAME_WE)
      set(copy ${work}/forms/${name}.dfm)
      add_custom_command(
        OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -DFORM=${source} -DOUTPUT=${copy} -DRC=${work}/forms/${name}.rc
                -P ${form_resources}
        DEPENDS ${source} ${form_resources}
        COMMENT "Language library ${L_OUTPUT_NAME}: form ${name}"
        VERBATIM)
      list(APPEND copies ${copy})
    endforeach()
    get_filename_component(translation "${L_TRANSLATION}" ABSOLUTE)
    set(script ${work}/${L_OUTPUT_NAME}.rc)
    # langscript runs under Wine without a display: it makes no window.
    add_custom_command(
      OUTPUT ${script}
      COMMAND langscript --translation ${translation} --output ${script} ${copies}
      DEPENDS langscript ${translation} ${copies}
      COMMENT "Language library ${L_OUTPUT_NAME}: extracting and translating the forms' texts"
      VERBATIM)
  elseif(L_SCRIPT)
    get_filename_component(script "${L_SCRIPT}" ABSOLUTE)
  else()
    message(FATAL_ERROR "tuner_add_language_library(${target}): SCRIPT names the resource script")
  endif()

  # 2. Compiling. windres would read 8-bit text as code page 1252 anyway;
  # -c says so.
  set(strings ${work}/strings.o)
  list(TRANSFORM L_DEFINES PREPEND "-D")
  add_custom_command(
    OUTPUT ${strings}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}
    COMMAND ${CMAKE_RC_COMPILER} -c 1252 ${L_DEFINES} -O coff -i ${script} -o ${strings}
    DEPENDS ${script}
    COMMENT "Language library ${L_OUTPUT_NAME}: compiling its resource script"
    VERBATIM)
  set_source_files_properties(${strings} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

  # 3. Linking: a module loaded with LoadLibrary, so no import library; the
  # project's link options make it static.
  set(def ${TUNER_LANGUAGE_LIBRARY_DEF})
  set(expected_exports "_DLLUpdate2,_DLLUpdate3")
  if(L_DEF)
    get_filename_component(def "${L_DEF}" ABSOLUTE)
    set(expected_exports "")
  endif()
  add_library(${target} MODULE ${TUNER_LANGUAGE_LIBRARY_ENTRY} ${def} ${strings})
  # The entry points read the string table's layout from localisation/.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".dll" OUTPUT_NAME ${L_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${L_OUTPUT_DIRECTORY})

  # 4. What it exports and imports.
  set(check -DOBJDUMP=${CMAKE_OBJDUMP} -DLIBRARY=$<TARGET_FILE:${target}> -DREMOVE_ON_FAILURE=ON)
  if(expected_exports)
    list(APPEND check "-DEXPORTS=${expected_exports}")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} ${check} -P ${TUNER_LANGUAGE_LIBRARY_CMAKE}
    VERBATIM)
endfunction()
