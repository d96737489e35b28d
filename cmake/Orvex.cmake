# orvex_library: the one way a subsystem library is made.
#
#   orvex_library(<Name>
#     AREA <TestProgram>          # test program its <Name>Tests.cpp files join (RuntimeTests, ...)
#     DIRS <dir> [<dir> ...]      # source directories, relative to the calling directory (default .)
#     DEPS <lib> [<lib> ...]      # the libraries below it that it may use
#     PACKAGES <imported> ...     # external imported targets (find_package / pkg-config)
#     TEST_LIBS <lib> ...)        # extra libraries only its tests link
#
# Sources are every *.cpp / *.c in DIRS except *Tests.cpp and *Fuzz.cpp. Tests are every
# *Tests.cpp in DIRS; they are linked into one program per AREA, registered with CTest.
# Includes are always written from the source root ("Runtime/Core/Logging.h").

define_property(GLOBAL PROPERTY ORVEX_TEST_AREAS BRIEF_DOCS "test programs" FULL_DOCS "test programs")

function(orvex_library name)
  cmake_parse_arguments(ARG "" "AREA" "DIRS;DEPS;PACKAGES;TEST_LIBS;TESTS_APART" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  set(tests)
  set(fuzzers)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f IN LISTS found)
      if(f MATCHES "Tests\\.cpp$")
        list(APPEND tests ${f})
      elseif(f MATCHES "Fuzz\\.cpp$")
        list(APPEND fuzzers ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  if(sources)
    list(SORT sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PACKAGES})
    orvex_jumbo(${name})
  else()
    # A header-only library (or one whose sources are not written yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PACKAGES})
  endif()
  if(ORVEX_FUZZ)
    foreach(f IN LISTS fuzzers)
      orvex_fuzz_target(${name} ${f})
    endforeach()
  endif()
  if(tests AND ARG_AREA)
    list(SORT tests)
    # TESTS_APART <regex> <program>: the test files whose names match make a test program of
    # their own, linking the same libraries. A group of long tests that would hold one program's
    # one process far past every other is run beside the rest instead (docs/ci-costs.md).
    set(apart)
    if(ARG_TESTS_APART)
      list(GET ARG_TESTS_APART 0 apart_pattern)
      list(GET ARG_TESTS_APART 1 apart_area)
      foreach(f IN LISTS tests)
        get_filename_component(file_name "${f}" NAME)
        if(file_name MATCHES "${apart_pattern}")
          list(APPEND apart ${f})
        endif()
      endforeach()
      if(apart)
        list(REMOVE_ITEM tests ${apart})
      endif()
    endif()
    if(tests)
      orvex_add_tests(AREA ${ARG_AREA} FILES ${tests} LIBS ${name} ${ARG_TEST_LIBS})
    endif()
    if(apart)
      orvex_add_tests(AREA ${apart_area} FILES ${apart} LIBS ${name} ${ARG_TEST_LIBS})
    endif()
  endif()
endfunction()

# orvex_add_tests(AREA <TestProgram> FILES <file> ... LIBS <lib> ...): test files that join the
# area's test program and the libraries they link (orvex_library calls it for its *Tests.cpp;
# a library made otherwise calls it itself).
function(orvex_add_tests)
  cmake_parse_arguments(ARG "" "AREA" "FILES;LIBS" ${ARGN})
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_AREAS ${ARG_AREA})
  set_property(GLOBAL APPEND PROPERTY ORVEX_TESTS_${ARG_AREA} ${ARG_FILES})
  set_property(GLOBAL APPEND PROPERTY ORVEX_TESTLIBS_${ARG_AREA} ${ARG_LIBS})
  # What each test file links, for a build of selected tests (ORVEX_TEST_SELECTION).
  foreach(f IN LISTS ARG_FILES)
    string(MAKE_C_IDENTIFIER "${f}" key)
    set_property(GLOBAL PROPERTY ORVEX_TESTFILELIBS_${key} ${ARG_LIBS})
  endforeach()
endfunction()

