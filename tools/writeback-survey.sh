#!/usr/bin/env bash
# Writes each listed page back through the core as an editor command does, saves it, and measures
# what changed that nobody touched: the page drawn before and after by poppler (pdftoppm), MuPDF
# (mutool draw) and the core itself at 50 dpi, pixels that differ by more than 8 % in a channel
# counted outside what the edit touched; more than 50 such pixels put the page apart in that
# reader. Also qpdf --check of the saved file against the original's, and with --trace the state
# at every painting operator before and after (testing/pdf_state_trace.py; slow on big pages).
# The core's work runs in WriteBackSurvey.DISABLED_ListedPages of build/.../bin/quandorcore_writeback.
#
#   tools/writeback-survey.sh [options] <build dir> <list>
#     --edit none    a small picture placed with AddImageObject and taken off with RemoveObject: no
#                    net change (the default)
#     --edit place   the picture placed and kept (its rectangle is left out of the comparison, and
#                    each reader must draw the picture in it)
#     --edit move    the page's first image moved by (18, -12) points (its two places are left out of
#                    the pixels; the state comparison takes it as moved)
#     --edit type    one letter typed at the end of the page's first paragraph of two or more
#                    characters (the paragraph, before and after, is left out)
#     --trace        also compare the states (the closing figures count the pages whose differ)
#     --jobs N       pages measured side by side (default 3)
#     --keep DIR     keep the saved file of each page apart, as DIR/<list line>.pdf, and the
#                    driver's log of it as DIR/<list line>.log
#     --dpi N        the resolution (default 50)
#
# List lines: "<file> <page number>"; lines starting with # are notes. A path that is not absolute
# is taken from the cache folder tools/writeback-survey-fetch.sh fills ($WRITEBACK_PAGES, else
# ~/.cache/tolmark/writeback-pages). Each page is measured in a process of its own (so that a crash
# or a hang, stopped after 15 minutes, costs one page).
#
# Prints one line per page, tab-separated: the verdict, the pixels apart in poppler, MuPDF and the
# core ("-": the reader does not draw the original; "x": it draws the original but not the saved
# page), qpdf's check before/after (0 clean, 1 warnings, 2 errors, 3 no answer), the state
# comparison's status (with --trace: 0 the same, 1 differs; "-" not run), and the list line. (The
# original is checked by qpdf only when the saved file is not clean: its figure is 0 otherwise.) Then,
# per reader, the pages apart of the pages measured, and with --edit none the pages whose content
# bytes did not stay whole (the saved page's content read by pikepdf against that of a save with no
# edit). With --edit place, the pages where a reader that draws the saved page does not draw the
# picture in its rectangle (pixels between the picture's red and blue inside it), apart from those
# where an annotation shown lies over the spot or the spot lies mostly off the page as shown (a
# page smaller than the spot, a crop box), and then each such page with the readers and why.
# The verdicts:
#   same                 no reader draws the page otherwise, and qpdf finds nothing new
#   apart:<readers>      the readers (poppler, mupdf, core) that draw it otherwise
#   qpdf                 (added to the above) qpdf finds more wrong in the saved file than in the original
#   trace                (added, with --trace) the state at some painting operator changed
#   bytes                (added, with --edit none) the page's content bytes changed
#   picture:<readers>    (added, with --edit place) the readers that do not draw the picture in its
#                        rectangle; ":annot" or ":off" follows where an annotation covers the spot or
#                        the spot lies mostly off the page as shown
#   no-edit:<why>        the edit could not be made or saved (no such page, no image to move, ...)
#   crashed, timeout     the driver ended on the page, or ran out of time
set -euo pipefail
edit=none trace=0 jobs=3 keep= dpi=50
while [ $# -gt 2 ]; do
  case $1 in
    --edit) edit=$2; shift 2 ;;
    --trace) trace=1; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
build=${1:?usage: writeback-survey.sh [options] <build dir> <list>}
list=${2:?usage: writeback-survey.sh [options] <build dir> <list>}
case $edit in none | place | move | type) ;; *) echo "--edit is none, place, move or type" >&2; exit 2 ;; esac
cache=${WRITEBACK_PAGES:-${TOLMARK_CACHE:-$HOME/.cache/tolmark}/writeback-pages}
program=$(cd "$build" && pwd)/bin/quandorcore_writeback
[ -x "$program" ] || { echo "no $program: build the linux preset" >&2; exit 2; }
source=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
[ -z "$keep" ] || mkdir -p "$keep"
convert -size 24x16 gradient:red-blue "$tmp/picture.png"

