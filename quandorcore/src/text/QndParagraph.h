// Paragraphs of a page and their editing (see qndcore/QndParagraph.h for what they are).
#pragma once

// First: Windows names that are macros must mean the same in every declaration that follows.
#include "qndcore/QndCore.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fpdfapi/fpdf_page/cpdf_states.h"
#include "fxcrt/fx_coordinates.h"

class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Font;
class CPDF_Object;
class CPDF_PageObject;
class CPDF_Parser;
class CPDF_TextObject;

namespace qndcore {

class Page;
class StructAnalyser;

struct PtF {
  float x, y;
};

// A text object as the page drew it, which the characters read from it share: while a character
// keeps the attributes read from it, it is drawn again with the object's own states (font, size
// and its sign, spacing, scaling, render mode, colours and their spaces, clip, marks), only moved.
struct RunStyle {
  RunStyle() = default;
  RunStyle(const RunStyle&) = delete;
  RunStyle& operator=(const RunStyle&) = delete;
  ~RunStyle();
  CPDF_TextObject* object = nullptr;  // a copy, owned
  int glyphs = 0;                     // characters of the object other than kerning markers
  int slot = -1;                      // which of the paragraph's objects as read it is
  // The attributes as read.
  CPDF_Font* font = nullptr;
  float size = 0;
  uint32_t color = 0;
  bool bold = false, italic = false;
};

// A rule under a line (an underline, a stripe), a frame about words or a mark filled under them (a
// highlight), and the characters it lies under: it moves with them, and where they part onto other
// lines or typed text comes between, each part goes with its own characters. What of it stays on
// one line is one piece, as long as its characters there now reach (a justified line laid anew
// sets them further apart).
struct AttachedShape {
  AttachedShape() = default;
  AttachedShape(const AttachedShape&) = delete;
  AttachedShape& operator=(const AttachedShape&) = delete;
  ~AttachedShape();
  CPDF_PageObject* object = nullptr;  // a copy of the page's object, owned
  int slot = -1;                      // which of the paragraph's objects as read it is
  // Source indices of the first and last characters under it, and where each character from the
  // first ended along the line as read.
  int first = 0, last = 0;
  std::vector<double> ends;
  // Its extent in the paragraph's space as read: along the line, and across it.
  double start = 0, end = 0, low = 0, high = 0;
  bool mark = false;
};

// One character of a paragraph with its attributes and, after layout, its place in the
// paragraph's own space (x along the baseline from the box's left edge, y upwards from the first
// baseline).
struct ParaChar {
  uint32_t unicode = 0;
  CPDF_Font* font = nullptr;
  FX_DWORD code = 0;
  bool drawn = true;  // false: a space the page left implicit, or a line break
  // A hyphen the page broke a word with at a line's end: drawn only while it ends a line (hidden
  // by the layout when the word's parts come to stand on one line).
  bool soft = false, hidden = false;
  float size = 12;
  uint32_t color = 0xFF000000;
  bool bold = false, italic = false, underline = false, strike = false;
  int script = 0;
  float charSpace = 0;
  float hscale = 100;
  // Where the page placed the next character after this one (kerning, spacing and scaling
  // included), while the character is as the page drew it; otherwise the font measures it.
  bool placed = false;
  double advance = 0;
  double ink = 0;  // how far its glyph's own width reaches along the line, as the page drew it (0: unknown)
  // A reader saw its glyph as read: not where its render mode draws nothing, its clip took it all
  // or an opaque box the page painted after it covered it. Words nobody sees move no annotation.
  bool shown = true;
  // The object the character was read from (null for typed characters that had no neighbour).
  std::shared_ptr<const RunStyle> style;
  // Where the page drew it: its index among the characters read (-1 for typed ones), its line then,
  // its place in the paragraph's space and its origin on the page; its height above the line's
  // baseline (a raised or lowered character, a superscript).
  int source = -1;
  int sourceLine = 0;
  double sourceX = 0, sourceY = 0;
  float pageX = 0, pageY = 0;
  double lift = 0;
  // Layout: the place in the paragraph's space (y with the lift), the line.
  double x = 0, y = 0, width = 0;
  int line = 0;
  int minLine = 0;  // the first line it may go to (lines are not pulled up)
};

struct ParaLine {
  int first = 0, end = 0;  // characters [first, end)
  double baseline = 0;
  double ascent = 0, descent = 0;
  double left = 0, right = 0;
  // For a line as the page drew it: where its first character stands, in the paragraph's space and
  // on the page, so that what is put at the line's start lands exactly where the page began it.
  bool anchored = false;
  double startX = 0, startY = 0;
  float pageX = 0, pageY = 0;
  float size = 0;  // its first character's
  // Layout: the page's line this one stands on (-1 for a line the page did not have).
  int source = -1;
};

// What a paragraph that grew down pushed below it: the paragraphs, the other objects of the page
// and the annotations no paragraph moves (form fields, notes and shapes beside words; by object
// number) it moved, and how far (in its own space, downwards).
class Paragraph;
struct ParaPush {
  std::vector<Paragraph*> paragraphs;
  std::vector<CPDF_PageObject*> objects;
  std::vector<FX_DWORD> annots;
  double by = 0;
};

// What a paragraph is at one moment, for undo: its characters, settings and the page objects it
// had, as copies with their indices.
struct ParaSnapshot {
  ParaSnapshot() = default;
  ParaSnapshot(const ParaSnapshot&) = delete;
  ParaSnapshot& operator=(const ParaSnapshot&) = delete;
  ~ParaSnapshot();
  std::vector<ParaChar> chars;
  std::vector<std::pair<int, CPDF_PageObject*>> objects;  // owned copies
  std::vector<int> slots;                                 // what each of them stands for
  bool pristine = true;
  bool keepPlaces = false;
  bool autoWidth = false;
  float width = 0, minWidth = 0, lineSpacing = 0, emptySize = 12;
  float firstIndent = 0, indent = 0;
  int alignment = 0;
  int emptyIndex = 0;
  CFX_Matrix frame;
  int listIndex = -1;  // place in the analyser's list, -1 when deleted
  ParaPush pushed;
};

// An annotation over some of a paragraph's characters as read (a link, a text markup): its box,
// quadrilaterals and appearance then, and those characters (by their index as read). The analyser
// reads them once for the page, before anything moves, and gives each to one paragraph.
struct WordAnnot {
  FX_DWORD num = 0;  // its object: found anew each time, as it may have been deleted since
  bool link = false;
  CFX_FloatRect rect;  // normalised
  CFX_FloatRect rectAsRead;  // as the file wrote it (undo gives it back so)
  std::vector<float> quads;
  // Which quadrilaterals lie over the paragraph's characters (a markup's words may run on into
  // another paragraph: that part stays as it is).
  std::vector<char> ownQuads;
  std::vector<int> sources;
  // Its appearance as read (a copy of /AP, null when it had none), and the one drawn for its
  // words laid out anew (an object number; 0 while none is), which is in use while redrawn is set.
  std::shared_ptr<CPDF_Object> appearance;
  FX_DWORD drawn = 0;
  bool redrawn = false;
  // Copies made for the lines a link's words were parted over (object numbers), each in the
  // page's annotations while in use, kept for the next layout when not; and the structure element
  // that holds the link, beside whose reference to it the copies in use have theirs (0: none).
  std::vector<FX_DWORD> parts;
  FX_DWORD element = 0;
};

// Where a character's glyph stood on the page as read: its middle along its line and a third of
// its size up from its baseline, its index as read and its size.
struct SourceMiddle {
  PtF at;
  int source;
  float size;
};

// A paragraph's characters as they stood on the page as read, and the extent they took, a size
// about them.
struct ParaMiddles {
  Paragraph* paragraph = nullptr;
  std::vector<SourceMiddle> middles;
  CFX_FloatRect extent;
};

// How characters moved on the page since they were read (see Paragraph::MoveOfSources): by one
// move all, or along their line, each by its own (then move is the mean of their moves, and from
// and to where the first of them along the line began and the last ended, as read and now).
struct SourcesMove {
  PtF move{0, 0};
  PtF from[2] = {{0, 0}, {0, 0}}, to[2] = {{0, 0}, {0, 0}};
};

// An annotation drawn over words (a shape, a stroke, a caret, a note, a stamp; QndParagraphDrawn.cpp):
// its box and coordinates as read, and the characters it lies over, by paragraph. It goes with them
// where they all moved as one, by that move, and where they only shifted along their line by moves
// of their own (a justified line laid anew): a shape or stroke stretched along the line as they
// spread, a note or stamp by their mean move. It is as read otherwise. Each of those paragraphs
// places it anew, from how it was read, whenever its characters move: the last one to move places
// it with all of them where they now are.
struct DrawnAnnot {
  FX_DWORD num = 0;  // its object: found anew each time, as it may have been deleted since
  bool stretches = false;    // drawn from its coordinates (a line, a stroke, a shape), not an icon or text
  CFX_FloatRect rect;        // normalised
  CFX_FloatRect rectAsRead;  // as the file wrote it
  // Its arrays of coordinates as read (/L, /Vertices, /InkList, /CL, ...), by key.
  std::vector<std::pair<CFX_ByteString, std::shared_ptr<CPDF_Object>>> coords;
  // The box it was last given; once another changes it (the user moved or reshaped it), it is
  // theirs and no longer placed.
  CFX_FloatRect placed;
  bool released = false;
  struct Under {
    Paragraph* paragraph = nullptr;
    std::vector<int> sources;  // the characters it lies over, by their index as read
    // How they stood after the paragraph's placing of that number (-1: not yet seen): all gone,
    // all moved by one move, shifted along their line, or apart; and how they moved.
    int placing = -1;
    int state = 0;
    SourcesMove move;
  };
  std::vector<Under> under;
};

// The annotation drawn over words that the dictionary is, with the characters of the paragraphs
// given that it lies over; null for an annotation of another kind, or over no characters.
std::shared_ptr<DrawnAnnot> ReadDrawnAnnot(CPDF_Dictionary* annot, FX_DWORD num,
                                           const std::vector<ParaMiddles>& paragraphs);
// Places it where the characters it lies over now say.
void PlaceDrawnAnnot(CPDF_Document* doc, DrawnAnnot& annot);
// Moves an annotation as it is by (dx, dy): its box and every coordinate it has (its appearance,
// which readers fit to its box, with them).
void MoveAnnot(CPDF_Dictionary* annot, float dx, float dy);

class ParaUndoItem;

class Paragraph final : public IQndCore_Paragraph {
 public:
  Paragraph(StructAnalyser* analyser, std::shared_ptr<CPDF_Parser> parser)
      : m_parser(std::move(parser)), m_analyser(analyser) {}
  ~Paragraph();

