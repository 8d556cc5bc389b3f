/*
 * Lists the signature PDF files of the signature folder as thumbnails, one above another, with a
 * button below them that opens the dialog for a new signature. Clicking an entry selects it, hands
 * its file to the application services and switches to the "PlaceSign" tool; an entry's context
 * menu deletes its file. Entries are heap objects owned by m_entries and freed with their
 * thumbnails, and m_pHovered points at one of them, so removals clear it first. Layout assigns the
 * rectangles that drawing and hit tests use, so it runs after entries are added or removed and on
 * each resize.
 */
#include "panels/PlaceSignView.h"

#include <shlobj.h>
#include <gdiplus.h>

#include "annotations/PlaceSignDlg.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "document/QuandorDoc.h"
#include "document/UndoManager.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

const int kEntryHeight = 120;
const int kMargin = 12;
const int kGap = 22;
const UINT kNewSignatureCommand = 34037;

// Page 0 of the signature file fitted to width x height on white; null when it does not load.
IQndCore_Bitmap* RenderThumbnail(const CString& path, int width, int height) {
  IQndCore_Bitmap* bitmap = nullptr;
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return nullptr;
  // Only a Load result of 0 continues; a file that does not load yields null, and OnDraw then
  // skips the entry.
  if (doc->Load(path, 0) == 0) {
    if (IQndCore_Page* page = doc->GetPage(0)) {
      page->Parse();
      IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
      IQndCore_RenderContext* context = DERIR_NewRenderContext();
      bitmap = DERIR_NewDIBitmap(2, width, height);
      if (matrix && context && bitmap) {
        // The identity matrix made above is overwritten with the matrix that places the page in
        // the width x height bitmap, and that matrix serves for both appending and rendering.
        page->GetDisplayMatrix(matrix, 0, 0, width, height, 0);
        bitmap->Clear(0xFFFFFFFF);
        context->AppendPage(page, matrix);
        QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
        context->Render(bitmap, matrix, &options);
      }
      if (context) context->Release();
      if (matrix) matrix->Release();
      page->Release();
    }
    doc->Close(0);
  }
  DERIR_ReleaseDocument(doc);
  // The caller owns the returned bitmap and frees it with Release; OnDraw keeps it in the entry.
  return bitmap;
}

}  // namespace

void CSignatureButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice*) {
  if (!IsVisible() || pGraphics == nullptr || pDC == nullptr) return;
  COLORREF face = IsDisabled() ? 0x808080 : (IsPressed() ? 0xFF5917 : 0xFF9937);
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(face), GetGValue(face), GetBValue(face)));
  CRect r = GetRect();
  if (m_bRounded) {
    Gdiplus::GraphicsPath path;
    const int d = 18;
    // Arc boxes of 18 pixels sit in the four corners, clockwise from the top left, rounding each
    // corner with a 9-pixel radius.
    path.AddArc(r.left, r.top, d, d, 180, 90);
    path.AddArc(r.right + 1 - d, r.top, d, d, 270, 90);
    path.AddArc(r.right + 1 - d, r.bottom - d, d, d, 0, 90);
    path.AddArc(r.left, r.bottom - d, d, d, 90, 90);
    path.CloseFigure();
    pGraphics->FillPath(&brush, &path);
  } else {
    pGraphics->FillRectangle(&brush, r.left, r.top, r.Width(), r.Height());
  }
  CString text = GetText();
  if (text.IsEmpty()) return;
  HDC dc = pDC->GetSafeHdc();
  // The button's font is selected only when one was set, and the old font is restored only in that
  // case.
  HGDIOBJ old = m_pFont ? ::SelectObject(dc, m_pFont->m_hObject) : nullptr;
  ::SetTextColor(dc, m_crText & 0xFFFFFF);
  ::SetBkMode(dc, TRANSPARENT);
  RECT box = r;
  ::DrawTextW(dc, text, text.GetLength(), &box, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
  if (old) ::SelectObject(dc, old);
}

IMPLEMENT_DYNCREATE(CQndEdt_PlaceSignView, CView)

