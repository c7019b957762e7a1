# add_fuzz_target(NAME SOURCES src... LIBS lib... CORPUS dir)
#   With TB_FUZZ=ON (clang): a libFuzzer binary NAME.
#   Otherwise: NAME replays every file of the seed corpus once, as a test.
function(add_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(TB_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME ${name}_corpus COMMAND ${name} ${F_CORPUS})
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# add_bench(NAME SOURCES src... LIBS lib...): a benchmark program, run by
# `make bench`, never by ctest. tests/bench is read only with TB_BENCHMARKS.
function(add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY TB_BENCHES ${name})
endfunction()