  void Release() override {}
  void GetBBox(float* points) override;
  int IsRotated() override;
  int GetFirstObjectIndex() override;
  int GetCharCount() override;
  int CountChars() override { return static_cast<int>(m_chars.size()); }
  int GetCharBox(int index, QndCore_FloatPoint* first, QndCore_FloatPoint* second) override;
  int GetCharIndexAt(float x, float y) override;
  int GetPosAtPoint(float x, float y) override;
  int GetCaretLine(int pos, QndCore_FloatPoint* bottom, QndCore_FloatPoint* top) override;
  int GetCaretPos() override { return m_caret; }
  int MoveCaret(int pos, int step) override;
  int GetLineStart(int pos) override;
  int GetLineEnd(int pos) override;
  int GetLineRange(int index, int* first, int* last) override;
  int GetParagraphRange(int index, int* first, int* last) override;
  int GetRangeQuadCount(int from, int to) override;
  int GetRangeQuad(int index, float* points) override;
  const wchar_t* GetText(int from, int to) override;
  IQndCore_Font* GetFontAt(int pos) override;
  float GetFontSizeAt(int pos) override;
  uint32_t GetTextColorAt(int pos) override;
  int IsItalicAt(int pos) override;
  int IsBoldAt(int pos) override;
  int IsUnderlineAt(int pos) override;
  int IsStrikeoutAt(int pos) override;
  int IsSuperscriptAt(int pos) override;
  int IsSubscriptAt(int pos) override;
  float GetCharSpacingAt(int pos) override;
  float GetCharValueAt(int pos) override;
  float GetLineSpacing() override;
  int GetAlignmentAt(int) override { return m_alignment; }
  int GetCharCharset(int pos) override;
  int IsTextFixed() override;
  int IsTextRefused(const wchar_t* text) override;
  int IsRoomRefused() override { return m_roomRefused ? 1 : 0; }
  int InsertText(int pos, IQndCore_Font* font, float size, uint32_t color, const wchar_t* text, int style,
                 int decoration, int script, IQndCore_ParaUndoItem* item) override;
  int InsertLineBreak(int pos, IQndCore_ParaUndoItem* item) override;
  int DeleteRange(int from, int to, IQndCore_ParaUndoItem* item) override;
  int DeleteBackward(int pos, IQndCore_ParaUndoItem* item) override;
  int SetFont(int from, int to, IQndCore_Font* font, IQndCore_ParaUndoItem* item) override;
  int SetFontSize(int from, int to, float size, IQndCore_ParaUndoItem* item) override;
  int SetTextColor(int from, int to, uint32_t color, IQndCore_ParaUndoItem* item) override;
  int SetBold(int from, int to, int on, IQndCore_ParaUndoItem* item) override;
  int SetItalic(int from, int to, int on, IQndCore_ParaUndoItem* item) override;
  int SetUnderline(int from, int to, int on, IQndCore_ParaUndoItem* item) override;
  int SetStrikeout(int from, int to, int on, IQndCore_ParaUndoItem* item) override;
  int SetScript(int from, int to, int script, IQndCore_ParaUndoItem* item) override;
  int SetCharSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) override;
  int SetCharValue(int from, int to, float value, IQndCore_ParaUndoItem* item) override;
  int SetLineSpacing(int from, int to, float spacing, IQndCore_ParaUndoItem* item) override;
  int SetAlignment(int from, int to, int alignment, IQndCore_ParaUndoItem* item) override;
  int Move(float dx, float dy, IQndCore_ParaUndoItem* item) override;
  void UpdateSelection(int* start, int* end) override;
  void EndEdit() override {}

