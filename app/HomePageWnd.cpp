/*
 * Builds and paints the home page: a title over a dashed drop zone with the open-file button, a
 * panel of tool tiles, and a row of recent files drawn as first-page thumbnails. The widgets live
 * in three CSkinWidgetGroup rows that the window creates in OnCreate and deletes in OnDestroy.
 * Layout measures the labels in the fonts from CreateFonts, stacks every part from the top down,
 * and then centres the whole block. OnPaint draws everything into an off-screen bitmap and copies
 * it to the window in one step. Mouse handlers track one hovered widget, and a click on a recent
 * entry goes to the application's recent-file command. RebuildRecentList swaps in new recent
 * widgets while reusing thumbnails of files that have not changed.
 */
#include "app/HomePageWnd.h"

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CRecentFileList.h"
#include "classlib/MessageMap.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/ConversionClient.h"
#include "ui/PdfIcon.h"
#include "ui/ProgressWnd.h"
#include "ui/SkinImageCache.h"

namespace {

// The button and the six tiles: command, label text, icon (relative to the skin folder).
struct ToolEntry {
  int command;
  UINT label;
  const wchar_t* icon;
};
// Entry 0 becomes the open-file button, which has no icon; entries 1 onward become the tiles, in
// this order.
const ToolEntry kTools[] = {
    {ID_FILE_OPEN, IDS_HOME_SELECT_FILE, nullptr},
    {ID_HOME_EDIT_PDF, IDS_HOME_EDIT_PDF, L"MainToolPane\\Tools\\Edit.pdf"},
    {ID_HOME_CREATE_PDF, IDS_HOME_CREATE_PDF, L"MainToolPane\\Tools\\CreatePDF.pdf"},
    {ID_HOME_COMBINE_PDF, IDS_HOME_COMBINE_PDF, L"MainToolPane\\Tools\\CombinPDF.pdf"},
    {ID_HOME_SPLIT_PDF, IDS_HOME_SPLIT_PDF, L"MainToolPane\\Tools\\SplitPDF.pdf"},
    {ID_HOME_PDF_TO_WORD, IDS_HOME_PDF_TO_WORD, L"MainToolPane\\Tools\\CovertWord.pdf"},
    {ID_HOME_COMPRESS, IDS_HOME_COMPRESS, L"MainToolPane\\Tools\\CmprsBig.pdf"},
};

const COLORREF kTitleGrey = RGB(151, 151, 151);
const COLORREF kHighlight = 0xE09050;  // RGB(80, 144, 224)

// The smaller of the screen's two scale factors (1 without the application).
float ScreenScale() {
  float sx = 1.0f, sy = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&sx, &sy);
  return std::min(sx, sy);
}

// This builds an opaque GDI+ colour with red in bits 16 to 23; for example, RGB(41, 165, 255)
// gives 0xFF29A5FF.
unsigned Argb(COLORREF color) {
  return 0xFF000000u | (static_cast<unsigned>(GetRValue(color)) << 16) |
         (static_cast<unsigned>(GetGValue(color)) << 8) | GetBValue(color);
}

// The size of a single-line text in the font on the window's device context, placed at (0, 0).
CRect MeasureLine(CWnd* wnd, CFont* font, const CString& text) {
  CRect rc(0, 0, 0, 0);
  HDC dc = ::GetDC(wnd->m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, font->m_hObject);
  ::DrawTextW(dc, text, text.GetLength(), &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(wnd->m_hWnd, dc);
  return rc;
}

// The height of a wrapped text in the font, in a column of that width on the host's device context.
int WrappedTextHeight(CWnd* host, CFont* font, const CString& text, int width) {
  if (host == nullptr || host->m_hWnd == nullptr || text.IsEmpty()) return 0;
  HDC dc = ::GetDC(host->m_hWnd);
  HGDIOBJ old = font ? ::SelectObject(dc, font->m_hObject) : nullptr;
  RECT rc = {0, 0, width, 0};
  ::DrawTextW(dc, text, text.GetLength(), &rc, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(host->m_hWnd, dc);
  return rc.bottom - rc.top;
}

// The text colour and font are put back, so the caller's DC state is unchanged after each label.
void DrawLabel(CDC* pDC, CFont* font, const CString& text, RECT rect, COLORREF color, UINT format) {
  HDC dc = pDC->m_hDC;
  HGDIOBJ old = font ? ::SelectObject(dc, font->m_hObject) : nullptr;
  COLORREF oldColor = ::SetTextColor(dc, color);
  ::DrawTextW(dc, text, text.GetLength(), &rect, format);
  ::SetTextColor(dc, oldColor);
  if (old != nullptr) ::SelectObject(dc, old);
}

}  // namespace

// ---- drawing helpers -----------------------------------------------------------------------------------

void DrawTranslucentRect(CDC* pDC, const CRect& rect, COLORREF color) {
  // A solid fill is drawn into an off-screen bitmap and then blended over the target using the
  // constant alpha in the BLEND function. An empty rectangle draws nothing.
  if (pDC == nullptr || rect.Width() <= 0 || rect.Height() <= 0) return;
  HDC memory = ::CreateCompatibleDC(pDC->m_hDC);
  HBITMAP bitmap = ::CreateCompatibleBitmap(pDC->m_hDC, rect.Width(), rect.Height());
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  RECT fill = {0, 0, rect.Width(), rect.Height()};
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(memory, &fill, brush);
  ::DeleteObject(brush);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 79, 0};
  ::AlphaBlend(pDC->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), memory, 0, 0, rect.Width(),
               rect.Height(), blend);
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

