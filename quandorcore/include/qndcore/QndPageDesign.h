// Page design of a core document: the settings of the four kinds of page design (background,
// watermark, header and footer, Bates numbers), the scan that finds them on pages, and the stamp
// that puts them on a page or takes them off again.
//
// What a stamp is in the file: a marked-content sequence of type Artifact with the pagination
// properties << /Type /Pagination /Subtype /Watermark >> (Background, Header or Footer likewise)
// around the drawing of one form XObject, in a content stream of its own that is put before the
// page's content (behind) or after it (on top). A watermark or background from a PDF page draws
// that page as a form; from an image, a form that draws an image XObject; text is set in the
// chosen font (a standard font as it is, any other embedded as a subset with a ToUnicode map), so
// that it extracts as text. The properties of this core's stamps also name their kind as
// /QndDesign /Background, /Watermark, /HeaderFooter or /Bates; Bates numbers are header or footer
// artifacts to other programs. The scan and the removal find stamps by these marks, also stamps
// that other programs wrote the same standard way, and removal takes out exactly the marked
// sequences.
//
// Kinds: 0 background, 1 watermark, 2 header and footer, 3 Bates numbers. A kind out of range
// makes a setter do nothing and a getter answer its empty value.
//
// Lengths and positions are in page units (points unless the page has a user unit), on the page
// as it shows: its visible area (crop box within media box) turned by its own rotation, origin at
// the lower left, y upwards.
//
// Texts are wide texts; a text handed out stays valid until the next setter of the same kind (or
// of the Bates format for the Bates getters). The source password is UTF-8.
#pragma once

#ifndef QNDCORE_API
#error "include qndcore/QndCore.h, which includes this header"
#endif

// Source types of SetSource.
#define QNDCORE_DESIGN_TEXT 0
#define QNDCORE_DESIGN_COLOR 1
#define QNDCORE_DESIGN_PDF 2
#define QNDCORE_DESIGN_IMAGE 3

// Position units of SetPosition: the value is stored in page units, except for percent, where it
// is a fraction of the page's width (horizontal) or height (vertical).
#define QNDCORE_UNIT_INCHES 0
#define QNDCORE_UNIT_PERCENT 1
#define QNDCORE_UNIT_CENTIMETERS 2
#define QNDCORE_UNIT_MILLIMETERS 3
#define QNDCORE_UNIT_PICAS 4
#define QNDCORE_UNIT_POINTS 5

// The page-design object of a document (IQndCore_Document::GetPageDesign). It counts references:
// each GetPageDesign adds one, Release drops one. It stays usable after its document was freed,
// but then has no document and stamps nothing.
class IQndCore_PageDesign {
 public:
  virtual void Release() = 0;
  // The document the object belongs to, or null once the document is gone.
  virtual IQndCore_Document* GetDocument() = 0;

  // While a page-design dialog is open (1), ApplyToPage and RemoveFromPage work on a preview: the
  // first change to a page keeps its content as it was, and closing (0) gives every page changed
  // meanwhile that content back. So a dialog's live preview never changes the document.
  virtual void SetDialogOpen(int open) = 0;

  // The scan: nonzero when the page at that index carries a stamp of the kind. anyProgram nonzero
  // counts stamps of any program; 0 only those this core wrote.
  virtual int PageHasBackground(int pageIndex, int anyProgram) = 0;
  virtual int PageHasWatermark(int pageIndex, int anyProgram) = 0;
  virtual int PageHasHeaderFooter(int pageIndex, int anyProgram) = 0;
  virtual int PageHasBates(int pageIndex, int anyProgram) = 0;

  // Puts the stamp of the kind with the present settings on the page (pageIndex numbers pages for
  // page-number and Bates texts). Nonzero when something was stamped; 0 when the settings are
  // incomplete, the source cannot be read, or nothing would show (empty texts).
  virtual int ApplyToPage(IQndCore_Page* page, int pageIndex, int kind) = 0;
  // Takes every stamp of the kind off the page; nonzero when something was taken off. A page
  // without one is left as it is.
  virtual int RemoveFromPage(IQndCore_Page* page, int kind) = 0;

  // Source: type QNDCORE_DESIGN_*; text (text sources); file path (PDF and image sources); the
  // open password of a PDF source, UTF-8, or null; the 0-based page of a PDF source. Null or empty
  // texts clear the value.
  virtual void SetSource(int kind, int type, const wchar_t* text, const wchar_t* fileName, const char* password,
                         int pageIndex) = 0;
  virtual int GetSourceType(int kind) = 0;
  // The watermark's text, null when there is none.
  virtual const wchar_t* GetWatermarkText() = 0;
  // The source file, null when there is none.
  virtual const wchar_t* GetFileName(int kind) = 0;
  // The source password (UTF-8), null when there is none.
  virtual const char* GetFilePassword(int kind) = 0;
  virtual int GetSourcePageIndex(int kind) = 0;
  virtual void SetSourcePageIndex(int kind, int pageIndex) = 0;

