# Warnings as errors on our own code; sanitizers on request.
add_library(bw_compile_options INTERFACE)
target_compile_options(bw_compile_options INTERFACE -Wall -Wextra -Werror)
target_compile_definitions(bw_compile_options INTERFACE
  QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
if(BW_SANITIZE)
  target_compile_options(bw_compile_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(bw_compile_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds a Qt Test executable as one CTest test. Usage:
#   bw_add_test(NAME source.cpp... LIBS lib... [LABELS l...])
function(bw_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bw_compile_options Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Adds a Qt Test executable as one CTest test that runs on an X server of its
# own with a window manager (scripts/lib/with-x11.sh: Xvfb and openbox), for
# tests where focus, stacking or placement matter. Usage as bw_add_test.
function(bw_add_x11_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bw_compile_options Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/with-x11.sh $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS "x11;${T_LABELS}")
endfunction()