BEGIN_MESSAGE_MAP(CQndEdt_PlaceSignView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_RBUTTONUP()
  ON_WM_ERASEBKGND()
  ON_WM_KEYDOWN()
  ON_COMMAND(kNewSignatureCommand, &CQndEdt_PlaceSignView::OnNewSignature)
  ON_COMMAND(ID_EDIT_UNDO, &CQndEdt_PlaceSignView::OnUndo)
  ON_COMMAND(ID_EDIT_REDO, &CQndEdt_PlaceSignView::OnRedo)
END_MESSAGE_MAP()

CQndEdt_PlaceSignView::CQndEdt_PlaceSignView() = default;

// OnDestroy already frees the entries and empties the array, so this loop finds entries only when
// the window was never destroyed; the button group is freed only here.
CQndEdt_PlaceSignView::~CQndEdt_PlaceSignView() {
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    if (m_entries[i]->thumbnail) m_entries[i]->thumbnail->Release();
    delete m_entries[i];
  }
  m_entries.RemoveAll();
  delete m_pButtons;
}

int CQndEdt_PlaceSignView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CView::OnCreate(lpCreateStruct) == -1) return -1;
  CString folder;
  // Without a signature folder creation still succeeds, but with no entries and no button group;
  // Layout, OnDraw and the mouse handlers check m_pButtons for null.
  if (!CPlaceSignDlg::GetSignatureFolder(folder)) return 0;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW(folder + L"\\*.pdf", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      // Subfolders matching the pattern are skipped; entries follow the order FindNextFileW
      // returns, and their thumbnails are made on first paint.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      auto* entry = new CSignatureEntry;
      entry->path = folder + L"\\" + found.cFileName;
      m_entries.Add(entry);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  BYTE metrics[504];
  FillUIFontLogFont(metrics);
  // The message font of the filled metrics, at weight 400, becomes the button's text font.
  LOGFONTW lf = reinterpret_cast<NONCLIENTMETRICSW*>(metrics)->lfMessageFont;
  lf.lfWeight = 400;
  m_font.CreateFontIndirect(&lf);
  m_pButtons = new CSkinWidgetGroup(this, FALSE);
  m_pButtons->SetSpacing(32);
  auto* button = new CSignatureButton;
  button->SetIconSize(24, 24);
  button->SetPadding(2);
  button->SetFont(&m_font);
  button->SetTextColor(0xFFFFFF);
  // The button carries kNewSignatureCommand, the command the message map routes to OnNewSignature.
  button->Init(GetLangString("Quandor", IDS_NEW_SIGNATURE), L"", CRect(0, 0, 0, 0), this, this, L"",
               kNewSignatureCommand);
  m_pButtons->AddWidget(button, kNewSignatureCommand);
  // The button starts disabled when the folder already holds kMaxSignatures or more files.
  UpdateButton();
  return 0;
}

void CQndEdt_PlaceSignView::OnDestroy() {
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    if (m_entries[i]->thumbnail) m_entries[i]->thumbnail->Release();
    delete m_entries[i];
  }
  m_entries.RemoveAll();
  // The hover pointer would dangle once the entries are deleted.
  m_pHovered = nullptr;
  m_font.DeleteObject();
  CView::OnDestroy();
}

// The group's first widget is the new-signature button, the only widget OnCreate adds.
CSkinWidget* CQndEdt_PlaceSignView::GetNewButton() const { return m_pButtons ? m_pButtons->GetAt(0) : nullptr; }

void CQndEdt_PlaceSignView::UpdateButton() {
  if (CSkinWidget* button = GetNewButton()) button->Enable(m_entries.GetSize() < kMaxSignatures);
}

void CQndEdt_PlaceSignView::Layout() {
  CRect client;
  GetClientRect(&client);
  int width = client.Width() - 2 * kMargin;
  int y = kMargin;
  // With a client 300 wide each entry is 276 wide; two entries lie at y 12..132 and 154..274,
  // leaving y at 296.
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    m_entries[i]->rect = CRect(kMargin, y, kMargin + width, y + kEntryHeight);
    y += kEntryHeight + kGap;
  }
  // Entries get rectangles even at zero width; the button waits for a real width.
  if (m_pButtons == nullptr || client.Width() == 0) return;
  // The button row starts 40 pixels below the last entry's bottom: 296 + 40 - 22 = 314 in the
  // example, or 30 without entries.
  m_pButtons->SetOrigin(CPoint(kMargin, y + 40 - kGap), TRUE);
  CSkinWidget* button = GetNewButton();
  int w = client.Width() * 2 / 3, h = 0, mw = 0;
  button->Measure(&mw, &h, TRUE);
  int top = m_pButtons->GetBounds().top;
  // The button takes two thirds of the client width, centred (50..250 for 300), and its measured
  // height plus 8; the measured width is not used.
  button->SetRect(CRect((client.Width() - w) / 2, top, (client.Width() - w) / 2 + w, top + h + 8));
}

