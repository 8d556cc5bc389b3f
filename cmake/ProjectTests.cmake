# Test registration. A test program is one CTest test, or, when its cases together run long, a few
# (SHARDS): under Wine each start costs about a second, so cases are not discovered one by one;
# googletest's own sharding deals the cases out instead. In the Windows builds CTest runs the
# programs through tools/wine-run.sh (CMAKE_CROSSCOMPILING_EMULATOR, set by the toolchain files).
#
# Tests find their data through environment variables, read with testing/test_paths.h:
#   TOLMARK_SOURCE_DIR   the checkout
#   TOLMARK_TESTDATA     generated fixtures of this build (made by the fixture scripts)

set(TOLMARK_TESTDATA_DIR ${CMAKE_BINARY_DIR}/testdata)
find_program(TOLMARK_PYTHON3 python3 REQUIRED)
# Beside this file, so that a project that only includes it (the pipeline's own test) counts the same.
set(TOLMARK_COUNT_CASES ${CMAKE_CURRENT_LIST_DIR}/../testing/count-cases.py)
# Google Test's report of each entry's last run (testing/gtest-entry.sh).
set(TOLMARK_GTEST_REPORTS_DIR ${CMAKE_BINARY_DIR}/gtest-reports)
file(MAKE_DIRECTORY ${TOLMARK_GTEST_REPORTS_DIR})
# Fixture scripts' output, shared by every build of the checkout (each build's testdata links to it).
set(TOLMARK_SHARED_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/build/fixtures CACHE PATH
    "Folder where the fixture scripts' files are made once for all builds")

# Windows test programs run under Wine on X displays of the test run's own: private Xvfbs that
# set-up steps start before the first of them and clean-up steps stop after the last
# (tools/xvfb-session.sh). A program that opens windows, or that shares the editor's settings,
# takes one display for its run, handed out by CTest as a resource; each display has a Wine prefix
# of its own (registry, instance mutex, desktop), so programs on different displays run side by
# side and never see each other's windows or settings. tools/wine-run.sh finds the display through
# TOLMARK_XVFB_FILE and the slot CTest gave (CTEST_RESOURCE_GROUP_0_DISPLAY); programs without a
# slot use display 0 and the default prefix.
set(TOLMARK_DISPLAYS 2 CACHE STRING "X displays (each with its own Wine prefix) that window tests share out")
set(TOLMARK_XVFB_FILE ${CMAKE_BINARY_DIR}/xdisplay/xvfb)
if(WIN32)
  set(slots)
  math(EXPR last_display "${TOLMARK_DISPLAYS} - 1")
  foreach(i RANGE ${last_display})
    add_test(NAME xdisplay_start_${i} COMMAND ${CMAKE_SOURCE_DIR}/tools/xvfb-session.sh start ${TOLMARK_XVFB_FILE}.${i})
    add_test(NAME xdisplay_stop_${i} COMMAND ${CMAKE_SOURCE_DIR}/tools/xvfb-session.sh stop ${TOLMARK_XVFB_FILE}.${i})
    set_tests_properties(xdisplay_start_${i} xdisplay_stop_${i} PROPERTIES ENVIRONMENT "TOLMARK_DISPLAY_SLOT=${i}")
    set_tests_properties(xdisplay_start_${i} PROPERTIES FIXTURES_SETUP tolmark_xdisplay TIMEOUT 60)
    set_tests_properties(xdisplay_stop_${i} PROPERTIES FIXTURES_CLEANUP tolmark_xdisplay TIMEOUT 60)
    list(APPEND slots "{\"id\":\"${i}\",\"slots\":1}")
  endforeach()
  list(JOIN slots "," slots)
  file(WRITE ${CMAKE_BINARY_DIR}/xdisplay/displays.json
    "{\"version\":{\"major\":1,\"minor\":0},\"local\":[{\"display\":[${slots}]}]}\n")
  set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/xdisplay/displays.json)
endif()

