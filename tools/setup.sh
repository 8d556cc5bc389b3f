#!/usr/bin/env bash
# Sets up a Debian 12 machine for building and testing: packages, the i386 architecture for Wine,
# a deb-src entry, and the cross-built third-party libraries for mingw. Idempotent: a second run
# installs nothing and rebuilds nothing, and finishes in seconds.
#
#   tools/setup.sh            (as root, or through sudo)
#   tools/setup.sh --start    the same, for `./build.sh start`: where no display answers, also
#                             x11vnc, to watch the private screen the program then runs on
#
# Prints, as its last lines, the exports the build needs:
#   TOLMARK_DEPS_I686=...     TOLMARK_DEPS_X86_64=...     TOLMARK_WINE32=0|1
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
start=0
[ "${1:-}" = --start ] && start=1

step() { echo "setup: $*" >&2; }
fail() { echo "setup: FAILED at step: $*" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then sudo=(); elif command -v sudo >/dev/null; then sudo=(sudo); else
  fail "privileges (run as root or install sudo)"; fi

packages=(
  # build tools
  build-essential cmake ninja-build ccache pkg-config git dpkg-dev nasm clang llvm libclang-rt-14-dev
  # clang-query, for the check of iterators and pointers taken from temporaries (tools/checks)
  clang-tools-14
  # native libraries
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libtiff-dev liblcms2-dev libfreetype-dev
  libpugixml-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpixman-1-dev
  # cross toolchain and Windows run time
  mingw-w64 libz-mingw-w64-dev wine wine32 wine64 xvfb x11-utils xauth xdotool
  # outside reference tools used by tests
  qpdf poppler-utils ghostscript mupdf-tools libopenjp2-tools grokj2k-tools jbig2dec libtiff-tools
  libjpeg-turbo-progs liblcms2-utils imagemagick img2pdf python3-reportlab libxml2-utils python3 openssl
  python3-fonttools python3-cryptography python3-pikepdf
  # data
  fonts-urw-base35 poppler-data fonts-noto-cjk fonts-dejavu-core
  # the print tests' printer: a CUPS queue writing to a file (print/tests/support/print-queue.sh)
  cups cups-client cups-filters
  # 32-bit Wine reaches the printers through a 32-bit CUPS library: without it, it lists none
  libcups2:i386
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  step "adding the i386 architecture (wine32)"
  "${sudo[@]}" dpkg --add-architecture i386 || fail "dpkg --add-architecture i386"
  missing+=(wine32)
fi

have_debsrc() { grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; }
need_update=0
if ! have_debsrc; then
  step "adding a deb-src entry for Debian's source packages"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "" \
    "Types: deb-src" "URIs: http://deb.debian.org/debian-security" "Suites: bookworm-security" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo[@]}" tee /etc/apt/sources.list.d/tolmark-src.sources >/dev/null || fail "writing the deb-src entry"
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  step "apt-get update"
  "${sudo[@]}" apt-get update -q >/dev/null || fail "apt-get update"
fi
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >/tmp/tolmark-apt.log 2>&1 || { tail -n 20 /tmp/tolmark-apt.log >&2; fail "apt-get install (log: /tmp/tolmark-apt.log)"; }
fi

# A start without a display runs the program on a private screen, which x11vnc shows to a VNC
# viewer. Only then: the tests never need it.
if [ $start = 1 ] && ! { [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; } &&
  ! dpkg-query -W -f='${Status}' x11vnc 2>/dev/null | grep -q 'install ok installed'; then
  step "installing x11vnc (to watch the private screen)"
  # Another install may hold the package lock for a while; an old package list is read anew.
  viewer=(apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 x11vnc)
  { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${viewer[@]}" ||
    { "${sudo[@]}" apt-get update -q && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${viewer[@]}"; }
  } >/tmp/tolmark-apt.log 2>&1 ||
    step "x11vnc could not be installed (log: /tmp/tolmark-apt.log); a screenshot still shows the screen"
fi

# The print tests' queue writes its jobs to a file, which CUPS allows only when told so. A
# scheduler already running reads the setting when it starts again; the tests start one when none
# runs.
cups_files=/etc/cups/cups-files.conf
if [ -f "$cups_files" ] && ! grep -qiE '^[[:space:]]*FileDevice[[:space:]]+Yes' "$cups_files"; then
  step "allowing file devices in $cups_files"
  echo 'FileDevice Yes' | "${sudo[@]}" tee -a "$cups_files" >/dev/null || fail "writing $cups_files"
  if lpstat -r 2>/dev/null | grep -q 'is running'; then
    "${sudo[@]}" systemctl restart cups 2>/dev/null || "${sudo[@]}" service cups restart 2>/dev/null ||
      step "restart the CUPS scheduler so that it reads FileDevice"
  fi
fi

# Can this kernel run 32-bit programs (and with them wine32)? Some virtual machines cannot; the
# Windows tests then run from the 64-bit build under wine64 instead.
wine32=0
if /usr/lib/wine/wine --version >/dev/null 2>&1; then wine32=1; fi

# Where both sets are needed they build side by side: their configure steps run on one core each.
deps_x86_64=
if [ $wine32 = 0 ]; then
  out64=$(mktemp)
  "$here/deps/mingw-deps.sh" x86_64 >"$out64" &
  pid64=$!
fi
deps_i686=$("$here/deps/mingw-deps.sh" i686 | tail -n1) || fail "mingw libraries for i686"
if [ $wine32 = 0 ]; then
  wait "$pid64" || { rm -f "$out64"; fail "mingw libraries for x86_64"; }
  deps_x86_64=$(tail -n1 "$out64")
  rm -f "$out64"
fi

echo "TOLMARK_DEPS_I686=$deps_i686"
echo "TOLMARK_DEPS_X86_64=$deps_x86_64"
echo "TOLMARK_WINE32=$wine32"