void CQndEdt_PlaceSignView::AddSignatureFile(const wchar_t* path, int select) {
  auto* entry = new CSignatureEntry;
  entry->path = path;
  m_entries.Add(entry);
  // Entries are appended, so a selected new file gets the last index.
  if (select) m_nSelected = m_entries.GetSize() - 1;
  UpdateButton();
  Layout();
  Invalidate();
}

void CQndEdt_PlaceSignView::RemoveEntry(int index) {
  if (index < 0 || index >= m_entries.GetSize()) return;
  CSignatureEntry* entry = m_entries[index];
  // Cleared before the delete below so the hover pointer never points at a freed entry.
  if (m_pHovered == entry) m_pHovered = nullptr;
  // The path is copied because the entry is deleted before the file is removed from disk at the
  // end.
  CString path = entry->path;
  m_entries.RemoveAt(index);
  if (entry->thumbnail) entry->thumbnail->Release();
  delete entry;
  UpdateButton();
  Layout();
  IQndEdt_AppServices* hub = QndGetAppServices();
  // Removing the selected entry hands an empty file name to the services; with entries 0..2 and 2
  // selected, removing 0 moves the selection to 1.
  if (index == m_nSelected) {
    m_nSelected = -1;
    if (hub) hub->NotifySignatureFile(L"");
  } else if (index < m_nSelected) {
    // The selection stays on the same signature.
    --m_nSelected;
  }
  ::DeleteFileW(path);
  Invalidate();
}

void CQndEdt_PlaceSignView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  // A minimized or zero-sized view keeps its previous layout.
  if (cx != 0 && cy != 0) Layout();
}

// Erasing is skipped because OnDraw fills the whole client itself through a memory bitmap.
BOOL CQndEdt_PlaceSignView::OnEraseBkgnd(CDC*) { return TRUE; }

