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
  cmake_parse_arguments(ARG "" "AREA" "DIRS;DEPS;PACKAGES;TEST_LIBS" ${ARGN})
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
  if(ORVEX_BUILD_TESTS AND tests AND ARG_AREA)
    list(SORT tests)
    set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_AREAS ${ARG_AREA})
    set_property(GLOBAL APPEND PROPERTY ORVEX_TESTS_${ARG_AREA} ${tests})
    set_property(GLOBAL APPEND PROPERTY ORVEX_TESTLIBS_${ARG_AREA} ${name} ${ARG_TEST_LIBS})
  endif()
endfunction()

# A fuzz target: <Stem>Fuzz.cpp defines LLVMFuzzerTestOneInput and links the library it sits
# in. Its seed corpus is every *Corpus directory under Testing/ beside it. The list of
# targets and corpora goes to <build>/fuzz-targets.txt for scripts/test.sh.
function(orvex_fuzz_target library file)
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(dir ${file} DIRECTORY)
  add_executable(${stem} ${file})
  target_link_libraries(${stem} PRIVATE ${library})
  target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
  file(GLOB corpora LIST_DIRECTORIES true ${dir}/Testing/*Corpus)
  string(REPLACE ";" " " corpora "${corpora}")
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt "${CMAKE_CURRENT_BINARY_DIR}/${stem} ${corpora}\n")
endfunction()

function(orvex_jumbo target)
  if(ORVEX_JUMBO)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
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

# Called once at the end of the top-level CMakeLists: one test program per area.
function(orvex_finish_test_programs)
  if(NOT ORVEX_BUILD_TESTS)
    return()
  endif()
  get_property(areas GLOBAL PROPERTY ORVEX_TEST_AREAS)
  if(areas)
    list(REMOVE_DUPLICATES areas)
  endif()
  foreach(area IN LISTS areas)
    get_property(tests GLOBAL PROPERTY ORVEX_TESTS_${area})
    get_property(libs GLOBAL PROPERTY ORVEX_TESTLIBS_${area})
    orvex_executable(${area} SOURCES ${tests} LIBS ${libs} OrvexTestMain)
    gtest_discover_tests(${area} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS ${area})
  endforeach()
endfunction()
