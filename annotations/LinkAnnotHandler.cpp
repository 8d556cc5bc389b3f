/*
 * Handles link annotations (core type 2) in the view. It hit-tests the link's device rectangle,
 * selects on a press and follows the link on release. A context menu deletes or edits the link,
 * and a group drag moves or reshapes it with undo records. A press sets m_bPressed, and the next
 * release calls Activate, which tries the link's destination, then its URI, then its launch file,
 * each behind checks and a prompt. Edit runs the settings dialog and, for a page view, keeps a
 * modeless destination dialog in m_pDestDlg; key and clipboard commands for "Annot_Link" items go
 * to the embedded edit handler.
 */
#include "annotations/LinkAnnotHandler.h"

#include <cmath>
#include <cstring>

#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/IQndEdt_Tool.h"
#include "annotations/LinkDialogs.h"
#include "annotations/LinkLaunch.h"
#include "annotations/MarkupAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "document/AnnotUndoActions.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "panels/NavCatalogView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/TextConvert.h"

namespace {

// Converts the core rectangle (page units) to a device RECT; CFloatRect takes left, bottom, right,
// top, so the core top is passed last. The rect starts zeroed, so if GetRect leaves it untouched
// the result is an empty area.
RECT DeviceRectOf(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  QndCore_FloatRect r = {0, 0, 0, 0};
  annot->GetRect(&r);
  RECT device;
  page->PageToDeviceRect(CFloatRect(r.left, r.bottom, r.right, r.top), &device);
  return device;
}

// Grows the rectangle by "by" pixels on every side before invalidating, so anything drawn just
// outside it is repainted too; {10,10,50,30} grown by 5 becomes {5,5,55,35}. Without a page or
// view host nothing happens.
void InvalidateInflated(IQndEdt_ViewPage* page, RECT r, int by) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr) return;
  ::InflateRect(&r, by, by);
  host->InvalidateRect(r.left, r.top, r.right, r.bottom);
}

// The page's index in its document, for undo records; -1 when it has none.
int IndexOf(IQndEdt_ViewPage* page) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  return host ? host->GetPageIndex(page) : -1;
}

// Shows a warning box whose text is the language string textId, with the refused path or address
// put into its format.
void ReportRefused(UINT textId, const CString& target) {
  CString text;
  text.Format(GetLangString("Quandor", textId), target.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

// Case-insensitive test of the last four characters: "a.PDF" (length 5) compares ".PDF" and
// matches, while a path shorter than four characters never matches.
bool EndsWithPdf(const CString& path) {
  return path.GetLength() >= 4 && path.Mid(path.GetLength() - 4).CompareNoCase(L".pdf") == 0;
}

}  // namespace

// m_edit is built with the same hub; it carries out delete, copy, cut, paste and keys for selected
// links.
CLinkAnnotHandler::CLinkAnnotHandler(IQndEdt_AppServices* host) : m_pHost(host), m_edit(host) {}

// Closes the modeless destination dialog so that it cannot outlive the handler that owns it.
CLinkAnnotHandler::~CLinkAnnotHandler() { CloseDestinationDialog(); }

// The window is destroyed only when it exists (Create may have failed), then the object is freed;
// m_pDestDlg becomes null, so a second call does nothing.
void CLinkAnnotHandler::CloseDestinationDialog() {
  if (m_pDestDlg == nullptr) return;
  if (m_pDestDlg->m_hWnd != nullptr) m_pDestDlg->DestroyWindow();
  delete m_pDestDlg;
  m_pDestDlg = nullptr;
}

// Only core annotations of type 2, the type GetType reports; null is refused.
int CLinkAnnotHandler::AcceptsAnnot(IQndCore_Annot* annot) { return annot && annot->GetType() == 2 ? 1 : 0; }

void CLinkAnnotHandler::RemoveAnnot(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (page == nullptr || annot == nullptr) return;
  IQndCore_Page* core = page->GetCorePage();
  IQndCore_AnnotList* list = core ? core->GetAnnotList() : nullptr;
  if (list == nullptr) return;
  // The device rectangle is taken before removal, so the area the link covered can be repainted
  // after it is gone.
  RECT former = DeviceRectOf(page, annot);
  list->RemoveAnnot(annot);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->InvalidateRect(former.left, former.top, former.right, former.bottom);
}

// Links have no grips: *grip is always 0, and the result is the core hit test at the point
// converted to page units, for type 2 only.
int CLinkAnnotHandler::HitTestGrip(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point, int* grip) {
  if (grip != nullptr) *grip = 0;
  if (page == nullptr || annot == nullptr || annot->GetType() != 2) return 0;
  CFloatPoint at;
  page->DeviceToPagePoint(point, &at);
  return annot->HitTest(at.x, at.y) ? 1 : 0;
}

// Half-open test on the device rectangle: with r = {100,200,180,220}, (100,210) hits and (180,210)
// does not.
int CLinkAnnotHandler::HitTest(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page == nullptr || annot == nullptr) return 0;
  RECT r = DeviceRectOf(page, annot);
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom ? 1 : 0;
}

