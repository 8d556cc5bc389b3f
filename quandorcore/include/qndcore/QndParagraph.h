// The logical structure of a page's text (paragraphs as a reader sees them) and the editing of
// paragraphs, with the undo items that record each edit.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

class IQndCore_Paragraph;
class IQndCore_ParaUndoItem;

// How the analyser reads a page (Analyse):
// - Only text objects of the page's own content count (text inside form XObjects, Type 3 glyph
//   procedures and annotations does not). A text object belongs whole to one line, and a line to
//   one paragraph.
// - Text objects whose baselines run in one direction, lie within half the font size of one
//   another across the baseline and follow one another along it (a gap of at most 1.5 times the
//   font size) form a line; lines are taken in the order of the content.
// - A line joins a paragraph above it when both run in the same direction, their font sizes differ
//   by less than a third, the baseline lies 0.6 to 2 font sizes further on across the direction
//   and the two overlap along it. So columns, headings and rotated text stay paragraphs of their
//   own. At most 20,000 text objects are read; a page with more yields no paragraphs.
//
// Positions within a paragraph run from 0 (before the first character) to the number of
// characters (after the last); GetCharCount answers that number plus one, the count of positions.
// A forced line break is a character (U+000A) of its own. Attributes "at" a position are those of
// the character before it (of the first character at position 0).
//
// Editing: the first change of a paragraph lays it out anew inside its box: the box keeps its
// left edge, its width and its first baseline; lines break where the forms' text layout breaks
// them (at spaces, between CJK characters, never before closing punctuation); the paragraph grows
// downwards. Its text objects are replaced by new ones at the place of its first object in the
// page's list. An edit whose characters no font of the call can encode is refused whole (0, and
// nothing changes). Every edit given an undo item records the paragraph's objects and text before
// and after, so undo and redo put back exactly the objects there were.
class IQndCore_StructAnalyser {
 public:
  virtual void Release() = 0;
  // Reads the page's paragraphs (parsing the page when needed), replacing what was read before;
  // nonzero when the page could be read. The analyser holds the page, and its paragraphs what they
  // read, so it may be used and released after the page and its document.
  virtual int Analyse(IQndCore_Page* page) = 0;
  virtual int GetParagraphCount() = 0;
  // The paragraph at index, owned by the analyser (valid as long as it, also after the paragraph
  // was deleted); null out of range.
  virtual IQndCore_Paragraph* GetParagraph(int index) = 0;
  // The smallest paragraph whose box holds the page point, or null.
  virtual IQndCore_Paragraph* GetParagraphAt(float x, float y) = 0;
  // A new empty paragraph with its first baseline's start at (x, y - size): minWidth is the width
  // its box keeps at least (it widens as text is typed, up to the page's right edge), size the
  // font size of its empty line. Added at the end of the list; null without a page.
  virtual IQndCore_Paragraph* AddParagraph(float x, float y, float minWidth, float size) = 0;
  // Removes the paragraph and its objects from the page; the item (may be null) records it for
  // undo. Nonzero when it was removed.
  virtual int DeleteParagraph(IQndCore_Paragraph* paragraph, IQndCore_ParaUndoItem* item) = 0;

 protected:
  ~IQndCore_StructAnalyser() = default;
};