# tolmark_test_entries(<program> <var>): the CTest entries that run the test program <program> (its
# own name, or its shards' names), into <var>.
function(tolmark_test_entries name var)
  get_property(entries GLOBAL PROPERTY TOLMARK_TEST_ENTRIES_${name})
  if(NOT entries)
    set(entries ${name})
  endif()
  set(${var} ${entries} PARENT_SCOPE)
endfunction()

# tolmark_test_property(<program> <property> <values...>): the test property on every entry of a
# test program, so that a program split into shards keeps its fixtures, limits and resources on
# each. Several values make a list.
function(tolmark_test_property name property)
  tolmark_test_entries(${name} entries)
  set_tests_properties(${entries} PROPERTIES ${property} "${ARGN}")
endfunction()

# tolmark_take_display(<test>): the test runs alone on one of the run's displays and its prefix
# (each shard of a program on its own: CTest hands the running ones different displays).
function(tolmark_take_display name)
  tolmark_test_property(${name} RESOURCE_GROUPS "display:1")
endfunction()

# The compile settings of a test program's own files, given to <target> (a test program, or the
# holder of a precompiled header that test programs share: gcc ignores a precompiled header
# built with other settings).
function(tolmark_test_compile_settings target)
  target_link_libraries(${target} PRIVATE tolmark_flags tolmark_testsupport ${ARGN} GTest::gtest)
  # A test program's own files are mostly googletest's expanded macros, whose code need not be fast:
  # optimised lightly, they build in about three quarters of the time. The code under test keeps
  # its build's optimisation.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Og>)
endfunction()

# tolmark_add_test_pch(<name> SET <set> LIBS <libs...>): a precompiled header of the set <set> of
# Precompiled.cmake, for test programs linking <libs> to share (PCH <name> of tolmark_add_gtest).
# Nothing when precompiled headers are off.
function(tolmark_add_test_pch name)
  cmake_parse_arguments(P "" "SET" "LIBS" ${ARGN})
  if(NOT TOLMARK_PCH)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "// Holds the precompiled header.\n")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  tolmark_test_compile_settings(${name} ${P_LIBS})
  tolmark_precompile(${name} ${P_SET})
endfunction()

