// Annotations: a page's annotation list and the annotations in it, their geometry, style, texts,
// pop-ups, links, appearance and XML form.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

#include <cstdint>

// Type codes (IQndCore_AnnotList::AddAnnot, IQndCore_Annot::GetType), one per /Subtype. Codes 26
// to 28 name kinds of the editor that no /Subtype has; the core never reports them.
#define QNDCORE_ANNOT_UNKNOWN 0
#define QNDCORE_ANNOT_TEXT 1  // sticky note
#define QNDCORE_ANNOT_LINK 2
#define QNDCORE_ANNOT_FREETEXT 3
#define QNDCORE_ANNOT_LINE 4
#define QNDCORE_ANNOT_SQUARE 5
#define QNDCORE_ANNOT_CIRCLE 6
#define QNDCORE_ANNOT_POLYGON 7
#define QNDCORE_ANNOT_POLYLINE 8
#define QNDCORE_ANNOT_INK 9
#define QNDCORE_ANNOT_HIGHLIGHT 10
#define QNDCORE_ANNOT_UNDERLINE 11
#define QNDCORE_ANNOT_SQUIGGLY 12
#define QNDCORE_ANNOT_STRIKEOUT 13
#define QNDCORE_ANNOT_CARET 14
#define QNDCORE_ANNOT_STAMP 15
#define QNDCORE_ANNOT_POPUP 16
#define QNDCORE_ANNOT_FILEATTACHMENT 17
#define QNDCORE_ANNOT_SOUND 18
#define QNDCORE_ANNOT_MOVIE 19
#define QNDCORE_ANNOT_WIDGET 20
#define QNDCORE_ANNOT_SCREEN 21
#define QNDCORE_ANNOT_TRAPNET 22
#define QNDCORE_ANNOT_PRINTERMARK 23
#define QNDCORE_ANNOT_WATERMARK 24
#define QNDCORE_ANNOT_3D 25

// Border styles (IQndCore_Annot::SetBorderStyle): /BS /S, and cloudy borders (/BE /S /C).
#define QNDCORE_BORDER_SOLID 0
#define QNDCORE_BORDER_DASHED 1
#define QNDCORE_BORDER_BEVELED 2
#define QNDCORE_BORDER_INSET 3
#define QNDCORE_BORDER_UNDERLINE 4
#define QNDCORE_BORDER_CLOUDY 5

// Line endings (/LE of lines and polylines).
#define QNDCORE_LINE_END_NONE 0
#define QNDCORE_LINE_END_SQUARE 1
#define QNDCORE_LINE_END_CIRCLE 2
#define QNDCORE_LINE_END_DIAMOND 3
#define QNDCORE_LINE_END_OPEN_ARROW 4
#define QNDCORE_LINE_END_CLOSED_ARROW 5
#define QNDCORE_LINE_END_BUTT 6
#define QNDCORE_LINE_END_ROPEN_ARROW 7
#define QNDCORE_LINE_END_RCLOSED_ARROW 8
#define QNDCORE_LINE_END_SLASH 9

// A colour of none: GetColor and GetFillColor answer -1 for it, SetColor and SetFillColor remove
// the colour when given it.
#define QNDCORE_NO_COLOR 0xFFFFFFFFu

// SetPoints: the points replace the geometry; with this flag they are added to an ink annotation
// as one more stroke.
#define QNDCORE_POINTS_ADD_STROKE 1

// Limits on what one annotation holds: points of its geometry, and characters of each text.
#define QNDCORE_MAX_ANNOT_POINTS 100000
#define QNDCORE_MAX_ANNOT_TEXT 65536
// Entries of a page's /Annots read; further entries are left alone.
#define QNDCORE_MAX_PAGE_ANNOTS 20000

class IQndCore_RenderContext;
class IQndCore_Bitmap;
class IQndCore_WindowsDevice;
struct QndCore_RenderOptions;
struct QndCore_Destination;

