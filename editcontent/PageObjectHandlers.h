// The page-object handlers of the content editor: CImageObjectHandler (kind 1) shows and edits
// image objects, CPathObjectHandler (kind 2) path objects. The "EditPara" tool hands them the
// clicks, moves, drags and keys on the selected or hovered object; the view's paint has them frame
// objects; the image panel and the image context menu call the image commands. Every change is an
// undo action, sets value 2 in the page's change flags and repaints the view.
//
// During a press the page's user value holds the kind of drag: 1 move, 2 to 9 the grips (top-left,
// left, bottom-left, bottom, bottom-right, right, top-right, top); in crop mode 1 to 4 the crop
// corners (top-left, bottom-left, bottom-right, top-right).
#pragma once
#include <windows.h>

#include "document/FloatRect.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"

class CPageObjectChangeUndoAction;

// Shared pieces: device rectangle of an object, grips, cursors and the common operations.
class CPageObjectHandlerBase : public IQndEdt_PageObjectHandler {
 public:
  explicit CPageObjectHandlerBase(int kind) : m_nKind(kind) {}
  int GetKind() override { return m_nKind; }
  bool Accepts(IQndCore_PageObject* object) override;
  void Rotate(IQndCore_PageObject*, IQndEdt_ViewPage*, int) override {}
  void SetCropMode(int, IQndEdt_ViewPage*) override {}
  IQndCore_PageObject* ReplaceImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) override { return nullptr; }
  void ExportImage(IQndCore_PageObject*, IQndEdt_ViewPage*, const wchar_t*) override {}
  void DeleteObject(IQndCore_PageObject* object, IQndEdt_ViewPage* page) override;
  BOOL HitTest(IQndCore_PageObject*, IQndEdt_ViewPage*, const POINT&) override { return FALSE; }
  BOOL OnKeyDown(IQndEdt_ViewPage* page, IQndEdt_SelectionItem* item, UINT key, UINT flags) override;
  // The right press selects the object alone (the image handler shows it on the image page too).
  BOOL OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, const POINT& point) override;

  // The object's box as a device rectangle of the page.
  static RECT DeviceRect(IQndCore_PageObject* object, IQndEdt_ViewPage* page);
  // The eight 8 x 8 grips around a device rectangle, in hit order (top-left, left, bottom-left,
  // bottom, bottom-right, right, top-right, top).
  static void GetGrips(const RECT& r, RECT grips[8]);
  // The drag type at the point: 2 to 9 on a grip, 1 within the rectangle inflated by 8, else 0.
  static int DragTypeAt(const RECT& r, POINT point);
  static void SetCursorOf(int dragType);
  // The program's cursor resource 329 (a small black arrow).
  static void SetObjectArrowCursor();
  // Frames the rectangle (and fills its grips) with a one-pixel pen of the colour.
  static void DrawFrame(HDC dc, const RECT& r, COLORREF color, bool grips);

 protected:
  // A change action for the object with its identifier ensured; null without a page or document.
  static CPageObjectChangeUndoAction* NewChangeAction(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  // Makes the object the document's only selected item unless it is selected already.
  static void Select(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  // The start of a press: the point, the button, and the drag type (0 first) at the point.
  void BeginPress(IQndEdt_ViewPage* page, POINT point, int dragType);
  // Makes the object the page's hovered one (repainting when it changes); the document's
  // selection count.
  static int Hover(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  // One step of a move (type 1) or of a grip drag, recorded in the pending change action.
  void DragStep(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, CFloatPoint c, CFloatPoint p,
                CFloatPoint q, bool keepRatio);
  // The object's new shape for a grip drag (page space): the old box mapped onto the rectangle.
  static void ResizeByGrip(IQndCore_PageObject* object, int type, float cx, float cy, float px, float py, float qx,
                           float qy, bool keepRatio);

  POINT m_ptDown = {0, 0};
  BOOL m_bButtonDown = FALSE;
  CPageObjectChangeUndoAction* m_pPendingAction = nullptr;  // owned by the undo manager once added

 private:
  int m_nKind;
};

class CImageObjectHandler final : public CPageObjectHandlerBase {
 public:
  CImageObjectHandler() : CPageObjectHandlerBase(1) {}
  void Rotate(IQndCore_PageObject* object, IQndEdt_ViewPage* page, int degrees) override;
  void SetCropMode(int on, IQndEdt_ViewPage* page) override;
  IQndCore_PageObject* ReplaceImage(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const wchar_t* path) override;
  void ExportImage(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const wchar_t* path) override;
  BOOL HitTest(IQndCore_PageObject* object, IQndEdt_ViewPage* page, const POINT& point) override;
  void Draw(IQndCore_PageObject* object, IQndEdt_ViewPage* page, CDC* pDC) override;
  BOOL OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, const POINT& point) override;
  BOOL OnLButtonUp(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) override { return 1; }
  BOOL ReservedPointerA(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) override { return 1; }
  BOOL OnMouseMove(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, const POINT& point) override;
  BOOL ReservedPointerC(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) override { return 1; }
  void Drag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down, const POINT& previous,
            const POINT& current, int firstStep) override;
  BOOL EndDrag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down,
               const POINT& up) override;

  // The image context menu's and the image panel's commands.
  void BringToFront(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  void SendToBack(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  void StartCrop(IQndEdt_ViewPage* page) { SetCropMode(1, page); }
  void DeleteSelected(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  void ExportImageToFile(IQndEdt_ViewPage* page, IQndCore_PageObject* object);  // the menu's "Export Image"
  void ReplaceImageFromFile(IQndEdt_ViewPage* page, IQndCore_PageObject* object);
  void RotateLeft(IQndEdt_ViewPage* page, IQndCore_PageObject* object) { Rotate(object, page, 90); }
  void RotateRight(IQndEdt_ViewPage* page, IQndCore_PageObject* object) { Rotate(object, page, -90); }

  int IsCropMode() const { return m_bCropMode; }
  // The eight bars of the crop marks around a device rectangle (top-left, bottom-left,
  // bottom-right, top-right, two each).
  static void GetCropBars(const RECT& r, RECT bars[8]);
  // The crop corner (1 to 4) whose bars hold the point, the last in bar order; 0 when none.
  static int CropCornerAt(const RECT& r, POINT point);

 private:
  void SetGripCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point);

  BOOL m_bCropMode = FALSE;
  RECT m_rcCrop = {0, 0, 0, 0};
};

class CPathObjectHandler final : public CPageObjectHandlerBase {
 public:
  CPathObjectHandler() : CPageObjectHandlerBase(2) {}
  void Draw(IQndCore_PageObject* object, IQndEdt_ViewPage* page, CDC* pDC) override;
  BOOL OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, const POINT& point) override;
  BOOL OnLButtonUp(IQndEdt_ViewPage*, IQndCore_PageObject*, UINT, const POINT&) override { return 1; }
  BOOL OnMouseMove(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT flags, const POINT& point) override;
  void Drag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down, const POINT& previous,
            const POINT& current, int firstStep) override;
  BOOL EndDrag(IQndEdt_ViewPage* page, IQndCore_PageObject* object, int type, const POINT& down,
               const POINT& up) override;

 private:
  static void SetPathCursor(IQndEdt_ViewPage* page, IQndCore_PageObject* object, POINT point);
};