  // Font of the texts: a font of this document (or null), its face name (null keeps the face name
  // held), size in points (kept when not above 0), character set, and a value kept for the caller.
  virtual void SetFont(int kind, IQndCore_Font* font, const wchar_t* faceName, float size, int charset,
                       int extra) = 0;
  // The font held (null when none); size, charset and extra are written when the font or a face
  // name is held, and left as the caller set them otherwise.
  virtual IQndCore_Font* GetFont(int kind, float* size, int* charset, int* extra) = 0;
  // The face name held, empty when none.
  virtual const wchar_t* GetFontName(int kind) = 0;
  // A COLORREF (0x00BBGGRR); -1 is no colour. Text colour, or the background's fill colour.
  virtual void SetColor(int kind, int color) = 0;
  virtual int GetColor(int kind) = 0;

  // scale: positive an absolute factor (1 = 100 %); negative relative to the page, its magnitude
  // the part of the page the stamp may fill (-0.5 = half the page). rotation in degrees,
  // counterclockwise. opacity 0 to 1. Absurd values are clamped.
  virtual void SetAppearance(int kind, float scale, float rotation, float opacity) = 0;
  virtual void GetAppearance(int kind, float* scale, float* rotation, float* opacity) = 0;
  // onTop: 1 after the page's content, 0 behind it. hAlign 0 left, 1 centre, 2 right; vAlign 0
  // top, 1 centre, 2 bottom. Each value is the distance of the stamp's box from that edge inwards
  // (from the centre: to the right and upwards), in page units, or as a fraction for percent.
  virtual void SetPosition(int kind, int onTop, int unit, int hAlign, float hValue, int vAlign, float vValue) = 0;
  virtual void GetPosition(int kind, int* onTop, int* unit, int* hAlign, float* hValue, int* vAlign,
                           float* vValue) = 0;
  // Shown on screen and in print; a stamp not shown in both is put into an optional content group
  // whose view and print states say so.
  virtual void SetVisibility(int kind, int onScreen, int onPrint) = 0;
  virtual void GetVisibility(int kind, int* onScreen, int* onPrint) = 0;
  // Kept in the stamp's properties (/QndFixedPrint true) for printing on other page sizes.
  virtual void SetFixedPrint(int kind, int fixed) = 0;
  virtual int IsFixedPrint(int kind) = 0;
  // first and last 0-based (-1 and -1: all pages); odd and even choose pages with odd and even
  // page numbers (1, 3, ... and 2, 4, ...); both 0 count as both 1.
  virtual void SetPageRange(int kind, int first, int last, int odd, int even) = 0;
  virtual void GetPageRange(int kind, int* first, int* last, int* odd, int* even) = 0;

  // Header and footer texts (kinds 2 and 3). Margins from the page's edges: the header's last line
  // stands on a line top below the top edge, the footer's first line hangs from a line bottom
  // above the lower edge, and left and right texts keep the side margins.
  virtual void SetMargins(int kind, float left, float right, float top, float bottom) = 0;
  virtual void GetMargins(int kind, float* left, float* right, float* top, float* bottom) = 0;
  // The six position texts. They may hold placeholders, expanded per page: "<<1>>", "<<1 of n>>",
  // "<<1/n>>", "<<Page 1>>", "<<Page 1 of n>>" (page numbers), the 21 date formats such as
  // "<<m/d/yyyy>>" or "<<yyyy-mm-dd>>" (the date of SetDate), "<<Bates Number>>" (the Bates
  // format's number) and the Bates token "<<Bates Number#digits#start#prefix#suffix>>". Anything
  // else between "<<" and ">>" stays as typed.
  virtual void SetHeaderTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) = 0;
  virtual void SetFooterTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) = 0;
  virtual const wchar_t* GetHeaderLeftText(int kind) = 0;
  virtual const wchar_t* GetHeaderCenterText(int kind) = 0;
  virtual const wchar_t* GetHeaderRightText(int kind) = 0;
  virtual const wchar_t* GetFooterLeftText(int kind) = 0;
  virtual const wchar_t* GetFooterCenterText(int kind) = 0;
  virtual const wchar_t* GetFooterRightText(int kind) = 0;

  // Bates numbers: at least digits digits (zero-padded), counting from start on the first stamped
  // page of the range, between prefix and suffix.
  virtual void SetBatesFormat(int digits, int64_t start, const wchar_t* prefix, const wchar_t* suffix) = 0;
  virtual int GetBatesDigits() = 0;
  virtual int64_t GetBatesStart() = 0;
  virtual const wchar_t* GetBatesPrefix() = 0;
  virtual const wchar_t* GetBatesSuffix() = 0;
  // The date the date placeholders show (today, when never set).
  virtual void SetDate(int year, int month, int day) = 0;
  // The format indexes the header and footer dialog chose (the placeholders carry their formats).
  // Page numbers count the pages of the range that are stamped: the first shows startPage + 1 (0
  // and 1 give numbers from 1 and from 2), and n is the last number shown.
  virtual void SetDateFormat(int format) = 0;
  virtual void SetPageNumberFormat(int startPage, int format) = 0;

 protected:
  ~IQndCore_PageDesign() = default;  // freed through Release only
};
