/*
 * Builds the About dialog and the helpers it uses: an owner-drawn button base, a link button, a
 * logo control, a version reader and a PDF page renderer. The base button paints through
 * overridable state painters into a memory bitmap and copies that to the screen. The link button
 * overrides those painters and keeps hover, press and toggle flags from mouse messages; on release
 * it sends WM_COMMAND to the dialog, whose message map routes it to OnLink. OnLink turns the link
 * text into an address and hands it to the shell. OnInitDialog must run after DoDataExchange has
 * subclassed both controls, because it sets the link's colours, font and text through them.
 */
#include "app/AboutDlg.h"

#include <shellapi.h>

#include <cstring>

#include "app/LanguageService.h"
#include "classlib/CDataExchange.h"
#include "classlib/MessageMap.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/PdfIcon.h"
#include "ui/SkinImageCache.h"

namespace {
// The product's and the maker's web sites, and the notice line shown with the English interface.
const wchar_t kProductSite[] = L"https://www.velbrix.example";
const wchar_t kMakerSite[] = L"https://velbrix.example";
const wchar_t kEnglishNotice[] = L"Copyright \x00A9 Velbrix Software. All rights reserved.";
const wchar_t kEnglishProduct[] = L"Tolmark";
}  // namespace

// ---- owner-drawn button --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COwnerDrawButton, CButton)

COwnerDrawButton::COwnerDrawButton() = default;
COwnerDrawButton::~COwnerDrawButton() = default;

// Adds BS_OWNERDRAW so that a button made from the dialog template without that style still
// reaches DrawItem.
void COwnerDrawButton::PreSubclassWindow() {
  CButton::PreSubclassWindow();
  ModifyStyle(0, BS_OWNERDRAW);
}

// Enter clicks this button only when the message is for this window and it holds the focus.
// Returning TRUE stops the key here, so the dialog's own Enter handling does not also run.
BOOL COwnerDrawButton::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == m_hWnd && ::GetFocus() == m_hWnd) {
    SendMessage(BM_CLICK);
    return TRUE;
  }
  return CButton::PreTranslateMessage(pMsg);
}

