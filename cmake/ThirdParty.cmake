# Third-party libraries: Debian -dev packages natively, the cross-built cache prefix under mingw
# (reached through CMAKE_FIND_ROOT_PATH, set by the toolchain file).
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(Freetype REQUIRED)
find_package(GTest REQUIRED)

find_path(LCMS2_INCLUDE_DIR lcms2.h REQUIRED)
find_library(LCMS2_LIBRARY NAMES lcms2 REQUIRED)
add_library(lcms2::lcms2 UNKNOWN IMPORTED)
set_target_properties(lcms2::lcms2 PROPERTIES IMPORTED_LOCATION ${LCMS2_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LCMS2_INCLUDE_DIR})
if(WIN32)
  # The static lcms2 build must not expect dllimport.
  set_property(TARGET lcms2::lcms2 PROPERTY INTERFACE_COMPILE_DEFINITIONS CMS_NO_REGISTER_KEYWORD)
endif()

if(WIN32 AND TIFF_FOUND)
  # Static libtiff pulls zlib in.
  set_property(TARGET TIFF::TIFF APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
if(WIN32 AND FREETYPE_FOUND)
  # Static FreeType is built against zlib (FT_REQUIRE_ZLIB).
  set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()

# cairo (over pixman) for the core's page renderer: the shared library natively, the static build
# of the mingw prefix (with pixman, FreeType, the GDI libraries its win32 backend calls, and the
# stack-protector run time its fortified build needs).
find_path(CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo REQUIRED)
find_library(CAIRO_LIBRARY NAMES cairo REQUIRED)
add_library(cairo::cairo UNKNOWN IMPORTED)
set_target_properties(cairo::cairo PROPERTIES IMPORTED_LOCATION ${CAIRO_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${CAIRO_INCLUDE_DIR})
if(WIN32)
  find_library(PIXMAN_LIBRARY NAMES pixman-1 REQUIRED)
  set_target_properties(cairo::cairo PROPERTIES INTERFACE_COMPILE_DEFINITIONS CAIRO_WIN32_STATIC_BUILD=1
    INTERFACE_LINK_LIBRARIES "${PIXMAN_LIBRARY};Freetype::Freetype;ZLIB::ZLIB;gdi32;msimg32;user32;ssp")
endif()

# The editor's web clients (Windows only) read the services' JSON replies with jsoncpp; their requests
# go through WinINet.
if(WIN32)
  find_path(JSONCPP_INCLUDE_DIR json/json.h REQUIRED)
  find_library(JSONCPP_LIBRARY NAMES jsoncpp jsoncpp_static REQUIRED)
  add_library(jsoncpp::jsoncpp UNKNOWN IMPORTED)
  set_target_properties(jsoncpp::jsoncpp PROPERTIES IMPORTED_LOCATION ${JSONCPP_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${JSONCPP_INCLUDE_DIR})
endif()