void PaintRoundRect(Gdiplus::Graphics* pGraphics, float x, float y, float width, float height, float ratio,
                    unsigned penColor, float penWidth, BOOL border, BOOL dashed, BOOL fill, unsigned fillColor) {
  if (pGraphics == nullptr || width <= 0 || height <= 0 || ratio <= 0) return;
  // The corner radii are each side divided by the ratio and halved. For 200 by 40 with ratio 10,
  // rx is 10 and ry is 2, which stay elliptical because they differ by 8.
  float rx = width / ratio / 2, ry = height / ratio / 2;
  // When the radii differ by more than 10 pixels, both take the smaller one; for example, 400 by
  // 40 with ratio 10 gives rx 20 and ry 2, so both become 2.
  if (std::fabs(rx - ry) > 10) rx = ry = std::min(rx, ry);
  pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::GraphicsPath path;
  float dx = 2 * rx, dy = 2 * ry;
  // The outline runs clockwise from the top edge: each straight side, then a 90° arc into the next
  // side.
  path.AddLine(x + rx, y, x + width - rx, y);
  path.AddArc(x + width - dx, y, dx, dy, 270, 90);
  path.AddLine(x + width, y + ry, x + width, y + height - ry);
  path.AddArc(x + width - dx, y + height - dy, dx, dy, 0, 90);
  path.AddLine(x + width - rx, y + height, x + rx, y + height);
  path.AddArc(x, y + height - dy, dx, dy, 90, 90);
  path.AddLine(x, y + height - ry, x, y + ry);
  path.AddArc(x, y, dx, dy, 180, 90);
  path.CloseFigure();
  if (fill) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(fillColor)};
    pGraphics->FillPath(&brush, &path);
  }
  if (border) {
    Gdiplus::Pen pen(Gdiplus::Color(penColor), penWidth);
    if (dashed) pen.SetDashStyle(Gdiplus::DashStyleDash);
    pGraphics->DrawPath(&pen, &path);
  }
}

// The inner rectangle gets the translucent fill, and the outer one gets a solid 2-pixel outline.
void DrawHighlightFrame(const CRect& inner, const CRect& outer, CDC* pDC, COLORREF fillColor, COLORREF lineColor) {
  if (pDC == nullptr) return;
  DrawTranslucentRect(pDC, inner, fillColor);
  HPEN pen = ::CreatePen(PS_SOLID, 2, lineColor);
  HGDIOBJ old = ::SelectObject(pDC->m_hDC, pen);
  ::MoveToEx(pDC->m_hDC, outer.left, outer.top, nullptr);
  ::LineTo(pDC->m_hDC, outer.right, outer.top);
  ::LineTo(pDC->m_hDC, outer.right, outer.bottom);
  ::LineTo(pDC->m_hDC, outer.left, outer.bottom);
  ::LineTo(pDC->m_hDC, outer.left, outer.top);
  ::SelectObject(pDC->m_hDC, old);
  ::DeleteObject(pen);
}

// ---- widgets -------------------------------------------------------------------------------------------

void CHomePageButton::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget, LPCWSTR,
                           int id) {
  // The icon path argument is dropped, so the button draws text only.
  CSkinWidget::Init(text, tooltip, rect, pHost, pTarget, L"", id);
}

void CHomePageButton::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  // The hover colour is used for both the border and the fill.
  unsigned color = Argb(m_bHover ? RGB(185, 236, 255) : RGB(41, 165, 255));
  PaintRoundRect(pGraphics, static_cast<float>(m_rect.left), static_cast<float>(m_rect.top),
                 static_cast<float>(m_rect.Width()), static_cast<float>(m_rect.Height()), 2.3f, color, 2, TRUE, FALSE,
                 TRUE, color);
  CSkinWidget::Draw(pGraphics, pDC, pDevice);
}