// Draws the link again over the view as selection feedback. An identity matrix is filled with the
// page's matrix, a device is attached to the DC, and both are released afterwards; any missing
// piece skips the drawing.
void CLinkAnnotHandler::DrawSelection(IQndCore_Annot* annot, IQndEdt_ViewPage* page, CDC* dc) {
  if (annot == nullptr || page == nullptr || dc == nullptr || page->GetAnnotList() == nullptr) return;
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  if (matrix == nullptr) return;
  page->GetPageMatrix(matrix);
  if (IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice()) {
    device->Attach(dc->GetSafeHdc(), 0, 0, 2);
    QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
    annot->Render(page->GetCorePage(), device, matrix, 0, &options);
    device->Release();
  }
  matrix->Release();
}

// Compares the current tool's name with "Eraser", the name CEraserTool reports; the mouse handlers
// then return 0 so that the eraser gets the input.
bool CLinkAnnotHandler::EraserIsCurrent() const {
  IQndEdt_Tool* tool = m_pHost ? m_pHost->GetCurrentTool() : nullptr;
  return tool != nullptr && std::strcmp(tool->GetName(), "Eraser") == 0;
}

// Hand cursor inside the link's device rectangle; arrow elsewhere, or without a page or
// annotation.
void CLinkAnnotHandler::SetLinkCursor(IQndEdt_ViewPage* page, IQndCore_Annot* annot, const POINT& point) {
  if (page != nullptr && annot != nullptr && HitTest(page, annot, point)) {
    SetProgramCursor(IDC_LINK_HAND);
  } else {
    SetProgramCursor(IDC_ANNOT_ARROW);
  }
}

// Declines (0) while the eraser is current. Otherwise it arms the release (m_bPressed), shows the
// link in the annotation panel and updates the selection. With Ctrl, a selected link is removed
// and its area grown by 10 pixels repainted. An unselected link replaces the selection, or is
// added to it with Ctrl, under the edit handler name "Annot_Link".
int CLinkAnnotHandler::OnLButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  if (EraserIsCurrent() || page == nullptr || annot == nullptr) return 0;
  IQndEdt_Document* document = page->GetDocument();
  if (document == nullptr) return 0;
  bool selected = page->IsAnnotSelected(annot) != 0;
  m_bPressed = 1;
  m_ptPress = m_ptLast = point;
  SetLinkCursor(page, annot, point);
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host) host->UpdateAnnotPanel(page, annot, 1);
  int count = document->GetSelectionCount();
  // GetKeyState returns a negative value while the key is down.
  bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  m_rcPress = DeviceRectOf(page, annot);
  if (selected && ctrl) {
    CAnnotSelItem item(annot, page);
    document->RemoveFromSelection(&item);
    InvalidateInflated(page, m_rcPress, 10);
    return 1;
  }
  if (!selected) {
    // The selection is cleared only when it is not empty and Ctrl is up.
    if (!ctrl && count > 0) document->ClearSelection();
    CAnnotSelItem item(annot, page);
    item.SetHandlerName(L"Annot_Link");
    document->AddToSelection(&item);
  }
  if (host) host->Invalidate();
  return 1;
}

// Any release after an armed press follows the link, even if the pointer has left it. The press
// state is cleared before Activate, whose prompts are modal.
int CLinkAnnotHandler::OnLButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  if (EraserIsCurrent()) return 0;
  bool armed = m_bPressed != 0;
  m_bPressed = 0;
  m_ptPress = POINT{0, 0};
  SetLinkCursor(page, annot, point);
  if (armed) Activate(page, annot);
  return 1;
}

