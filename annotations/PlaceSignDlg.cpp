/*
 * Dialog that builds a signature from typed text, a freehand drawing or a chosen picture. The
 * three views share the rectangle of the IDC_SIGN_AREA placeholder, and ShowMode keeps exactly one
 * visible. OnClear and MakeSignatureFile pick their source by asking which view is visible. On OK
 * the picture is saved to an exclusive temporary JPEG, turned into a PDF by the core signer and
 * saved as the next numbered file in the user's signature folder. m_strResultPath is set only when
 * that succeeds.
 */
#include "annotations/PlaceSignDlg.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CDataExchange.h"
#include "classlib/CFileDialog.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Mode indices passed to ShowMode.
enum { kTypeMode, kDrawMode, kImageMode };

// One-pixel grey border at the client edge. The views draw their content inset by one pixel so the
// border stays visible.
void FrameClient(HDC dc, const RECT& client) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, 0x7D7D7D);
  HGDIOBJ old = ::SelectObject(dc, pen);
  ::MoveToEx(dc, 0, 0, nullptr);
  ::LineTo(dc, client.right - 1, 0);
  ::LineTo(dc, client.right - 1, client.bottom - 1);
  ::LineTo(dc, 0, client.bottom - 1);
  ::LineTo(dc, 0, 0);
  ::SelectObject(dc, old);
  ::DeleteObject(pen);
}

// A new empty file of a name no other file has, in the temporary folder, ending in ".jpg";
// empty when none can be made.
CString CreateUniqueTempImage() {
  wchar_t dir[MAX_PATH + 1] = L"";
  DWORD n = ::GetTempPathW(MAX_PATH, dir);
  // A result above MAX_PATH is the length the buffer would need, so the path did not fit.
  if (n == 0 || n > MAX_PATH) return CString();
  for (int attempt = 0; attempt < 100; ++attempt) {
    CString path;
    // The name joins the process id with 16 bits of tick count offset per attempt. For tick
    // 0x12345678, attempt 1 adds 7919 (0x1EEF), giving 0x12347567 and the suffix 7567.
    path.Format(L"%stmp_qnd_placesign_%08lx_%04x.jpg", dir, ::GetCurrentProcessId(), (::GetTickCount() + attempt * 7919) & 0xFFFF);
    // CREATE_NEW fails when the name exists, so the file returned is one this call made.
    HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return path;
    }
    // Only a name collision is worth another try; any other error ends the search empty.
    if (::GetLastError() != ERROR_FILE_EXISTS) return CString();
  }
  return CString();
}

}  // namespace

// ---- the canvas ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDrawSignWnd, CWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CDrawSignWnd::OnLButtonDown(UINT, CPoint point) {
  ::SetCapture(m_hWnd);
  // Capture keeps moves and the release coming even when the pointer leaves the canvas; the press
  // point starts the first segment.
  m_ptLast = point;
  m_bDrawing = 1;
  Default();
}

void CDrawSignWnd::OnMouseMove(UINT nFlags, CPoint point) {
  // Strokes are drawn straight onto the window in a 5-pixel black pen and kept nowhere else until
  // the button is released.
  if (m_bDrawing && (nFlags & MK_LBUTTON)) {
    HDC dc = ::GetDC(m_hWnd);
    HPEN pen = ::CreatePen(PS_SOLID, 5, 0);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, m_ptLast.x, m_ptLast.y, nullptr);
    ::LineTo(dc, point.x, point.y);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::ReleaseDC(m_hWnd, dc);
    m_ptLast = point;
  }
  Default();
}

void CDrawSignWnd::OnLButtonUp(UINT, CPoint) {
  m_bDrawing = 0;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // Copies the client area inside the border: a 300x120 canvas gives a 298x118 snapshot taken from
  // (1,1).
  int w = client.right - 2, h = client.bottom - 2;
  // Create needs an empty image, and the new snapshot already holds the old strokes because it is
  // read back from the screen.
  m_snapshot.Destroy();
  if (w > 0 && h > 0 && m_snapshot.Create(w, h, 24)) {
    HDC dc = ::GetDC(m_hWnd);
    m_snapshot.BitBlt(dc, 0, 0, w, h, 1, 1);
    ::ReleaseDC(m_hWnd, dc);
  }
  ::ReleaseCapture();
  Default();
}

void CDrawSignWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  // The snapshot goes back where it was taken, at (1,1); the border is drawn last so it stays on
  // top.
  if (!m_snapshot.IsNull()) m_snapshot.Draw(dc, 1, 1);
  FrameClient(dc, client);
  ::EndPaint(m_hWnd, &ps);
}

// ---- the picture view ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CImgSignWnd, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CImgSignWnd::SetImage(const wchar_t* path) {
  m_image.Destroy();
  // A failed load leaves the image null, and the view then paints only the white box.
  m_image.Load(path);
  Invalidate();
}

void CImgSignWnd::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  if (!m_image.IsNull()) {
    RECT a = client;
    ::InflateRect(&a, -1, -1);
    double iw = m_image.GetWidth(), ih = m_image.GetHeight();
    // Only shrinks, never enlarges. An 800x200 picture in a 398x118 area gives f = 0.4975, a
    // 398x100 result and a vertical offset of 9.
    double f = std::min({1.0, (a.right - a.left) / iw, (a.bottom - a.top) / ih});
    int w = static_cast<int>(iw * f + 0.5), h = static_cast<int>(ih * f + 0.5);
    int x = a.left + (a.right - a.left - w) / 2, y = a.top + (a.bottom - a.top - h) / 2;
    RECT to = {x, y, x + w, y + h};
    m_image.Draw(dc, to);
  }
  FrameClient(dc, client);
  ::EndPaint(m_hWnd, &ps);
}

// ---- the dialog ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPlaceSignDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CPlaceSignDlg, CDialogEx)
  ON_WM_DESTROY()
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(IDC_SIGN_TYPE, &CPlaceSignDlg::OnType)
  ON_BN_CLICKED(IDC_SIGN_DRAW, &CPlaceSignDlg::OnDraw)
  ON_BN_CLICKED(IDC_SIGN_IMAGE, &CPlaceSignDlg::OnImage)
  ON_BN_CLICKED(IDC_SIGN_CLEAR, &CPlaceSignDlg::OnClear)
END_MESSAGE_MAP()

CPlaceSignDlg::CPlaceSignDlg(CWnd* pParent) : CDialogEx(IDD_NEW_SIGNATURE, pParent) {}

CPlaceSignDlg::~CPlaceSignDlg() {
  // OnDestroy deletes the font and nulls the handle first, so it is deleted here only if OnDestroy
  // never ran.
  if (m_hSignFont != nullptr) ::DeleteObject(m_hSignFont);
}

bool CPlaceSignDlg::GetSignatureFolder(CString& path) {
  wchar_t appData[MAX_PATH] = L"";
  // TRUE creates the roaming application-data folder if it is missing.
  if (!::SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE)) return false;
  CString folder;
  folder.Format(L"%s\\%s", appData, L"Quandor\\PlaceSign");
  int result = ::SHCreateDirectoryExW(nullptr, folder, nullptr);
  // A folder that already exists counts as success.
  if (result != ERROR_SUCCESS && result != ERROR_FILE_EXISTS && result != ERROR_ALREADY_EXISTS) return false;
  path = folder;
  return true;
}

CString CPlaceSignDlg::NextSignatureFilePath() {
  CString folder;
  if (!GetSignatureFolder(folder)) return CString();
  long largest = 0;
  WIN32_FIND_DATAW found;
  HANDLE find = ::FindFirstFileW(folder + L"\\*.pdf", &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      // wcstol reads only the leading digits, so names without them count as 0. With 1.pdf, 7.pdf
      // and note.pdf the next file is 8.pdf.
      long n = std::wcstol(found.cFileName, nullptr, 10);
      largest = std::max(largest, n);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
  }
  CString path;
  path.Format(L"%s\\%ld.pdf", folder.GetString(), largest + 1);
  return path;
}