  // Building by the analyser: characters in order with their page positions, the objects, the
  // frame (paragraph space to page space) and the natural distance of baselines; firstAtColumnEdge:
  // the first line ends where lines of other paragraphs of the page end (the right edge of the
  // column the page sets).
  void InitFromPage(std::vector<ParaChar>&& chars, std::vector<CPDF_PageObject*>&& objects, const CFX_Matrix& frame,
                    float width, float pitch, std::vector<std::shared_ptr<const AttachedShape>>&& shapes,
                    bool firstAtColumnEdge);
  void InitEmpty(const CFX_Matrix& frame, float minWidth, float size, int objectIndex);
  // Its text is a grid of single glyphs placed cell by cell, or a table's row drawn as one run across
  // the rules between its cells or read as one line across them, which a layout in lines would
  // scatter: it is not edited (see Fixed).
  void SetGlyphGrid() { m_glyphGrid = true; }
  // A line of its own with other text beside it on its baseline (a label and its value, a run-in
  // heading beside the other column): it grows no further along than right (in its own space),
  // where that text begins; typing that would take it further is refused.
  void SetRoomBeside(float right) { m_roomBeside = right; }
  void Snapshot(ParaSnapshot& out);
  void Restore(const ParaSnapshot& from);
  // The page's objects were made anew: the paragraph no longer has any.
  void Detach();
  // Moves the paragraph on the page as it is (its frame and objects), recording nothing.
  void Shift(float dx, float dy);
  const std::vector<CPDF_PageObject*>& Objects() const { return m_objects; }
  // Where the characters' glyphs stood on the page as read (each that is no blank), and the extent
  // they took.
  void SourceMiddles(ParaMiddles& out) const;
  // An annotation over the paragraph's words, which moves with them from now on.
  void AddWordAnnot(WordAnnot&& annot) { m_wordAnnots.push_back(std::move(annot)); }
  void AddDrawnAnnot(const std::shared_ptr<DrawnAnnot>& annot) { m_drawnAnnots.push_back(annot); }
  // How the characters (by their index as read) stand now: gone (deleted, or not drawn), all moved
  // on the page by one move since they were read, shifted along the one line they stood on and
  // stand on by moves of their own (its spaces stretched anew: the characters from the first of
  // them to the last are those read there, none typed or deleted between), or apart. How many times
  // the paragraph placed its annotations: its characters do not move in between.
  enum class SourcesMoved { kGone, kTogether, kAlong, kApart };
  SourcesMoved MoveOfSources(const std::vector<int>& sources, SourcesMove* move);
  int Placings() const { return m_placings; }
  bool Contains(float x, float y);
  float Area() const;
  Page* GetPage() const;
  CPDF_Document* Doc() const;