// For example, with scale 1.5 and a 72-pixel icon, the tile is 87 pixels wide, and its height adds
// the label wrapped to that same width.
void CHomePageTile::Measure(int* pWidth, int* pHeight, BOOL) {
  float s = ScreenScale();
  int iw, ih;
  GetIconSize(&iw, &ih);
  *pWidth = static_cast<int>(iw + 10 * s);
  *pHeight = static_cast<int>(ih + 10 * s) + WrappedTextHeight(m_pHost, m_pFont, m_text, *pWidth);
}

void CHomePageTile::Draw(Gdiplus::Graphics*, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  IQndCore_Bitmap* image = ChooseIcon();
  int iw = 0, ih = 0;
  if (image != nullptr) {
    iw = image->GetWidth();
    ih = image->GetHeight();
    if (pDevice != nullptr) pDevice->DrawBitmap(image, m_rect.left, m_rect.top, 0);
  }
  if (m_text.IsEmpty() || pDC == nullptr) return;
  float s = ScreenScale();
  int gap = static_cast<int>(10 * s);
  // The label sits one scaled gap below the icon and is centred across the icon width plus that
  // gap.
  RECT label = {m_rect.left, m_rect.top + ih + gap, m_rect.left + iw + gap, m_rect.bottom};
  // A disabled tile is grey whether or not it is hovered.
  COLORREF color = m_bDisabled ? ::GetSysColor(COLOR_GRAYTEXT) : (m_bHover ? m_crHoverText : m_crText);
  DrawLabel(pDC, m_pFont, m_text, label, color, DT_CENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
}

void CRecentFileItem::Init(LPCWSTR text, LPCWSTR tooltip, const CRect& rect, CWnd* pHost, CWnd* pTarget,
                           LPCWSTR iconPath, int id) {
  CSkinWidget::Init(text, tooltip, rect, pHost, pTarget, L"", id);
  // The icon path argument carries the recent file's full path, which is what GetThumbnail loads.
  m_strFile = iconPath != nullptr ? iconPath : L"";
  m_bThumbnailRendered = false;
}

namespace {

// A missing file or empty path gives a zero time. Two such times compare equal, so an unreadable
// file can still keep its thumbnail.
FILETIME LastWritten(const CString& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (path.IsEmpty() || !::GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return FILETIME{0, 0};
  return data.ftLastWriteTime;
}

}  // namespace

void CRecentFileItem::TakeThumbnail(CRecentFileItem& old) {
  // A thumbnail is taken over only from an item that rendered one, by a new item that has not, for
  // the same path ignoring case.
  if (!old.m_bThumbnailRendered || m_bThumbnailRendered || old.m_strFile.CompareNoCase(m_strFile) != 0) return;
  FILETIME now = LastWritten(m_strFile);
  // A file written since the old thumbnail was made gets a fresh render instead.
  if (::CompareFileTime(&now, &old.m_written) != 0) return;
  // The swap moves the bitmaps here and leaves this item's icons in the old item, which
  // RebuildRecentList then deletes.
  for (int i = 0; i < 4; ++i) std::swap(m_pIcons[i], old.m_pIcons[i]);
  int w = 0, h = 0;
  old.GetIconSize(&w, &h);
  SetIconSize(w, h);
  m_written = old.m_written;
  m_bThumbnailRendered = true;
}

IQndCore_Bitmap* CRecentFileItem::GetThumbnail() {
  if (m_bThumbnailRendered) return m_pIcons[0];
  // The flag is set before loading, so a file that fails to load is not tried again on every
  // paint.
  m_bThumbnailRendered = true;
  // The write time recorded here is what TakeThumbnail compares against later.
  m_written = LastWritten(m_strFile);
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return m_pIcons[0];
  int result = !m_strFile.IsEmpty() ? doc->Load(m_strFile, 0) : QNDCORE_LOAD_FILE_ERROR;
  if (result == QNDCORE_LOAD_PASSWORD) {
    // A file with an open password shows a padlock instead of its first page.
    CString lock = CSkinImageCache::Instance()->GetSkinFolder() + L"Protection\\sec_icon.pdf";
    result = doc->Load(lock, 0);
  }
  // The old icons are released only after a successful load; after a failed load, any existing
  // icon stays.
  if (result == QNDCORE_LOAD_OK) {
    for (IQndCore_Bitmap*& icon : m_pIcons) {
      if (icon != nullptr) icon->Release();
      icon = nullptr;
    }
    SetIconSize(kThumbWidth, kThumbHeight);
    m_pIcons[0] = RenderIconPage(doc, 0, kThumbWidth, kThumbHeight);
  }
  CloseIconDocument(doc);
  return m_pIcons[0];
}

void CRecentFileItem::Measure(int* pWidth, int* pHeight, BOOL) {
  float s = ScreenScale();
  *pWidth = kThumbWidth;
  // The label is wrapped to the thumbnail width and added below the fixed image height and a
  // scaled gap, with one more gap at the bottom.
  int height = static_cast<int>(160 + 10 * s) + WrappedTextHeight(m_pHost, m_pFont, m_text, kThumbWidth);
  *pHeight = static_cast<int>(height + 10 * s);
}

void CRecentFileItem::Draw(Gdiplus::Graphics* pGraphics, CDC* pDC, IQndCore_WindowsDevice* pDevice) {
  IQndCore_Bitmap* thumb = GetThumbnail();
  int tw = 0, th = 0;
  if (thumb != nullptr) {
    tw = thumb->GetWidth();
    th = thumb->GetHeight();
    if (pDevice != nullptr) pDevice->DrawBitmap(thumb, m_rect.left, m_rect.top, 0);
    if (pGraphics != nullptr) {
      Gdiplus::Pen pen(Gdiplus::Color(255, 236, 236, 236), 2.0f);
      // The 2-pixel frame is drawn one pixel outside the thumbnail on every side.
      pGraphics->DrawRectangle(&pen, m_rect.left - 1, m_rect.top - 1, tw + 2, th + 2);
    }
  }
  if (!m_text.IsEmpty() && pDC != nullptr) {
    float s = ScreenScale();
    RECT label = {m_rect.left, m_rect.top + th + static_cast<int>(10 * s), m_rect.left + tw, m_rect.bottom};
    DrawLabel(pDC, m_pFont, m_text, label, m_bHover ? m_crHoverText : m_crText,
              DT_INTERNAL | DT_WORDBREAK | DT_NOPREFIX);
  }
  if (m_bHover) {
    CRect inner = m_rect, outer = m_rect;
    inner.InflateRect(7, 7);
    outer.InflateRect(8, 8);
    DrawHighlightFrame(inner, outer, pDC, kHighlight, kHighlight);
  }
}

// ---- the window ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHomePageWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSELEAVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_TIMER()
  ON_COMMAND(ID_HOME_EDIT_PDF, &CHomePageWnd::OnEditPdf)
  ON_COMMAND(ID_HOME_CREATE_PDF, &CHomePageWnd::OnCreatePdf)
  ON_COMMAND(ID_HOME_COMBINE_PDF, &CHomePageWnd::OnCombinePdf)
  ON_COMMAND(ID_HOME_SPLIT_PDF, &CHomePageWnd::OnSplitPdf)
  ON_COMMAND(ID_HOME_PDF_TO_WORD, &CHomePageWnd::OnPdfToWord)
  ON_COMMAND(ID_HOME_COMPRESS, &CHomePageWnd::OnCompress)
  ON_MESSAGE(WM_HOME_CONVERT_STEP, &CHomePageWnd::OnConvertStep)
  ON_MESSAGE(WM_PROGRESS_CANCELLED, &CHomePageWnd::OnConvertCancel)
  ON_MESSAGE(WM_HOME_UPLOADED, &CHomePageWnd::OnUploaded)
  ON_MESSAGE(WM_HOME_PROGRESS, &CHomePageWnd::OnWorkerProgress)
  ON_MESSAGE(WM_HOME_RELEASE_PROGRESS, &CHomePageWnd::OnReleaseProgress)
END_MESSAGE_MAP()

CHomePageWnd::CHomePageWnd() = default;

CHomePageWnd::~CHomePageWnd() {
  // OnDestroy normally deletes the rows and the progress window first and sets the pointers to
  // null, so these deletes then do nothing.
  delete m_pButtonRow;
  delete m_pTileRow;
  delete m_pRecentRow;
  ClearJobFiles();
  delete m_pProgress;
}

// For "C:\Docs\report.pdf" this gives "report". A path with no backslash after position 0, no dot,
// or a dot only in a folder name (such as "C:\a.b\file") gives an empty string.
CString CHomePageWnd::DisplayNameOf(const CString& path) {
  int slash = path.ReverseFind(L'\\');
  int dot = path.ReverseFind(L'.');
  if (slash <= 0 || dot <= 0 || dot <= slash) return CString();
  return path.Mid(slash + 1, dot - slash - 1);
}

void CHomePageWnd::CreateFonts() {
  // The icon-title font is the base for every field except the face and the size.
  LOGFONTW lf = {};
  ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0);
  const wchar_t* face = L"Segoe UI";
  // The face follows the system's ANSI code page; any other code page uses the default face.
  switch (::GetACP()) {
    case 874: face = L"Leelawadee UI"; break;
    case 932: face = L"Meiryo"; break;
    case 936: face = L"Microsoft Yahei UI"; break;
    case 949: face = L"Malgun Gothic"; break;
    case 950: face = L"Microsoft JhenHei UI"; break;
    default: break;
  }
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  // With an lfHeight of -12, h is 12, which gives 24 for titles, 20 for text, 16 bold for tiles
  // and 14 for recent names. These are positive heights, so GDI reads them as cell heights.
  int h = std::abs(static_cast<int>(lf.lfHeight));
  const struct {
    CFont* font;
    int height;
    int weight;
  } fonts[] = {{&m_titleFont, 2 * h, 400}, {&m_textFont, 2 * h - 4, 400}, {&m_tileFont, 2 * h - 8, 700},
               {&m_recentFont, 2 * h - 10, 400}};
  for (const auto& f : fonts) {
    LOGFONTW copy = lf;
    copy.lfHeight = f.height;
    copy.lfWeight = f.weight;
    f.font->CreateFontIndirect(&copy);
  }
}

int CHomePageWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The tooltip and fonts must exist before any widget takes a font or a tool is added.
  m_tooltip.Create(this, 0);
  m_tooltip.Activate(TRUE);
  CreateFonts();
  float s = ScreenScale();
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();

  // Each row starts with no position; Layout places them once the window has a size.
  m_pButtonRow = new CSkinWidgetGroup(this, FALSE);
  CHomePageButton* button = new CHomePageButton;
  button->SetFont(&m_textFont);
  button->SetPadding(static_cast<int>(20 * s));
  // The button text is white, and black on hover over the lighter hover fill.
  button->SetTextColor(0xFFFFFF);
  button->SetHoverTextColor(0);
  button->Init(GetLangString("Quandor", kTools[0].label), nullptr, CRect(), this, nullptr, L"", kTools[0].command);
  m_pButtonRow->AddWidget(button);

  m_pTileRow = new CSkinWidgetGroup(this, FALSE);
  // Tiles start at index 1 because entry 0 is the button.
  for (size_t i = 1; i < sizeof(kTools) / sizeof(kTools[0]); ++i) {
    CHomePageTile* tile = new CHomePageTile;
    tile->SetFont(&m_tileFont);
    tile->SetIconSize(72, 72);
    tile->Init(GetLangString("Quandor", kTools[i].label), nullptr, CRect(), this, this, skins + kTools[i].icon,
               kTools[i].command);
    m_pTileRow->AddWidget(tile);
  }
  m_pTileRow->SetSpacing(40);

  m_pRecentRow = new CSkinWidgetGroup(this, FALSE);
  FillRecentRow(true);
  m_pRecentRow->SetSpacing(42);
  return 0;
}

