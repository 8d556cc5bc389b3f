/*
 * Implements the rectangle link tool. A press on a page starts a gesture, mouse moves grow a
 * rubber band that is clamped to the page (Shift snaps the dragged corner to 45 degrees), and
 * OnDraw paints that band. On release the tool asks the link dialog and only then creates a link
 * annotation. The press page, press point, current point and band are shared from press to
 * release, and EndGesture resets the gesture flags. A confirmed "go to view" link gets a modeless
 * destination dialog, which the tool owns and Shutdown destroys, and which also holds the undo
 * record of the creation.
 */
#include "annotations/RectLinkTool.h"

#include <cmath>
#include <cstdlib>

#include "annotations/AnnotSettings.h"
#include "annotations/CreationTool.h"
#include "annotations/LinkDialogs.h"
#include "annotations/MarkupAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "document/AnnotUndoActions.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "panels/NavCatalogView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

// Rounds the angle of the anchor-to-point vector to the nearest multiple of pi/4 and rebuilds the
// point at the same length. Example: anchor (0,0) and point (10,3) give atan2 ≈ 0.29 rad, 0.29 /
// 0.785 ≈ 0.37 rounds to 0, and the length √109 ≈ 10.44 rounds to 10, so the result is (10,0).
// When the point equals the anchor it is returned as is.
POINT SnapTo45Degrees(const POINT& anchor, const POINT& point) {
  double dx = point.x - anchor.x, dy = point.y - anchor.y;
  double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return point;
  const double kStep = 3.14159265358979323846 / 4;
  double angle = std::round(std::atan2(dy, dx) / kStep) * kStep;
  POINT snapped = {anchor.x + static_cast<LONG>(std::lround(length * std::cos(angle))),
                   anchor.y + static_cast<LONG>(std::lround(length * std::sin(angle)))};
  return snapped;
}

namespace {

// A point within 4 pixels of another on both axes counts as no drag. Move and release both use
// this test, so a small jiggle neither grows a band nor creates a link.
bool Near(const POINT& a, const POINT& b) { return std::abs(a.x - b.x) <= 4 && std::abs(a.y - b.y) <= 4; }

// Repaints the host's whole view; a null page or host does nothing.
void InvalidatePage(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
}

}  // namespace

CRectLinkTool::CRectLinkTool() = default;

CRectLinkTool::~CRectLinkTool() { Shutdown(); }

// Destroys the dialog's window, if it has one, before deleting the object. The pointer is reset,
// so a second call does nothing.
void CRectLinkTool::Shutdown() {
  if (m_pDestDlg == nullptr) return;
  if (m_pDestDlg->m_hWnd != nullptr) m_pDestDlg->DestroyWindow();
  delete m_pDestDlg;
  m_pDestDlg = nullptr;
}

int CRectLinkTool::Activate(int) { return ActivateCreationTool(m_pHost, false); }

void CRectLinkTool::Deactivate(IQndEdt_Tool*) {
  m_bDragging = 0;
  m_pPressPage = nullptr;
  DeactivateCreationTool(m_pHost);
}

// Resets the press point to (-1,-1), clears both flags and forgets the link. The band is cleared
// by the callers where they need it.
void CRectLinkTool::EndGesture() {
  m_ptPress = POINT{-1, -1};
  m_bDragging = 0;
  m_bPressed = 0;
  m_pLink = nullptr;
}

// Rejects a press without a page, a point or a document. m_bPressed is what IsCapturingInput
// reports. The band is emptied so that OnDraw shows nothing until the first real move.
int CRectLinkTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (page == nullptr || point == nullptr || page->GetDocument() == nullptr) return 0;
  m_bPressed = 1;
  m_bDragging = 1;
  m_pPressPage = page;
  m_ptPress = *point;
  m_ptCurrent = *point;
  ::SetRectEmpty(&m_rcBand);
  SetProgramCursor(IDC_LINK_CROSS);
  return 1;
}

// The cursor is set on every move. Moves over another page are declined, and moves within Near of
// the press keep the previous band. The point is clamped to the page rectangle before the optional
// Shift snap.
int CRectLinkTool::OnMouseMove(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  SetProgramCursor(IDC_LINK_CROSS);
  if (m_pPressPage == nullptr || page != m_pPressPage || point == nullptr) return 0;
  if (!m_bDragging) return 1;
  if (Near(*point, m_ptPress)) return 1;
  RECT pageRect;
  page->GetPageRect(&pageRect);
  POINT p = *point;
  p.x = p.x < pageRect.left ? pageRect.left : (p.x > pageRect.right ? pageRect.right : p.x);
  p.y = p.y < pageRect.top ? pageRect.top : (p.y > pageRect.bottom ? pageRect.bottom : p.y);
  if (::GetKeyState(VK_SHIFT) < 0) p = SnapTo45Degrees(m_ptPress, p);
  m_ptCurrent = p;
  // The band is the press and current points put in order. Example: press (50,40) and current
  // (20,60) give {20,40,50,60}. The page is repainted only when the band changes.
  RECT band = {m_ptPress.x < p.x ? m_ptPress.x : p.x, m_ptPress.y < p.y ? m_ptPress.y : p.y,
               m_ptPress.x < p.x ? p.x : m_ptPress.x, m_ptPress.y < p.y ? p.y : m_ptPress.y};
  if (!::EqualRect(&band, &m_rcBand)) {
    m_rcBand = band;
    InvalidatePage(page);
  }
  return 1;
}