// Paints off screen: a bitmap the size of the client area is drawn by one painter and then copied
// in one BitBlt, so a half-drawn face is never shown.
void COwnerDrawButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr) return;
  CRect rc;
  GetClientRect(&rc);
  HDC memory = ::CreateCompatibleDC(item->hDC);
  HBITMAP bitmap = ::CreateCompatibleBitmap(item->hDC, rc.Width(), rc.Height());
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  // The focus flag is set or cleared on each draw to match the state Windows passes in.
  if (item->itemState & ODS_FOCUS) {
    m_nState |= kFocused;
  } else {
    m_nState &= ~kFocused;
  }
  if (item->itemState & ODS_SELECTED) m_nState |= kPressed;
  CDC dc;
  dc.Attach(memory);
  // Hover wins over pressed or toggled, and those win over disabled. For example, a toggled button
  // under the mouse is drawn by DrawHover.
  if (m_nState & kHovered) {
    DrawHover(&dc, rc.left, rc.top, rc.right, rc.bottom);
  } else if (m_nState & (kPressed | kToggled)) {
    DrawPressed(&dc, rc.left, rc.top, rc.right, rc.bottom);
  } else if (item->itemState & ODS_DISABLED) {
    DrawDisabled(&dc, rc.left, rc.top, rc.right, rc.bottom);
  } else {
    DrawNormal(&dc, rc.left, rc.top, rc.right, rc.bottom);
  }
  // The CDC is detached before the memory DC is deleted below, so that its destructor does not
  // delete the DC a second time.
  dc.Detach();
  ::BitBlt(item->hDC, 0, 0, rc.Width(), rc.Height(), memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

// The base painters draw nothing; subclasses override the ones they need.
void COwnerDrawButton::DrawNormal(CDC*, int, int, int, int) {}
void COwnerDrawButton::DrawHover(CDC*, int, int, int, int) {}
void COwnerDrawButton::DrawPressed(CDC*, int, int, int, int) {}
void COwnerDrawButton::DrawDisabled(CDC*, int, int, int, int) {}
void COwnerDrawButton::DrawExtraState(CDC*, int, int, int, int) {}

// ---- link button ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAboutLinkButton, COwnerDrawButton)

BEGIN_MESSAGE_MAP(CAboutLinkButton, COwnerDrawButton)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CAboutLinkButton::CAboutLinkButton() = default;

// Deletes the font that GetFont made, if it made one.
CAboutLinkButton::~CAboutLinkButton() { delete m_pFont; }

// Only stores the spec. A font that GetFont has already made is kept, so calls made after the
// first GetFont have no effect on drawing.
void CAboutLinkButton::SetFontSpec(LPCWSTR face, int pointSize, int weight) {
  m_strFace = face;
  m_nPointSize = pointSize;
  m_nWeight = weight;
}

// Makes the font once and returns the same object from then on. CreatePointFontIndirect reads
// lfHeight in tenths of a point, so 110 gives 11 pt.
CFont* CAboutLinkButton::GetFont() {
  if (m_pFont != nullptr) return m_pFont;
  LOGFONTW lf = {};
  // The copy stops at 32 wide characters, the size of lfFaceName, and always ends the name with a
  // terminator.
  lstrcpynW(lf.lfFaceName, m_strFace, 32);
  lf.lfHeight = m_nPointSize;
  lf.lfWeight = m_nWeight;
  lf.lfPitchAndFamily = FF_SWISS;
  m_pFont = new CFont;
  m_pFont->CreatePointFontIndirect(&lf);
  return m_pFont;
}

void CAboutLinkButton::SetLinkText(LPCWSTR text, BOOL resize, RECT* out) {
  m_strLink = text;
  // With no resize, or before the window exists, only the text is stored; the next paint uses it.
  if (!resize || m_hWnd == nullptr) return;
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, GetFont()->m_hObject);
  // DT_CALCRECT only measures: it writes the text's extent into measure and draws nothing.
  RECT measure = {0, 0, 1000, 50};
  ::DrawTextW(dc, m_strLink, m_strLink.GetLength(), &measure, DT_CALCRECT);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  CRect rc;
  GetWindowRect(&rc);
  // Window coordinates are turned into the parent's client coordinates, which is what MoveWindow
  // expects for a child window.
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&rc);
  // The left and bottom edges stay put and 2 pixels are added each way. For example, text
  // measuring 120 by 18 gives a width of 122, with the top at bottom minus 20.
  rc.right = rc.left + (measure.right - measure.left) + 2;
  rc.top = rc.bottom - (measure.bottom - measure.top) - 2;
  MoveWindow(&rc, TRUE);
  if (out != nullptr) *out = rc;
}

// Fills the background, then draws the text aligned to the bottom of a rectangle 4 pixels short of
// the bottom. The hover underline goes on that line.
void CAboutLinkButton::DrawNormal(CDC* pDC, int left, int top, int right, int bottom) {
  RECT rc = {left, top, right, bottom};
  pDC->FillSolidRect(&rc, m_crBackground);
  pDC->SetBkMode(TRANSPARENT);
  RECT text = {left, top, right, bottom - 4};
  HGDIOBJ old = pDC->SelectObject(GetFont()->m_hObject);
  pDC->SetTextColor(m_crText);
  pDC->DrawText(m_strLink, &text, DT_SINGLELINE | DT_BOTTOM);
  pDC->SelectObject(old);
}

// Draws the normal face, then a 1-pixel underline in the text colour along the text rectangle's
// bottom (bottom - 4).
void CAboutLinkButton::DrawHover(CDC* pDC, int left, int top, int right, int bottom) {
  DrawNormal(pDC, left, top, right, bottom);
  HPEN pen = ::CreatePen(PS_SOLID, 1, m_crText);
  HGDIOBJ old = pDC->SelectObject(pen);
  pDC->MoveTo(left, bottom - 4);
  pDC->LineTo(right, bottom - 4);
  pDC->SelectObject(old);
  ::DeleteObject(pen);
}

// A pressed or toggled link looks the same as a hovered one.
void CAboutLinkButton::DrawPressed(CDC* pDC, int left, int top, int right, int bottom) {
  DrawHover(pDC, left, top, right, bottom);
}

// A disabled link looks the same as a normal one.
void CAboutLinkButton::DrawDisabled(CDC* pDC, int left, int top, int right, int bottom) {
  DrawNormal(pDC, left, top, right, bottom);
}

