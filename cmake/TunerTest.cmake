# tuner_add_test(NAME SOURCES a.cpp b.cpp LIBS core vcl [TIMEOUT s] [GUI] [AUDIO]
#                [DRIVER script [DRIVER_ARGS ...]])
# Builds one GoogleTest executable into build/bin and registers it with ctest;
# ctest runs it under Wine through the cross-compiling emulator. Every test
# has a timeout so that nothing hangs. GUI marks tests that need the X display.
# AUDIO marks tests that play and record through the run's private sound
# server (PULSE_SERVER, started by test.sh and scripts/ctest.sh); every other
# test is pointed at no server, so that it sees a machine without a sound
# device whether or not a server runs. DRIVER runs the program through a
# bash script (its DRIVER_ARGS, then the program and its arguments), which
# starts Wine itself; its exit status 77 marks the test skipped.
function(tuner_add_test name)
  cmake_parse_arguments(T "GUI;AUDIO" "TIMEOUT;DRIVER" "SOURCES;LIBS;DRIVER_ARGS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gtest)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(T_DRIVER)
    add_test(NAME ${name} COMMAND bash ${T_DRIVER} ${T_DRIVER_ARGS} $<TARGET_FILE:${name}> --gtest_color=no)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  endif()
  set(labels unit)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}"
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # Windows on the one shared display take focus: run those tests one at a time.
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui RESOURCE_LOCK display)
  endif()
  if(T_AUDIO)
    # Everything played goes to the one null sink and every recording hears
    # it, and a stream starved of the processor leaves gaps in the sound:
    # sound tests run alone.
    set_tests_properties(${name} PROPERTIES LABELS audio RUN_SERIAL TRUE)
  else()
    set_tests_properties(${name} PROPERTIES
                         ENVIRONMENT "PULSE_SERVER=unix:${CMAKE_BINARY_DIR}/no-sound-server")
  endif()
endfunction()