 private:
  int Clamp(int pos) const;
  // Why the text is neither typed into nor laid out anew (0: it is not): 1 it is written top to
  // bottom (a font of vertical writing), which a layout would write sideways over its columns, or
  // it is a grid of glyphs or a table's row drawn as one run, whose cells a layout would move the
  // glyphs out of; 2 it holds text
  // written right to left (Hebrew, Arabic), whose lines a layout would run left to right, words that
  // no longer fit going on to the wrong end of the next line, out of reading order.
  int Fixed() const;
  const ParaChar* AttrChar(int pos) const;
  // The characters of [first, end) without the blanks and break that end them (up to visible),
  // and where their first and last that are no blanks begin and end along the line.
  void VisibleExtent(size_t first, size_t end, size_t* visible, double* left, double* right) const;
  // How the page aligned the lines as read: centred, to the right or justified, where they show it.
  void DetectAlignment(bool firstAtColumnEdge);
  // Aligns a line laid anew, its characters [start, end) placed by their advances, as the page
  // aligned its lines.
  void AlignLine(size_t start, size_t end, const std::vector<double>& adv, ParaLine& line);
  // Lays the characters out (positions and lines) without touching the page.
  void Layout();
  // The layout that keeps the page's lines: they stay where they were, each word on its line's
  // baseline and its place along it, but for the lines a change reaches; there words move along
  // their line and words that no longer fit go on to the next line, ahead of its own words, until a
  // line takes them; text typed after the paragraph's end goes on its last line while it fits, and
  // spaces typed where a line ends end it. Words never move up to an earlier line. A line break
  // stops them: what no longer fits before it takes new lines of its own, and the lines after it
  // move down together by whole points (unless drops is false, or that would take them off the
  // page: then they take the words in turn).
  void LayoutKeepingPlaces(const std::vector<double>& adv, bool drops = true);
  // After the last line of a paragraph that ends in a line break: an empty one for the caret, on
  // the baseline given or a line's pitch below.
  void AddCaretLine(const double* baseline);
  // How far a character's glyph takes the next one along the line, as the object it is drawn in
  // measures it.
  double NaturalAdvance(const ParaChar& c) const;
  // Whether a character is drawn with the states of the object it was read from, and with its
  // colour and weight there.
  bool KeepsTextState(const ParaChar& c) const;
  // The page-space origin of a character at its layout place.
  void PageOrigin(const ParaChar& c, double* x, double* y) const;
  // The pristine layout: lines from the characters' own places.
  void LinesFromPositions();
  // Where the line from start ends (at stop at the latest): after the last space, between CJK
  // characters or after a hyphen-minus inside a word, before the character that no longer fits in
  // width; a word wider than the line breaks inside it, before that character. A line break ends the
  // line unless it is ignored.
  size_t LineEnd(size_t start, double width, bool ignoreBreaks, const std::vector<double>& adv, size_t stop) const;
  // How wide the paragraph's lines may be laid: its width, or where it widens as it is typed into,
  // as far as the page's right edge and the text beside it let it.
  double LineLimit() const;
  // Whether a glyph as laid out stands past the page's left or right edge (along the lines).
  bool PastThePage() const;
  // Hides the soft hyphens of the line [first, end) that do not end it (shows the one that does).
  void HideSoftHyphens(size_t first, size_t end);
  // The page's visible area in the paragraph's own space: its right edge along the baseline and
  // its bottom edge across it (unbounded without a page).
  void RoomOnPage(float* right, float* bottom) const;
  // The direction upright text runs on the page as it is shown (its rotation taken into account).
  PtF UprightDirection() const;
  // Lays out and replaces the paragraph's objects on the page by new ones.
  void Rebuild();
  // Clips moved by an amount: what the page drew under a clip and moved takes the clip along.
  using ClipCache = std::map<std::tuple<const void*, float, float>, CPDF_ClipPath>;
  static void MoveClip(CPDF_PageObject* object, float dx, float dy, ClipCache& moved);
  // Moves an object of the page with the clip it is drawn under, so that it shows as it did.
  static void MoveWithClip(CPDF_PageObject* object, float dx, float dy, ClipCache& moved);
  // Puts the parts of a rule under the characters it lay under where they now stand, each with
  // the slot it is drawn at (slots: the characters'; ranks: each slot's place in the page's drawing
  // order as read, or -1). A mark's parts of the lines before and after (or null) tell where it runs
  // on from one to the next.
  void PlaceShape(const AttachedShape& shape, const AttachedShape* prev, const AttachedShape* next,
                  const std::vector<int>& slots, const std::vector<int>& ranks, std::vector<CPDF_PageObject*>& made,
                  std::vector<int>& madeSlots, ClipCache& clips) const;
  // Each slot's place in the page's drawing order as read (-1 where not known).
  std::vector<int> SlotRanks() const;
  // Where each of the paragraph's objects stands in the page's list now (-1: not there).
  std::vector<int> PlacesOnPage() const;
  // Where in the page's drawing order each character is drawn, as the slot of one of the paragraph's
  // objects as read: its own while it stays on the line it was read on, else that of the line it
  // went to (of the line's own characters beside it, else of the line as read), so that what the
  // page drew between the lines (a cell's fill, a disc under a number) stays under or over the
  // text it was under or over.
  std::vector<int> PaintSlots() const;
  // Puts the objects made in place of the paragraph's objects, each where the objects of its slot
  // stand in the drawing order (where none does, next to those drawn just before it as read).
  void PlaceObjects(std::vector<CPDF_PageObject*>&& made, std::vector<int>&& slots);
  // Links, text markups and annotations drawn over the paragraph's words go with them: a link's
  // border and the place a click takes, as readers draw and take them from its box. Read once for
  // the whole page, as it was, by the analyser (ReadWordAnnots), before anything moves.
  void ReadWordAnnots();
  void PlaceWordAnnots();
  // A markup whose words were laid out anew (or parted from words of another paragraph that stayed)
  // takes the quadrilaterals given, its box about them and an appearance drawn for them.
  void RedrawMarkup(WordAnnot& a, CPDF_Dictionary* annot, const std::vector<float>& quads) const;
  // One quadrilateral for each line the markup's characters now stand on, as far about them as its
  // quadrilaterals were about them as read.
  std::vector<float> MarkupQuads(const WordAnnot& a, const std::vector<const ParaChar*>& chars) const;
  // Makes m_bySource.
  void MapSources();
  // Moves what lies below the paragraph down as far as its last line now reaches below where the
  // page ended it, so that nothing overlaps: what the new lines reach, and what that then reaches in
  // turn, until a gap takes the rest. Nothing moves when that would take anything off the page.
  void PushBelow();
  void ApplyPush(const ParaPush& push, double sign);
  void Begin(IQndCore_ParaUndoItem* item);
  void Commit(IQndCore_ParaUndoItem* item);
  // Applies fn to the characters of [from, to) and rebuilds when anything changed.
  template <class Fn>
  int ChangeRange(int from, int to, IQndCore_ParaUndoItem* item, Fn fn);
  PtF ToPage(double x, double y) const;
  // Where a point of the paragraph's space stood on the page as it was read.
  PtF OnSourcePage(double x, double y) const;
  PtF ToPara(float x, float y) const;
  int LineOf(int pos) const;
  // The last position a caret on the line takes: before the break or the wrapping space that
  // ends it, whose end belongs to the next line.
  int LastPosOnLine(int line) const;
  float CaretX(int pos) const;
  void CharQuad(float x0, float x1, const ParaLine& line, float* points) const;
  CPDF_TextObject* NewTextObject(const ParaChar& c, const std::vector<std::string>& segments,
                                 const std::vector<float>& kerning, double x, double y, bool bold);
  // The text object of the characters [from, to) of one line, which share their attributes.
  CPDF_PageObject* PieceObject(int from, int to);

