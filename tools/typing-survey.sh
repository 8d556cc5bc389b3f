#!/usr/bin/env bash
# Types a word at the start of the first paragraph of each listed page through the core, as the
# editor does, saves, and checks the page as ParagraphEdits.TypingKeepsTheUntouchedWordsAsDrawn does
# (words outside the paragraph, the untouched words' places and looks, the page outside the
# paragraph). Prints one line per page: "right", or the checks that failed.
#
#   tools/typing-survey.sh <build dir> <list>     list lines: "<pdf file> <page number> [steps]"
#
# Compressed files (.pdf.gz) are unpacked into a temporary folder first. Steps, applied in order,
# make the page into another by outside tools: "rotate=90|180|270" takes the page alone into a file
# of its own turned further by qpdf; "scan" draws it at 200 dpi in grey (pdftoppm) and has
# tesseract make it a scanned page with an invisible text layer. typing-survey-pages.txt lists 50
# pages of documentation that Debian's packages install (TeX Live's documentation, debmake-doc,
# gutenprint-doc, freefem-doc, camlidl-doc, asymptote-doc, gnuplot-doc, octave-doc, libtasn1-doc,
# gnucobol3, valgrind, cups): pdfTeX, XeTeX, LuaTeX, dvipdfm(x), FOP and cairo output with Type 1,
# TrueType, CID and OpenType fonts, pages the documents themselves turn, pages turned by qpdf and
# scans. TYPING_SURVEY_LOG names a file to keep the test's log in.
set -euo pipefail
build=${1:?usage: typing-survey.sh <build dir> <list>}
list=${2:?usage: typing-survey.sh <build dir> <list>}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
n=0
while read -r file page how; do
  [ -n "$file" ] || continue
  label="$file $page${how:+ $how}"
  case $file in
    *.gz) n=$((n + 1)); zcat "$file" > "$tmp/$n.pdf"; file=$tmp/$n.pdf ;;
  esac
  for step in $how; do
    n=$((n + 1))
    case $step in
      rotate=*)
        qpdf "$file" --pages "$file" "$page" -- --rotate="+${step#rotate=}:1" "$tmp/$n.pdf" || [ $? = 3 ] ;;
      scan)
        pdftoppm -r 200 -gray -png -f "$page" -l "$page" -singlefile "$file" "$tmp/$n"
        OMP_THREAD_LIMIT=1 tesseract "$tmp/$n.png" "$tmp/$n" -l eng pdf > /dev/null 2>&1 ;;
      *) echo "unknown step $step" >&2; exit 2 ;;
    esac
    file=$tmp/$n.pdf page=1
  done
  echo "$file $page" >> "$tmp/pages"
  printf '%s %s\t%s\n' "$file" "$page" "$label" >> "$tmp/labels"
done < "$list"
mkdir -p "$tmp/data/quandorcore_edit"
TOLMARK_TESTDATA=$tmp/data TOLMARK_TYPING_PAGES=$tmp/pages \
  "$build/bin/quandorcore_edit" --gtest_also_run_disabled_tests \
  --gtest_filter='ParagraphEdits.DISABLED_TypingIntoListedPages' > "$tmp/log" 2>&1 || true
[ -z "${TYPING_SURVEY_LOG:-}" ] || cp "$tmp/log" "$TYPING_SURVEY_LOG"
# One verdict per page, from the failures between its start and end marks.
awk -F'\t' 'NR == FNR { label[$1] = $2; next }
  /^\[ survey \]/ { split($0, f, " "); page = label[f[4] " " f[5]]; fails = ""; next }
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
' "$tmp/labels" "$tmp/log"