// Asks for hover and leave messages once per visit. kTracking stops the request from being
// repeated on every move until OnMouseLeave clears it. The hover time of 1 ms makes WM_MOUSEHOVER
// follow almost at once.
void CAboutLinkButton::OnMouseMove(UINT nFlags, CPoint point) {
  if (!(m_nState & kTracking)) {
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&track)) {
      m_nState |= kTracking;
    } else {
      m_nState &= ~kTracking;
    }
  }
  COwnerDrawButton::OnMouseMove(nFlags, point);
}

void CAboutLinkButton::OnMouseHover(UINT, CPoint) {
  // Hover sets the flag and forces a repaint with erase so that the underline appears.
  m_nState |= kHovered;
  Invalidate(TRUE);
}

void CAboutLinkButton::OnMouseLeave() {
  // Both flags are cleared, so the next mouse move asks for tracking again.
  m_nState &= ~(kHovered | kTracking);
  Invalidate(FALSE);
}

void CAboutLinkButton::OnLButtonDown(UINT, CPoint) {
  // The button's own press handling does not run: the click is this button's own.
  m_nState |= kPressed;
  Invalidate();
}

// The toggle flips only when the press began on this button. After the repaint, the parent gets
// WM_COMMAND with the control id and BN_CLICKED, which the dialog's ON_COMMAND entry handles.
void CAboutLinkButton::OnLButtonUp(UINT, CPoint) {
  bool pressed = (m_nState & kPressed) != 0;
  if (pressed) m_nState ^= kToggled;
  m_nState &= ~kPressed;
  Invalidate();
  if (pressed) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), 0);
  }
}

// ---- logo ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLogoStatic, CStatic)

BEGIN_MESSAGE_MAP(CLogoStatic, CStatic)
  ON_WM_PAINT()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CLogoStatic::CLogoStatic() = default;

// Releases the logo only if OnDestroy has not already released it and set it to null.
CLogoStatic::~CLogoStatic() {
  if (m_pLogo != nullptr) m_pLogo->Release();
}

// The pointer is set to null after release so that the destructor does not release it again.
void CLogoStatic::OnDestroy() {
  if (m_pLogo != nullptr) m_pLogo->Release();
  m_pLogo = nullptr;
  CStatic::OnDestroy();
}

// Fills with the face colour first, so that when the logo cannot be rendered the control is left
// plain.
void CLogoStatic::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
  if (m_pLogo == nullptr) {
    CString path = CSkinImageCache::Instance()->GetSkinFolder() + L"About\\logo.pdf";
    // Renders the first page of About\logo.pdf from the skin folder at 80 by 80. The result is
    // kept for later paints; a null result is tried again on the next paint.
    m_pLogo = RenderPdfPageToBitmap(path, 0, 80, 80);
  }
  if (m_pLogo == nullptr) return;
  IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
  if (device == nullptr) return;
  device->Attach(dc.m_hDC, 0, 0, 2);
  // Centres the bitmap. For example, a 100 by 90 client area and an 80 by 80 logo put it at (10,
  // 5).
  device->DrawBitmap(m_pLogo, (rc.Width() - m_pLogo->GetWidth()) / 2, (rc.Height() - m_pLogo->GetHeight()) / 2, 0);
  // The device is made and released on every paint; only the bitmap is kept.
  device->Release();
}

// ---- dialog --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAboutDlg, CDialogEx)
  ON_COMMAND(IDC_ABOUT_LINK, &CAboutDlg::OnLink)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}
CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  // DDX_Control subclasses the template's controls with m_link and m_logo, so their owner-draw and
  // paint handlers take effect.
  DDX_Control(pDX, IDC_ABOUT_LINK, m_link);
  DDX_Control(pDX, IDC_ABOUT_LOGO, m_logo);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // Translation runs first, so the version label read below is already in the interface language.
  TranslateDialog("Quandor", this, IDD_ABOUTBOX);
  m_link.SetBkColor(::GetSysColor(COLOR_BTNFACE));
  m_link.SetTextColor(RGB(18, 176, 255));
  // 110 is in tenths of a point (11 pt) at weight 500. This must come before the first SetLinkText
  // with resize, because that call builds the font.
  m_link.SetFontSpec(L"Arial", 110, 500);
  // The version line: its text followed by the program's file version.
  if (CWnd* version = GetDlgItem(IDC_ABOUT_VERSION)) {
    CString text;
    version->GetWindowText(text);
    // Appends the file version with the build to the label's text, e.g. "Version " becomes
    // "Version 3.2.1.0007".
    version->SetWindowText(text + GetFileVersionString(TRUE));
  }
  CString link;
  m_link.GetWindowText(link);
  // A link control with no text gets the product site, and the button is fitted to it.
  if (link.IsEmpty()) link = kProductSite;
  m_link.SetLinkText(link, TRUE, nullptr);
  WORD language = GetSavedLanguageId();
  // When the saved language id is 0 or 10, the link becomes the maker's site and the product name
  // and notice get the built-in English texts.
  if (language == 0 || language == 10) {
    m_link.SetLinkText(kMakerSite, TRUE, nullptr);
    SetDlgItemText(IDC_ABOUT_PRODUCT, kEnglishProduct);
    SetDlgItemText(IDC_ABOUT_NOTICE, kEnglishNotice);
  }
  // Returning TRUE lets the dialog give focus to its first control.
  return TRUE;
}

