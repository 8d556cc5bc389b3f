/*
 * Places a picture file on a page. Activate asks for the file through ChooseImage, which loads a
 * preview bitmap shrunk to at most 100 pixels a side and keeps the path and the full pixel size.
 * OnMouseMove stores the pointer and repaints around the old and new preview spots, and OnDraw
 * paints the preview there. OnLButtonDown adds the image object at its placement size, records an
 * undo action, selects the object and switches to "EditPara". DropPreview releases the preview and
 * empties the path, and both gate the click handler.
 */
#include "editcontent/AddImageTool.h"

#include <algorithm>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "editcontent/EditItems.h"
#include "editcontent/ImageFileDialogs.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

CAddImageTool::~CAddImageTool() { DropPreview(); }

// Releases the bitmap and empties the path together, so a click after this finds no path and does
// nothing.
void CAddImageTool::DropPreview() {
  if (m_pPreview != nullptr) m_pPreview->Release();
  m_pPreview = nullptr;
  m_strPath.Empty();
}

void CAddImageTool::Shutdown() { DropPreview(); }

bool CAddImageTool::ChooseImage() {
  CString path = AskOpenImageFile(PlaceImageFilter());
  if (path.IsEmpty()) return false;
  // Cancelling the dialog returns before this line, so any earlier preview stays in place.
  DropPreview();
  m_strPath = path;
  IQndCore_Bitmap* bitmap = DERIR_LoadDIBitmap(path);
  if (bitmap == nullptr) {
    // Nothing would be placed: the user hears why.
    ShowImageNotRead(path);
    m_strPath.Empty();
    return false;
  }
  m_pPreview = bitmap;
  m_nImageWidth = bitmap->GetWidth();
  m_nImageHeight = bitmap->GetHeight();
  // The full size is kept above for placement, and only the preview is shrunk, each side capped at
  // 100 on its own: 640 x 480 becomes 100 x 100, and 80 x 300 becomes 80 x 100.
  bitmap->Stretch(std::min(m_nImageWidth, 100), std::min(m_nImageHeight, 100));
  return true;
}

int CAddImageTool::Activate(int) {
  IQndEdt_Document* doc = m_pHost ? m_pHost->GetActiveDocument() : nullptr;
  // Without a document, or with one that may not be modified, the tool stays active and asks for
  // nothing.
  if (doc == nullptr) return 1;
  if (!editcontent::MayModify(doc)) return 1;
  if (ChooseImage()) {
    doc->ClearSelection();
  } else {
    // No picture was loaded, so the tool gives way to "Hand" rather than staying active with
    // nothing to place.
    m_pHost->SetCurrentToolByName("Hand", 1);
  }
  return 1;
}

void CAddImageTool::Deactivate(IQndEdt_Tool*) {
  if (m_pPreview == nullptr) return;
  DropPreview();
  m_nImageWidth = m_nImageHeight = 0;
}

int CAddImageTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (point == nullptr) return 1;
  POINT old = m_ptMouse;
  m_ptMouse = *point;
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (m_pPreview != nullptr && host != nullptr) {
    int w = m_pPreview->GetWidth(), h = m_pPreview->GetHeight();
    // The repaint area is the preview's rectangle at the old and the new pointer spot, each grown
    // by 12 pixels; a 100 x 80 preview at (10, 10) gives {-2, -2, 122, 102}.
    RECT a = {old.x, old.y, old.x + w, old.y + h}, b = {m_ptMouse.x, m_ptMouse.y, m_ptMouse.x + w, m_ptMouse.y + h};
    ::InflateRect(&a, 12, 12);
    ::InflateRect(&b, 12, 12);
    RECT both;
    ::UnionRect(&both, &a, &b);
    host->InvalidateRect(both.left, both.top, both.right, both.bottom);
  }
  return 1;
}

int CAddImageTool::OnDraw(IQndEdt_ViewPage*, CDC* pDC) {
  if (m_pPreview == nullptr || pDC == nullptr) return 1;
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(pDC->GetSafeHdc(), 0, 0, 2);
    device->DrawBitmap(m_pPreview, m_ptMouse.x, m_ptMouse.y, 0);
    device->Release();
  }
  return 1;
}

int CAddImageTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  // Returns 1 when no path is held, that is, when no picture is waiting to be placed.
  if (m_strPath.IsEmpty()) return 1;
  if (m_pPreview == nullptr || page == nullptr || point == nullptr) return 0;
  CFloatPoint at;
  page->DeviceToPagePoint(*point, &at);
  if (m_strPath.Find(L'.') < 0) return 0;
  int width = 0, height = 0;
  // Uses the picture's own pixel size, not the preview's.
  PlacementSize(m_nImageWidth, m_nImageHeight, &width, &height);
  IQndCore_Page* core = page->GetCorePage();
  IQndEdt_Document* doc = page->GetDocument();
  IQndCore_PageObject* object =
      core ? core->AddImageObject(m_strPath, at.x, at.y - height, static_cast<float>(width), static_cast<float>(height),
                                  255.0f)
           : nullptr;
  // The host's tool switch below drops the preview; the path must outlive it for the message.
  CString path = m_strPath;
  if (object != nullptr && doc != nullptr) {
    int index = core->GetObjectIndex(object);
    // The identifier must exist before the undo action is built, because the action stores it and
    // a clone of the object at construction.
    EnsureObjectId(page, object);
    Record(page, new CPageObjectUndoAction(doc, page->GetPageIndex(), index, object));
    doc->ClearSelection();
    if (m_pHost != nullptr) m_pHost->SetCurrentToolByName("EditPara", 1);
    if (IQndEdt_ViewHost* host = page->GetViewHost()) {
      host->UpdateImagePanel(page, object, 1);
      host->ShowRightPanelPage(1, 2);
    }
    AddToSelection(page, object);
    RefreshPage(page);
    MarkModified(page);
    MarkPage(page, 2);
  }
  // Also empties the path, so a second click does nothing until a new picture is chosen.
  DropPreview();
  if (object == nullptr) ShowImageNotRead(path);
  return 1;
}