  // The parser of the document the paragraph was read from: the copies and fonts its characters
  // name are freed into that document, after the page or the analyser may have let go of it.
  std::shared_ptr<CPDF_Parser> m_parser;
  StructAnalyser* m_analyser;
  std::vector<ParaChar> m_chars;
  std::vector<ParaLine> m_lines;
  std::vector<CPDF_PageObject*> m_objects;
  // For each object, which of the paragraph's objects as read it stands for in the drawing order
  // (-1: none); for each line as read, the slot of its first character; and each slot's place in
  // the drawing order as read (taken when the page's own objects are first replaced).
  std::vector<int> m_slots;
  std::vector<int> m_lineSlots;
  std::vector<int> m_slotRank;
  std::unique_ptr<CPDF_PageObject> m_template;  // states new text objects start from
  CFX_Matrix m_frame;
  CFX_Matrix m_sourceFrame;  // the frame when the page was read
  std::vector<WordAnnot> m_wordAnnots;
  std::vector<std::shared_ptr<DrawnAnnot>> m_drawnAnnots;
  // Where each character read is among m_chars now (by its index as read), as of the last placing
  // (made by the first placing, or the first question before it).
  std::unordered_map<int, size_t> m_bySource;
  bool m_bySourceMade = false;
  int m_placings = 0;
  std::vector<ParaLine> m_sourceLines;
  std::vector<std::shared_ptr<const AttachedShape>> m_shapes;
  // The page's lines are kept (see LayoutKeepingPlaces) until a change of the whole paragraph
  // (alignment, line spacing) lays it out anew.
  bool m_keepPlaces = false;
  bool m_pristine = true;
  bool m_autoWidth = false;
  bool m_glyphGrid = false;
  float m_roomBeside = 1e30f;
  float m_width = 0, m_minWidth = 0, m_lineSpacing = 0, m_emptySize = 12;
  // Where the first line and the lines after it start (the page's indents, kept through edits).
  float m_firstIndent = 0, m_indent = 0;
  int m_alignment = 0;
  // The page's lines as read: the middle of centred lines, the right edge of right-aligned or
  // justified ones (lines laid anew among them are aligned there).
  double m_alignAt = 0;
  double m_tightSpace = 0;  // justified text: its narrowest space between words
  // Justified text: for each line as read that ends short of the edge (further than the page's
  // lines that reach it may lie apart: a paragraph's end), the source index of its last character,
  // else -1.
  std::vector<int> m_sourceEnds;
  // Centred or right-aligned text: where each of the page's lines has its middle or right edge (a
  // line laid anew on it keeps that, not the edge of the others, which producers round apart).
  std::vector<double> m_sourceAligns;
  int m_emptyIndex = 0;  // where objects go while the paragraph has none
  int m_caret = 0;
  bool m_roomRefused = false;  // the last InsertText found no room for its text
  ParaPush m_pushed;
  std::wstring m_text;
  std::vector<std::vector<float>> m_quads;
};