// checkExists is true only when the window is created; rebuilds list entries even if their files
// are gone.
void CHomePageWnd::FillRecentRow(bool checkExists) {
  CRecentFileList* list = AfxGetApp() ? AfxGetApp()->m_pRecentFileList : nullptr;
  int n = list ? std::min(list->GetSize(), kMaxRecentFiles) : 0;
  // An entry that is skipped still counts towards the five.
  for (int i = 0; i < n; ++i) {
    CString path = (*list)[i];
    if (path.IsEmpty() || (checkExists && !::PathFileExistsW(path))) continue;
    CRecentFileItem* item = new CRecentFileItem;
    item->SetFont(&m_recentFont);
    // The command id keeps the entry's index in the list, even when earlier entries were skipped,
    // so a click opens the entry that was shown.
    item->Init(DisplayNameOf(path), path, CRect(), this, this, path, ID_FILE_MRU_FILE1 + i);
    m_pRecentRow->AddWidget(item);
  }
}

// Tool rectangles follow the items' current positions, so this runs after each layout or rebuild.
void CHomePageWnd::AddRecentToolTips() {
  if (m_pRecentRow == nullptr || m_tooltip.m_hWnd == nullptr) return;
  for (int i = 0; i < m_pRecentRow->GetCount(); ++i) {
    CSkinWidget* item = m_pRecentRow->GetAt(i);
    CRect rc = item->GetRect();
    // One tool per item: the one added at an earlier layout is replaced.
    m_tooltip.DelTool(this, static_cast<UINT_PTR>(item->GetId()));
    m_tooltip.AddTool(this, item->GetTooltip(), &rc, static_cast<UINT_PTR>(item->GetId()));
  }
}

