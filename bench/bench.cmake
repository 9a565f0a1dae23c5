# Benchmarks: each bench/bench_NAME.cpp is a Google Benchmark program. The
# whole-process comparisons are the bench/*.sh scripts (run by hand).
find_package(benchmark REQUIRED)
file(GLOB BATRUN_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
foreach(source ${BATRUN_BENCH_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE batrun_tools batrun_fake batrun_host batrun_core
                        benchmark::benchmark)
endforeach()
