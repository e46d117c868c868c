# Form resources: text forms (vcl/FormStreams.h describes the format)
# compiled into RCDATA resources of a program.
#
#   include(${CMAKE_SOURCE_DIR}/cmake/FormResources.cmake)
#   tuner_add_forms(tuner app/formTuner.dfm app/formInstrSelect.dfm)
#
# For each form the build writes a copy in which every "= file 'path'"
# value (path relative to the form's folder) is replaced by the file's bytes
# as a binary value "= { hex }" on the same line, and a resource script that
# stores the copy as RCDATA named after the form's class (the class on its
# first line, "object frmTuner: TfrmTuner"). The program's form reads it
# with ReadFormResource. Only cmake and windres are needed: this file is
# also the script that does the conversion (cmake -P).

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DFORM=<form> -DOUTPUT=<copy> -DRC=<script> -P FormResources.cmake
  file(READ "${FORM}" text)
  if(NOT text MATCHES "^[ \t\r\n]*(object|inherited)[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*([A-Za-z_][A-Za-z0-9_]*)")
    message(FATAL_ERROR "${FORM}: a form starts with 'object <Name>: <Class>'")
  endif()
  set(class "${CMAKE_MATCH_2}")
  get_filename_component(folder "${FORM}" DIRECTORY)
  set(out "")
  set(rest "${text}")
  while(rest MATCHES "=[ \t]*file[ \t]+'([^'\r\n]*)'")
    set(match "${CMAKE_MATCH_0}")
    set(path "${CMAKE_MATCH_1}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${folder}/${path}")
    endif()
    if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
      message(FATAL_ERROR "${FORM}: file not found: ${path}")
    endif()
    file(READ "${path}" hex HEX)
    string(FIND "${rest}" "${match}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(LENGTH "${match}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND out "${before}= { ${hex} }")
  endwhile()
  string(APPEND out "${rest}")
  file(WRITE "${OUTPUT}" "${out}")
  file(WRITE "${RC}" "${class} RCDATA \"${OUTPUT}\"\n")
  return()
endif()

# tuner_add_forms(<target> <form>...): the forms become resources of target.
function(tuner_add_forms target)
  foreach(form ${ARGN})
    get_filename_component(source "${form}" ABSOLUTE)
    get_filename_component(name "${form}" NAME_WE)
    get_filename_component(folder "${source}" DIRECTORY)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/forms/${target}/${name}.dfm")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/forms/${target}/${name}.rc")
    # The files a form names are dependencies too; editing the form
    # re-runs the configuration so that the list stays right.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    file(STRINGS "${source}" references REGEX "=[ \t]*file[ \t]+'")
    set(depends "${source}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    foreach(line IN LISTS references)
      if(line MATCHES "=[ \t]*file[ \t]+'([^']*)'")
        set(path "${CMAKE_MATCH_1}")
        if(NOT IS_ABSOLUTE "${path}")
          set(path "${folder}/${path}")
        endif()
        list(APPEND depends "${path}")
      endif()
    endforeach()
    add_custom_command(
      OUTPUT "${copy}" "${script}"
      COMMAND ${CMAKE_COMMAND} -DFORM=${source} -DOUTPUT=${copy} -DRC=${script}
              -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
      DEPENDS ${depends}
      COMMENT "Form resource ${name}"
      VERBATIM)
    set_source_files_properties("${script}" PROPERTIES GENERATED TRUE OBJECT_DEPENDS "${copy}")
    target_sources(${target} PRIVATE "${script}")
  endforeach()
endfunction()