void CHomePageWnd::RebuildRecentList() {
  if (m_pRecentRow == nullptr) return;
  // An empty row keeps its place in its origin: its bounds were reset to (0, 0) when it was laid
  // out empty, and items placed from there would cover the page's top-left corner.
  CPoint origin = m_pRecentRow->GetCount() > 0 ? m_pRecentRow->GetAt(0)->GetRect().TopLeft()
                                                : m_pRecentRow->GetOrigin();
  std::vector<CRecentFileItem*> old;
  // Removing from the end keeps the indexes of the remaining items valid.
  for (int i = m_pRecentRow->GetCount() - 1; i >= 0; --i) {
    CSkinWidget* item = m_pRecentRow->GetAt(i);
    if (m_tooltip.m_hWnd != nullptr) m_tooltip.DelTool(this, static_cast<UINT_PTR>(item->GetId()));
    // The hovered item must not outlive its widget.
    if (m_pHovered == item) m_pHovered = nullptr;
    m_pRecentRow->RemoveAt(i);
    old.push_back(static_cast<CRecentFileItem*>(item));
  }
  FillRecentRow(false);
  for (int i = 0; i < m_pRecentRow->GetCount(); ++i)
    for (CRecentFileItem* before : old) static_cast<CRecentFileItem*>(m_pRecentRow->GetAt(i))->TakeThumbnail(*before);
  for (CRecentFileItem* item : old) delete item;
  // Placing the row at its old origin keeps the new items where the old row was, without a full
  // layout.
  m_pRecentRow->SetOrigin(origin, TRUE);
  AddRecentToolTips();
  Invalidate(FALSE);
}

void CHomePageWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A zero size, as when minimized, keeps the last layout.
  if (cx != 0 && cy != 0) Layout(cx, cy);
}

// The layout stacks titles, the drop zone texts, the button, the tiles and the recent row top down
// from y = 0 in scaled gaps. It then moves the whole block to centre it and centres the parts
// within their panels.
void CHomePageWnd::Layout(int cx, int cy) {
  if (m_pButtonRow == nullptr) return;
  float s = ScreenScale();
  int g20 = static_cast<int>(20 * s), g40 = static_cast<int>(40 * s), width = static_cast<int>(kContentWidth * s);
  if (m_strOpenFiles.IsEmpty()) m_strOpenFiles = GetLangString("Quandor", IDS_HOME_OPEN_FILES);
  if (m_strDragFiles.IsEmpty()) m_strDragFiles = GetLangString("Quandor", IDS_HOME_DRAG_FILES);
  if (m_strOr.IsEmpty()) m_strOr = GetLangString("Quandor", IDS_HOME_OR);
  if (m_strCommonTools.IsEmpty()) m_strCommonTools = GetLangString("Quandor", IDS_HOME_COMMON_TOOLS);
  if (m_strRecentList.IsEmpty()) m_strRecentList = GetLangString("Quandor", IDS_HOME_RECENT_LIST);

  int y = 0;
  m_rcOpenFiles = MeasureLine(this, &m_titleFont, m_strOpenFiles);
  y = static_cast<int>(y + m_rcOpenFiles.Height() + 4 * s) + g20;
  m_rcDragFiles = MeasureLine(this, &m_textFont, m_strDragFiles);
  m_rcDragFiles.OffsetRect(0, y);
  y = static_cast<int>(y + m_rcDragFiles.Height() + 4 * s);
  m_rcOr = MeasureLine(this, &m_textFont, m_strOr);
  m_rcOr.OffsetRect(0, y);
  y = static_cast<int>(y + m_rcOr.Height() + 12 * s);

  // Each row is reset to (0, 0) before it is offset, so repeated layouts do not add up their
  // offsets.
  m_pButtonRow->SetOrigin(CPoint(0, 0), TRUE);
  m_pButtonRow->Offset(0, y);
  y += m_pButtonRow->GetBounds().Height() + g40;

  m_rcCommonTools = MeasureLine(this, &m_titleFont, m_strCommonTools);
  m_rcCommonTools.OffsetRect(0, y);
  y = static_cast<int>(y + m_rcCommonTools.Height() + 4 * s) + g20;
  m_pTileRow->SetOrigin(CPoint(0, 0), TRUE);
  m_pTileRow->Offset(0, y);
  y += m_pTileRow->GetBounds().Height() + g20 + g40;

  m_rcRecentList = MeasureLine(this, &m_titleFont, m_strRecentList);
  m_rcRecentList.OffsetRect(0, y);
  y = static_cast<int>(y + m_rcRecentList.Height() + 4 * s) + g20;
  m_pRecentRow->SetOrigin(CPoint(0, 0), TRUE);
  m_pRecentRow->Offset(0, y);
  int recentHeight = m_pRecentRow->GetBounds().Height();
  // An empty recent row reserves the tile row's height plus a gap, so the "no recent files" text
  // has a panel to centre in.
  y += recentHeight != 0 ? recentHeight : m_pTileRow->GetBounds().Height() + g20;
  // The six tiles with their spacing are wider than the 660-pixel column: the column widens to hold
  // the tile row with a margin on either side, so that no tile sticks out of its panel.
  width = std::max(width, m_pTileRow->GetBounds().Width() + 2 * g20);

  // Centred in the window where it fits; kept at the left and top edges where it does not.
  int dy = y < cy ? (cy - y) / 2 : 0;
  // For example, a client width of 1000 with a content width of 760 gives a dx of 120.
  int dx = width < cx ? (cx - width) / 2 : 0;
  for (CRect* rc : {&m_rcOpenFiles, &m_rcDragFiles, &m_rcOr, &m_rcCommonTools, &m_rcRecentList}) rc->OffsetRect(dx, dy);
  for (CSkinWidgetGroup* row : {m_pButtonRow, m_pTileRow, m_pRecentRow}) row->Offset(dx, dy);

  // The drop zone runs from just under its title down to 20 scaled pixels below the button, across
  // the full content width.
  m_rcDropZone.SetRect(m_rcOpenFiles.left, static_cast<int>(m_rcOpenFiles.bottom + 4 * s), m_rcOpenFiles.left + width,
                       m_pButtonRow->GetBounds().bottom + g20);
  m_rcDragFiles.OffsetRect((m_rcDropZone.Width() - m_rcDragFiles.Width()) / 2, 0);
  m_rcOr.OffsetRect((m_rcDropZone.Width() - m_rcOr.Width()) / 2, 0);
  m_pButtonRow->Offset((m_rcDropZone.Width() - m_pButtonRow->GetBounds().Width()) / 2, 0);
  m_rcTilePanel.SetRect(m_rcCommonTools.left, static_cast<int>(m_rcCommonTools.bottom + 4 * s),
                        m_rcCommonTools.left + width, m_pTileRow->GetBounds().bottom + g20);
  m_pTileRow->Offset((m_rcTilePanel.Width() - m_pTileRow->GetBounds().Width()) / 2, 0);
  m_rcRecentPanel.SetRect(m_rcRecentList.left, static_cast<int>(m_rcRecentList.bottom + 4 * s),
                          m_rcRecentList.left + width, m_pRecentRow->GetBounds().bottom + g20);
  // The recent row is not centred; it is indented by one scaled gap from the panel's left edge.
  m_pRecentRow->Offset(g20, 0);
  AddRecentToolTips();
}

