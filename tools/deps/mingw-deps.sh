#!/usr/bin/env bash
# Cross-builds the third-party libraries for one mingw-w64 target from Debian's source packages.
#
#   tools/deps/mingw-deps.sh <i686|x86_64>     prints the install prefix on its last line
#
# The result is a static-library prefix in the cache (outside the checkout), keyed by this script,
# the package versions and the compiler. A prefix is built under a temporary name and renamed only
# when every library built, so an interrupted or failed run never leaves an entry a later run trusts.
set -euo pipefail

arch=${1:?usage: mingw-deps.sh <i686|x86_64>}
case "$arch" in i686|x86_64) ;; *) echo "mingw-deps: unknown arch '$arch'" >&2; exit 2 ;; esac
triple=$arch-w64-mingw32
here=$(cd "$(dirname "$0")" && pwd)
cache=${TOLMARK_CACHE:-$HOME/.cache/tolmark}
jobs=${JOBS:-$(nproc)}

# Source package = pinned Debian version. A superseded Debian revision (a security update) falls
# back to the archive's current one for the same upstream version.
pkgs=(
  "libpng1.6=1.6.39-2+deb12u5"
  "libjpeg-turbo=1:2.1.5-2"
  "tiff=4.5.0-6+deb12u4"
  "lcms2=2.14-2+deb12u1"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "libjsoncpp=1.9.5-4"
  "pugixml=1.13-0.2"
  "cairo=1.16.0-7"
)
# Taken as the upstream tarball alone: the mirror lacks these packages' Debian diffs.
orig_pkgs=(
  "pixman=0.42.2-1"
)

fail() { echo "mingw-deps: FAILED at step: $*" >&2; exit 1; }

cc=$triple-gcc-posix
cxx=$triple-g++-posix
command -v "$cxx" >/dev/null || fail "toolchain: $cxx not found (install mingw-w64)"
[ -f "/usr/$triple/lib/libz.a" ] || fail "zlib: /usr/$triple/lib/libz.a missing (install libz-mingw-w64-dev)"

# --- fetch sources -----------------------------------------------------------------------------
srcroot=$cache/src
mkdir -p "$srcroot"
fetch() {   # $1 = name=version ; prints the unpacked source dir
  local name=${1%%=*} ver=${1#*=} dir
  local upstream=${ver#*:}; upstream=${upstream%-*}
  dir=$(ls -d "$srcroot/$name-$upstream"-*/src 2>/dev/null | head -n1 || true)
  if [ -n "$dir" ]; then echo "$dir"; return; fi
  local tmp; tmp=$(mktemp -d "$srcroot/.fetch-$name.XXXX")
  (cd "$tmp" && { apt-get source -q "$name=$ver" >log 2>&1 ||
                  { echo "mingw-deps: $name=$ver not in the archive, taking its current version" >&2;
                    apt-get source -q "$name" >log 2>&1; }; }) ||
    { rm -rf "$tmp"; fail "fetch source package $name (is a deb-src entry configured? see tools/setup.sh)"; }
  local got; got=$(cd "$tmp" && ls -d */ | head -n1); got=${got%/}
  [ -n "$got" ] || { rm -rf "$tmp"; fail "unpack source package $name"; }
  local gotver; gotver=$(cd "$tmp" && ls *.dsc | head -n1 | sed 's/\.dsc$//; s/^[^_]*_//')
  case "$gotver" in "$upstream"*) ;; *) rm -rf "$tmp"; fail "source package $name: got $gotver, wanted upstream $upstream";; esac
  mkdir -p "$tmp/pkg" && mv "$tmp/$got" "$tmp/pkg/src"
  mv "$tmp/pkg" "$srcroot/$name-$gotver"
  rm -rf "$tmp"
  echo "$srcroot/$name-$gotver/src"
}