# tolmark_add_gtest(<name> SOURCES <files...> [LIBS <libs...>] [FIXTURES <setup names...>]
#                   [TIMEOUT <seconds>] [LABELS <labels...>] [PCH <target>] [SHARDS <n>] [WINDOW]
#                   [WEBSERVER])
# PCH: the program's files start from the precompiled header of <target> (tolmark_add_test_pch),
# whose LIBS must be the program's.
# SHARDS: the program's cases are dealt out to <n> CTest entries <name>.<i>of<n> (googletest's
# GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX; every case runs in exactly one of them), each under its
# own time limit. For a program whose cases together take long on a busy machine; fixture set-up
# steps stay single entries that every shard requires. More shards than the program's sources can
# hold cases is an error (testing/count-cases.py says how it counts them). Shards run side by side, and write their
# files through tolmark::test::OutputPath (a folder for each shard); a window program's take turns.
# WINDOW: the program opens windows, and takes its turn on the run's display.
# WEBSERVER: the program runs under the local HTTPS server of the web protocols
# (testing/webserver/server.py), which hands it its address and certificate authority.
function(tolmark_add_gtest name)
  cmake_parse_arguments(T "WINDOW;WEBSERVER" "TIMEOUT;PCH;SHARDS" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  tolmark_test_compile_settings(${name} ${T_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main)
  if(T_PCH AND TARGET ${T_PCH})
    target_precompile_headers(${name} REUSE_FROM ${T_PCH})
    set_property(TARGET ${name} PROPERTY CXX_COMPILER_LAUNCHER "")
  endif()
  if(T_SHARDS GREATER 1)
    # A shard beyond the program's cases would hold none, and fail every run.
    execute_process(COMMAND ${TOLMARK_PYTHON3} ${TOLMARK_COUNT_CASES} ${T_SOURCES}
      OUTPUT_VARIABLE most OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT most MATCHES "^([0-9]+|unbounded)$")
      message(FATAL_ERROR "${name}: its cases could not be counted (testing/count-cases.py: ${failed})")
    endif()
    if(NOT most STREQUAL "unbounded" AND T_SHARDS GREATER most)
      message(FATAL_ERROR "${name}: ${T_SHARDS} shards, but its sources in this build hold at most ${most} cases "
        "(testing/count-cases.py says how they are counted), so a shard would hold none: lower the count of its "
        "SHARDS file (a line \"windows <n>\" there gives the Windows builds their own)")
    endif()
  endif()
  if(NOT T_SHARDS OR T_SHARDS LESS 2)
    set(entries ${name})
  else()
    set(entries)
    foreach(i RANGE 1 ${T_SHARDS})
      list(APPEND entries ${name}.${i}of${T_SHARDS})
    endforeach()
    set_property(GLOBAL PROPERTY TOLMARK_TEST_ENTRIES_${name} ${entries})
  endif()
  # Every entry passes only when Google Test's report (in gtest-reports/<entry>.xml) shows a case
  # run and none failed (testing/gtest-entry.sh): a program stopped at its start, or a shard
  # holding no case, also ends with code 0.
  set(program $<TARGET_FILE:${name}>)
  set(windows)
  if(WIN32)
    # Under Wine in a random order (the seed is printed), so that no case leans on what an
    # earlier one left behind.
    set(windows --windows)
    set(program ${CMAKE_CROSSCOMPILING_EMULATOR} ${program} --gtest_shuffle)
  endif()
  if(T_WEBSERVER)
    set(program python3 ${CMAKE_SOURCE_DIR}/testing/webserver/server.py --state ${TOLMARK_TESTDATA_DIR}/webserver
      -- ${program})
  endif()
  foreach(entry ${entries})
    add_test(NAME ${entry} COMMAND ${CMAKE_SOURCE_DIR}/testing/gtest-entry.sh
      --report ${TOLMARK_GTEST_REPORTS_DIR}/${entry}.xml ${windows} ${program})
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env "TOLMARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "TOLMARK_TESTDATA=${TOLMARK_TESTDATA_DIR}")
  if(WIN32)
    list(APPEND env "TOLMARK_XVFB_FILE=${TOLMARK_XVFB_FILE}")
    list(APPEND T_FIXTURES tolmark_xdisplay)
  endif()
  if(T_WINDOW)
    list(APPEND env "TOLMARK_NEEDS_DISPLAY=1")
  endif()
  set(i 0)
  foreach(entry ${entries})
    set(entry_env ${env})
    if(NOT entry STREQUAL name)
      list(APPEND entry_env "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${i}")
    endif()
    set_tests_properties(${entry} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${entry_env}")
    math(EXPR i "${i} + 1")
  endforeach()
  if(T_WINDOW)
    # A display's mouse and keyboard focus serve one program with windows at a time.
    tolmark_take_display(${name})
    if(NOT entries STREQUAL name)
      # The program's documents and settings files lie in its fixture folder, which every shard
      # shares: its shards take turns.
      tolmark_test_property(${name} RESOURCE_LOCK ${name})
    endif()
  endif()
  if(T_FIXTURES)
    tolmark_test_property(${name} FIXTURES_REQUIRED ${T_FIXTURES})
  endif()
  if(T_LABELS)
    tolmark_test_property(${name} LABELS ${T_LABELS})
  endif()
endfunction()

# tolmark_add_fixture_script(<name> <script>): a CTest set-up step that runs <script> natively with
# an output folder as its argument, which ${TOLMARK_TESTDATA_DIR}/<name> then links to. Scripts
# make their files with the outside reference tools (qpdf, ImageMagick, ...) and skip work whose
# output already exists, so the first build to run a script makes the files for all.
function(tolmark_add_fixture_script name script)
  add_test(NAME fixture_${name} COMMAND ${CMAKE_SOURCE_DIR}/testing/shared-fixture.sh ${script}
    ${TOLMARK_SHARED_FIXTURES_DIR}/${name} ${TOLMARK_TESTDATA_DIR}/${name})
  set_tests_properties(fixture_${name} PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 900
    ENVIRONMENT "TOLMARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# tolmark_add_test_groups(<dir> PREFIX <prefix> LIBS <libs...> [PCH <target>]): one test program per
# sub-folder of <dir>, named <prefix>_<folder>, from the folder's *.cpp. A folder with a
# make-fixtures.sh gets that script as its fixture set-up step. A file named *_win.cpp builds only
# for Windows, *_posix.cpp only natively. A folder holding a file named WINDOW opens windows; one
# holding a file named WEBSERVER runs under the local web server; one holding a file named SHARDS
# runs as that many CTest entries (the number, the file's first word, or in the Windows builds that
# of a line "windows <n>" where there is one; see tolmark_add_gtest).
function(tolmark_add_test_groups dir)
  cmake_parse_arguments(G "" "PREFIX;PCH" "LIBS" ${ARGN})
  file(GLOB groups LIST_DIRECTORIES true RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*)
  foreach(g ${groups})
    if(NOT IS_DIRECTORY ${dir}/${g})
      continue()
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/${g}/*.cpp)
    tolmark_filter_platform_sources(srcs)
    if(NOT srcs)
      continue()
    endif()
    set(extra)
    if(EXISTS ${dir}/${g}/make-fixtures.sh)
      tolmark_add_fixture_script(${G_PREFIX}_${g} ${dir}/${g}/make-fixtures.sh)
      list(APPEND extra FIXTURES ${G_PREFIX}_${g})
    endif()
    if(EXISTS ${dir}/${g}/WINDOW)
      list(APPEND extra WINDOW)
    endif()
    if(EXISTS ${dir}/${g}/WEBSERVER)
      list(APPEND extra WEBSERVER)
    endif()
    # Globbed, so that a SHARDS file added, changed or removed configures the build again.
    file(GLOB shards_file CONFIGURE_DEPENDS ${dir}/${g}/SHARDS)
    if(shards_file)
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shards_file})
      file(STRINGS ${dir}/${g}/SHARDS shards LIMIT_COUNT 1 REGEX "^[0-9]+")
      string(REGEX MATCH "^[0-9]+" shards "${shards}")
      if(NOT shards)
        message(FATAL_ERROR "${dir}/${g}/SHARDS: the first word must be the number of shards")
      endif()
      # The Windows builds leave out the *_posix.cpp cases: a line "windows <n>" gives them a count
      # of their own.
      if(WIN32)
        file(STRINGS ${dir}/${g}/SHARDS windows_shards LIMIT_COUNT 1 REGEX "^windows[ \t]+[0-9]+")
        if(windows_shards)
          string(REGEX MATCH "[0-9]+" shards "${windows_shards}")
        endif()
      endif()
      list(APPEND extra SHARDS ${shards})
    endif()
    if(G_PCH)
      list(APPEND extra PCH ${G_PCH})
    endif()
    tolmark_add_gtest(${G_PREFIX}_${g} SOURCES ${srcs} LIBS ${G_LIBS} ${extra})
    target_include_directories(${G_PREFIX}_${g} PRIVATE ${dir}/${g})
  endforeach()
endfunction()

# Drops *_win.cpp outside Windows and *_posix.cpp on Windows from a list variable.
function(tolmark_filter_platform_sources var)
  set(out)
  foreach(f ${${var}})
    if(WIN32 AND f MATCHES "_posix\\.(cpp|c)$")
      continue()
    endif()
    if(NOT WIN32 AND f MATCHES "_win\\.(cpp|c)$")
      continue()
    endif()
    list(APPEND out ${f})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()