// One annotation of a document. Annotations belong to their document: they are never freed by a
// caller, and an annotation taken out of its page's list (RemoveAnnot) stays valid, with all it
// holds, as long as the document, so that it can be put back (undo). After the document closed an
// annotation stays valid while an annotation list or a page of that document is still held (the
// print job's page records), and reads as before; only its destination (GetDestination) names no
// page then, since a closed document has none. The object itself is the annotation's identity:
// GetId answers it, the same before and after a removal and a re-insertion.
//
// Page space is the page's default user space (points, y upwards), the space of /Rect.
// Colours are COLORREF words (0x00BBGGRR). Texts handed out stay valid until the next call that
// hands out a text of the same kind on the same annotation. 8-bit texts are UTF-8.
//
// Every change to geometry or style writes the annotation's normal appearance (/AP /N) anew for
// the types the core draws itself (Text, Link, Line, Square, Circle, Polygon, PolyLine, Ink,
// Highlight, Underline, Squiggly, StrikeOut, Caret, Popup), so that the saved file shows in other
// readers what the editor shows. Annotations of those types read from a file without an
// appearance are drawn from their keys; nothing is written into the file for them until they
// change. Other types keep the appearance their file gives them.
//
// Names used by callers for the same operations (every caller uses the first):
//   GetId         also GetHandle
//   GetPopup      also GetPopupAnnot
//   Move          also Offset
//   SetBorderStyle also SetBorderEffect
//   ApplyChanges  also UpdateAppearance
//   Render        also Draw
class IQndCore_Annot {
 public:
  // ---- identity ----
  virtual IQndCore_Annot* GetId() = 0;
  virtual int GetType() = 0;  // QNDCORE_ANNOT_*
  // A variant of the type: 1 for a line with an arrow at either end and for a cloudy polygon;
  // otherwise 0.
  virtual int GetSubtype() = 0;

  // ---- geometry (page space) ----
  // The annotation's rectangle (/Rect), normalised; 0 and all zero when it has none.
  virtual int GetRect(QndCore_FloatRect* rect) = 0;
  // Sets /Rect (normalised). For types whose geometry is points the points are fitted into it.
  virtual void SetRect(const QndCore_FloatRect& rect) = 0;
  // The geometry as points, by type: markup annotations their /QuadPoints (four points per
  // quadrilateral: upper left, upper right, lower left, lower right, the order readers use); lines
  // their two end points (/L); polygons and polylines their /Vertices; ink all strokes of /InkList
  // one after another; every other type the two corners (left, bottom) and (right, top) of /Rect.
  virtual int GetPointCount() = 0;
  // Copies at most count points; answers how many were copied.
  virtual int GetPoints(QndCore_FloatPoint* points, int count) = 0;
  // Replaces the geometry (flags 0) or adds an ink stroke (QNDCORE_POINTS_ADD_STROKE) and makes
  // /Rect hold it: markup types take four points per quadrilateral (a caret places itself after the
  // last one); lines take two; polygons and polylines their vertices; ink one stroke; other types
  // two opposite corners of their rectangle. Non-finite points and more than
  // QNDCORE_MAX_ANNOT_POINTS are refused (0, nothing changes). No points (count 0, flags 0) leave
  // an ink annotation without strokes; other types refuse them.
  virtual int SetPoints(const QndCore_FloatPoint* points, int count, int flags) = 0;
  // The geometry as strokes: an ink annotation's strokes one by one, for every other type its
  // points as one stroke (none without points). GetStroke copies at most count points of the
  // stroke and answers how many points the stroke has.
  virtual int CountStrokes() = 0;
  virtual int GetStroke(int index, QndCore_FloatPoint* points, int count) = 0;
  // Moves the whole annotation by (dx, dy).
  virtual void Move(float dx, float dy) = 0;
  // Maps the geometry from its present box onto rect. A crossed rectangle (right < left or
  // top < bottom) mirrors the geometry.
  virtual int ScaleToRect(const QndCore_FloatRect& rect) = 0;
  // Whether the page point lies on the annotation: inside its quadrilaterals (markup), near its
  // strokes (lines, polylines, ink), inside or near its outline (polygons), inside its rectangle
  // (every other type). Never for a pop-up (it shows as a window) or a hidden annotation.
  virtual int HitTest(float x, float y) = 0;
  // Whether some of what the annotation draws lies in the rectangle (ink: its strokes).
  virtual int IntersectsRect(const QndCore_FloatRect& rect) = 0;
  // Ink: removes what of its strokes lies inside the rectangle, splitting strokes that cross it;
  // an annotation erased wholly keeps no strokes and an all-zero /Rect. Nonzero when it changed.
  // Other types: 0.
  virtual int EraseInRect(const QndCore_FloatRect& rect) = 0;

