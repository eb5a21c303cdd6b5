# mr_module(NAME
#   DIR  <source folder, relative to the top>
#   DEPS <other mr modules> LIBS <outside libraries> INCLUDES <outside include dirs>
#   EXCLUDE <sub-folders of DIR that are modules of their own>)
#
# One static library per subsystem folder, with its tests (tests/<DIR>/*_test.cpp, one GoogleTest
# binary) and benchmarks (bench/<DIR>/*_bench.cpp, one Google Benchmark binary). Files are globbed,
# so adding a source file needs no edit here.
function(mr_module NAME)
  cmake_parse_arguments(M "" "DIR" "DEPS;LIBS;INCLUDES;TEST_LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/${M_DIR}/*.cpp" "${CMAKE_SOURCE_DIR}/${M_DIR}/*.h")
  foreach(sub ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${M_DIR}/${sub}/")
  endforeach()
  if(NOT srcs)
    return()  # a folder not written yet
  endif()
  add_library(mr_${NAME} STATIC ${srcs})
  target_include_directories(mr_${NAME} PUBLIC "${CMAKE_SOURCE_DIR}" ${M_INCLUDES})
  list(TRANSFORM M_DEPS PREPEND mr_ OUTPUT_VARIABLE dep_targets)
  target_link_libraries(mr_${NAME} PUBLIC ${dep_targets} ${M_LIBS})
  target_compile_definitions(mr_${NAME} PUBLIC MR_CONTENT_DIR="${MR_CONTENT_DIR}")

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${M_DIR}/*.cpp")
  foreach(sub ${M_EXCLUDE})
    list(FILTER tests EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/tests/${M_DIR}/${sub}/")
  endforeach()
  if(tests)
    add_executable(${NAME}_tests ${tests})
    target_link_libraries(${NAME}_tests PRIVATE mr_${NAME} ${M_TEST_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${NAME}_tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    target_compile_definitions(${NAME}_tests PRIVATE MR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${NAME}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT "${MR_TEST_ENVIRONMENT}")
  endif()

  if(MR_BENCH)
    file(GLOB_RECURSE benches CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/bench/${M_DIR}/*.cpp")
    foreach(sub ${M_EXCLUDE})
      list(FILTER benches EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/bench/${M_DIR}/${sub}/")
    endforeach()
    if(benches)
      add_executable(${NAME}_bench ${benches})
      target_link_libraries(${NAME}_bench PRIVATE mr_${NAME} benchmark::benchmark benchmark::benchmark_main)
      set_target_properties(${NAME}_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
    endif()
  endif()
endfunction()
