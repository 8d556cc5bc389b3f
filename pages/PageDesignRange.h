// The pages a page-design run visits: a stored range (first and last page, 0-based, -1 and -1 for
// all pages) with its two parity flags, as the document view's apply command walks it. Plain C++,
// so that the core's tests walk ranges the same way.
#pragma once

struct PageDesignSteps {
  int from = 0;
  int to = -1;  // inclusive; below from when nothing is visited
  int step = 1;
};

// oddFlag: only pages with odd page numbers (indexes 0, 2, 4, ...); evenFlag: only those with even
// page numbers (indexes 1, 3, 5, ...); both or neither: every page. The walk never leaves the
// document's pages.
inline PageDesignSteps PageDesignRunSteps(int first, int last, int oddFlag, int evenFlag, int pageCount) {
  PageDesignSteps s;
  if (first == -1 || last == -1) {
    s.from = 0;
    s.to = pageCount - 1;
  } else {
    s.from = first;
    s.to = last;
  }
  bool odd = oddFlag != 0, even = evenFlag != 0;
  if (odd != even) {
    s.step = 2;
    int want = odd ? 0 : 1;  // index parity visited
    s.from = want;
    if (first >= 0) s.from = first + ((first % 2 != want) ? 1 : 0);
    if (last >= 0) s.to = last - ((last % 2 != want) ? 1 : 0);
  }
  if (s.from < 0) s.from = 0;
  if (s.to > pageCount - 1) s.to = pageCount - 1;
  return s;
}