  // ---- style ----
  // 1 and the colour when the annotation has one (/C; gray and CMYK converted), -1 when not.
  virtual int GetColor(uint32_t* color) = 0;
  virtual void SetColor(uint32_t color) = 0;
  // The interior colour (/IC), the same way.
  virtual int GetFillColor(uint32_t* color) = 0;
  virtual void SetFillColor(uint32_t color) = 0;
  // /BS /W (or /Border's width); 1 when the annotation says nothing (0 for links).
  virtual float GetBorderWidth() = 0;
  virtual void SetBorderWidth(float width) = 0;
  virtual int GetBorderStyle() = 0;  // QNDCORE_BORDER_*
  virtual void SetBorderStyle(int style) = 0;
  // Line endings of lines and polylines (QNDCORE_LINE_END_*).
  virtual void GetLineEnds(int* start, int* end) = 0;
  virtual void SetLineEnds(int start, int end) = 0;
  // /CA, 0 to 1.
  virtual float GetOpacity() = 0;
  virtual void SetOpacity(float opacity) = 0;
  // /F, the PDF annotation flags (4 print, 2 hidden, 32 no view, ...).
  virtual int GetFlags() = 0;
  virtual void SetFlags(int flags) = 0;
  // The icon of a sticky note (/Name: "Note", "Comment", "Key", "Help", "Insert", "Paragraph",
  // "NewParagraph").
  virtual const char* GetIconName() = 0;
  virtual void SetIconName(const char* name) = 0;

  // ---- texts ----
  // The unique name (/NM).
  virtual const char* GetName() = 0;
  virtual void SetName(const char* name) = 0;
  virtual const wchar_t* GetAuthor() = 0;  // /T
  virtual void SetAuthor(const wchar_t* author) = 0;
  virtual const wchar_t* GetSubject() = 0;  // /Subj
  virtual void SetSubject(const wchar_t* subject) = 0;
  virtual const wchar_t* GetContents() = 0;  // /Contents
  // flags: 0.
  virtual void SetContents(const wchar_t* contents, int flags) = 0;
  // kind 0: the creation date (/CreationDate); 1: the modification date (/M). PDF date texts
  // ("D:YYYYMMDDHHmmSS+HH'mm'"); a text that is not one is refused.
  virtual const char* GetDate(int kind) = 0;
  virtual void SetDate(const char* date, int kind) = 0;

  // ---- pop-ups ----
  // The annotation's pop-up (/Popup), or null.
  virtual IQndCore_Annot* GetPopup() = 0;
  // Links the pop-up to the annotation (/Popup) and the annotation to the pop-up (/Parent); null
  // unlinks. Only a pop-up of the same document is taken.
  virtual void SetPopup(IQndCore_Annot* popup) = 0;
  // The annotation a pop-up belongs to (/Parent), or null.
  virtual IQndCore_Annot* GetParent() = 0;
  virtual void SetParent(IQndCore_Annot* parent) = 0;

  // ---- links ----
  // Where a link leads in its document (its /Dest or go-to action; named destinations looked up).
  // Nonzero when it leads to a page there.
  virtual int GetDestination(QndCore_Destination* destination) = 0;
  // Makes the link lead to the page at left, top and zoom, replacing its destination and action.
  // Nonzero when the page exists.
  virtual int SetGoToDestination(const QndCore_Destination& destination) = 0;
  // The web address of a URI action; empty when the link has none.
  virtual const char* GetUri() = 0;
  virtual void SetUri(const char* uri) = 0;
  // The file of a launch action; empty when the link has none.
  virtual const wchar_t* GetLaunchFile() = 0;
  virtual void SetLaunchFile(const wchar_t* path) = 0;
  // /H: 0 none, 1 invert, 2 outline, 3 push.
  virtual int GetHighlightMode() = 0;
  virtual void SetHighlightMode(int mode) = 0;

