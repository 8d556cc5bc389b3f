#!/usr/bin/env bash
# Types a word at the start of the first paragraph of each listed page through the core, as the
# editor does, saves, and checks the page as ParagraphEdits.TypingKeepsTheUntouchedWordsAsDrawn does
# (words outside the paragraph, the untouched words' places and looks, the page outside the
# paragraph). Prints one line per page: "right", or the checks that failed.
#
#   tools/typing-survey.sh <build dir> <list>     list lines: "<pdf file> <page number>"
#
# Compressed files (.pdf.gz) are unpacked into a temporary folder first. typing-survey-pages.txt
# lists 50 pages of documentation that Debian's packages install (TeX Live's documentation,
# debmake-doc, gutenprint-doc, freefem-doc, camlidl-doc, gri-pdf-doc, gettext-doc, asymptote-doc,
# gnuplot-doc, octave-doc, libtasn1-doc, gnucobol3, valgrind, cups): pdfTeX, XeTeX, LuaTeX,
# dvipdfm(x), LibreOffice, Distiller, Quartz, Skia, Ghostscript, FOP and cairo output with Type 1,
# TrueType, CID and OpenType fonts.
set -euo pipefail
build=${1:?usage: typing-survey.sh <build dir> <list>}
list=${2:?usage: typing-survey.sh <build dir> <list>}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=0
while read -r file page; do
  [ -n "$file" ] || continue
  case $file in
    *.gz) n=$((n + 1)); zcat "$file" > "$tmp/$n.pdf"; file=$tmp/$n.pdf ;;
  esac
  echo "$file $page"
done < "$list" > "$tmp/pages"
mkdir -p "$tmp/data/quandorcore_edit"
TOLMARK_TESTDATA=$tmp/data TOLMARK_TYPING_PAGES=$tmp/pages \
  "$build/bin/quandorcore_edit" --gtest_also_run_disabled_tests \
  --gtest_filter='ParagraphEdits.DISABLED_TypingIntoListedPages' > "$tmp/log" 2>&1 || true
# One verdict per page, from the failures between its start and end marks.
awk -v gz="$tmp" '
  /^\[ survey \]/ { page = $4 " " $5; fails = ""; next }
  /^\[ survey done \]/ { print (fails == "" ? "right" : fails) "\t" page; page = ""; next }
  page != "" && /Failure$/ { getline what;
    if (what ~ /PatchDiff/) r = "look"; else if (what ~ /DiffOutside/) r = "outside-pixels";
    else if (what ~ /restIn|restOut/) r = "outside-words";
    else if (what ~ /bandTo|to\.line/) r = "place-line";
    else if (what ~ /second/) r = "place-along";
    else if (what ~ /seqIn|w\.text|linesOut|linesIn/) r = "words-differ";
    else if (what ~ /status|WARNING/) r = "qpdf";
    else if (what ~ /nullptr|InsertText|GenerateContent|Save|doc\.ok|font/) r = "no-paragraph-or-edit";
    else r = "other";
    if (index(fails, r) == 0) fails = fails (fails == "" ? "" : ",") r }
  page != "" && /^\[  FAILED  \]/ { print (fails == "" ? "aborted" : fails) "\t" page; page = "" }
' "$tmp/log"