class StructAnalyser final : public IQndCore_StructAnalyser {
 public:
  StructAnalyser();
  ~StructAnalyser();
  void Release() override;
  int Analyse(IQndCore_Page* page) override;
  int GetParagraphCount() override;
  IQndCore_Paragraph* GetParagraph(int index) override;
  IQndCore_Paragraph* GetParagraphAt(float x, float y) override;
  IQndCore_Paragraph* AddParagraph(float x, float y, float minWidth, float size) override;
  int DeleteParagraph(IQndCore_Paragraph* paragraph, IQndCore_ParaUndoItem* item) override;

  Page* GetPage() const { return m_page; }
  int Serial() const { return m_serial; }
  // Checks the page's objects are still the ones read; when not, every paragraph lets go of them.
  bool Fresh();
  int IndexOf(const Paragraph* paragraph) const;
  // Puts a paragraph into the list at index (or takes it out with -1).
  void Place(Paragraph* paragraph, int index);
  void Register(ParaUndoItem* item);
  const std::vector<Paragraph*>& List() const { return m_list; }
  void Unregister(ParaUndoItem* item);
  // Gives each link and text markup of the page to the paragraph whose words it lies over (the
  // one with most of them), once for the page as read: an annotation is then moved by one
  // paragraph only, from where it was, however many paragraphs and edits move words. An annotation
  // drawn over words goes to each paragraph whose words it lies over, and is placed from how it
  // was read, as all of them say.
  void ReadWordAnnots();
  // Whether a paragraph moves the annotation with its words (ReadWordAnnots gave it one, or it is a
  // copy a paragraph made of one of its links); Hold notes such a copy.
  bool HoldsAnnot(FX_DWORD num) const { return m_heldAnnots.count(num) > 0; }
  void Hold(FX_DWORD num) { m_heldAnnots.insert(num); }