  // ---- appearance and drawing ----
  // Writes the normal appearance anew (for the types the core draws); nonzero when it did.
  virtual int ApplyChanges() = 0;
  // Draws the annotation's normal appearance (as RenderContext would, flags and layers applied)
  // over what the bitmap holds, with the page-to-device matrix. flags: 0.
  virtual int RenderToBitmap(IQndCore_Page* page, IQndCore_Bitmap* bitmap, IQndCore_Matrix* matrix, int flags) = 0;
  // Adds the annotation to a render context, drawn after what was appended before it. flags: 0.
  virtual int AppendToRenderContext(IQndCore_Page* page, IQndCore_RenderContext* context, IQndCore_Matrix* matrix,
                                    int flags) = 0;
#if defined(_WIN32)
  // Draws the annotation onto a Windows device over what the device shows. flags: 0.
  virtual int Render(IQndCore_Page* page, IQndCore_WindowsDevice* device, IQndCore_Matrix* matrix, int flags,
                     const QndCore_RenderOptions* options) = 0;
#endif

  // ---- XML ----
  // The annotation as a new root element "Annot" (the caller releases it, or hands it to a tree
  // with AddChild), read back by DERIR_NewAnnotFromXML.
  virtual IQndCore_XmlElement* ExportXml() = 0;

 protected:
  ~IQndCore_Annot() = default;  // annotations belong to their document
};

// The annotations of one page in /Annots order (the last one is drawn on top). Made by
// IQndCore_Page::GetAnnotList, freed by Release; it holds the page's content and its annotations,
// so that it may be kept past the page and its document's close. The list reads the page's
// /Annots each time it is asked, so several lists of one page agree. Entries that are not
// annotation dictionaries (not dictionaries, no /Subtype, no four-number /Rect) are left out and
// left alone; at most QNDCORE_MAX_PAGE_ANNOTS entries are read.
//
// Names used by callers for the same operation: RemoveAnnot also DetachAnnot.
class IQndCore_AnnotList {
 public:
  virtual void Release() = 0;
  virtual int GetCount() = 0;
  virtual IQndCore_Annot* GetAnnot(int index) = 0;  // null out of range
  virtual int GetIndex(IQndCore_Annot* annot) = 0;  // -1 when not in the list
  // A new annotation of the type appended to the page: the types the editor makes (Text, Link,
  // Line, Square, Circle, Polygon, PolyLine, Ink, Highlight, Underline, Squiggly, StrikeOut, Caret,
  // Popup); null for other types.
  virtual IQndCore_Annot* AddAnnot(int type) = 0;
  // Puts an annotation of this document that is in no page's list at the end of this one (or at
  // index, clamped); answers it, or null when it is in a list already or of another document.
  virtual IQndCore_Annot* InsertAnnot(IQndCore_Annot* annot) = 0;
  virtual IQndCore_Annot* InsertAnnotAt(IQndCore_Annot* annot, int index) = 0;
  // Takes the annotation out of the list; it stays valid (see IQndCore_Annot). Nonzero when it was
  // in the list.
  virtual int RemoveAnnot(IQndCore_Annot* annot) = 0;
  // The annotation when the list holds it, else null.
  virtual IQndCore_Annot* Contains(IQndCore_Annot* annot) = 0;

 protected:
  ~IQndCore_AnnotList() = default;  // freed through Release only
};

extern "C" {
// A new annotation of the document from an element written by IQndCore_Annot::ExportXml, in no
// page's list yet (IQndCore_AnnotList::InsertAnnot puts it on a page). The element is untrusted:
// only an "Annot" element of a type the editor makes is taken, numbers must be finite and within
// bounds, point counts and texts are capped; null otherwise or when the core is not loaded.
QNDCORE_API IQndCore_Annot* DERIR_NewAnnotFromXML(IQndCore_XmlElement* element, IQndCore_Document* document);
}