class IQndCore_Paragraph {
 public:
  // Does nothing: paragraphs belong to their analyser.
  virtual void Release() = 0;
  // The four corners of the box (lower-left, lower-right, upper-right, upper-left; x, y each).
  virtual void GetBBox(float* points) = 0;
  // Nonzero when the paragraph's baseline is not horizontal left to right.
  virtual int IsRotated() = 0;
  // Index of the paragraph's first object in the page's object list (-1 for an empty paragraph,
  // the count of objects then).
  virtual int GetFirstObjectIndex() = 0;
  // Characters plus one: the number of caret positions.
  virtual int GetCharCount() = 0;
  // The number of characters (the editor's text-selection tool calls it CountChars).
  virtual int CountChars() = 0;
  // The character's box as two opposite corners (lower-left, upper-right in its own direction);
  // 0 outside the characters.
  virtual int GetCharBox(int index, QndCore_FloatPoint* first, QndCore_FloatPoint* second) = 0;
  // The character whose box holds the point or lies nearest to it; -1 when the paragraph is empty.
  virtual int GetCharIndexAt(float x, float y) = 0;
  // The caret position nearest to the point.
  virtual int GetPosAtPoint(float x, float y) = 0;
  // The caret at a position: the two ends of its line (bottom, top) in page space.
  virtual int GetCaretLine(int pos, QndCore_FloatPoint* bottom, QndCore_FloatPoint* top) = 0;
  // The position the last edit left the caret at.
  virtual int GetCaretPos() = 0;
  // step -1/1: one position back or on; -2/2: the nearest position on the line above or below
  // (the same position on the first or last line). -1 for a position outside the paragraph.
  virtual int MoveCaret(int pos, int step) = 0;
  virtual int GetLineStart(int pos) = 0;
  virtual int GetLineEnd(int pos) = 0;
  // Characters of the line (or of the paragraph) around the character at index: first and last
  // index, both included. GetParagraphRange narrows the given range to the paragraph.
  virtual int GetLineRange(int index, int* first, int* last) = 0;
  virtual int GetParagraphRange(int index, int* first, int* last) = 0;
  // The range between two positions (either order) as quadrilaterals, one per line (eight floats
  // each, corners as GetBBox gives them).
  virtual int GetRangeQuadCount(int from, int to) = 0;
  virtual int GetRangeQuad(int index, float* points) = 0;
  // The text between two positions (either order); valid until the next call.
  virtual const wchar_t* GetText(int from, int to) = 0;

  // Attributes at a position.
  virtual IQndCore_Font* GetFontAt(int pos) = 0;
  virtual float GetFontSizeAt(int pos) = 0;
  virtual uint32_t GetTextColorAt(int pos) = 0;  // 0xAARRGGBB
  virtual int IsItalicAt(int pos) = 0;
  virtual int IsBoldAt(int pos) = 0;
  virtual int IsUnderlineAt(int pos) = 0;
  virtual int IsStrikeoutAt(int pos) = 0;
  virtual int IsSuperscriptAt(int pos) = 0;
  virtual int IsSubscriptAt(int pos) = 0;
  virtual float GetCharSpacingAt(int pos) = 0;
  // The horizontal scale of the characters in percent (100 when unchanged).
  virtual float GetCharValueAt(int pos) = 0;
  // The distance between baselines in points.
  virtual float GetLineSpacing() = 0;
  // 0 left, 1 centre, 2 right, 3 justify.
  virtual int GetAlignmentAt(int pos) = 0;
  // The Windows character set the character before the position belongs to (0 ASCII, 128 Japanese,
  // 129 Korean, 134 Chinese simplified, ..., 1 anything else).
  virtual int GetCharCharset(int pos) = 0;

  // Nonzero when the paragraph's text is fixed: 1 it is written top to bottom (a font of vertical
  // writing), which a new layout would write sideways over its columns, or it is a grid of single
  // glyphs placed cell by cell (a chart of a script's letters), whose glyphs a layout in lines would
  // move out of their cells; 2 it holds text written right to left (Hebrew, Arabic), which the core
  // lays out left to right only and would put out of reading order; 3 most of its glyphs have no
  // character the page or their font program gives (an icon font, or a script's glyphs without a
  // map), so that its words, spaces and direction are not known. Every edit below but Move is
  // then refused: it answers 0, as when there is nothing to change, and changes nothing
  // (DeleteParagraph still removes the whole paragraph). The editor asks before an edit, so that it
  // can tell the user why nothing happens.
  virtual int IsTextFixed() = 0;
  // Nonzero when InsertText refuses the text for what it holds, whatever the paragraph: 2 it holds
  // letters written right to left, which the core lays out left to right only (in a paragraph they
  // would make its text fixed, IsTextFixed 2). Nothing of such a text is inserted, mixed text as a
  // whole. The editor asks before it types or pastes (before a paste replaces the selection), so
  // that it can tell the user why nothing was added.
  virtual int IsTextRefused(const wchar_t* text) = 0;
  // Nonzero when the last InsertText inserted nothing for want of room: a glyph would stand past the
  // page's edge (a line grown past it, or one more line below the page's foot), or the line, which
  // has text beside it (a label and its value), would run into that text. The editor asks after an
  // insertion that did nothing, so that it can tell the user why.
  virtual int IsRoomRefused() = 0;

