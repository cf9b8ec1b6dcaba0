include(${CMAKE_CURRENT_LIST_DIR}/OmrAutogen.cmake)

# omr_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [STANDALONE])
# One Qt Test executable, registered with CTest and run without a display.
# STANDALONE leaves out the shared test support (and the libraries it pulls
# in), for a test that the sanitizer build compiles on its own.
set(OMR_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's python3 with xlrd, openpyxl, olefile, dbfread")

function(omr_add_test name)
  cmake_parse_arguments(T "STANDALONE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(NOT T_STANDALONE)
    target_link_libraries(${name} PRIVATE test_support)
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;OMR_SOURCE_DIR=${CMAKE_SOURCE_DIR};OMR_BINARY_DIR=${CMAKE_BINARY_DIR};OMR_PYTHON=${OMR_PYTHON}"
    TIMEOUT 600)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# omr_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>]): built only with
# OMR_FUZZ and clang; a short smoke run over its seed folder (if any) under CTest.
function(omr_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT OMR_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(F_CORPUS)
    add_test(NAME ${name}_smoke COMMAND ${name} -runs=2000 -max_len=65536 ${F_CORPUS})
  else()
    add_test(NAME ${name}_smoke COMMAND ${name} -runs=2000 -max_len=65536)
  endif()
  set_tests_properties(${name}_smoke PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
