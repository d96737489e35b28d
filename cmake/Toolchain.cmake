# Compiler launcher, linker and sanitizer choices for the whole build.
find_program(ORVEX_CCACHE ccache)
if(ORVEX_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ORVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORVEX_CCACHE})
endif()

find_program(ORVEX_MOLD mold)
find_program(ORVEX_LLD ld.lld)
if(ORVEX_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(ORVEX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

add_compile_options(-Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12's optimiser reports overlapping copies inside std::basic_string's own replace and
  # insert (sizes near 2^63 on paths that cannot run) wherever a string is spliced; GCC 13 no
  # longer does. The reports are about the standard library's code, not ours, and come only from
  # the optimised builds (the test build's -Og makes none).
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Wno-restrict>)
endif()
# Warnings as errors for the project's own code (the packages' headers come in as system headers,
# whose warnings the compilers keep quiet). Off until every CI build is shown free of warnings
# (docs/compiler-warnings.md).
option(ORVEX_WERROR "Treat compiler warnings as errors" OFF)
if(ORVEX_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # 16-byte compare-and-swap for the lock-free containers.
  add_compile_options(-mcx16)
endif()

if(ORVEX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC says once per file that the sanitizer does not model standalone fences; the few the
    # engine has (the skinning and device hand-offs) are kept, and the thread tests pass with
    # them, so the note is left out of the build's output.
    add_compile_options(-Wno-tsan)
  endif()
elseif(ORVEX_SANITIZE STREQUAL "address")
  # UBSan checks recover (compiled so, which lets scripts/ubsan-suppressions.txt pass the reports
  # that are not ours); the test runs and the fuzz runs make every other report fatal with
  # UBSAN_OPTIONS=halt_on_error=1 (scripts/test.sh, scripts/fuzz-run.sh).
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # This build links well over a hundred programs (tests, fuzz targets, benchmarks), each with
  # every library it needs, and a CI machine's disk can be small: a position-dependent program
  # carries no table of relative relocations (a fifth of a program here), and compressed debug
  # sections keep the line tables the reports print at a third of their size. Together they
  # make the build folder a third smaller (docs/ci-costs.md).
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie> LINKER:--compress-debug-sections=zlib)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang compiles every function's stack-use-after-return check by default but runs it only
    # when ASAN_OPTIONS asks (detect_stack_use_after_return=1), which no run does: the unused
    # check is 4-6% of an optimised library batch's compile (docs/ci-costs.md).
    add_compile_options(-fsanitize-address-use-after-return=never)
  endif()
  if(ORVEX_FUZZ)
    # One build for the tests and the fuzz targets: every library gets the fuzzer's coverage
    # instrumentation; the fuzz program links the fuzzer driver (orvex_finish_fuzz_program).
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      message(FATAL_ERROR "ORVEX_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
elseif(NOT ORVEX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVEX_SANITIZE must be '', 'thread' or 'address'")
endif()

# The test build: cheap to compile, still fast enough to run. The GCC builds (plain and
# ThreadSanitizer) use -Og, which compiles their libraries a fifth to a quarter faster than -O1;
# the plain tests run as fast, the thread tests take a fifth more CPU, much less than the build
# saves. The clang AddressSanitizer build keeps -O1 (clang's -Og is its -O1) (docs/ci-costs.md).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ORVEX_SANITIZE STREQUAL "address")
  set(orvex_test_optimisation "-Og")
else()
  set(orvex_test_optimisation "-O1")
endif()
set(CMAKE_CXX_FLAGS_ORVEXTEST "${orvex_test_optimisation} -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_ORVEXTEST "${orvex_test_optimisation} -g1" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_ORVEXTEST "" CACHE STRING "" FORCE)
