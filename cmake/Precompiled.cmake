# Precompiled headers for the class library and the editor. Most of their files' compile time went
# into reading the Win32, GDI+ and class library headers again: precompiled once per target, a
# file of the editor builds in about half the time.
#
# A header that a file defines a macro for before including it must not be listed here: the
# precompiled copy is read before the file's first line.
#
# The editor's test programs share one precompiled header (tolmark_add_test_pch): more than half of
# a test file's time went into reading the same Win32, googletest and editor headers. The PDF core's
# tests, whose files read far fewer headers, gained nothing from one: loading a precompiled header
# (mapping it in) cost as much as it saved.
#
# These targets are compiled without ccache: it hashes the whole precompiled header (up to 250 MB)
# for every file, a hit or not (about 3 seconds), which cost more than the cache saved.
option(TOLMARK_PCH "Precompile the headers of the class library, the editor and its tests" ON)

set(tolmark_pch_std <algorithm> <cmath> <cstdint> <cstring> <functional> <map> <memory> <string> <vector>)
# The Win32 set of the class library and of everything written against it.
set(tolmark_pch_classlib [["classlib/ClasslibDefs.h"]] <objidl.h> <gdiplus.h> <shlobj.h> ${tolmark_pch_std}
  [["classlib/AfxGlobals.h"]] [["classlib/MessageMap.h"]] [["classlib/CWnd.h"]])
set(tolmark_pch_editor ${tolmark_pch_classlib} [["qndcore/QndCore.h"]])
# The editor's tests: what most of them and their support headers read.
set(tolmark_pch_editor_tests ${tolmark_pch_editor} <gtest/gtest.h> <atomic> <filesystem> <fstream> <mutex>
  <set> <sstream> <thread> [["app/QuandorApp.h"]] [["app/MainFrm.h"]] [["document/QuandorDoc.h"]]
  [["document/PDFView.h"]])

# tolmark_precompile(<target> <set>): the target's C++ files start from the precompiled headers of
# <set> (classlib, editor or editor_tests).
function(tolmark_precompile target set)
  if(NOT TOLMARK_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${tolmark_pch_${set}})
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER "")
endfunction()