// The picture is copied from what the edit box shows on screen, so it needs the box visible and
// drawn. Empty text measures zero wide and fails.
bool CPlaceSignDlg::RenderTypedSignature(CEdit& box, CImage& image, HFONT font) {
  CString text;
  box.GetWindowText(text);
  HDC dc = ::GetDC(box.m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT measured = {0, 0, 0, 0};
  ::DrawTextW(dc, text, text.GetLength(), &measured, DT_CALCRECT);
  ::SelectObject(dc, old);
  RECT client;
  ::GetClientRect(box.m_hWnd, &client);
  // The text's width is copied from the middle of the box, matching ES_CENTER. In a 400-pixel box,
  // 180 pixels of text are copied from x = 110.
  bool ok = measured.right > 0 && measured.bottom > 0 && image.Create(measured.right, measured.bottom, 24) &&
            image.BitBlt(dc, 0, 0, measured.right, measured.bottom, client.right / 2 - measured.right / 2, 0);
  ::ReleaseDC(box.m_hWnd, dc);
  return ok;
}

void CPlaceSignDlg::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SIGN_CLEAR, m_clearButton);
}

// Every control and the dialog itself paint on a white background.
HBRUSH CPlaceSignDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

BOOL CPlaceSignDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_NEW_SIGNATURE);
  RECT area;
  HWND placeholder = ::GetDlgItem(m_hWnd, IDC_SIGN_AREA);
  ::GetWindowRect(placeholder, &area);
  ScreenToClient(&area);
  ::ShowWindow(placeholder, SW_HIDE);
  // All three views take the placeholder's rectangle, so switching modes needs no moving.
  LPCWSTR cls = AfxRegisterWndClass(0, ::LoadCursorW(nullptr, IDC_ARROW));
  m_canvas.Create(cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, area, this, 0);
  m_canvas.ShowWindow(SW_HIDE);
  m_imageView.Create(cls, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, area, this, 0);
  m_imageView.ShowWindow(SW_HIDE);
  m_textBox.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | ES_AUTOHSCROLL | ES_CENTER, area, this, 0);
  float sx = 1, sy = 1;
  if (IQndEdt_AppServices* hub = QndGetAppServices()) hub->GetDpiScale(&sx, &sy);
  LOGFONTW lf = {};
  // Script font scaled by DPI: at 1.5 the cell height is 144.
  lf.lfHeight = static_cast<LONG>(96 * std::min(sx, sy) + 0.5f);
  lf.lfWeight = 900;
  wcscpy_s(lf.lfFaceName, L"Segoe Script");
  m_hSignFont = ::CreateFontIndirectW(&lf);
  ::SendMessageW(m_textBox.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hSignFont), TRUE);
  ::SendMessageW(m_textBox.m_hWnd, EM_SETSEL, 0, 1);
  m_textBox.SetFocus();
  ::ShowCaret(m_textBox.m_hWnd);
  m_textBox.ShowWindow(SW_SHOW);
  ::CheckDlgButton(m_hWnd, IDC_SIGN_TYPE, BST_CHECKED);
  // FALSE keeps the focus already set on the text box.
  return FALSE;
}

// The visible view is the dialog's state: OnClear and MakeSignatureFile both read it, so every
// mode change goes through here.
void CPlaceSignDlg::ShowMode(int mode) {
  m_canvas.ShowWindow(mode == kDrawMode ? SW_SHOW : SW_HIDE);
  m_textBox.ShowWindow(mode == kTypeMode ? SW_SHOW : SW_HIDE);
  m_imageView.ShowWindow(mode == kImageMode ? SW_SHOW : SW_HIDE);
  (mode == kDrawMode ? static_cast<CWnd&>(m_canvas) : mode == kTypeMode ? static_cast<CWnd&>(m_textBox)
                                                                        : static_cast<CWnd&>(m_imageView))
      .SetFocus();
  ::CheckDlgButton(m_hWnd, IDC_SIGN_TYPE, mode == kTypeMode ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SIGN_DRAW, mode == kDrawMode ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SIGN_IMAGE, mode == kImageMode ? BST_CHECKED : BST_UNCHECKED);
}

void CPlaceSignDlg::OnType() { ShowMode(kTypeMode); }
void CPlaceSignDlg::OnDraw() { ShowMode(kDrawMode); }