// The background is not erased here because OnPaint fills the whole client area itself, which
// avoids a flash of white.
BOOL CHomePageWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CHomePageWnd::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // Everything is drawn into a bitmap the size of the client area and copied in one BitBlt.
  HDC memory = ::CreateCompatibleDC(paint.m_hDC);
  HBITMAP bitmap = ::CreateCompatibleBitmap(paint.m_hDC, client.Width(), client.Height());
  HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
  CDC dc;
  dc.Attach(memory);
  dc.SetBkMode(TRANSPARENT);
  dc.FillSolidRect(&client, RGB(255, 255, 255));
  {
    Gdiplus::Graphics graphics(memory);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    IQndCore_WindowsDevice* device = DERIR_CreateWindowsDevice();
    // The core device draws the tile icons and thumbnails into the same memory DC.
    if (device != nullptr) device->Attach(memory, 0, 0, 2);

    DrawLabel(&dc, &m_titleFont, m_strOpenFiles, m_rcOpenFiles, kTitleGrey, DT_SINGLELINE);
    DrawLabel(&dc, &m_titleFont, m_strCommonTools, m_rcCommonTools, kTitleGrey, DT_SINGLELINE);
    DrawLabel(&dc, &m_titleFont, m_strRecentList, m_rcRecentList, kTitleGrey, DT_SINGLELINE);
    PaintRoundRect(&graphics, static_cast<float>(m_rcDropZone.left), static_cast<float>(m_rcDropZone.top),
                   static_cast<float>(m_rcDropZone.Width()), static_cast<float>(m_rcDropZone.Height()), 10,
                   Argb(RGB(217, 217, 217)), 2, TRUE, TRUE, TRUE, Argb(RGB(247, 247, 247)));
    PaintRoundRect(&graphics, static_cast<float>(m_rcTilePanel.left), static_cast<float>(m_rcTilePanel.top),
                   static_cast<float>(m_rcTilePanel.Width()), static_cast<float>(m_rcTilePanel.Height()), 10, 0, 1,
                   FALSE, FALSE, TRUE, Argb(RGB(247, 247, 247)));
    DrawLabel(&dc, &m_textFont, m_strDragFiles, m_rcDragFiles, 0, DT_SINGLELINE);
    DrawLabel(&dc, &m_textFont, m_strOr, m_rcOr, 0, DT_SINGLELINE);
    m_pButtonRow->DrawAll(&graphics, &dc, device);
    m_pTileRow->DrawAll(&graphics, &dc, device);
    // An empty recent row shows a centred note in its panel instead.
    if (m_pRecentRow->GetCount() == 0) {
      DrawLabel(&dc, &m_titleFont, GetLangString("Quandor", IDS_HOME_NO_RECENT), m_rcRecentPanel, kTitleGrey,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
      m_pRecentRow->DrawAll(&graphics, &dc, device);
    }
    ::BitBlt(paint.m_hDC, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    if (device != nullptr) device->Release();
  }
  // The CDC is detached so that its destructor does not delete the memory DC, which is freed
  // explicitly just after.
  dc.Detach();
  ::SelectObject(memory, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
}

CSkinWidget* CHomePageWnd::HitTest(CPoint point) {
  // Rows are tested in the order button, tiles, recent; the first widget hit is used.
  for (CSkinWidgetGroup* row : {m_pButtonRow, m_pTileRow, m_pRecentRow}) {
    if (row == nullptr) continue;
    if (CSkinWidget* widget = row->HitTest(point)) return widget;
  }
  return nullptr;
}

BOOL CHomePageWnd::PreTranslateMessage(MSG* pMsg) {
  if (m_tooltip.m_hWnd != nullptr &&
      (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP)) {
    // The tooltip sees mouse events only when they are relayed to it here.
    m_tooltip.RelayEvent(pMsg);
  }
  return CWnd::PreTranslateMessage(pMsg);
}

void CHomePageWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Bit 8 marks a pending leave request. TrackMouseEvent reports only once, so OnMouseLeave clears
  // the bit and the next move asks again.
  if (!(m_nTrackFlags & 8)) {
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&track)) {
      m_nTrackFlags |= 8;
    } else {
      m_nTrackFlags &= ~8;
    }
  }
  CSkinWidget* widget = HitTest(point);
  // The page is repainted only when the hovered widget changes.
  if (widget == m_pHovered) return;
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = widget;
  if (m_pHovered != nullptr) m_pHovered->OnMouseEnter();
  Invalidate(TRUE);
}