void CQndEdt_PlaceSignView::OnDraw(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  HDC screen = pDC->GetSafeHdc();
  // Everything is drawn into a memory context and copied to the screen with one BitBlt at the end.
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.Width(), client.Height());
  HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  ::SetBkMode(dc, TRANSPARENT);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device) device->Attach(dc, 0, 0, 2);
  {
    Gdiplus::Graphics graphics(dc);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    for (int i = 0; i < m_entries.GetSize(); ++i) {
      CSignatureEntry* e = m_entries[i];
      // A thumbnail is rendered at the entry's rectangle size and kept until the entry is freed; a
      // file that does not load is tried again on each paint, and its entry gets no fill or frame.
      if (e->thumbnail == nullptr && !e->path.IsEmpty())
        e->thumbnail = RenderThumbnail(e->path, e->rect.Width(), e->rect.Height());
      if (e->thumbnail == nullptr) continue;
      bool selected = i == m_nSelected;
      HBRUSH fill = ::CreateSolidBrush(e == m_pHovered || selected ? 0xFFEFD9 : 0xFFFFFF);
      ::FillRect(dc, &e->rect, fill);
      ::DeleteObject(fill);
      if (device) device->DrawBitmap(e->thumbnail, e->rect.left, e->rect.top, 0);
      if (selected) {
        // A 2-pixel frame one pixel outside the rectangle marks the selection.
        HPEN pen = ::CreatePen(PS_SOLID, 2, 0xFF9937);
        HGDIOBJ oldPen = ::SelectObject(dc, pen);
        HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, e->rect.left - 1, e->rect.top - 1, e->rect.right + 1, e->rect.bottom + 1);
        ::SelectObject(dc, oldBrush);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pen);
      }
    }
    if (m_pButtons) {
      CDC wrapped;
      // The memory context is wrapped for DrawAll and detached afterwards so the CDC does not
      // delete it; DeleteDC below frees it.
      wrapped.Attach(dc);
      m_pButtons->DrawAll(&graphics, &wrapped, device);
      wrapped.Detach();
    }
  }
  // The Graphics object has ended with the block above, before the device is released and the
  // bitmap copied to the screen.
  if (device) device->Release();
  ::BitBlt(screen, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

int CQndEdt_PlaceSignView::HitEntry(CPoint point) const {
  // Entry rectangles are in unscrolled coordinates, so they are shifted by the scroll positions
  // before the point is tested.
  int sx = ::GetScrollPos(m_hWnd, SB_HORZ), sy = ::GetScrollPos(m_hWnd, SB_VERT);
  for (int i = 0; i < m_entries.GetSize(); ++i) {
    CRect r = m_entries[i]->rect;
    r.OffsetRect(-sx, -sy);
    if (r.PtInRect(point)) return i;
  }
  return -1;
}

void CQndEdt_PlaceSignView::OnLButtonDown(UINT, CPoint point) {
  int index = HitEntry(point);
  if (index >= 0) {
    // Pressing an entry drops its hover mark; pressing the entry already selected does nothing
    // more.
    if (m_pHovered == m_entries[index]) m_pHovered = nullptr;
    if (index == m_nSelected) return;
    m_nSelected = index;
    if (IQndEdt_AppServices* hub = QndGetAppServices()) {
      hub->NotifySignatureFile(m_entries[index]->path);
      // The services get the file before the tool is switched to "PlaceSign".
      hub->SetCurrentToolByName("PlaceSign", 1);
    }
    Invalidate();
    return;
  }
  if (CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr) w->OnLButtonDown(point);
}

void CQndEdt_PlaceSignView::OnLButtonUp(UINT, CPoint point) {
  if (CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr) w->OnLButtonUp(point);
}

void CQndEdt_PlaceSignView::OnMouseMove(UINT, CPoint point) {
  // Bit 8 of m_nTracking records that a leave notification was requested; OnMouseLeave clears it,
  // so the next move asks again.
  if (!(m_nTracking & 8)) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    if (::TrackMouseEvent(&tme)) m_nTracking |= 8;
  }
  int index = HitEntry(point);
  CSignatureEntry* hovered = index >= 0 ? m_entries[index] : nullptr;
  if (hovered != m_pHovered) {
    m_pHovered = hovered;
    Invalidate();
  }
  CSkinWidget* w = m_pButtons ? m_pButtons->HitTest(point) : nullptr;
  // Widget hover is tracked apart from entry hover, the old widget leaving before the new one
  // enters.
  if (w != m_pHoveredWidget) {
    if (m_pHoveredWidget) m_pHoveredWidget->OnMouseLeave();
    m_pHoveredWidget = w;
    if (w) w->OnMouseEnter();
  }
}

void CQndEdt_PlaceSignView::OnMouseLeave() {
  m_nTracking &= ~(1 | 8);
  if (m_pHovered) {
    m_pHovered = nullptr;
    Invalidate();
  }
  if (m_pHoveredWidget) m_pHoveredWidget->OnMouseLeave();
  m_pHoveredWidget = nullptr;
}

void CQndEdt_PlaceSignView::OnRButtonUp(UINT, CPoint point) {
  int index = HitEntry(point);
  if (index < 0) return;
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_SIGN_CONTEXT));
  if (menu == nullptr) return;
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, IDR_SIGN_CONTEXT);
  POINT screen = point;
  ClientToScreen(&screen);
  // TPM_RETURNCMD returns the chosen id here instead of sending a command, so the index from the
  // click is used directly.
  UINT id = ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RETURNCMD, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
  if (id == ID_SIGN_REMOVE) RemoveEntry(index);
}

void CQndEdt_PlaceSignView::OnNewSignature() {
  // A fourth signature is refused: the button is disabled, and the command too.
  if (m_entries.GetSize() >= kMaxSignatures) return;
  CPlaceSignDlg dialog(nullptr);
  // A cancelled dialog or an empty result path adds nothing; otherwise the new file is added,
  // selected and handed to the services.
  if (dialog.DoModal() != IDOK || dialog.m_strResultPath.IsEmpty()) return;
  AddSignatureFile(dialog.m_strResultPath, 1);
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->NotifySignatureFile(dialog.m_strResultPath);
  UpdateButton();
}

void CQndEdt_PlaceSignView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Keys go to the shared task-panel handler together with this view's document.
  ForwardTaskPanelKey(m_pDocument, nChar, nRepCnt, nFlags);
}

void CQndEdt_PlaceSignView::OnUndo() {
  // Undo and redo act on the document's undo manager and do nothing without a document.
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Undo();
}

void CQndEdt_PlaceSignView::OnRedo() {
  if (m_pDocument != nullptr) m_pDocument->GetUndoManager()->Redo();
}
