# One place for compiler flags shared by every target of ours (third-party code is not built here).
add_library(tolmark_flags INTERFACE)
target_compile_options(tolmark_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers>
  # A pointer, view or reference kept from a temporary or a local that is gone: undefined, and
  # each pointer width shows it differently (or not at all).
  $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Werror=dangling -Werror=dangling-gsl -Werror=return-stack-address>)
if(WIN32)
  # Unicode Win32 API throughout; Windows 7 as the oldest target.
  target_compile_definitions(tolmark_flags INTERFACE UNICODE _UNICODE _WIN32_WINNT=0x0601 WINVER=0x0601)
  # No libgcc/libstdc++/winpthread DLLs beside the program.
  target_link_options(tolmark_flags INTERFACE -static -static-libgcc -static-libstdc++)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Floating point in SSE registers, as the 64-bit build does: the x87 unit keeps intermediate
    # results (and returned floats) in extended precision, so the same code gave other numbers
    # depending on where the compiler spilled a value. Windows may call us with a stack aligned
    # to 4 bytes only, so functions that need more realign it.
    target_compile_options(tolmark_flags INTERFACE -msse2 -mfpmath=sse -mstackrealign)
  endif()
endif()
