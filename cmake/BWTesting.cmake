# Helpers for the tests: one Qt Test executable per unit, registered with CTest.

# Adds a Qt Test executable as one CTest test, linked with the shared test
# support (tests/support). Usage:
#   bw_add_test(NAME source.cpp... LIBS lib... [LABELS l...] [ENVIRONMENT VAR=value...])
function(bw_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bw_compile_options Qt6::Test bwtestsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# Runs a test made by bw_add_test once more, as <name>_<variant>, under other
# environment variables (a foreign time zone, another locale). Usage:
#   bw_add_test_variant(NAME VARIANT ENVIRONMENT VAR=value...)
function(bw_add_test_variant name variant)
  cmake_parse_arguments(V "" "" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name}_${variant} COMMAND ${name})
  set_tests_properties(${name}_${variant} PROPERTIES TIMEOUT 300 ENVIRONMENT "${V_ENVIRONMENT}")
  get_test_property(${name} LABELS labels)
  if(labels)
    set_tests_properties(${name}_${variant} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# A Qt Test executable as one CTest test that scripts/lib/HARNESS runs, with
# the label LABEL besides those given; TIMEOUT and PROCESSORS as CTest's.
# The three functions below are this one with their desktop.
function(bw_add_desktop_test name harness label)
  cmake_parse_arguments(T "" "TIMEOUT;PROCESSORS" "LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE bw_compile_options Qt6::Test bwtestsupport ${T_LIBS})
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/${harness} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} PROCESSORS ${T_PROCESSORS}
    LABELS "${label};${T_LABELS}")
  if(T_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()

# Adds a Qt Test executable as one CTest test that runs on an X server of its
# own with a window manager (scripts/lib/with-x11.sh: Xvfb and openbox), for
# tests where focus, stacking or placement matter. Usage as bw_add_test.
function(bw_add_x11_test name)
  bw_add_desktop_test(${name} with-x11.sh x11 TIMEOUT 300 PROCESSORS 1 ${ARGN})
endfunction()

# Gives test NAME's LeakSanitizer (sanitizer builds) the suppressions in the
# files named, besides those given before: it reads one file, so two or more
# are joined into one in the build tree. Usage:
#   bw_add_leak_suppressions(NAME file...)
function(bw_add_leak_suppressions name)
  get_test_property(${name} BW_LEAK_SUPPRESSIONS files)
  if(NOT files)
    set(files "")
  endif()
  list(APPEND files ${ARGN})
  list(REMOVE_DUPLICATES files)
  set_tests_properties(${name} PROPERTIES BW_LEAK_SUPPRESSIONS "${files}")
  list(LENGTH files count)
  if(count EQUAL 1)
    set(suppressions ${files})
  else()
    set(joined "")
    set(stems "")
    foreach(file IN LISTS files)
      file(READ ${file} lines)
      string(APPEND joined "${lines}")
      get_filename_component(stem ${file} NAME_WE)
      list(APPEND stems ${stem})
    endforeach()
    list(JOIN stems "+" stem)
    set(suppressions ${PROJECT_BINARY_DIR}/tests/lsan/${stem}.supp)
    file(CONFIGURE OUTPUT ${suppressions} CONTENT "${joined}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  endif()
  get_test_property(${name} ENVIRONMENT environment)
  if(NOT environment)
    set(environment "")
  endif()
  list(FILTER environment EXCLUDE REGEX "^LSAN_OPTIONS=")
  list(APPEND environment LSAN_OPTIONS=suppressions=${suppressions})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
endfunction()

# Adds a test that scripts/lib/with-gnome.sh runs on a GNOME Shell desktop of
# its own (headless, Wayland with XWayland), driven through GnomeDesktop
# (tests/support). One desktop per test executable: its cases share it. Label
# `gnome`; the shell takes about two cores while it starts. Its programs run
# on Qt's Wayland platform (the harness lets them choose), whose client leaves
# Wayland objects behind at exit: tests/support/lsan-wayland.supp. Usage:
#   bw_add_gnome_test(NAME sources... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=value...])
function(bw_add_gnome_test name)
  bw_add_desktop_test(${name} with-gnome.sh gnome TIMEOUT 240 PROCESSORS 2 ${ARGN} LIBS bwgnomedesktop)
  bw_add_leak_suppressions(${name} ${PROJECT_SOURCE_DIR}/tests/support/lsan-wayland.supp)
  # One whole desktop at a time: two of them beside each other on a loaded
  # machine make screenshots and the compositor's answers slow enough that
  # a test's waits run out.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop-session)
endfunction()

# Adds a test that scripts/lib/with-plasma.sh runs on a KDE Plasma desktop
# of its own (KWin headless with XWayland, plasmashell's panel, the desktop
# portal), driven through GnomeDesktop (tests/support), which talks to either
# desktop's driver (tests/desktop is Plasma's). One desktop per test
# executable: its cases share it. Label `plasma`. Leak suppressions and usage
# as bw_add_gnome_test.
function(bw_add_plasma_test name)
  bw_add_desktop_test(${name} with-plasma.sh plasma TIMEOUT 240 PROCESSORS 2 ${ARGN} LIBS bwgnomedesktop)
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK desktop-session)
  add_dependencies(${name} bw-plasma-driver)
  get_test_property(${name} ENVIRONMENT environment)
  if(NOT environment)
    set(environment "")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "BW_PLASMA_DRIVER=$<TARGET_FILE:bw-plasma-driver>;${environment}")
  bw_add_leak_suppressions(${name} ${PROJECT_SOURCE_DIR}/tests/support/lsan-wayland.supp)
endfunction()

# Gives a test that runs the real web engine the environment it needs on any
# machine, plus extra VAR=value entries. As root (CI) the engine cannot start
# its sandbox; there is no GPU; a fake camera and microphone stand in for
# capture devices, so that media requests are decided alike on a machine
# without them. In sanitizer builds the engine's own code trips the sized-delete
# check and keeps allocations until exit: the suppressions name its libraries
# only. Windows and the engine draw as the application draws without a GPU:
# Mesa's software OpenGL, loaded otherwise, leaks at its unload from a library
# that no suppression can name once it is gone. Usage:
#   bw_set_engine_test_environment(NAME [VAR=value...])
function(bw_set_engine_test_environment name)
  set(environment
    QTWEBENGINE_DISABLE_SANDBOX=1
    "QTWEBENGINE_CHROMIUM_FLAGS=--use-fake-device-for-media-stream --disable-gpu"
    QT_QUICK_BACKEND=software
    QT_XCB_GL_INTEGRATION=none
    ASAN_OPTIONS=new_delete_type_mismatch=0
    ${ARGN})
  # Added to what the test's registration set (a desktop's driver and leak
  # suppressions).
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${environment})
  bw_add_leak_suppressions(${name} ${PROJECT_SOURCE_DIR}/tests/fake-service/lsan-webengine.supp)
endfunction()

# Gives test NAME the widgets' plugin and the widget host program as built
# (BW_WIDGETS_PLUGIN_FILE, BW_WIDGET_HOST_PROGRAM), and builds them first.
function(bw_test_runs_widget_host name)
  target_compile_definitions(${name} PRIVATE
    BW_WIDGETS_PLUGIN_FILE="$<TARGET_FILE:BrindlewickWidgets>"
    BW_WIDGET_HOST_PROGRAM="$<TARGET_FILE:widget-host>")
  add_dependencies(${name} BrindlewickWidgets widget-host)
endfunction()