CString CAboutDlg::GetLinkAddress() const {
  CString address = m_link.GetLinkText();
  if (address.IsEmpty()) address = kMakerSite;
  address.Replace(L'\x00AD', L'-');
  if (address.Find(L"https://") != 0) address = L"https://" + address;
  return address;
}

void CAboutDlg::OpenLink(const CString& address) {
  ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOW);
}

// Reached through the ON_COMMAND entry when the link button reports BN_CLICKED.
void CAboutDlg::OnLink() { OpenLink(GetLinkAddress()); }

// ---- utilities -----------------------------------------------------------------------------------------

CString FormatFileVersion(DWORD versionMS, DWORD versionLS, BOOL withBuild) {
  // HIWORD and LOWORD split each version word. For example, MS 0x00030002 and LS 0x00010007 give
  // "3.2.1.0007" with the build (padded to four digits) and "3.2.1" without.
  CString text;
  if (withBuild) {
    text.Format(L"%d.%d.%d.%04d", HIWORD(versionMS), LOWORD(versionMS), HIWORD(versionLS), LOWORD(versionLS));
  } else {
    text.Format(L"%d.%d.%d", HIWORD(versionMS), LOWORD(versionMS), HIWORD(versionLS));
  }
  return text;
}

CString GetFileVersionString(BOOL withBuild) {
  // Looks for version resource 1 in the program's own module. Every later step checks the one
  // before, so a missing resource gives an empty string.
  HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), reinterpret_cast<LPCWSTR>(RT_VERSION));
  HGLOBAL global = res ? ::LoadResource(nullptr, res) : nullptr;
  const BYTE* data = global ? static_cast<const BYTE*>(::LockResource(global)) : nullptr;
  // Each step in the scan below is checked against this size.
  size_t size = res ? ::SizeofResource(nullptr, res) : 0;
  CString text;
  if (data != nullptr) {
    // The fixed file information follows the 6-byte header and the key text, at the next
    // multiple of 4 bytes from the resource's start.
    size_t offset = 6;
    while (offset + 1 < size && (data[offset] != 0 || data[offset + 1] != 0)) offset += 2;
    // Skips the key's two-byte terminator and rounds up to a multiple of 4. With the key
    // "VS_VERSION_INFO" (15 wide characters), the terminator sits at byte 36, and (36 + 2 + 3) &
    // ~3 gives 40.
    offset = (offset + 2 + 3) & ~static_cast<size_t>(3);
    // The structure is read only when it fits entirely inside the resource; otherwise the text
    // stays empty.
    if (offset + sizeof(VS_FIXEDFILEINFO) <= size) {
      VS_FIXEDFILEINFO info;
      std::memcpy(&info, data + offset, sizeof(info));
      text = FormatFileVersion(info.dwFileVersionMS, info.dwFileVersionLS, withBuild);
    }
  }
  if (global != nullptr) ::FreeResource(global);
  return text;
}

// The document is closed as soon as the page is rendered. The returned bitmap belongs to the
// caller and outlives the document.
IQndCore_Bitmap* RenderPdfPageToBitmap(LPCWSTR path, int pageIndex, int width, int height) {
  IQndCore_Document* doc = OpenIconDocument(path);
  if (doc == nullptr) return nullptr;
  IQndCore_Bitmap* bitmap = RenderIconPage(doc, pageIndex, width, height);
  CloseIconDocument(doc);
  return bitmap;
}