// Order of choice: a destination moves the view and ends; otherwise a non-empty URI is used;
// otherwise the launch file. A link with none of these does nothing.
void CLinkAnnotHandler::Activate(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (page == nullptr || annot == nullptr) return;
  QndCore_Destination d = {};
  if (annot->GetDestination(&d)) {
    QndEdt_Destination to = {d.page, d.kind, d.left, d.top, d.zoom, 0};
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->GoToDestination(to);
    return;
  }
  CStringA uri = annot->GetUri();
  if (uri.IsEmpty()) {
    CString path = annot->GetLaunchFile();
    if (path.IsEmpty()) return;
    // A file from a document: only an existing local file that runs nothing, opened as itself.
    if (!IsOpenableLinkFile(path)) {
      ReportRefused(IDS_LINK_REFUSED_FILE, path);
      return;
    }
    // The file is opened only after the prompt returns IDOK; PDF files go to the editor itself,
    // all others to LinkShellOpen.
    CQndEdt_TrustLanchFileDlg prompt(nullptr);
    prompt.m_strFilePath = path;
    if (prompt.DoModal() != IDOK) return;
    if (EndsWithPdf(path)) {
      if (m_pHost != nullptr) m_pHost->OpenDocumentFile(path);
    } else {
      LinkShellOpen(path, SW_SHOW);
    }
    return;
  }
  // The URI is held as UTF-8 and converted to wide text before it is classified. Mail addresses
  // are dropped without a message, refused ones are reported, and only web addresses reach the
  // prompt.
  CString address = Utf8ToWide(uri);
  switch (ClassifyLinkAddress(address)) {
    case kLinkAddressMail:
      return;
    case kLinkAddressRefused:
      ReportRefused(IDS_LINK_REFUSED_ADDRESS, address);
      return;
    case kLinkAddressWeb:
      break;
  }
  CQndEdt_TrustWebSiteDlg prompt(nullptr);
  prompt.m_strWebAddress = address;
  if (prompt.DoModal() == IDOK) LinkShellOpen(address, SW_SHOWNORMAL);
}

// A double click only refreshes the annotation panel for the link and takes the event.
int CLinkAnnotHandler::OnLButtonDblClk(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->UpdateAnnotPanel(page, annot, 1);
  return 1;
}

int CLinkAnnotHandler::OnMouseMove(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  SetLinkCursor(page, annot, point);
  return 1;
}

// Returns 0, so the press is not taken; the menu comes on release, in OnRButtonUp.
int CLinkAnnotHandler::OnRButtonDown(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT&) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->UpdateAnnotPanel(page, annot, 1);
  return 0;
}

// Makes the link the only selected item, then shows the translated context menu at the screen
// point. TPM_RETURNCMD makes TrackPopupMenu return the chosen command instead of posting it, or 0
// when nothing is chosen.
int CLinkAnnotHandler::OnRButtonUp(IQndEdt_ViewPage* page, IQndCore_Annot* annot, UINT, const POINT& point) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  IQndEdt_Document* document = page ? page->GetDocument() : nullptr;
  if (host == nullptr || document == nullptr || annot == nullptr) return 0;
  document->ClearSelection();
  CAnnotSelItem item(annot, page);
  item.SetHandlerName(L"Annot_Link");
  document->AddToSelection(&item);
  POINT screen = point;
  host->ClientToScreen(&screen);
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_LINK_CONTEXT));
  if (menu == nullptr) return 0;
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_LINK_CONTEXT);
  CWnd* view = host->GetView();
  UINT id = ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD, screen.x, screen.y, 0, view ? view->m_hWnd : nullptr,
                             nullptr);
  ::DestroyMenu(menu);
  // Delete looks for the selection item that is this annotation (kind "Annot", same object), hands
  // it to the edit handler, then marks the document changed.
  if (id == ID_LINK_DELETE) {
    for (int i = 0; i < document->GetSelectionCount(); ++i) {
      IQndEdt_SelectionItem* selected = document->GetSelectionItem(i);
      CString kind;
      if (selected->GetKindName(kind) == L"Annot" && selected->GetObject() == annot) {
        DeleteSelection(document, selected);
        break;
      }
    }
    document->SetModified(1);
  } else if (id == ID_LINK_EDIT) {
    Edit(page, annot);
  }
  // Taken: the view shows no page menu after the link's own.
  return 1;
}

// Needs a non-null page and annotation, which OnRButtonUp checks before calling.
void CLinkAnnotHandler::Edit(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  IQndEdt_ViewHost* host = page->GetViewHost();
  CQndEdt_LinkSettingDlg dialog(nullptr);
  // The dialog opens on what the link is now, so that OK without changes keeps it.
  dialog.LoadFromLink(annot);
  if (dialog.DoModal() != IDOK) return;
  // The look is applied whatever the action; the chosen action then sets the target.
  dialog.ApplyLook(annot);
  // Going to a page view continues in a modeless destination dialog parented to the view. Any
  // earlier one is closed first, and the new one stays in m_pDestDlg until the next Edit or the
  // destructor.
  if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kGoToView && host != nullptr) {
    CloseDestinationDialog();
    m_pDestDlg = new CSetDestinationDlg(host->GetView());
    m_pDestDlg->m_bExistingLink = 1;
    m_pDestDlg->m_pViewHost = host;
    m_pDestDlg->m_pLink = annot;
    m_pDestDlg->m_pLinkPage = page;
    if (m_pDestDlg->Create(IDD_SET_DESTINATION, host->GetView())) m_pDestDlg->ShowWindow(SW_SHOW);
  } else if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kOpenWeb) {
    annot->SetUri(dialog.m_strWebAddress);
  } else if (dialog.m_nAction == CQndEdt_LinkSettingDlg::kOpenFile) {
    annot->SetLaunchFile(dialog.m_strFilePath);
  }
  if (IQndEdt_Document* document = page->GetDocument()) document->SetModified(1);
  if (host != nullptr) host->Invalidate();
}