# The upstream tarball of a source package, checked against the checksum its .dsc gives (apt has
# already checked both files against the signed archive index).
fetch_orig() {   # $1 = name=version ; prints the unpacked source dir
  local name=${1%%=*} ver=${1#*=}
  local upstream=${ver#*:}; upstream=${upstream%-*}
  local dir=$srcroot/$name-$ver.orig
  if [ -d "$dir/src" ]; then echo "$dir/src"; return; fi
  local tmp; tmp=$(mktemp -d "$srcroot/.fetch-$name.XXXX")
  (cd "$tmp" && apt-get source -q --download-only "$name=$ver" >log 2>&1) || true
  local dsc=$tmp/${name}_${ver#*:}.dsc tarball
  tarball=$(ls "$tmp/${name}_$upstream".orig.tar.* 2>/dev/null | head -n1 || true)
  { [ -f "$dsc" ] && [ -n "$tarball" ]; } || { rm -rf "$tmp"; fail "fetch the upstream tarball of $name=$ver"; }
  local want; want=$(awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && $3 == f {print $1}' \
                     f="$(basename "$tarball")" "$dsc")
  echo "$want  $tarball" | sha256sum -c --status || { rm -rf "$tmp"; fail "checksum of $(basename "$tarball")"; }
  mkdir -p "$tmp/pkg" && tar -xf "$tarball" -C "$tmp/pkg" || { rm -rf "$tmp"; fail "unpack $(basename "$tarball")"; }
  local top; top=$(cd "$tmp/pkg" && ls -d */ | head -n1); top=${top%/}
  [ -n "$top" ] || { rm -rf "$tmp"; fail "unpack $(basename "$tarball")"; }
  mv "$tmp/pkg/$top" "$tmp/pkg/src"
  mv "$tmp/pkg" "$dir"
  rm -rf "$tmp"
  echo "$dir/src"
}

declare -A src
for p in "${pkgs[@]}"; do src[${p%%=*}]=$(fetch "$p"); done
for p in "${orig_pkgs[@]}"; do src[${p%%=*}]=$(fetch_orig "$p"); done
src[googletest]=/usr/src/googletest
[ -d "${src[googletest]}" ] || fail "googletest: /usr/src/googletest missing (install googletest)"

# --- cache key -----------------------------------------------------------------------------------
key=$( { sed -n '/^# --- recipe/,$p' "$0"; "$cxx" --version | head -n1; for k in "${!src[@]}"; do echo "$k ${src[$k]}"; done | sort;
         cat /usr/src/googletest/CMakeLists.txt; } | sha256sum | cut -c1-16)
prefix=$cache/deps/$triple-$key
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

# One builder per target at a time; a second caller waits and then reuses the result.
mkdir -p "$cache/deps"
exec 8>"$cache/deps/.lock-$triple"
flock 8
if [ -f "$prefix/.complete" ]; then echo "$prefix"; exit 0; fi

# --- recipe (the cache key covers everything from here on) ---------------------------------------

work=$(mktemp -d "$cache/deps/.build-$triple.XXXX" 2>/dev/null || { mkdir -p "$cache/deps"; mktemp -d "$cache/deps/.build-$triple.XXXX"; })
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
mkdir -p "$stage"
log=$work/log

toolchain=$work/toolchain.cmake
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $([ "$arch" = i686 ] && echo x86 || echo AMD64))
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH $stage /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cmake_lib() {   # $1 name, $2 source dir, rest: cmake options
  local name=$1 s=$2; shift 2
  echo "mingw-deps: building $name for $triple" >&2
  local b=$work/build-$name
  { cmake -S "$s" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_PREFIX_PATH="$stage" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" &&
    cmake --build "$b" -j "$jobs" && cmake --install "$b"; } >"$log.$name" 2>&1 ||
    { tail -n 40 "$log.$name" >&2; fail "build $name"; }
}

zlib_opts=(-DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a)

cmake_lib libpng "${src[libpng1.6]}" "${zlib_opts[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
cmake_lib libjpeg-turbo "${src[libjpeg-turbo]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
cmake_lib tiff "${src[tiff]}" "${zlib_opts[@]}" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
  -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlerc=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Dcxx=OFF
cmake_lib freetype "${src[freetype]}" "${zlib_opts[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
# jsoncpp reads the web services' JSON replies (the requests themselves go through WinINet).
cmake_lib jsoncpp "${src[libjsoncpp]}" -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=OFF
cmake_lib pugixml "${src[pugixml]}" -DPUGIXML_BUILD_TESTS=OFF
cmake_lib googletest "${src[googletest]}" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_force_shared_crt=OFF

# lcms2's sources build as they are: its configure step alone took longer than the library.
echo "mingw-deps: building lcms2 for $triple" >&2
lb=$work/build-lcms2; mkdir -p "$lb"
( cd "${src[lcms2]}" &&
  printf '%s\0' src/*.c | xargs -0 -P "$jobs" -I{} sh -c 'exec "$1" -O2 -Iinclude -c "$2" -o "$3/$(basename "$2" .c).o"' \
    sh "$cc" {} "$lb" &&
  "$triple-ar" rcs "$stage/lib/liblcms2.a" "$lb"/*.o && cp include/lcms2*.h "$stage/include/" ) >"$log.lcms2" 2>&1 ||
  { tail -n 40 "$log.lcms2" >&2; fail "build lcms2"; }
[ -f "$stage/lib/liblcms2.a" ] || fail "build lcms2 (no liblcms2.a)"

# pixman and cairo: autotools, static, cairo with its win32 and FreeType backends and nothing else
# (no fontconfig, no PNG, no vector surfaces). Debian's patches change cairo's autotools inputs;
# the shipped configure and Makefile.in are used as they are, so those inputs are dated back.
autotools_lib() {   # $1 name, $2 source dir, $3 subdir to build, $4 CFLAGS, rest: configure options
  local name=$1 s=$2 sub=$3 cflags=$4; shift 4
  echo "mingw-deps: building $name for $triple" >&2
  local b=$work/build-$name; cp -a "$s" "$b"
  ( cd "$b" && find . \( -name 'configure.ac*' -o -name '*.am' -o -name '*.m4' \) ! -name aclocal.m4 \
        -exec touch -r aclocal.m4 {} + &&
    PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig:/usr/$triple/lib/pkgconfig" PKG_CONFIG_PATH= \
      ./configure --host="$triple" CC="$cc" CFLAGS="$cflags" --prefix="$stage" --disable-shared --enable-static \
        --disable-dependency-tracking "$@" &&
    make -j "$jobs" -C "$sub" && make -C "$sub" install &&
    { ! grep -q '^install-pkgconfigDATA:' Makefile || make install-pkgconfigDATA; } ) >"$log.$name" 2>&1 ||
    { tail -n 40 "$log.$name" >&2; fail "build $name"; }
}
autotools_lib pixman "${src[pixman]}" pixman -O2 --disable-gtk --disable-libpng --disable-openmp --disable-static-testprogs
[ -f "$stage/lib/libpixman-1.a" ] || fail "build pixman (no libpixman-1.a)"
# A static cairo must not bring a DllMain of its own into the DLL that links it.
autotools_lib cairo "${src[cairo]}" src "-O2 -DCAIRO_WIN32_STATIC_BUILD=1" --enable-win32 --enable-win32-font --enable-ft --disable-fc \
  --disable-xlib --disable-xcb --disable-xlib-xrender --disable-quartz --disable-png --disable-ps --disable-pdf \
  --disable-svg --disable-script --disable-interpreter --disable-gobject --disable-trace --disable-full-testing \
  --disable-valgrind --disable-symbol-lookup --disable-egl --disable-glx --disable-wgl --disable-gl \
  --disable-glesv2 --disable-glesv3
[ -f "$stage/lib/libcairo.a" ] || fail "build cairo (no libcairo.a)"

{ echo "triple: $triple"; for p in "${pkgs[@]}" "${orig_pkgs[@]}"; do echo "$p -> ${src[${p%%=*}]}"; done; echo "googletest: /usr/src/googletest"; } >"$stage/VERSIONS"
touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "$prefix"
