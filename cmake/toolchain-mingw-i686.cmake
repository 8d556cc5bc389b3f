# mingw-w64 for i686, posix thread model (std::thread), static run time.
# The third-party prefix comes from tools/deps/mingw-deps.sh through TOLMARK_DEPS_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
if(NOT TOLMARK_DEPS_PREFIX)
  set(TOLMARK_DEPS_PREFIX "$ENV{TOLMARK_DEPS_PREFIX}" CACHE PATH "mingw third-party prefix")
endif()
set(CMAKE_FIND_ROOT_PATH ${TOLMARK_DEPS_PREFIX} /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
