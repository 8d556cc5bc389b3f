#!/usr/bin/env bash
# Types a word at the start of the first paragraph of running text of each listed page (two lines
# or more; else its first paragraph that shows something), or at the spot the line names, through
# the core, as the editor does, saves, and checks the page as
# ParagraphEdits.TypingKeepsTheUntouchedWordsAsDrawn does (words outside the paragraph, the untouched
# words' places and looks, the typed words where they were typed, the page outside the paragraph,
# the links and text markups over words, the state at every painting operator outside the
# paragraph), and further the typed word's glyphs, missing glyphs, underlines and raised words.
# Prints one line per list line: "right", or the checks that failed, a tab, the line, a tab, and
# how many painting operators outside the paragraph the state comparison compared and how many of
# them differ ("state: N painting operators compared, M differ"); then how many are right, and how
# many more fail only by a collision.
#
#   tools/typing-survey.sh <build dir> <list>     list lines: "<file> <page number> [steps]"
#
# The file may hold spaces; lines starting with # are notes; a path that is not absolute is taken
# from the folder the script runs in. Compressed files (.pdf.gz) are unpacked into a temporary folder
# first. Steps, applied in order, make the page by outside tools: "browser" prints the file (an
# HTML page) to PDF with headless Chromium, as a browser user would, keeping the page number;
# "rotate=90|180|270" takes the page alone into a file of its own turned further by qpdf; "scan"
# draws it at 200 dpi in grey (pdftoppm) and has tesseract make it a scanned page with an invisible
# text layer.
# Further steps say where and what to type, as a user clicks and types (a character at a time, in
# the caret's size, colour, weight, slant, underline and script there, as the editor takes them):
#   at=<text>    right after the first occurrence of <text> on the page: in the first paragraph (in
#                the core's order) whose text holds it, white space and soft hyphens aside
#   end=<text>   where the End key takes the caret from there: the end of the line that holds it
#                (the paragraph's end, on its last line)
#   start=<text> at the start of that paragraph
#   text=<typed> what is typed ("Zebra " unless said)
# A value with spaces is written in double quotes: text=" ZEBRA gnu", end="any LATEX document".
# Typed against a word with no blank between them (right after it, right before it, or inside it),
# the typed text joins that word, and the check looks for the words they make ("go?ZEBRA").
#
# typing-survey-pages.txt lists 50 pages of documentation that Debian's packages install (TeX Live's
# documentation, debmake-doc, gutenprint-doc, freefem-doc, camlidl-doc, asymptote-doc, gnuplot-doc,
# octave-doc, libtasn1-doc, gnucobol3, valgrind, cups): pdfTeX, XeTeX, LuaTeX, dvipdfm(x), FOP and
# cairo output with Type 1, TrueType, CID and OpenType fonts, pages the documents themselves turn,
# pages turned by qpdf and scans. typing-survey-pages-2.txt lists 50 others, from other packages
# (its notes say which): Word, LibreOffice, OpenOffice, Distiller, FOP, ReportLab, Prawn, TCPDF,
# groff, Ghostscript, pdfTeX, dvipdfmx, xdvipdfmx and cairo output, Chromium prints of Debian's HTML
# documentation, fonts not embedded, pages turned by qpdf and scans. typing-survey-pages-3.txt lists 50
# more from packages neither list uses (PARI, doxygen, dblatex, GNU Prolog, DDD, SDCC, gputils, SBCL,
# bash, gmsh, Maxima): pdfTeX in several macro packages and ages, Texinfo, groff and dvips through
# Ghostscript, and pages turned by qpdf. typing-survey-pages-4.txt lists 50 more from packages none of
# those uses (its notes say which to install: gpredict, SIL's font documentation, why3-doc-pdf,
# ubuntu-packaging-guide-pdf, gap-doc, muttprint-manual, ngspice-doc, developers-reference, gri-pdf-doc,
# nettle-dev, yorick-doc, auto-multiple-choice-doc-pdf, debian-reference-en, live-manual-pdf,
# fonts-hosny-amiri, libcfitsio-doc, git-doc, lua5.2-doc, wsjtx-doc, htmldoc-common): LibreOffice,
# Microsoft Print To PDF, Windows' PScript5 with Distiller or Ghostscript, Excel, Apple's Pages, cairo,
# pdfTeX with hyperref links over running text, Texinfo, xdvipdfmx, dvips through Ghostscript, Chromium
# prints, right-to-left Arabic, feature tables, pages the documents turn and pages turned by qpdf.
# typing-survey-pages-6.txt lists 50 more from packages none of those uses (its notes say which to
# install: lilypond-doc-pdf, texlive-lang-german, -polish and -czechslovak, pikepdf-doc, ocrmypdf-doc):
# Texinfo through TeX rewritten by Ghostscript, pdfTeX, LuaTeX, xdvipdfmx, dvips through Ghostscript,
# Distiller, plain TeX and CSplain, Chromium prints of Sphinx's pages: code listings, tables (booktabs,
# a cheat sheet's columns), letters, lists and footnotes.
# typing-survey-pages-7.txt lists 50 more from packages none of those uses (its notes say which to
# install: erlang-doc, lilypond-doc-pdf-fr, texlive-lang-french, -spanish, -italian, -portuguese,
# -european and -arabic): Apache FOP's manuals with code on shaded boxes and function references,
# Texinfo through TeX rewritten by Ghostscript, pdfTeX, pdfeTeX, LuaTeX, XeTeX, xdvipdfmx, dvipdfm,
# Distiller for Macintosh and Windows and Ghostscript of several ages: manuals in French, Spanish,
# Italian, Portuguese, Dutch, Turkish, Estonian, Armenian, Finnish and Latin.
# typing-survey-fixtures.txt lists the real pages that typing once changed or still changes, kept
# beside the repository in ../shared/fixtures/typing, each typed where its case types (its notes
# say from which folder to run it).
#
# The verdicts:
#   right                  every check passed
#   refused                the paragraph's text is one the core keeps as it is (written top to bottom,
#                          a grid of letters, right to left, or in glyphs that name no characters), or
#                          the page has no room for the typed text (no glyph may go past its edge, a
#                          line beside other text grows only into the room before it, and what the
#                          paragraph's growth cannot push is not written over): the typing was refused
#                          and the saved page reads and draws as it did (counted as right). Where some
#                          letters went in before the room ran out, they are checked as any typing is
#   refused-changed        such a paragraph took an edit, or the saved page reads or draws otherwise
#   no-paragraph-or-edit   no paragraph found, or the edit, content generation or save failed
#   qpdf                   qpdf --check is not clean
#   outside-words          words outside the paragraph changed or moved
#   outside-pixels         the page outside the paragraph draws differently
#   words-differ           the paragraph's words, in reading order, are not the page's words
#   place-line             an untouched word left its line's baseline (0.01 pt)
#   place-along            an untouched word moved unlike the words beside it (0.01 pt)
#   look                   an untouched word is drawn differently where it went
#   typed-missing          no run of glyphs spells the typed word
#   typed-elsewhere        the typed text's words are not where it was typed (after the paragraph's
#                          words before the spot, before those after it), or stand on a line of
#                          their own where words could follow them
#   typed-one-spot         typed glyphs stand on one spot or out of reading order (no width)
#   notdef                 more glyphs painted as the missing glyph than before
#   underline-left         a rule no longer underlines the words it underlined
#   raised-left            a raised or lowered word no longer stands beside its word
#   annot-left             a link or text markup (highlight, underline, strike-out, squiggly) no
#                          longer lies over the words it lay over (each character with most of its
#                          width under a quadrilateral, or the rectangle where there is none, must
#                          stay so, and one clear of it stay clear; copies of a link parted over
#                          lines count as one; words nobody sees, as the page drawn without its
#                          text tells, count neither way); an annotation drawn over words (shape,
#                          line, polyline, ink, caret, note, stamp) did not go with them where they
#                          all moved as one, or where they only shifted along their one line (then
#                          within their moves), or moved otherwise than all it lies over; or one
#                          away from the paragraph (a form field, or one over words nobody sees)
#                          moved, or below the paragraph did not go down with the word nearest
#                          beside it along its row, or went down where that word stayed
#   state-outside          an operator of the page's content outside the paragraph paints in another
#                          state than before (its CTM, clip, colours, line state, an extended-state
#                          entry, text state or codes, as testing/pdf_state_trace.py compares
#                          them), or is gone or new, or is painted in another order; what the
#                          paragraph's growth pushed down may stand moved by the push, and what it
#                          grew over is left out. A page that paints more than 10000 operators
#                          is compared as far as that: its line ends in "(compared in part)"
#   off-page               a glyph or word, or an annotation's rectangle, lies past the page's edges
#                          (by more than half a point) where none did before, or more of them
#   overlap                more pairs of the page's words overlap than before (a line grown into the
#                          text beside it)
#   collision              a word the typing moved went under what the page draws later there (a
#                          box drawn over it): the layout may allow it, but the word no longer shows
#   other                  any other failed check (the log says which: TYPING_SURVEY_LOG)
#   aborted, crashed       the page's checks stopped early, or the test program ended on it
#   not-run                the test program ended before the page
#
# TYPING_SURVEY_LOG names a file to keep the test's log in.
set -euo pipefail
build=${1:?usage: typing-survey.sh <build dir> <list>}
list=${2:?usage: typing-survey.sh <build dir> <list>}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > "$tmp/pages"
: > "$tmp/labels"
n=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  # The page number is the first number after the file that the steps or the line's end follow.
  if ! [[ $line =~ [[:space:]]([0-9]+)([[:space:]]+(browser|scan|rotate=|at=|end=|start=|text=)|[[:space:]]*$) ]]; then
    echo "bad line: $line" >&2
    exit 2
  fi
  match=${BASH_REMATCH[0]} page=${BASH_REMATCH[1]}
  file=${line%%"$match"*} how="${BASH_REMATCH[3]}${line#*"$match"}"
  steps=()
  while :; do
    how=${how#"${how%%[![:space:]]*}"}
    [ -n "$how" ] || break
    if [[ $how =~ ^([a-z]+=)\"([^\"$'\t']*)\"(.*)$ ]]; then
      steps+=("${BASH_REMATCH[1]}${BASH_REMATCH[2]}") how=${BASH_REMATCH[3]}
    elif [[ $how =~ ^([^[:space:]\"]+)(.*)$ ]]; then
      steps+=("${BASH_REMATCH[1]}") how=${BASH_REMATCH[2]}
    else
      how=x
    fi
    if [[ -n $how && ! $how =~ ^[[:space:]] ]]; then
      echo "bad line: $line" >&2
      exit 2
    fi
  done
  label=$line
  case $file in
    *.gz) n=$((n + 1)); zcat "$file" > "$tmp/$n.pdf"; file=$tmp/$n.pdf ;;
    *[[:space:]]*) n=$((n + 1)); cp "$file" "$tmp/$n.pdf"; file=$tmp/$n.pdf ;;
  esac
  spot=
  for step in ${steps[@]+"${steps[@]}"}; do
    n=$((n + 1))
    case $step in
      browser)
        chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
          --disable-component-update --disable-sync --user-data-dir="$tmp/browser" \
          --print-to-pdf="$tmp/$n.pdf" "file://$(realpath "$file")" > /dev/null 2>&1
        file=$tmp/$n.pdf ;;
      rotate=*)
        qpdf "$file" --pages "$file" "$page" -- --rotate="+${step#rotate=}:1" "$tmp/$n.pdf" || [ $? = 3 ]
        file=$tmp/$n.pdf page=1 ;;
      scan)
        pdftoppm -r 200 -gray -png -f "$page" -l "$page" -singlefile "$file" "$tmp/$n"
        OMP_THREAD_LIMIT=1 tesseract "$tmp/$n.png" "$tmp/$n" -l eng pdf > /dev/null 2>&1
        file=$tmp/$n.pdf page=1 ;;
      at=?* | end=?* | start=?* | text=?*) spot+=$'\t'$step ;;
      *) echo "unknown step $step" >&2; exit 2 ;;
    esac
  done
  [[ $file = /* ]] || file=$PWD/$file
  printf '%s %s%s\n' "$file" "$page" "$spot" >> "$tmp/pages"
  printf '%s\n' "$label" >> "$tmp/labels"
done < "$list"
mkdir -p "$tmp/data/quandorcore_edit"
TOLMARK_SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd) TOLMARK_TESTDATA=$tmp/data TOLMARK_TYPING_PAGES=$tmp/pages \
  "$build/bin/quandorcore_edit" --gtest_also_run_disabled_tests \
  --gtest_filter='ParagraphEdits.DISABLED_TypingIntoListedPages' > "$tmp/log" 2>&1 || true
[ -z "${TYPING_SURVEY_LOG:-}" ] || cp "$tmp/log" "$TYPING_SURVEY_LOG"
# One verdict per page, from the failures between its start and end marks: a failure is named by
# the check that failed (the line after "Failure", and for an equality the first value's line).
awk 'NR == FNR { label[++count] = $0; next }
  function verdict(v) { print v "\t" page "\t" (state == "" ? "state not compared" : "state: " state) \
    (part ? " (compared in part)" : ""); done[at] = 1
    right += v == "right" || v == "refused"; collide += v == "collision"; page = "" }
  /^\[ survey \]/ { if (page != "") verdict("crashed"); page = label[++at]; fails = ""; part = 0; state = ""; refused = 0; next }
  /^\[ state compared \]/ { state = substr($0, 20); next }
  /^\[ state compared in part \]/ { part = 1; next }
  /^\[ survey refused \]/ { refused = 1; next }
  /^\[ survey done \]/ { verdict(fails != "" ? fails : refused ? "refused" : "right"); next }
  page != "" && /Failure$/ { getline what;
    if (what ~ /^Expected equality/) { getline more; what = what " " more }
    if (what ~ /refusedUnchanged|LoadInstalled|DeleteRange/) r = "refused-changed";
    else if (what ~ /spotFound/) r = "no-paragraph-or-edit";
    else if (what ~ /typedGlyphsFound/) r = "typed-missing"; else if (what ~ /typedGlyphsApart/) r = "typed-one-spot";
    else if (what ~ /typedWhereTyped|endOfLine/) r = "typed-elsewhere";
    else if (what ~ /noNewNotdef/) r = "notdef"; else if (what ~ /underlinesKept/) r = "underline-left";
    else if (what ~ /raisedKept/) r = "raised-left"; else if (what ~ /annotsKept/) r = "annot-left";
    else if (what ~ /stateKept/) r = "state-outside"; else if (what ~ /onThePage/) r = "off-page";
    else if (what ~ /apartFromOthers/) r = "overlap";
    else if (what ~ /inkShows/) r = "collision";
    else if (what ~ /PatchDiff/) r = "look"; else if (what ~ /[Dd]iffOutside/) r = "outside-pixels";
    else if (what ~ /restIn|restOut/) r = "outside-words";
    else if (what ~ /bandTo|to\.line/) r = "place-line";
    else if (what ~ /second/) r = "place-along";
    else if (what ~ /seqIn|seqOut|w\.text|linesOut|linesIn|  j$/) r = "words-differ";
    else if (what ~ /status|WARNING/) r = "qpdf";
    else if (what ~ /nullptr|InsertText|GenerateContent|Save|doc\.ok|font/) r = "no-paragraph-or-edit";
    else r = "other";
    if (index(fails, r) == 0) fails = fails (fails == "" ? "" : ",") r }
  page != "" && /^\[  FAILED  \]/ { verdict(fails == "" ? "aborted" : fails) }
  END { if (page != "") verdict("crashed");
    for (i = 1; i <= count; ++i) if (!(i in done)) print "not-run\t" label[i]
    print right + 0 " of " count " right" (collide ? ", " collide " more only collide" : "") }
' "$tmp/labels" "$tmp/log"