void CHomePageWnd::OnMouseLeave() {
  m_nTrackFlags &= ~(1 | 8);
  if (m_pHovered != nullptr) m_pHovered->OnMouseLeave();
  m_pHovered = nullptr;
}

void CHomePageWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  if (CSkinWidget* widget = HitTest(point)) {
    widget->OnLButtonDown(point);
  } else {
    CWnd::OnLButtonDown(nFlags, point);
  }
}

void CHomePageWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CSkinWidget* widget = HitTest(point);
  if (widget == nullptr) return CWnd::OnLButtonUp(nFlags, point);
  int id = widget->GetId();
  // Any id in the recent-file range counts as a recent entry, and those are exactly the ids
  // FillRecentRow assigns.
  if (id >= static_cast<int>(ID_FILE_MRU_FILE1) && id <= static_cast<int>(ID_FILE_MRU_FILE16)) {
    // The application's recent-file command: it opens the entry, or drops it when that fails.
    // Opening may rebuild the recent row, so the widget is not touched afterwards.
    if (CQuandorApp* app = QndGetApp()) app->OnOpenRecentFile(static_cast<UINT>(id));
    return;
  }
  widget->OnLButtonUp(point);
}

void CHomePageWnd::OnRButtonDown(UINT nFlags, CPoint point) { CWnd::OnRButtonDown(nFlags, point); }
void CHomePageWnd::OnRButtonUp(UINT nFlags, CPoint point) { CWnd::OnRButtonUp(nFlags, point); }

void CHomePageWnd::OnDestroy() {
  CWnd::OnDestroy();
  // The hovered pointer is cleared before the rows, and the widgets it may point into, are
  // deleted.
  m_pHovered = nullptr;
  for (CSkinWidgetGroup** row : {&m_pButtonRow, &m_pTileRow, &m_pRecentRow}) {
    delete *row;
    *row = nullptr;
  }
  for (CFont* font : {&m_textFont, &m_tileFont, &m_recentFont, &m_titleFont}) {
    if (font->GetSafeHandle() != nullptr) font->DeleteObject();
  }
  if (m_tooltip.m_hWnd != nullptr) m_tooltip.DestroyWindow();
  // Polling and workers are stopped so that no timer or posted result reaches the window after it
  // is gone.
  StopPolling();
  if (m_link) m_link->Cancel();
  delete m_pProgress;
  m_pProgress = nullptr;
  m_progress.m_pProgress = nullptr;
  ClearJobFiles();
}
