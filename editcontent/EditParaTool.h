// The "EditPara" tool: while it is current the user edits the content of the active document's
// pages: places a caret in a text paragraph and selects its characters, moves paragraph frames,
// selects, moves, resizes, crops, rotates and deletes images and paths (through the page-object
// handlers), and gathers paragraphs and objects into a multi-selection that moves and is deleted
// as one. One object is the tool, the document-event listener and the text-format sink.
//
// Coordinates: device pixels of the view for mouse points, frames and repaints; page space (points,
// y upwards) for the core's paragraphs and objects.
//
// Keyboard input, the text attributes of the task panel, font choice and the clipboard live in
// EditParaKeys.cpp, EditParaFormat.cpp, EditParaFonts.cpp and EditParaClipboard.cpp.
#pragma once
#include <windows.h>

#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Tool.h"
#include "document/FloatRect.h"
#include "editcontent/EditFonts.h"
#include "editcontent/IQndEdt_TextFormatSink.h"

class CImageObjectHandler;
class CPathObjectHandler;
class CMultiSelItem;
class IQndCore_Document;
class IQndCore_Font;
class IQndCore_PageObject;
class IQndCore_Paragraph;
class IQndEdt_PageObjectHandler;

// The paragraph being edited and everything about it; reset as a whole.
struct CParaEditState {
  IQndEdt_ViewPage* page = nullptr;
  IQndCore_Paragraph* paragraph = nullptr;
  int anchor = -1;       // caret, and one end of the selection
  int previousEnd = -1;  // the end as last painted
  int end = -1;          // the other end; -1 or the anchor: no selection
  IQndCore_Font* font = nullptr;
  float fontSize = 0.0f;
  unsigned int textColor = 0xFF000000;
  int italic = 0, underline = 0, strikeout = 0, bold = 0;
  int script = -1;
  float charSpacing = 0.0f, charValue = 0.0f, lineSpacing = 0.0f;
  int alignment = -1;
  int fontIndex = -1;
  int typingFontIndex = -1;
  // -1 idle, 0 ended by a press elsewhere, 2 moving the frame, 3 dragging a frame grip, 4 editing.
  int state = -1;
  RECT framePreview = {0, 0, 0, 0};
  int grip = -1;
  int newParagraph = 0;
  // The paragraph the user was told does not take an edit (its text is fixed, or the text typed
  // into it is refused), while it is edited.
  IQndCore_Paragraph* toldRefused = nullptr;
};

class CEditParaTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener, public IQndEdt_TextFormatSink {
 public:
  static constexpr int kStateIdle = -1, kStateEnded = 0, kStateMoveFrame = 2, kStateGrip = 3, kStateEditing = 4;

  CEditParaTool();
  ~CEditParaTool();

