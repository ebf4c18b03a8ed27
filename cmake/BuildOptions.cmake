# Build options that check the code rather than change it. Each applies to every target.

option(TARVENIX_WERROR "Treat compiler warnings as errors" OFF)
set(TARVENIX_SANITIZE "" CACHE STRING
    "Sanitizers for every target, as -fsanitize takes them: address,undefined or thread")
option(TARVENIX_COVERAGE "Instrument for line coverage (gcov data, read with gcovr or llvm-cov)" OFF)
option(TARVENIX_FUZZ "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)
option(TARVENIX_CCACHE "Compile through ccache when it is installed" OFF)

if(TARVENIX_CCACHE)
  find_program(TARVENIX_CCACHE_PROGRAM ccache)
  if(TARVENIX_CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARVENIX_CCACHE_PROGRAM})
  else()
    message(WARNING "TARVENIX_CCACHE: no ccache found; compiling without it")
  endif()
endif()

if(TARVENIX_WERROR)
  add_compile_options(-Werror)
endif()

if(TARVENIX_SANITIZE)
  if(TARVENIX_SANITIZE MATCHES "thread" AND TARVENIX_SANITIZE MATCHES "address")
    message(FATAL_ERROR "TARVENIX_SANITIZE: thread and address cannot be combined")
  endif()
  # A report ends the process, so a test that provokes one fails instead of printing and passing.
  add_compile_options(-fsanitize=${TARVENIX_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TARVENIX_SANITIZE})
endif()

if(TARVENIX_COVERAGE)
  add_compile_options(--coverage -O0)
  add_link_options(--coverage)
endif()

if(TARVENIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TARVENIX_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Coverage feedback for libFuzzer in everything the targets reach; only the targets themselves
  # link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