  // Edits. Each returns nonzero when the paragraph changed; item may be null. style: 1 bold,
  // 2 italic; decoration: 1 underline, 2 strike-out; script 0 normal, 1 superscript, 2 subscript.
  virtual int InsertText(int pos, IQndCore_Font* font, float size, uint32_t color, const wchar_t* text, int style,
                         int decoration, int script, IQndCore_ParaUndoItem* item) = 0;
  virtual int InsertLineBreak(int pos, IQndCore_ParaUndoItem* item) = 0;
  // Deletes between two positions (either order); the number of characters deleted.
  virtual int DeleteRange(int from, int to, IQndCore_ParaUndoItem* item) = 0;
  // Deletes the character before the position; the number deleted (0 at position 0).
  virtual int DeleteBackward(int pos, IQndCore_ParaUndoItem* item) = 0;
  // Attribute setters on the characters between two positions (either order). SetFont leaves
  // characters the font cannot encode as they are; SetAlignment and SetLineSpacing apply to the
  // whole paragraph.
  virtual int SetFont(int from, int to, IQndCore_Font* font, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetFontSize(int from, int to, float size, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetTextColor(int from, int to, uint32_t color, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetBold(int from, int to, int on, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetItalic(int from, int to, int on, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetUnderline(int from, int to, int on, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetStrikeout(int from, int to, int on, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetScript(int from, int to, int script, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetCharSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetCharValue(int from, int to, float value, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetLineSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) = 0;
  virtual int SetAlignment(int from, int to, int alignment, IQndCore_ParaUndoItem* item) = 0;
  // Moves the paragraph and its objects by (dx, dy) points.
  virtual int Move(float dx, float dy, IQndCore_ParaUndoItem* item) = 0;
  // Clamps a selection's two positions (either may be -1, which stays) to the paragraph.
  virtual void UpdateSelection(int* start, int* end) = 0;
  // Ends an editing session: nothing is pending afterwards (edits are on the page at once).
  virtual void EndEdit() = 0;

 protected:
  ~IQndCore_Paragraph() = default;
};

// The record of one paragraph edit, made by DERIR_CreateParaUndoItem with the editor's operation
// code (0 delete a paragraph, 1 insert or cut text, 2 delete a range, 3 font, 4 size, 5 colour,
// 6 bold, 7 italic, 8 underline, 9 strike-out, 10 superscript, 11 subscript, 12 normal script,
// 13 character spacing, 14 character value, 15 line spacing, 16 alignment, 17 line break, 18 move
// a paragraph) and filled by the paragraph operation it is handed to. Freed by Release.
class IQndCore_ParaUndoItem {
 public:
  virtual void Release() = 0;
  virtual int GetCode() = 0;
  // Put the paragraph back as it was before (Undo) or after (Redo) the recorded edit; nonzero
  // when something was recorded and the analyser is the one that made the paragraph.
  virtual int Undo(IQndCore_StructAnalyser* analyser) = 0;
  virtual int Redo(IQndCore_StructAnalyser* analyser) = 0;

 protected:
  ~IQndCore_ParaUndoItem() = default;
};

extern "C" {
// A new analyser (Analyse it with a page before use), or null when the core is not loaded.
QNDCORE_API IQndCore_StructAnalyser* DERIR_CreateLogicalStructAnalyser(void);
// A new undo item for the operation code (0 to 18), or null for another code or when the core is
// not loaded.
QNDCORE_API IQndCore_ParaUndoItem* DERIR_CreateParaUndoItem(int code);
}