  // ---- tool ----
  void SetHost(IQndEdt_AppServices* host) override;
  const char* GetName() override { return "EditPara"; }
  void SetMode(int mode) override { m_nMode = mode; }
  // A paragraph is about to become invalid (the interface's slot of OnParagraphReleased).
  void ResetEditState(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page) override;
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseWheel(IQndEdt_ViewPage* page, UINT flags, short delta, const POINT* point) override;
  int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) override;
  int DeleteSelection(IQndEdt_ViewPage* page) override;  // Delete

  // ---- document events ----
  void OnDocActivated(IQndEdt_Document* document) override;
  void OnDocDeactivated(IQndEdt_Document* document) override;
  void OnDocClosing(IQndEdt_Document* document) override;
  void OnBeforeSave(IQndEdt_Document* document) override;
  void OnAfterSave(IQndEdt_Document* document) override;

  // ---- keys ----
  int OnKeyDown(UINT key, UINT flags) override;
  int OnChar(UINT character, UINT flags) override;

  // ---- clipboard, delete and select all ----
  int Copy(IQndEdt_ViewPage* page) override { return CopySelection(page, 0); }
  int Cut(IQndEdt_ViewPage* page) override { return CopySelection(page, 1); }
  int Paste(IQndEdt_ViewPage* page) override;
  int SelectAll(IQndEdt_ViewPage* page) override;
  int DeselectAll(IQndEdt_ViewPage* page) override;
  int CopySelection(IQndEdt_ViewPage* page, int cut);

  // ---- text-format sink: the task panel's attribute changes for the selected characters ----
  void SetFontFace(int index) override;
  void SetFontSize(float size) override;
  void SetTextAlign(int align) override;
  void SetItalic(int on) override;
  void SetBold(int on) override;
  void SetUnderline(int on) override;
  void SetStrikeout(int on) override;
  void SetTextColor(unsigned int argb) override;
  void SetTextScript(int script) override;
  void SetCharSpacing(float value) override;
  void SetCharValue(float value) override;
  void SetLineSpacing(float value) override;
  void NoOp() override {}

  // ---- fonts for typed and pasted text ----
  // A font that can show the character, or null; notify shows the chosen font in the task panel.
  IQndCore_Font* ChooseFontForChar(unsigned int character, int notify);
  // Cuts the text into runs of one character set (tab, CR and LF dropped), each with a font.
  int SplitTextIntoRuns(const CString& text, CArray<CTextRun*, CTextRun*>& runs);

  // ---- state and lifecycle ----
  int EndParagraphEdit(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page);
  // Notes the caret's place in the edited paragraph of the document for after a save.
  void RememberCaretForSave(IQndEdt_Document* doc);
  void ResetEditState();
  const CParaEditState& GetEditState() const { return m_edit; }
  CParaEditState& EditState() { return m_edit; }
  int GetMode() const { return m_nMode; }
  int IsSelectAll() const { return m_bSelectAll; }
  IQndEdt_ViewPage* GetMultiSelPage() const { return m_pMultiSelPage; }
  const RECT& GetRubberBand() const { return m_rcRubberBand; }
  CImageObjectHandler* GetImageHandler() const { return m_pImageHandler; }
  CPathObjectHandler* GetPathHandler() const { return m_pPathHandler; }
  IQndEdt_AppServices* GetHost() const { return m_pHost; }

  // ---- caret, attributes and repaint of the edited paragraph ----
  void PlaceCaret();
  void ReadCaretAttributes(int position);
  // The caret was placed at position (a click, Home, End, an arrow): its attributes are the
  // paragraph's there, keeping the font and size held when the paragraph has none to give.
  void TakeCaretAttributes(int position);
  void RefreshTextFormatPanel();
  // The paragraph's four corners in device pixels (left-bottom, right-bottom, right-top, left-top),
  // each plus 0.5.
  static void GetParagraphDeviceQuad(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, float quad[8]);
  // The smallest rectangle around the quad, inflated by 12.
  static RECT GetParagraphDeviceBounds(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph);
  // The device rectangle of an axis-aligned paragraph (left and top from the fourth corner, right
  // and bottom from the second).
  static RECT GetParagraphDeviceRect(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph);
  static void RepaintParagraph(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, const RECT& old, int whole);

  // ---- hit tests, multi-selection and selection painting ----
  IQndCore_PageObject* FindObjectAt(IQndEdt_ViewPage* page, POINT point);
  CMultiSelItem* FindMultiSelItemAt(IQndEdt_ViewPage* page, POINT point);
  void AddToMultiSelection(IQndEdt_ViewPage* page, POINT point);
  void ClearMultiSelection(IQndEdt_ViewPage* page);
  void DrawMoveMultiOutline(IQndEdt_ViewPage* page, HDC dc);
  void MoveMultiSelection(IQndEdt_ViewPage* page, float dx, float dy);
  void MoveParagraph(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, float dx, float dy);
  void BuildSelectionRegions(HRGN oldRegion, HRGN newRegion);
  void PaintTextSelection(HDC dc);
  void UpdateTextSelectionPaint();
  void ClearTextSelection();
  static bool IsRectInside(const CFloatRect& outer, const CFloatRect& inner);

  // ---- mouse ----
  IQndCore_Paragraph* FindParagraphAtPoint(IQndEdt_ViewPage* page, POINT point, int tolerance);
  int HitTestParagraphFrame(IQndEdt_ViewPage* page, POINT point, int* grip, int* inside, IQndCore_Paragraph** paragraph);
  static int HitTestFrameBand(const RECT& rect, POINT point, int* grip);
  static void GetGripRects(const RECT& rect, RECT grips[8]);
  void UpdateCursor(IQndEdt_ViewPage* page, POINT point);
  int SetObjectCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point);
  int PlaceCaretAtPoint(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page, POINT point);
  void SelectInRect(IQndEdt_ViewPage* page, const RECT& band);
  RECT GetMultiSelItemRect(IQndEdt_ViewPage* page, CMultiSelItem* item);
  // Page-space boxes: of a paragraph (around its quad), and around every multi-selection item.
  static CFloatRect ParagraphBox(IQndCore_Paragraph* paragraph);
  static CFloatRect MultiSelectionBox(IQndEdt_ViewPage* page);
  static HRGN GetParagraphOutlineRegion(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int margin);
  void StartNewParagraph(IQndEdt_ViewPage* page, POINT point, bool recordUndo);
  // The multi-selection items of the page (the content editor's entries of its highlight list).
  static int MultiSelCount(IQndEdt_ViewPage* page);
  static CMultiSelItem* MultiSelAt(IQndEdt_ViewPage* page, int index);
  static int HasMultiSel(IQndEdt_ViewPage* page, int kind, void* object);

  // ---- drawing ----
  static void DrawFrame(const RECT& rect, int selected, int hover, HDC dc);
  static void DrawQuadFrame(const float quad[8], int selected, int hover, HDC dc);
  static void DrawParagraphFrame(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int selected, int hover, HDC dc);
  static void DrawDragFrame(HDC dc, COLORREF color, const RECT& rect, const RECT& pageRect);

  // ---- context menus ----
  void SelectAllOnPage(IQndEdt_ViewPage* page);

 private:
  // Applies one attribute of the task panel to the selected range (the general order of the sink).
  template <class Apply>
  void ApplyToRange(int code, bool needsRange, bool focusAfter, Apply apply);
  // Enumerates the installed fonts of the character set and makes the default face's (or the
  // first listed) font in the core document; null when none is installed.
  IQndCore_Font* LoadEnumeratedFont(IQndCore_Document* core, int charset);
  // Shows the chosen font in the task panel.
  void NotifyFont(IQndCore_Font* font);
  // Sets the font index the typing font stands for after a notification.
  void MatchTypingFont(IQndCore_Font* font);
  // The text-paste half of Paste.
  int PasteText(IQndEdt_ViewPage* page);
  int PasteObject(IQndEdt_ViewPage* page);
  // The handler of the document's first selected item when it is an image or path of the page, with
  // its object; null otherwise.
  IQndEdt_PageObjectHandler* SelectedObjectHandler(IQndEdt_ViewPage* page, IQndCore_PageObject** object);
  IQndEdt_PageObjectHandler* HandlerFor(IQndCore_PageObject* object);
  // The permission check of a press: false (after the message) when the document may not be edited.
  bool MayModify(IQndEdt_Document* doc);
  // Whether the edited paragraph's text is fixed (written top to bottom, a grid of letters, right to
  // left, or in glyphs that name no characters), so that an edit of it is dropped; the user is told
  // once while the paragraph is edited, not at every key.
  bool RefuseFixedText();
  // Whether the edited paragraph refuses the text to be typed or pasted into it for what it holds
  // (letters written right to left), so that none of it goes in; told once as above.
  bool RefuseText(const wchar_t* text);
  // Shows the string unless the user was told already while the edited paragraph is edited.
  void TellRefusedOnce(UINT id);
  // Draws the hover outline directly into the view's device context.
  void OutlineHover(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, int highlighted);
  void PassPressToObjectUnder(IQndEdt_ViewPage* page, UINT flags, POINT point, bool resetEdit);
  void ShowImageMenu(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, POINT point);
  void ShowMultiSelMenu(IQndEdt_ViewPage* page, POINT point);
  void AddImageAt(IQndEdt_ViewPage* page, POINT point);
  // Tracks the menu resource's first popup at the device point after adapt; the chosen command, 0.
  template <class Adapt>
  UINT TrackMenu(IQndEdt_ViewPage* page, UINT menuId, POINT point, Adapt adapt);

  int m_bSelectAll = 0;
  UINT m_nHighSurrogate = 0;  // the first half of a typed character beyond the first plane
  UINT m_nClipboardFormat = 0;
  IQndEdt_ViewPage* m_pMultiSelPage = nullptr;
  RECT m_rcRubberBand = {0, 0, 0, 0};
  int m_bMoveMulti = 0;
  IQndEdt_AppServices* m_pHost = nullptr;
  int m_nMode = 0;
  // Where the caret stood when a save ended the paragraph edit: the save puts it back there, so
  // typing goes on. By page and paragraph index, which survive the document reloading its pages.
  struct SaveResume {
    IQndEdt_Document* document = nullptr;
    int pageIndex = -1;
    int paragraphIndex = -1;
    int anchor = -1;
    int end = -1;
  };
  SaveResume m_resume;
  CParaEditState m_edit;
  IQndCore_Paragraph* m_pHover = nullptr;
  POINT m_ptDown = {0, 0};
  POINT m_ptPrevious = {0, 0};
  POINT m_ptCurrent = {0, 0};
  int m_bButtonDown = 0;
  // The page the held button was pressed on: the drag stays there when the mouse goes elsewhere.
  IQndEdt_ViewPage* m_pPressPage = nullptr;
  CImageObjectHandler* m_pImageHandler = nullptr;
  CPathObjectHandler* m_pPathHandler = nullptr;
};
