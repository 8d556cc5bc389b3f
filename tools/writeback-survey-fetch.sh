#!/usr/bin/env bash
# Fetches the files tools/writeback-survey-pages.txt lists into a cache outside the checkout: the PDF
# documentation of Debian's packages (apt-get download, unpacked there; nothing is installed) and the
# test PDFs that Debian's source packages of PDF tools carry (apt-get source --download-only; needs a
# deb-src entry, which tools/setup.sh adds). Only the PDFs are kept (compressed ones unpacked), under
#   <cache>/deb/<package>/<path the package installs>      documentation
#   <cache>/src/<source package>/<path in its source>      test files
# Fetched packages are not fetched again; a package the archive no longer has is reported and
# skipped.
#
#   tools/writeback-survey-fetch.sh [cache]   (default $WRITEBACK_PAGES, else ~/.cache/tolmark/writeback-pages)
set -euo pipefail
cache=${1:-${WRITEBACK_PAGES:-${TOLMARK_CACHE:-$HOME/.cache/tolmark}/writeback-pages}}

# Documentation: TeX (pdfTeX, XeTeX, LuaTeX, dvipdfmx, dvips through Ghostscript or Distiller),
# Texinfo, DocBook through dblatex and FOP, LibreOffice, Word through PScript5 and Distiller, cairo,
# groff, Ghostscript, ReportLab, Prawn, TCPDF, browsers' prints, in many scripts.
debs=(
  octave-doc gnuplot-doc asymptote-doc libtasn1-doc camlidl-doc debmake-doc gutenprint-doc pari-doc doxygen-doc
  dblatex-doc gprolog-doc ddd-doc sdcc-doc gputils-doc sbcl-doc bash-doc gmsh-doc maxima-doc gpredict
  fonts-sil-shimenkan fonts-sil-mondulkiri fonts-sil-gentiumplus fonts-sil-taiheritagepro fonts-sil-harmattan
  fonts-sil-awami-nastaliq fonts-sil-andikanewbasic fonts-sil-scheherazade fonts-sil-abyssinica fonts-sil-padauk
  fonts-sil-doulos fonts-sil-charis fonts-sil-akatab fonts-sil-tagmukay fonts-sil-ezra fonts-cwtex-docs
  why3-doc-pdf ubuntu-packaging-guide-pdf gap-doc muttprint-manual ngspice-doc developers-reference gri-pdf-doc
  yorick-doc auto-multiple-choice-doc-pdf debian-reference-en live-manual-pdf fonts-hosny-amiri libcfitsio-doc
  lammps-doc siscone-doc-pdf mit-scheme-doc flex-doc docbook-xsl-doc-pdf nut-doc debian-refcard debian-faq
  scons-doc gpsbabel-doc mixxx-data xorg-docs debian-policy python-reportlab-doc ruby-prawn-doc php-tcpdf
  sqlite3-doc graphviz-doc cvs r-doc-pdf ada-reference-manual-2012 gnu-standards
  ghostscript-doc bzip2-doc krb5-doc gitmagic packaging-tutorial installation-guide-amd64 debian-history
  debian-edu-doc-en glpk-doc maint-guide c++-annotations-pdf haskell98-report fonts-lmodern liblcms2-dev
  zlib1g-dev valgrind nettle-dev shared-mime-info fontconfig gnucobol3
)
# Test files of PDF tools: a PDF viewer's (pdf.js), a PDF library's (qpdf), and smaller suites.
sources=(pdf.js qpdf pikepdf pypdf pdfminer)

mkdir -p "$cache/deb" "$cache/src" "$cache/download"
failed=()

# Keeps the PDFs of a folder: other files and empty folders go, compressed PDFs are unpacked.
keep_pdfs() {
  find "$1" \( -type f -o -type l \) ! -iname '*.pdf' ! -iname '*.pdf.gz' -delete
  find "$1" -type l -delete
  find "$1" -type f -iname '*.pdf.gz' -exec gunzip -f {} +
  find "$1" -depth -type d -empty -delete
  mkdir -p "$1"
}

for p in "${debs[@]}"; do
  [ -f "$cache/deb/$p/.done" ] && continue
  rm -f "$cache/download/"*.deb
  if ! (cd "$cache/download" && apt-get download -q "$p" >/dev/null 2>&1); then
    failed+=("$p")
    continue
  fi
  rm -rf "$cache/deb/$p" "$cache/deb/$p.part"
  dpkg-deb -x "$cache/download/"*.deb "$cache/deb/$p.part"
  keep_pdfs "$cache/deb/$p.part"
  mv "$cache/deb/$p.part" "$cache/deb/$p"
  touch "$cache/deb/$p/.done"
  rm -f "$cache/download/"*.deb
done

for s in "${sources[@]}"; do
  [ -f "$cache/src/$s/.done" ] && continue
  rm -rf "$cache/download/src" && mkdir -p "$cache/download/src"
  if ! (cd "$cache/download/src" && apt-get source --download-only -q "$s" >/dev/null 2>&1); then
    failed+=("source:$s")
    continue
  fi
  rm -rf "$cache/src/$s" "$cache/src/$s.part"
  mkdir -p "$cache/src/$s.part"
  for t in "$cache/download/src/"*.orig.tar.*; do
    [[ $t = *.asc ]] && continue
    tar xf "$t" -C "$cache/src/$s.part" --strip-components=1 --wildcards --no-anchored '*.pdf' '*.PDF' 2>/dev/null || true
  done
  keep_pdfs "$cache/src/$s.part"
  mv "$cache/src/$s.part" "$cache/src/$s"
  touch "$cache/src/$s/.done"
  rm -rf "$cache/download/src"
done

echo "$cache: $(find "$cache/deb" "$cache/src" -type f -iname '*.pdf' | wc -l) PDF files"
if [ ${#failed[@]} -gt 0 ]; then
  echo "not fetched: ${failed[*]}" >&2
  exit 1
fi
