# The check that the language library's standard strings are the program's:
# every StdText(<n>, "<English>") call in the sources of SOURCE_DIR (*.cpp
# and *.h, wherever the call sits) must find "standard <n>" in the
# translation file with that English text, so that a text changed in the
# code cannot leave its French text behind. Two calls with one number and
# different texts fail as well.
#
#   cmake -DSOURCE_DIR=<dir> -DTRANSLATION=<file> -DSTAMP=<file> -P StandardTexts.cmake
#
# The texts are compared as written: C escapes and the translation file's
# escapes (\n, \r, \t, \" and \\) are the same.
cmake_minimum_required(VERSION 3.20)

# Texts go through CMake lists, where semicolons and square brackets have
# meanings of their own: both sides are read with these stand-ins.
function(read_flat file var)
  file(READ "${file}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open-bracket>" text "${text}")
  string(REPLACE "]" "<close-bracket>" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# The English texts of the translation file, by number.
read_flat("${TRANSLATION}" translation)
string(REPLACE "\r" "" translation "${translation}")
string(REPLACE "\n" ";" lines "${translation}")
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*standard[ \t]+([0-9]+)[ \t]*$")
    set(current "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*(text|leave-out|language)[ \t]")
    set(current "")
  elseif(NOT current STREQUAL "" AND line MATCHES "^[ \t]*en[ \t]+\"(.*)\"[ \t]*$")
    set(english_${current} "${CMAKE_MATCH_1}")
  endif()
endforeach()

file(GLOB sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(errors "")
set(checked 0)
foreach(source IN LISTS sources)
  read_flat("${source}" text)
  get_filename_component(name "${source}" NAME)
  string(REGEX MATCHALL "StdText\\([ \t\r\n]*[0-9]+[ \t\r\n]*,[ \t\r\n]*\"([^\"\\\\]|\\\\.)*\"" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX MATCH "\\(([ \t\r\n]*)([0-9]+)[ \t\r\n]*,[ \t\r\n]*\"(.*)\"$" parts "${call}")
    set(n "${CMAKE_MATCH_2}")
    set(literal "${CMAKE_MATCH_3}")
    math(EXPR checked "${checked} + 1")
    if(DEFINED seen_${n} AND NOT seen_${n} STREQUAL literal)
      string(APPEND errors "\n  ${name}: StdText(${n}, \"${literal}\"), but ${seen_from_${n}} says \"${seen_${n}}\"")
    endif()
    set(seen_${n} "${literal}")
    set(seen_from_${n} "${name}")
    if(NOT DEFINED english_${n})
      string(APPEND errors "\n  ${name}: StdText(${n}, \"${literal}\") has no \"standard ${n}\" in ${TRANSLATION}")
    elseif(NOT english_${n} STREQUAL literal)
      string(APPEND errors "\n  ${name}: StdText(${n}, \"${literal}\"), but the translation file's standard ${n} was made for \"${english_${n}}\"")
    endif()
  endforeach()
endforeach()

if(errors)
  message(FATAL_ERROR "Standard strings out of step with their translations:${errors}")
endif()
file(WRITE "${STAMP}" "${checked} standard-string calls checked\n")
