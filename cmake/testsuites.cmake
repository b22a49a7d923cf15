# Run by CMake after a test program links (cmake -P): lists the program's
# suites and writes the CTest file that runs each of them, one process a suite.
#   PROGRAM  the test program        NAME  its target's name
#   DIR      where it runs           COST  the program's own cost
#   OUT      the file to write
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    WORKING_DIRECTORY "${DIR}" TIMEOUT 60
    RESULT_VARIABLE result OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "${NAME} could not list its tests (${result}):\n${listing}${errors}")
endif()
# A suite's line starts in the first column ("Suite." or "Prefix/Suite/0.",
# maybe followed by a comment); its tests follow, indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND suites)
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
set(text "")
foreach(suite IN LISTS suites)
  set(count ${count_${suite}})
  # Larger suites start first, and a suite may take its tests' time, within bounds.
  math(EXPR cost "${COST} + ${count}")
  math(EXPR timeout "300 + 20 * ${count}")
  if(timeout GREATER 1500)
    set(timeout 1500)
  endif()
  string(APPEND text
      "add_test([==[${NAME}:${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([==[${NAME}:${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==]"
      " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${timeout} COST ${cost} LABELS ${NAME})\n")
endforeach()
file(WRITE "${OUT}" "${text}")