n=0
while IFS= read -r line || [ -n "$line" ]; do
  case $line in '' | '#'*) continue ;; esac
  if ! [[ $line =~ ^(.*[^[:space:]])[[:space:]]+([0-9]+)[[:space:]]*$ ]]; then
    echo "bad line: $line" >&2
    exit 2
  fi
  file=${BASH_REMATCH[1]} page=${BASH_REMATCH[2]}
  [[ $file = /* ]] || file=$cache/$file
  n=$((n + 1))
  printf '%s %s\n' "$file" "$page" > "$tmp/$n.list"
  printf '%s\n' "$line" > "$tmp/$n.label"
done < "$list"

# One page: the driver in a process of its own, its log in <n>.log.
measure() {
  local n=$1 dir=$tmp/$1.out
  mkdir -p "$dir/data"
  TOLMARK_SOURCE_DIR=$source TOLMARK_TESTDATA=$dir/data WRITEBACK_LIST=$tmp/$n.list WRITEBACK_EDIT=$edit \
    WRITEBACK_PICTURE=$tmp/picture.png WRITEBACK_OUT=$dir WRITEBACK_DPI=$dpi WRITEBACK_TRACE=$trace \
    timeout 900 "$program" --gtest_also_run_disabled_tests --gtest_filter='WriteBackSurvey.DISABLED_ListedPages' \
    > "$tmp/$n.log" 2>&1
  echo "exit $?" >> "$tmp/$n.log"
}
export -f measure
export tmp edit source program dpi trace
seq 1 "$n" | xargs -P "$jobs" -I{} bash -c 'measure {}'

for ((i = 1; i <= n; ++i)); do
  result=$(grep -m1 '^\[ writeback result \]' "$tmp/$i.log" || true)
  status=$(tail -n 1 "$tmp/$i.log")
  if [ -z "$result" ]; then
    [ "$status" = "exit 124" ] && verdict=timeout || verdict=crashed
    printf '%s\t-\t-\t-\t-\t-\t%s\n' "$verdict" "$(cat "$tmp/$i.label")"
    continue
  fi
  printf '%s\t%s\n' "${result#\[ writeback result \] }" "$(cat "$tmp/$i.label")"
done | awk -F'\t' -v keep="$keep" -v tmp="$tmp" '
  function field(s, name,   n, parts, i) {
    n = split(s, parts, " ")
    for (i = 1; i <= n; ++i) if (index(parts[i], name "=") == 1) return substr(parts[i], length(name) + 2)
    return "-"
  }
  {
    ++line
    if ($1 == "timeout" || $1 == "crashed") { print; ++failed[$1]; next }
    r = $1
    edit = field(r, "edit")
    if (edit != "ok") { print "no-edit:" edit "\t-\t-\t-\t-\t-\t" $2; ++noedit; next }
    split("poppler mupdf core", readers, " ")
    apart = ""
    for (k = 1; k <= 3; ++k) {
      v = field(r, readers[k]); shown[k] = v
      if (v == "-") continue
      ++measured[k]
      if (v == "x" || v + 0 > 50) { ++off[k]; apart = apart (apart == "" ? "" : ",") readers[k] }
    }
    q = field(r, "qpdf"); split(q, qq, "/")
    t = field(r, "trace")
    verdict = apart == "" ? "same" : "apart:" apart
    if (qq[2] + 0 > qq[1] + 0) { verdict = verdict ",qpdf"; ++worse }
    if (t == "1") { verdict = verdict ",trace"; ++traced }
    if (t != "-") ++tracedAll
    b = field(r, "bytes")
    if (b == "changed") { verdict = verdict ",bytes"; ++changedBytes }
    if (b == "kept" || b == "changed") ++bytesAll
    p = field(r, "picture")
    if (p != "-") {
      ++placedAll
      missing = ""
      for (k = 1; k <= 3; ++k) if (substr(p, k, 1) == "0") missing = missing (missing == "" ? "" : ",") readers[k]
      if (missing != "") {
        spot = field(r, "spot")
        why = spot == "page" ? "" : ":" spot
        verdict = verdict ",picture:" missing why
        if (spot == "page") ++unshown; else ++unshownExcused[spot]
        notShown[++nNotShown] = missing why "\t" $2
      }
    }
    print verdict "\t" shown[1] "\t" shown[2] "\t" shown[3] "\t" q "\t" t "\t" $2
    if (keep != "" && (apart != "" || qq[2] + 0 > qq[1] + 0 || t == "1" || b == "changed" || index(verdict, "picture:"))) {
      system("cp \"" tmp "/" line ".out/1.pdf\" \"" keep "/" line ".pdf\" 2>/dev/null; cp \"" tmp "/" line ".log\" \"" keep "/" line ".log\"")
    }
  }
  END {
    printf "pages apart of pages measured: poppler %d/%d, MuPDF %d/%d, core %d/%d", off[1], measured[1], off[2], measured[2], off[3], measured[3]
    printf "; qpdf worse %d", worse
    if (tracedAll) printf "; state changed %d/%d", traced, tracedAll
    if (bytesAll) printf "; content bytes changed %d/%d", changedBytes, bytesAll
    if (placedAll) printf "; picture not drawn in its rectangle %d/%d (besides: under an annotation %d, off the page shown %d)", unshown, placedAll, unshownExcused["annot"], unshownExcused["off"]
    printf "; not edited %d, crashed %d, timed out %d\n", noedit, failed["crashed"], failed["timeout"]
    for (i = 1; i <= nNotShown; ++i) print "picture not drawn: " notShown[i]
  }'
