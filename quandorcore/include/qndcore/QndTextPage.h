// The text of a page: its characters in reading order with their boxes and Unicode values, words,
// ranges as rectangles and text, hit tests and search.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// A point in page space (points, y upwards): the layout of the editor's CFloatPoint.
struct QndCore_FloatPoint {
  float x;
  float y;
};

// Made by IQndCore_Page::GetTextPage and freed by Release; it holds its page, so it may be used
// and released after the page and its document. Nothing is there before Load. Characters are
// counted from 0 in the page's reading order; a line break between two lines of text is a
// character of its own (U+000A, without a box), and so is a space the page leaves between two
// words without drawing one (U+0020, with the box of the gap). Ranges (first, last) include both
// ends, in either order. Texts handed out are valid until the next call that hands out text on the
// same text page.
class IQndCore_TextPage {
 public:
  virtual void Release() = 0;
  // Reads the page's text (parsing the page when needed); nonzero when it is there afterwards.
  virtual int Load() = 0;
  virtual int IsLoaded() = 0;
  virtual int CountChars() = 0;
  // The character's Unicode code point; 0 outside the page's characters.
  virtual int GetUnicode(int index) = 0;
  // The character's box in page space (an empty box for a line break); 0 outside.
  virtual int GetCharBox(int index, QndCore_FloatRect* box) = 0;
  // The character's font size in points and its origin on the baseline; 0 outside.
  virtual int GetCharPos(int index, float* fontSize, QndCore_FloatPoint* origin) = 0;
  // The character whose box holds the point or lies nearest to it within the tolerances
  // (points); -1 when none does.
  virtual int GetCharIndexAtPos(const QndCore_FloatPoint& point, float xTolerance, float yTolerance) = 0;
  // direction -1: the first character of the word holding index; 1: the index after its last.
  virtual int GetWordBoundary(int index, int direction) = 0;
  // count characters from start, clipped to the page.
  virtual const wchar_t* GetText(int start, int count) = 0;
  virtual const wchar_t* GetRangeText(int first, int last) = 0;
  // The range as rectangles, one per run of characters on one line; read with GetRect.
  virtual int CountRects(int first, int last) = 0;
  virtual int GetRect(int index, QndCore_FloatRect* rect) = 0;
  // Prepares a search for text from character start on (flags: 1 case-sensitive, 2 whole words);
  // positive when the text occurs on the page. Each FindNext makes the next match current (the
  // first call the first match) and answers positive, or 0 when no match is left.
  virtual int FindFirst(const wchar_t* text, int flags, int start) = 0;
  virtual int FindNext() = 0;
  virtual int GetMatchStart() = 0;
  virtual int GetMatchCount() = 0;  // characters of the current match
  virtual int CountMatchRects() = 0;
  virtual int GetMatchRect(int index, QndCore_FloatRect* rect) = 0;

 protected:
  ~IQndCore_TextPage() = default;  // freed through Release only
};
