// The signature module and its "PlaceSign" tool. The tool follows the pointer with a preview of
// the chosen signature file and stamps it onto the page at the next click (through the core's
// signer); afterwards a click selects a placed signature, its body or one of its eight handles
// moves or resizes it, and the context menu or Delete removes it. Placing, moving, resizing and
// removing are undo steps and mark the document changed.
#pragma once
#include "annotations/IQndEdt_DocEventListener.h"
#include "annotations/IQndEdt_Module.h"
#include "annotations/IQndEdt_SignatureFileSink.h"
#include "annotations/IQndEdt_Tool.h"
#include "classlib/CString.h"

class IQndCore_Bitmap;
class IQndCore_SignatureObject;
class IQndEdt_Document;

class CPlaceSignTool final : public IQndEdt_Tool, public IQndEdt_DocEventListener, public IQndEdt_SignatureFileSink {
 public:
  CPlaceSignTool();
  ~CPlaceSignTool();

  // IQndEdt_Tool
  void SetHost(IQndEdt_AppServices* host) override { m_pHost = host; }
  void Shutdown() override;
  const char* GetName() override { return "PlaceSign"; }
  int Activate(int param) override;
  void Deactivate(IQndEdt_Tool* next) override;
  int OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  // A second press soon after the first is a press like any other (a quick grab of the body).
  int OnLButtonDblClk(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override {
    return OnLButtonDown(page, flags, point);
  }
  int OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnRButtonDown(IQndEdt_ViewPage*, UINT, const POINT*) override { return 0; }
  int OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) override;
  int OnMouseWheel(IQndEdt_ViewPage*, UINT, short, const POINT*) override { return 0; }
  int OnDraw(IQndEdt_ViewPage* page, CDC* pDC) override;
  int OnKeyDown(UINT key, UINT flags) override;
  // While a handle or the body is dragged the tool has every pointer event.
  int IsCapturingInput() override { return m_nHandle >= 0 && (::GetKeyState(VK_LBUTTON) < 0) ? 1 : 0; }

  // IQndEdt_DocEventListener
  void OnDocActivated(IQndEdt_Document* document) override;
  void OnDocClosing(IQndEdt_Document* document) override;
  void OnBeforeSave(IQndEdt_Document* document) override;

  // IQndEdt_SignatureFileSink
  void SetSignatureFile(const wchar_t* path) override;

  const CString& GetSignatureFile() const { return m_strSignaturePath; }
  IQndCore_SignatureObject* GetSelected() const { return m_pSelected; }
  IQndEdt_ViewPage* GetSelectionPage() const { return m_pSelectionPage; }
  IQndCore_Bitmap* GetPreview() const { return m_pPreview; }
  void LoadSignaturePreview();
  int HitTestHandles(const RECT& rect, const POINT& point) const;
  void SetHandleCursor() const;
  // Removes the selected signature from the selection page (an undo step).
  void RemoveSelected();

 private:
  void ReleasePreview();
  // The rectangle (view client coordinates) of the page the pointer is on; false off the pages.
  bool PageAreaAtPointer(IQndEdt_ViewPage* page, RECT* area) const;
  void ClearSelection();
  bool SelectedDeviceRect(IQndEdt_ViewPage* page, RECT* rect) const;
  RECT DraggedRect(IQndEdt_ViewPage* page, const POINT& point) const;

  IQndEdt_AppServices* m_pHost = nullptr;
  POINT m_ptPress = {0, 0};
  POINT m_ptPointer = {0, 0};
  CString m_strSignaturePath;
  IQndCore_Bitmap* m_pPreview = nullptr;
  int m_nHandle = -1;
  IQndCore_SignatureObject* m_pSelected = nullptr;
  IQndCore_SignatureObject* m_pHovered = nullptr;
  IQndEdt_ViewPage* m_pSelectionPage = nullptr;
  RECT m_rcDrag = {0, 0, 0, 0};
};

class CSignatureModule : public IQndEdt_Module {
 public:
  CSignatureModule();
  ~CSignatureModule() override;
  const char* GetName() override;
  void SetHost(IQndEdt_AppServices* host) override;
  void Release() override;
  int Init() override;

 private:
  CPlaceSignTool* m_pTool = nullptr;
  IQndEdt_AppServices* m_pHost = nullptr;
};

IQndEdt_Module* CreateSignatureModule(void* hInstance, IQndEdt_AppServices* host);

// The eight handle squares of a rectangle, in handle order (corners and edge middles clockwise from
// the top-left).
void GetSignatureHandleRects(const RECT& rect, RECT handles[8]);
// Moves the edge or corner of the handle to the point; with keep the rectangle keeps its
// proportions. The result is normalised.
void ResizeRectByHandle(RECT* rect, int handle, const POINT& point, bool keep);
// The placed size of a signature page of width x height points: half the page, scaled down by
// one factor so that neither side is over 200 points.
void SignaturePlacedSize(float pageWidth, float pageHeight, int* width, int* height);