# A fuzz target: <Stem>Fuzz.cpp defines LLVMFuzzerTestOneInput (and, if it needs one,
# LLVMFuzzerInitialize) for the library it sits in. Its seed corpus is every *Corpus directory
# under Testing/ beside it. The list of targets and corpora goes to <build>/fuzz-targets.txt for
# scripts/test.sh. The targets are linked together into one program, OrvexFuzz
# (orvex_finish_fuzz_program): each on its own held a copy of every library it linked, and the
# ninety-four of them filled a CI machine's disk (docs/ci-costs.md).
function(orvex_fuzz_target library file)
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(dir ${file} DIRECTORY)
  set_property(GLOBAL APPEND PROPERTY ORVEX_FUZZ_FILES ${file})
  set_property(GLOBAL APPEND PROPERTY ORVEX_FUZZ_LIBS ${library})
  set_property(GLOBAL APPEND PROPERTY ORVEX_FUZZ_LINKS "${CMAKE_CURRENT_BINARY_DIR}/${stem}")
  file(GLOB corpora LIST_DIRECTORIES true ${dir}/Testing/*Corpus)
  # One line per target and no trailing blank: xargs -L joins a line that ends in a blank to
  # the next one, which would hand the next target to this one as a corpus.
  set(line "${CMAKE_CURRENT_BINARY_DIR}/${stem}")
  if(corpora)
    string(REPLACE ";" " " corpora "${corpora}")
    string(APPEND line " ${corpora}")
  endif()
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt "${line}\n")
endfunction()

# orvex_fuzz_links(<lib> ...): libraries a folder's fuzz targets need beyond their own library.
function(orvex_fuzz_links)
  set_property(GLOBAL APPEND PROPERTY ORVEX_FUZZ_EXTRA_LIBS ${ARGN})
endfunction()

# The one fuzz program: every target's file compiled on its own (its entry points renamed after
# the target), a table of the targets (fuzz-targets.cpp, written here) and the driver
# (scripts/fuzz-driver.cpp), which runs the target named by the name the program was started
# under. Each target's old path is a symbolic link to the program, so a target runs as before:
# build/asan/Game/TablesFuzz <flags> <corpus>.
function(orvex_finish_fuzz_program)
  get_property(files GLOBAL PROPERTY ORVEX_FUZZ_FILES)
  if(NOT ORVEX_FUZZ OR NOT files)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY ORVEX_FUZZ_LIBS)
  get_property(links GLOBAL PROPERTY ORVEX_FUZZ_LINKS)
  get_property(extra GLOBAL PROPERTY ORVEX_FUZZ_EXTRA_LIBS)
  list(APPEND libs ${extra})
  list(REMOVE_DUPLICATES libs)
  set(declarations "")
  set(rows "")
  set(symlinks "")
  foreach(file link IN ZIP_LISTS files links)
    get_filename_component(stem ${file} NAME_WE)
    # Both entry points are renamed in every file; the set-up one is declared weak, so a target
    # without it leaves its table entry null and the table need not know which targets have one.
    set(defines LLVMFuzzerTestOneInput=OrvexFuzzTest_${stem} LLVMFuzzerInitialize=OrvexFuzzInit_${stem})
    string(APPEND declarations "extern \"C\" int OrvexFuzzTest_${stem}(const uint8_t*, size_t);\n")
    string(APPEND declarations "extern \"C\" __attribute__((weak)) int OrvexFuzzInit_${stem}(int*, char***);\n")
    string(APPEND rows "    {\"${stem}\", OrvexFuzzTest_${stem}, OrvexFuzzInit_${stem}},\n")
    set_source_files_properties(${file} PROPERTIES COMPILE_DEFINITIONS "${defines}")
    list(APPEND symlinks COMMAND ${CMAKE_COMMAND} -E rm -f ${link}
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:OrvexFuzz> ${link})
  endforeach()
  set(table ${PROJECT_BINARY_DIR}/fuzz-targets.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT "// Written by cmake/Orvex.cmake: the fuzz targets OrvexFuzz holds.
#include <cstddef>
#include <cstdint>

#include \"scripts/fuzz-driver.h\"

${declarations}
const orvexfuzz::Target orvexfuzz::kTargets[] = {
${rows}};
const size_t orvexfuzz::kTargetCount = sizeof(orvexfuzz::kTargets) / sizeof(orvexfuzz::kTargets[0]);
" @ONLY)
  # The targets' files must stay the program's own sources, compiled here, never taken from a
  # library: each weak set-up entry the table declares resolves to the target's definition only
  # when that file is one of the program's objects (a weak reference does not pull a member out
  # of an archive), so from a library every set-up entry would be left null.
  add_executable(OrvexFuzz ${files} ${table} ${PROJECT_SOURCE_DIR}/scripts/fuzz-driver.cpp)
  # Each target's file is a program's whole source on its own: batched together, their
  # file-local names would meet.
  set_target_properties(OrvexFuzz PROPERTIES UNITY_BUILD OFF)
  target_include_directories(OrvexFuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(OrvexFuzz PRIVATE ${libs})
  target_link_options(OrvexFuzz PRIVATE -fsanitize=fuzzer)
  # Several targets reach the script side's natives through function pointers of its own types
  # and run coroutines in their own code, which clang's function-type check cannot take (as in
  # the script API's and the game's libraries); the libraries keep their own flags.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(OrvexFuzz PRIVATE -fno-sanitize=function)
  endif()
  add_custom_command(TARGET OrvexFuzz POST_BUILD ${symlinks} VERBATIM)
endfunction()

# Jumbo batches: a target's sources, in their order, are cut into batches before each file
# whose path (from the source root) hashes to a multiple of the batch size given (the libraries'
# ORVEX_JUMBO_BATCH, the test programs' twice that), so a batch holds that many files on average
# (at least a quarter of that and at most twice). Files already given a batch keep it. Where a cut
# falls depends only on the file there, not on how many files come before it: a file added to
# a target, or taken out, changes its own batch (rarely the next one), and files that never met
# in one batch do not meet because files elsewhere came or went. With batches of fixed size,
# every file added shifted every later batch, and each merge of several branches put files of
# different areas side by side for the first time (docs/ci-costs.md says what that costs and
# the rule that keeps a file's names to itself).
function(orvex_unity_groups batchSize)
  math(EXPR least "${batchSize} / 4")
  math(EXPR most "${batchSize} * 2")
  set(size 0)
  set(batch 0)
  foreach(f IN LISTS ARGN)
    get_source_file_property(group "${f}" UNITY_GROUP)
    if(group)
      continue()
    endif()
    get_filename_component(path "${f}" ABSOLUTE)
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
    string(MD5 hash "${path}")
    string(SUBSTRING "${hash}" 24 8 tail)
    math(EXPR cut "0x${tail} % ${batchSize}")
    if(size GREATER_EQUAL most OR (size GREATER_EQUAL least AND cut EQUAL 0))
      math(EXPR batch "${batch} + 1")
      set(size 0)
    endif()
    set_source_files_properties("${f}" PROPERTIES UNITY_GROUP "batch${batch}")
    math(EXPR size "${size} + 1")
  endforeach()
endfunction()

function(orvex_jumbo target)
  if(ORVEX_JUMBO)
    get_target_property(sources ${target} SOURCES)
    orvex_unity_groups(${ORVEX_JUMBO_BATCH} ${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
endfunction()

# orvex_executable: a program of the engine. Global new/delete are routed through the memory
# manager in every program, so the object file that defines them is linked in explicitly.
function(orvex_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE OrvexNewDelete ${ARG_LIBS})
  orvex_jumbo(${name})
endfunction()

# A build of selected tests: ORVEX_TEST_SELECTION names a file of test-name patterns (CTest
# regular expressions, one per line, as scripts/thread-tests.txt). Each test program then
# holds only the test files that define a test whose "Suite.Name" matches one of them, and
# those that define or register test classes (which other test files use), and links only
# the libraries of those files, so the build compiles only what they need. The run still
# selects the tests with the same patterns (ctest -R).
function(orvex_selected_test_files out_tests out_libs tests pattern)
  set(kept)
  set(libs)
  set(selected OFF)
  foreach(f IN LISTS tests)
    file(READ ${f} content)
    # A file that defines or registers test classes stays: other test files use them.
    set(keep OFF)
    if(content MATCHES "ORVEX_TEST_CLASS_REGISTRATION\\(|ORVEX_DEFINE_OBJECT_CLASS\\(")
      set(keep ON)
    else()
      string(REGEX MATCHALL "TEST[A-Z_]*\\([ \t\r\n]*[A-Za-z0-9_]+[ \t\r\n]*,[ \t\r\n]*[A-Za-z0-9_]+" macros "${content}")
      foreach(m IN LISTS macros)
        string(REGEX REPLACE "^TEST[A-Z_]*\\([ \t\r\n]*([A-Za-z0-9_]+)[ \t\r\n]*,[ \t\r\n]*([A-Za-z0-9_]+)$" "\\1.\\2" full "${m}")
        if(full MATCHES "${pattern}")
          set(keep ON)
          set(selected ON)
          break()
        endif()
      endforeach()
    endif()
    if(keep)
      list(APPEND kept ${f})
      string(MAKE_C_IDENTIFIER "${f}" key)
      get_property(fileLibs GLOBAL PROPERTY ORVEX_TESTFILELIBS_${key})
      list(APPEND libs ${fileLibs})
    endif()
  endforeach()
  if(libs)
    list(REMOVE_DUPLICATES libs)
  endif()
  # Files of test classes serve the selected tests only: a program with no selected test is
  # not built at all (UITests has none, yet defines test classes).
  if(NOT selected)
    set(kept)
    set(libs)
  endif()
  set(${out_tests} ${kept} PARENT_SCOPE)
  set(${out_libs} ${libs} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists: one test program per area, and the
# target OrvexTestPrograms that builds them all.
function(orvex_finish_test_programs)
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  get_property(areas GLOBAL PROPERTY ORVEX_TEST_AREAS)
  if(areas)
    list(REMOVE_DUPLICATES areas)
  endif()
  set(pattern)
  if(ORVEX_TEST_SELECTION)
    file(STRINGS ${ORVEX_TEST_SELECTION} lines REGEX "^[ \t]*[^# \t]")
    list(TRANSFORM lines STRIP)
    list(JOIN lines "|" pattern)
  endif()
  add_custom_target(OrvexTestPrograms)
  foreach(area IN LISTS areas)
    get_property(tests GLOBAL PROPERTY ORVEX_TESTS_${area})
    get_property(libs GLOBAL PROPERTY ORVEX_TESTLIBS_${area})
    # The test programs' batches are twice the libraries': test code is compiled at -O0 and its
    # time is in the headers, which a batch parses once for all its files, so batches of 64 cut
    # the test programs' compile by about a seventh; a library's time is in generating code,
    # which larger batches do not share, so the libraries keep ORVEX_JUMBO_BATCH and the fewer
    # neighbours it gives (docs/ci-costs.md). The batches are cut here, from the whole program's
    # list, before any selection; orvex_executable keeps them.
    math(EXPR testBatch "${ORVEX_JUMBO_BATCH} * 2")
    orvex_unity_groups(${testBatch} ${tests})
    if(pattern)
      # Each kept file stays in the jumbo batch it has in the whole program (a group of the
      # files kept from that batch): new neighbours could clash where the whole build does not.
      orvex_selected_test_files(tests libs "${tests}" "${pattern}")
      if(NOT tests)
        continue()
      endif()
    endif()
    orvex_executable(${area} SOURCES ${tests} LIBS ${libs} OrvexTestMain)
    # Test code itself is compiled without optimisation in the test build: the libraries it
    # tests keep theirs (-Og or -O1, cmake/Toolchain.cmake), and -O0 makes the test programs two
    # to three times cheaper to compile (docs/ci-costs.md).
    target_compile_options(${area} PRIVATE $<$<CONFIG:OrvexTest>:-O0>)
    if(ORVEX_FUZZ)
      # The fuzz targets link only the libraries: the test programs need no fuzzer coverage.
      target_compile_options(${area} PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
    if(ORVEX_SANITIZE STREQUAL "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # clang 14 cannot assemble its function-type check for the tests' coroutines ("Cannot
      # represent a difference across sections"); GCC's UBSan has no such check either.
      target_compile_options(${area} PRIVATE -fno-sanitize=function)
    endif()
    add_dependencies(OrvexTestPrograms ${area})
    # A program added later stands on more of the engine and runs it further (content builds,
    # whole Player runs): on a fresh machine, with no timings from an earlier run, CTest starts
    # its entries first, so that the longest do not end up running alone at the end.
    list(FIND areas ${area} rank)
    orvex_discover_tests(${area} ${rank})
  endforeach()
endfunction()

# CTest's entries for a test program, made when CTest starts from the program's own list of
# tests (cmake/OrvexTestDiscovery.cmake): each entry runs about ORVEX_TESTS_PER_ENTRY tests of
# whole suites, each test in a process of its own, forked from the program once it is set up;
# a program in ORVEX_ONE_PROCESS_PROGRAMS gets one entry that runs it whole in one process,
# shuffled.
# A build of selected tests (ORVEX_TEST_SELECTION) gets entries for the selected tests only.
function(orvex_discover_tests program cost)
  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${program}-entries.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}-include.cmake")
  set(script "${PROJECT_SOURCE_DIR}/cmake/OrvexTestDiscovery.cmake")
  set(selection "${ORVEX_TEST_SELECTION}")
  set(one_process FALSE)
  if(program IN_LIST ORVEX_ONE_PROCESS_PROGRAMS)
    set(one_process TRUE)
  endif()
  set(stale "NOT EXISTS \"${entries}\" OR \"${script}\" IS_NEWER_THAN \"${entries}\"")
  if(selection)
    string(APPEND stale " OR \"${selection}\" IS_NEWER_THAN \"${entries}\"")
  endif()
  # A change of the entries' kind (ORVEX_ONE_PROCESS_PROGRAMS) rewrites this include file.
  string(APPEND stale " OR \"${include_file}\" IS_NEWER_THAN \"${entries}\"")
  set(content [==[
set(executable "$<TARGET_FILE:@program@>")
if(NOT EXISTS "${executable}")
  add_test(@program@_NOT_BUILT @program@_NOT_BUILT)
elseif(@stale@ OR "${executable}" IS_NEWER_THAN "@entries@")
  set(PROGRAM "@program@")
  set(EXECUTABLE "${executable}")
  set(WORKING_DIRECTORY "@CMAKE_CURRENT_BINARY_DIR@")
  set(CTEST_FILE "@entries@")
  set(SELECTION "@selection@")
  set(TESTS_PER_ENTRY @ORVEX_TESTS_PER_ENTRY@)
  set(ONE_PROCESS @one_process@)
  set(TIME_LIMIT 300)
  set(COST @cost@)
  include("@script@")
endif()
if(EXISTS "${executable}")
  include("@entries@")
endif()
]==])
  string(CONFIGURE "${content}" content @ONLY)
  file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