// During a group drag the link only sets the arrow cursor, hides its popup and repaints the view;
// kind 0 does nothing.
void CLinkAnnotHandler::DrawGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT&,
                                      const POINT&, const POINT&, int) {
  if (kind == 0 || page == nullptr) return;
  SetProgramCursor(IDC_ANNOT_ARROW);
  page->ShowPopup(annot, 0);
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
}

// Kind 1 moves the link by the drag converted to page units; kinds 2 and 8 replace its first or
// second point with the end point. Each change adds an undo record, then the old area (grown by 5)
// and the new one (grown by 10) are repainted. Any other kind returns after the date has been set.
void CLinkAnnotHandler::ApplyGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int kind, const POINT& start,
                                       const POINT& end) {
  if (page == nullptr || annot == nullptr) return;
  IQndEdt_Document* document = page->GetDocument();
  RECT former = DeviceRectOf(page, annot);
  CFloatPoint from, to;
  page->DeviceToPagePoint(start, &from);
  page->DeviceToPagePoint(end, &to);
  QndCore_FloatPoint points[2] = {};
  // The two points are read before any change, for the reshape's undo record.
  annot->GetPoints(points, 2);
  CStringA date = FormatPdfDateNow();
  annot->SetDate(date, 1);
  IQndCore_Page* core = page->GetCorePage();
  if (kind == 1) {
    float dx = to.x - from.x, dy = to.y - from.y;
    // Moves under one page unit on both axes are ignored: from (100,200) to (100.4,200.7) changes
    // nothing.
    if (std::fabs(dx) < 1 && std::fabs(dy) < 1) return;
    annot->Move(dx, dy);
    if (document != nullptr && core != nullptr) {
      CAnnotMoveUndoAction* action =
          new CAnnotMoveUndoAction(document, IndexOf(page), core->GetHandler(), annot->GetId(), nullptr);
      action->SetOffset(dx, dy);
      document->GetUndoManager()->AddAction(action);
    }
  } else if (kind == 2 || kind == 8) {
    float before[4] = {points[0].x, points[0].y, points[1].x, points[1].y};
    float after[4] = {before[0], before[1], before[2], before[3]};
    // Kind 2 writes after[0..1], kind 8 writes after[2..3]; kind 8 with end (50,60) keeps the
    // first point and makes the second (50,60).
    int at = kind == 2 ? 0 : 2;
    after[at] = to.x;
    after[at + 1] = to.y;
    // The undo record holds both coordinate sets and is added before SetPoints applies the new
    // ones.
    if (document != nullptr && core != nullptr) {
      CAnnotGeometryUndoAction* action =
          new CAnnotGeometryUndoAction(document, IndexOf(page), core->GetHandler(), annot->GetId(), nullptr);
      action->SetPoints(2, before, after);
      document->GetUndoManager()->AddAction(action);
    }
    QndCore_FloatPoint changed[2] = {{after[0], after[1]}, {after[2], after[3]}};
    annot->SetPoints(changed, 2, 0);
  } else {
    return;
  }
  // A moved link is a change of the document, which must offer to save it.
  if (document != nullptr) document->SetModified(1);
  page->ShowPopup(annot, 1);
  InvalidateInflated(page, former, 5);
  InvalidateInflated(page, DeviceRectOf(page, annot), 10);
}

// Repaints where the link will be shown: its current device rectangle shifted by the drag and
// grown by 5. From (10,10) to (40,25), for example, the offset is (30,15).
void CLinkAnnotHandler::InvalidateGroupDrag(IQndEdt_ViewPage* page, IQndCore_Annot* annot, int, const POINT& from,
                                            const POINT& to) {
  if (page == nullptr || annot == nullptr) return;
  RECT r = DeviceRectOf(page, annot);
  ::OffsetRect(&r, to.x - from.x, to.y - from.y);
  InvalidateInflated(page, r, 5);
}

// Only items whose edit handler name is "Annot_Link" go to the edit handler; others are not taken
// (0).
int CLinkAnnotHandler::OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT flags) {
  if (document == nullptr || item == nullptr) return 0;
  CString name;
  if (item->GetHandlerName(name) != L"Annot_Link") return 0;
  return m_edit.OnKeyDown(document, item, key, flags);
}