 private:
  void Clear();

  Page* m_page = nullptr;
  int m_generation = 0;
  int m_serial;
  std::vector<Paragraph*> m_list;
  std::vector<std::unique_ptr<Paragraph>> m_all;  // every paragraph made, listed or deleted
  std::vector<ParaUndoItem*> m_items;
  bool m_wordAnnotsRead = false;
  std::unordered_set<FX_DWORD> m_heldAnnots;
};

class ParaUndoItem final : public IQndCore_ParaUndoItem {
 public:
  explicit ParaUndoItem(int code) : m_code(code) {}
  ~ParaUndoItem();
  void Release() override;
  int GetCode() override { return m_code; }
  int Undo(IQndCore_StructAnalyser* analyser) override;
  int Redo(IQndCore_StructAnalyser* analyser) override;

  // Filled by the paragraph operation.
  void Start(StructAnalyser* analyser, Paragraph* paragraph);
  void Finish();
  // The analyser goes: what was recorded goes with it.
  void Drop();

 private:
  int m_code;
  StructAnalyser* m_analyser = nullptr;
  int m_serial = 0;
  Paragraph* m_paragraph = nullptr;
  std::unique_ptr<ParaSnapshot> m_before, m_after;
};

// The Windows character set of a character (as the editor's font choice reckons them).
int CharsetOfChar(uint32_t c);
// Whether a character is one of the CJK scripts written without spaces between words, Chinese and
// Japanese (lines break between any two of them); not Hangul.
bool IsCjkChar(uint32_t c);
// The page-space direction of upright text on a page shown turned by quarterTurns (its /Rotate).
PtF UprightDirectionOf(int quarterTurns);
// How large text of the font shows at size 1, in its text space: 1 but for Type 3 fonts, whose own
// units and matrix set how large their glyphs come out.
double FontEm(CPDF_Font* font);

}  // namespace qndcore
