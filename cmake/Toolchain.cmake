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
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # 16-byte compare-and-swap for the lock-free containers.
  add_compile_options(-mcx16)
endif()

if(ORVEX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ORVEX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVEX_SANITIZE STREQUAL "fuzzer")
  # Libraries get coverage instrumentation; each fuzz target links the fuzzer driver itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT ORVEX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVEX_SANITIZE must be '', 'thread', 'address' or 'fuzzer'")
endif()

# The test build: cheap to compile, still fast enough to run.
set(CMAKE_CXX_FLAGS_ORVEXTEST "-O1 -g1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_ORVEXTEST "-O1 -g1" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_ORVEXTEST "" CACHE STRING "" FORCE)