void CPlaceSignDlg::OnImage() {
  // The image mode is shown before the file dialog, so it stays even if the choice is cancelled,
  // and the earlier picture is kept.
  ShowMode(kImageMode);
  CString filter = GetLangString("Quandor", IDS_SIGN_IMAGE_FILTER);
  CFileDialog dialog(TRUE, L"jpg", nullptr, OFN_HIDEREADONLY | OFN_ENABLESIZING, filter, nullptr);
  if (dialog.DoModal() == IDOK) m_imageView.SetImage(dialog.GetPathName());
}

void CPlaceSignDlg::OnClear() {
  // Forgets a result from an earlier OK along with the current view's content.
  m_strResultPath.Empty();
  if (m_canvas.IsWindowVisible()) {
    m_canvas.m_snapshot.Destroy();
    m_canvas.Invalidate();
  } else if (m_textBox.IsWindowVisible()) {
    m_textBox.SetWindowText(L"");
  } else if (m_imageView.IsWindowVisible()) {
    m_imageView.m_image.Destroy();
    m_imageView.Invalidate();
  }
}

CString CPlaceSignDlg::MakeSignatureFile() {
  // The picture goes through a file of its own, made exclusively and removed afterwards.
  CString image = CreateUniqueTempImage();
  // The returned text describes a problem; an empty string means the file was written.
  if (image.IsEmpty()) return L"no temporary file";
  CString problem;
  // Starts as a failure, so a view with no content ends in the "nothing was typed" message.
  HRESULT saved = E_FAIL;
  if (m_canvas.IsWindowVisible()) {
    if (!m_canvas.m_snapshot.IsNull()) saved = m_canvas.m_snapshot.Save(image);
  } else if (m_textBox.IsWindowVisible()) {
    CImage typed;
    if (RenderTypedSignature(m_textBox, typed, m_hSignFont)) saved = typed.Save(image);
  } else if (m_imageView.IsWindowVisible() && !m_imageView.m_image.IsNull()) {
    saved = m_imageView.m_image.Save(image);
  }
  CString target;
  if (FAILED(saved)) {
    problem = L"nothing was typed, drawn or chosen";
  } else {
    // Each core object is made only when the previous one exists, so a null creator covers all
    // three failures.
    IQndCore_Document* doc = DERIR_NewDocument();
    IQndCore_Signer* signer = doc ? DERIR_CreateSigner() : nullptr;
    IQndCore_Creator* creator = signer ? DERIR_NewCreator() : nullptr;
    target = NextSignatureFilePath();
    if (creator == nullptr || target.IsEmpty()) {
      problem = L"the signature folder or the PDF core is not available";
    } else if (!signer->CreateSignatureDocument(image, doc)) {
      problem = L"the picture could not be made into a document";
    } else if (!creator->Attach(doc, 2) || !creator->SaveAs(target, nullptr, nullptr)) {
      // The message names the file that could not be written.
      problem = target;
    }
    if (creator) creator->Release();
    if (signer) signer->Release();
    if (doc) DERIR_ReleaseDocument(doc);
  }
  ::DeleteFileW(image);
  if (problem.IsEmpty()) m_strResultPath = target;
  return problem;
}

void CPlaceSignDlg::OnOK() {
  CString problem = MakeSignatureFile();
  if (!problem.IsEmpty()) {
    // Nothing was written: the user is told and stays in the dialog.
    CString text;
    // The language string holds the slot for the problem text.
    text.Format(GetLangString("Quandor", IDS_SIGN_FAILED), problem.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return;
  }
  EndDialog(IDOK);
}

void CPlaceSignDlg::OnDestroy() {
  if (m_canvas.m_hWnd) m_canvas.DestroyWindow();
  if (m_textBox.m_hWnd) m_textBox.DestroyWindow();
  if (m_imageView.m_hWnd) m_imageView.DestroyWindow();
  // The font outlives the text box that uses it: it is freed only after the child windows are
  // destroyed.
  if (m_hSignFont != nullptr) ::DeleteObject(m_hSignFont);
  m_hSignFont = nullptr;
  CDialogEx::OnDestroy();
}
