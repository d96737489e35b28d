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
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f IN LISTS found)
      if(f MATCHES "Tests\\.cpp$")
        list(APPEND tests ${f})
      elseif(NOT f MATCHES "Fuzz\\.cpp$")
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  if(sources)
    list(SORT sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_PACKAGES})
    orvex_unity(${name})
  else()
    # A header-only library (or one whose sources are not written yet).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PACKAGES})
  endif()
  if(ORVEX_BUILD_TESTS AND tests AND ARG_AREA)
    list(SORT tests)
    set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_AREAS ${ARG_AREA})
    set_property(GLOBAL APPEND PROPERTY ORVEX_TESTS_${ARG_AREA} ${tests})
    set_property(GLOBAL APPEND PROPERTY ORVEX_TESTLIBS_${ARG_AREA} ${name} ${ARG_TEST_LIBS})
  endif()
endfunction()

function(orvex_unity target)
  if(ORVEX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# orvex_executable: a program of the engine. Global new/delete are routed through the memory
# manager in every program, so the object file that defines them is linked in explicitly.
function(orvex_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE OrvexNewDelete ${ARG_LIBS})
  orvex_unity(${name})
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