// Draws nothing while the band is empty. The band is drawn as a closed five-point path through a
// core device attached to the DC; the fifth point repeats the first to close the outline.
int CRectLinkTool::OnDraw(IQndEdt_ViewPage*, CDC* pDC) {
  if (::IsRectEmpty(&m_rcBand) || pDC == nullptr) return 1;
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device == nullptr) return 1;
  device->Attach(pDC->GetSafeHdc(), 0, 0, 2);
  float l = static_cast<float>(m_rcBand.left), t = static_cast<float>(m_rcBand.top);
  float r = static_cast<float>(m_rcBand.right), b = static_cast<float>(m_rcBand.bottom);
  QndCore_PathPoint points[5] = {{l, t, 6}, {r, t, 2}, {r, b, 2}, {l, b, 2}, {l, t, 2}};
  device->DrawPolygon(points, 5, 1.0f, 0x7800FFFF, 0x5A0000FF, 1);
  device->Release();
  return 1;
}

// Needs m_pPressPage. It adds a link to the press page's annotation list and returns null if there
// is no list or the add fails. The link is stamped with the author and subject from the settings,
// a unique name and the current date in both date slots. Both device points are converted to page
// space and normalized, and the core rectangle is passed as left, bottom, right, top.
IQndCore_Annot* CRectLinkTool::CreateLink() {
  IQndCore_AnnotList* list = m_pPressPage->GetAnnotList();
  IQndCore_Annot* link = list ? list->AddAnnot(QNDCORE_ANNOT_LINK) : nullptr;
  if (link == nullptr) return nullptr;
  CStringA date = FormatPdfDateNow();
  CAnnotSetting& entry = CAnnotSettings::GetInstance()->GetEntry(QNDCORE_ANNOT_LINK);
  link->SetFlags(4);
  link->SetAuthor(entry.m_strAuthor);
  link->SetSubject(entry.m_strSubject);
  link->SetName(MakeAnnotUniqueName());
  link->SetDate(date, 0);
  link->SetDate(date, 1);
  CFloatPoint a, b;
  m_pPressPage->DeviceToPagePoint(m_ptPress, &a);
  m_pPressPage->DeviceToPagePoint(m_ptCurrent, &b);
  CFloatRect rect(a.x, a.y, b.x, b.y);
  rect.Normalize();
  QndCore_FloatRect r = {rect.left, rect.bottom, rect.right, rect.top};
  link->SetRect(r);
  return link;
}

// A release with no press, no drag or no point, or one within Near of the press, only ends the
// gesture. A release over another page is declined and leaves the gesture running.
int CRectLinkTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  if (m_pPressPage == nullptr || !m_bDragging || point == nullptr || Near(*point, m_ptPress)) {
    EndGesture();
    return 0;
  }
  if (page != m_pPressPage) return 0;
  SetProgramCursor(IDC_LINK_CROSS);
  IQndEdt_ViewPage* pressPage = m_pPressPage;
  IQndEdt_Document* document = pressPage->GetDocument();
  IQndEdt_ViewHost* host = pressPage->GetViewHost();
  // The dialog runs its own message loop: the press must not stay captured meanwhile.
  m_bPressed = 0;
  CQndEdt_LinkSettingDlg dialog(nullptr);
  // On Cancel no annotation is made: the band is cleared, the gesture ends and the page is
  // repainted.
  if (dialog.DoModal() != IDOK) {
    ::SetRectEmpty(&m_rcBand);
    EndGesture();
    InvalidatePage(pressPage);
    return 0;
  }
  m_pLink = CreateLink();
  if (m_pLink != nullptr) {
    dialog.ApplyLook(m_pLink);
    if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kGoToView && host != nullptr) {
      // The previous destination dialog is destroyed first, so at most one exists at a time.
      Shutdown();
      m_pDestDlg = new CSetDestinationDlg(host->GetView());
      m_pDestDlg->m_pViewHost = host;
      m_pDestDlg->m_pLink = m_pLink;
      m_pDestDlg->m_pLinkPage = pressPage;
    } else if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kOpenWeb) {
      m_pLink->SetUri(dialog.m_strWebAddress);
    } else if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kOpenFile) {
      m_pLink->SetLaunchFile(dialog.m_strFilePath);
    }
    // The creation record, kept by the destination dialog so that its Cancel can undo it.
    int index = -1;
    IQndCore_Page* core = pressPage->GetCorePage();
    // An undo step is recorded only when the press page is the document's current view page,
    // because the page index comes from GetCurrentViewPage. Otherwise neither the undo manager nor
    // the destination dialog gets a creation record.
    if (document != nullptr && core != nullptr && document->GetCurrentViewPage(&index) == pressPage) {
      CAnnotCreateUndoAction* action =
          new CAnnotCreateUndoAction(document, index, core->GetHandler(), m_pLink->GetId(), nullptr);
      document->GetUndoManager()->AddAction(action);
      if (m_pDestDlg != nullptr) m_pDestDlg->m_pCreateAction = action;
    }
    if (document != nullptr) document->SetModified(1);
    // m_pDestDlg is only set when host was non-null, so host->GetView() is reachable here. The
    // dialog is shown and centred only if Create succeeds.
    if (m_pDestDlg != nullptr && m_pDestDlg->Create(IDD_SET_DESTINATION, host->GetView())) {
      m_pDestDlg->ShowWindow(SW_SHOW);
      m_pDestDlg->CenterWindow();
    }
  }
  ::SetRectEmpty(&m_rcBand);
  InvalidatePage(pressPage);
  // The annotation panel is updated even when CreateLink returned null. Once the dialog has been
  // confirmed, the tool always switches to "Hand".
  if (host != nullptr) host->UpdateAnnotPanel(pressPage, m_pLink, 1);
  if (document != nullptr) document->ClearSelection();
  EndGesture();
  if (m_pHost != nullptr) m_pHost->SetCurrentToolByName("Hand", 1);
  return 1;
}
