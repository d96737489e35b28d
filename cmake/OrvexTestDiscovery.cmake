# CTest's entries for one test program, made when CTest starts (the program's include file,
# written by orvex_discover_tests in cmake/Orvex.cmake, runs this when the program is newer than
# its entries). Each entry runs a run of whole test suites, about ORVEX_TESTS_PER_ENTRY tests,
# with --orvex_process_per_test: every test still runs in a process of its own, forked from the
# program once it is set up (Runtime/Testing/TestMain.cpp), so the program starts once per entry
# instead of once per test. An entry is named <program>:<first suite>..<last suite>; to run one
# test, run the program with --gtest_filter=Suite.Name.
#
# A program named in ORVEX_ONE_PROCESS_PROGRAMS gets one entry instead, <program>:shuffled,
# that runs all its selected tests in one process in a shuffled order
# (--orvex_one_process --gtest_shuffle): no test passes only because it had a process of its own
# or ran after another. The seed is ORVEX_TEST_SEED when CTest runs, 1 by default; the program
# prints it, and the same seed gives the same order again. The few tests that must have a
# process of their own still get one (Runtime/Testing/TestMain.cpp, docs/ci-costs.md).
#
# Inputs: PROGRAM (its name), ONE_PROCESS (true for a program run so), EXECUTABLE, WORKING_DIRECTORY, CTEST_FILE (written here),
# SELECTION (a file of test-name patterns, CTest regular expressions one a line, or empty: only
# the tests whose "Suite.Name" matches one get entries), TESTS_PER_ENTRY, TIME_LIMIT (seconds a
# test may take), COST (CTest starts entries of higher cost first when it has no timings of its
# own from an earlier run).

execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 300
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}\n${errors}")
endif()

set(pattern "")
if(SELECTION)
  file(STRINGS "${SELECTION}" lines REGEX "^[ \t]*[^# \t]")
  list(TRANSFORM lines STRIP)
  list(JOIN lines "|" pattern)
endif()

# One line per list element: the names never hold ';' or brackets, the parameter comments may.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# Tests grouped by suite, in the program's order: suites holds the suite names, tests_<i> the
# full names of suite i's selected tests.
set(suites)
set(count 0)
set(suite "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^  ")
    string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
    list(LENGTH suites index)
    list(APPEND suites "${suite}")
    set(tests_${index})
  else()
    string(STRIP "${line}" entry)
    string(REGEX REPLACE " +#.*$" "" test "${entry}")
    set(name "${suite}.${test}")
    if(pattern)
      # CTest's -R matched the name with its parameter comment: both are tried.
      if(NOT name MATCHES "${pattern}" AND NOT "${suite}.${entry}" MATCHES "${pattern}")
        continue()
      endif()
    endif()
    list(LENGTH suites index)
    math(EXPR index "${index} - 1")
    list(APPEND tests_${index} "${name}")
  endif()
endforeach()

set(script "")
if(ONE_PROCESS)
  set(all)
  list(LENGTH suites suiteCount)
  if(suiteCount GREATER 0)
    math(EXPR lastIndex "${suiteCount} - 1")
    foreach(index RANGE ${lastIndex})
      list(APPEND all ${tests_${index}})
    endforeach()
  endif()
  list(LENGTH all size)
  if(size GREATER 0)
    set(entry "${PROGRAM}:shuffled")
    set(filter "*")
    if(pattern)
      list(JOIN all ":" filter)
    endif()
    # One process for all: the bound is what the tests had between them in entries of their own.
    math(EXPR timeout "${size} * ${TIME_LIMIT} + 60")
    string(APPEND script "add_test([==[${entry}]==] [==[${EXECUTABLE}]==] --orvex_one_process --gtest_shuffle --orvex_test_time_limit=${TIME_LIMIT} [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${timeout} COST ${COST} LABELS ${PROGRAM})\n")
  endif()
  file(WRITE "${CTEST_FILE}" "${script}")
  return()
endif()

# Whole suites to an entry, until it holds TESTS_PER_ENTRY tests.
set(group)
set(first "")
set(last "")
macro(flush_group)
  list(LENGTH group size)
  if(size GREATER 0)
    if(first STREQUAL last)
      set(entry "${PROGRAM}:${first}")
    else()
      set(entry "${PROGRAM}:${first}..${last}")
    endif()
    list(JOIN group ":" filter)
    math(EXPR timeout "${size} * ${TIME_LIMIT} + 60")
    string(APPEND script "add_test([==[${entry}]==] [==[${EXECUTABLE}]==] --orvex_process_per_test --orvex_test_time_limit=${TIME_LIMIT} [==[--gtest_filter=${filter}]==])\n")
    string(APPEND script "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${timeout} COST ${COST} LABELS ${PROGRAM})\n")
  endif()
  set(group)
  set(first "")
endmacro()
list(LENGTH suites suiteCount)
if(suiteCount GREATER 0)
  math(EXPR lastIndex "${suiteCount} - 1")
  foreach(index RANGE ${lastIndex})
    if(NOT tests_${index})
      continue()
    endif()
    list(GET suites ${index} suite)
    if(first STREQUAL "")
      set(first "${suite}")
    endif()
    set(last "${suite}")
    list(APPEND group ${tests_${index}})
    list(LENGTH group size)
    if(NOT size LESS TESTS_PER_ENTRY)
      flush_group()
    endif()
  endforeach()
  flush_group()
endif()
file(WRITE "${CTEST_FILE}" "${script}")
