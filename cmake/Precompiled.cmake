# Precompiled headers for the class library and the editor. Most of their files' compile time went
# into reading the Win32, GDI+ and class library headers again: precompiled once per target, a
# file of the editor builds in about half the time.
#
# A header that a file defines a macro for before including it must not be listed here: the
# precompiled copy is read before the file's first line.
#
# These targets are compiled without ccache: it hashes the whole precompiled header (close to
# 200 MB) for every file, which cost more than the cache saved. The test programs, whose time goes
# into code generation rather than headers, gain too little from a precompiled googletest.
option(TOLMARK_PCH "Precompile the headers of the class library and the editor" ON)

set(tolmark_pch_std <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
# The Win32 set of the class library and of everything written against it.
set(tolmark_pch_classlib [["classlib/ClasslibDefs.h"]] <objidl.h> <gdiplus.h> <shlobj.h> ${tolmark_pch_std}
  [["classlib/AfxGlobals.h"]] [["classlib/MessageMap.h"]] [["classlib/CWnd.h"]])
set(tolmark_pch_editor ${tolmark_pch_classlib} [["qndcore/QndCore.h"]])

# tolmark_precompile(<target> <set>): the target's C++ files start from the precompiled headers of
# <set> (classlib or editor).
function(tolmark_precompile target set)
  if(NOT TOLMARK_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${tolmark_pch_${set}})
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "")
endfunction()
