/*
 * Builds the command pane's skinned buttons from the static tables and lays out, paints and routes
 * input for them, with a white re-bar around the pane. BuildGroups turns each CommandRow into a
 * widget through InitFromRow, gives each tab a page group of its own, and builds the find,
 * navigation and undo groups by hand. RecalcLayout places the five groups in MainGroup order on
 * row one, then moves navigation and undo to row two beside the pages, and hands the height it
 * needs to the re-bar. Mouse input goes through HitTest, and tabs switch on button up. Idle
 * update-command-UI refreshes every widget and the undo and redo tooltips, and painting is
 * buffered and finished with an outline round the checked tab.
 */
#include "app/ToolPane.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "app/LanguageService.h"
#include "app/MainFrm.h"
#include "app/QuandorApp.h"
#include "app/ToolPaneControls.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CFrameWnd.h"
#include "classlib/MessageMap.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/UndoManager.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/MemoryDC.h"
#include "ui/SkinImageCache.h"

namespace {

// A row of a command table. Command 33078 marks a separator.
struct CommandRow {
  // The command the widget carries; ID_SEPARATOR and ID_PAGE_RANGE_BOX rows are not buttons and
  // are handled apart in InitFromRow and BuildGroups.
  int id;
  int label;    // text id, 0: no label
  int tooltip;  // text id, 0: no tooltip
  const wchar_t* icon;  // under the skin folder
  int menu;     // menu resource opened by the button, 0: none
};

// Tooltips only, no labels; the rows go into m_pFileGroup in this order, which is their order left
// to right.
const CommandRow kFileRows[] = {
    {57601, 0, 33025, L"MainToolPane\\File\\Open.pdf", 0},
    {57603, 0, 33026, L"MainToolPane\\File\\Save.pdf", 0},
    {57604, 0, 33027, L"MainToolPane\\File\\SaveAs.pdf", 0},
    {57607, 0, 33028, L"MainToolPane\\File\\Print.pdf", 0},
    {134, 0, 33029, L"MainToolPane\\File\\Email.pdf", 0},
};

// The Edit tab's page; the label id equals the command id, so the button's text is looked up by
// its own command, and rows with a menu get a drop arrow.
const CommandRow kEditRows[] = {
    {12782, 12782, 33030, L"MainToolPane\\Edit\\Edit Text&Images.pdf", 0},
    {12783, 12783, 33031, L"MainToolPane\\Edit\\Add Text.pdf", 0},
    {12784, 12784, 33032, L"MainToolPane\\Edit\\Add Image.pdf", 0},
    {12787, 12787, 33033, L"MainToolPane\\Edit\\Insert Rectangle Link.pdf", 0},
    {ID_SEPARATOR, 0, 0, nullptr, 0},
    {12790, 12790, 33034, L"MainToolPane\\Edit\\Watermark.pdf", IDR_WATERMARK_MENU},
    {12811, 12811, 33035, L"MainToolPane\\Edit\\Backgroud.pdf", IDR_BACKGROUND_MENU},
    {12789, 12789, 33036, L"MainToolPane\\Edit\\Hander&Footer.pdf", IDR_HEADER_FOOTER_MENU},
    {12813, 12813, 33037, L"MainToolPane\\Edit\\Bates Numbering.pdf", IDR_BATES_MENU},
    {ID_SEPARATOR, 0, 0, nullptr, 0},
    {12808, 12808, 33054, L"MainToolPane\\Pages\\Crop.pdf", 0},
};

// Label 0 on every row, so these buttons carry no label text; the tooltip id repeats the command
// id.
const CommandRow kCommentRows[] = {
    {12793, 0, 12793, L"MainToolPane\\Annot\\Highlight.pdf", 0},
    {12794, 0, 12794, L"MainToolPane\\Annot\\Underline.pdf", 0},
    {12795, 0, 12795, L"MainToolPane\\Annot\\Strikeout.pdf", 0},
    {ID_SEPARATOR, 0, 0, nullptr, 0},
    {12800, 0, 12800, L"MainToolPane\\Annot\\Pencil.pdf", 0},
    {12801, 0, 12801, L"MainToolPane\\Annot\\Eraser.pdf", 0},
    {32979, 0, 32979, L"MainToolPane\\Annot\\Line.pdf", 0},
    {32981, 0, 32981, L"MainToolPane\\Annot\\Ractangle.pdf", 0},
    {32982, 0, 32982, L"MainToolPane\\Annot\\Oval.pdf", 0},
    {32983, 0, 32983, L"MainToolPane\\Annot\\Polyline.pdf", 0},
    {32984, 0, 32984, L"MainToolPane\\Annot\\Polygon.pdf", 0},
    {ID_SEPARATOR, 0, 0, nullptr, 0},
    {12792, 0, 12792, L"MainToolPane\\Annot\\Note.pdf", 0},
};

// The ID_PAGE_RANGE_BOX row has no icon or texts and becomes a CPageRangeBox; GetPageRangeText and
// SetPageRangeText find it again by that id on the ID_TAB_PAGE page.
const CommandRow kPageRows[] = {
    {12804, 12804, 33049, L"MainToolPane\\Pages\\Insert from File.pdf", 0},
    {33047, 33047, 33048, L"MainToolPane\\Pages\\Insert Blank Page.pdf", 0},
    {12805, 12805, 33050, L"MainToolPane\\Pages\\Extract.pdf", 0},
    {12806, 12806, 33051, L"MainToolPane\\Pages\\Replace.pdf", 0},
    {12810, 12810, 33053, L"MainToolPane\\Pages\\Split.pdf", 0},
    {ID_PAGE_RANGE_BOX, 0, 0, nullptr, 0},
    {12809, 0, 33055, L"MainToolPane\\Pages\\delete.pdf", 0},
    {33057, 0, 33056, L"MainToolPane\\Pages\\Turn left.pdf", 0},
    {12807, 0, 33052, L"MainToolPane\\Pages\\Turn right.pdf", 0},
};

// The Protect tab's page: password rows, a separator, then the place-signature row whose label and
// tooltip differ from its command id.
const CommandRow kProtectRows[] = {
    {12814, 12814, 33045, L"MainToolPane\\Protected\\AddPwd.pdf", 0},
    {12815, 12815, 33046, L"MainToolPane\\Protected\\RemovePwd.pdf", 0},
    {ID_SEPARATOR, 0, 0, nullptr, 0},
    {12816, 34144, 34145, L"MainToolPane\\Sign\\PlaceSign.pdf", 0},
};

// Only the to-image row opens a menu, so only it gets a drop arrow.
const CommandRow kConvertRows[] = {
    {12821, 12821, 12821, L"MainToolPane\\Convert\\ToWord.pdf", 0},
    {12822, 12822, 12822, L"MainToolPane\\Convert\\ToPPT.pdf", 0},
    {12823, 12823, 12823, L"MainToolPane\\Convert\\ToExcel.pdf", 0},
    {12825, 12825, 12825, L"MainToolPane\\Convert\\ToImage.pdf", IDR_TO_IMAGES_MENU},
};

// The Tool tab's page; two rows carry a menu or command from the resource header rather than a
// bare number.
const CommandRow kToolRows[] = {
    {12826, 12826, 33060, L"MainToolPane\\Tools\\ocr.pdf", 0},
    {34176, 12828, 33062, L"MainToolPane\\Tools\\CmprsBig.pdf", 0},
    {ID_CREATE_PDF, 33948, 33948, L"MainToolPane\\Tools\\CreatePDF.pdf", IDR_CREATE_PDF_MENU},
    {ID_COMBINE_FILES, 12829, 33063, L"MainToolPane\\Tools\\CombinPDF.pdf", 0},
};

// A tab button plus the rows of the page it shows; pageRows is the count of rows behind page.
struct TabRow {
  CommandRow tab;
  const CommandRow* page;
  int pageRows;
};

// Expands to the array and its element count, so the two TabRow fields cannot drift apart; it only
// gives a right count on a real array, not a pointer.
#define QND_PAGE(rows) rows, static_cast<int>(sizeof(rows) / sizeof(rows[0]))
// Tab order left to right; the ID_TAB_EDIT row is the tab selected when the pane is built.
const TabRow kTabRows[] = {
    {{ID_TAB_EDIT, ID_TAB_EDIT, ID_TAB_EDIT, L"MainToolPane\\MainEdit\\Edit.pdf", 0}, QND_PAGE(kEditRows)},
    {{ID_TAB_COMMENT, ID_TAB_COMMENT, ID_TAB_COMMENT, L"MainToolPane\\MainEdit\\Annotation.pdf", 0},
     QND_PAGE(kCommentRows)},
    {{ID_TAB_PAGE, ID_TAB_PAGE, ID_TAB_PAGE, L"MainToolPane\\MainEdit\\Pages.pdf", 0}, QND_PAGE(kPageRows)},
    {{ID_TAB_PROTECT, ID_TAB_PROTECT, ID_TAB_PROTECT, L"MainToolPane\\MainEdit\\Protection.pdf", 0},
     QND_PAGE(kProtectRows)},
    {{ID_TAB_CONVERT, ID_TAB_CONVERT, ID_TAB_CONVERT, L"MainToolPane\\MainEdit\\Cnvert.pdf", 0},
     QND_PAGE(kConvertRows)},
    {{ID_TAB_TOOL, ID_TAB_TOOL, ID_TAB_TOOL, L"MainToolPane\\MainEdit\\Tools.pdf", 0}, QND_PAGE(kToolRows)},
};
#undef QND_PAGE

// Zero gives an empty string without a lookup, which is how a 0 label or tooltip in a row means
// none.
CString Text(int id) { return id != 0 ? GetLangString("Quandor", static_cast<UINT>(id)) : CString(); }

// Initialises the widget from its row: texts, host, the main window as target, icon, id, menu.
void InitFromRow(CSkinWidget* w, const CommandRow& row, CWnd* host) {
  bool separator = row.id == ID_SEPARATOR;
  w->SetSeparator(separator);
  // Separators and rows with a null icon get an empty path; others join the skin folder and the
  // row's relative path, e.g. the folder followed by MainToolPane\File\Open.pdf.
  CString icon = separator || row.icon == nullptr ? CString() : CSkinImageCache::Instance()->GetSkinFolder() + row.icon;
  CString label = Text(row.label), tooltip = Text(row.tooltip);
  // The rectangle is empty here; RecalcLayout places the widget later. The main window is the
  // first command target, until SetCommandTarget changes it.
  w->Init(label, tooltip, CRect(0, 0, 0, 0), host, AfxGetMainWnd(), icon, row.id);
  if (row.menu != 0) {
    w->SetMenuId(row.menu);
    w->SetDropArrow(TRUE);
  }
}

// The smaller of the two DPI scales, so a size scaled by it fits on both axes; with no app both
// stay 1. With x 1.5 and y 1.25 it gives 1.25, and a margin of 8 becomes 10.
float SmallerScale() {
  float x = 1.0f, y = 1.0f;
  if (CQuandorApp* app = QndGetApp()) app->GetDpiScale(&x, &y);
  return std::min(x, y);
}

// Every widget of the group, and of the page of each tab in it.
template <class F>
void ForEachWidget(CSkinWidgetGroup* group, bool withPages, F f) {
  if (group == nullptr) return;
  for (int i = 0; i < group->GetCount(); ++i) {
    CSkinWidget* w = group->GetAt(i);
    if (w == nullptr) continue;
    f(w);
    // Recursion goes one level only: the page's own widgets are walked with withPages false, so
    // nothing below a page is visited.
    if (withPages) ForEachWidget(w->GetSubGroup(), false, f);
  }
}

}  // namespace

// ---- re-bar ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQndEdt_Rebar, CMFCReBar)

BEGIN_MESSAGE_MAP(CQndEdt_Rebar, CMFCReBar)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CQndEdt_Rebar::CQndEdt_Rebar() = default;
CQndEdt_Rebar::~CQndEdt_Rebar() = default;

void CQndEdt_Rebar::SetFixedHeight(int height) {
  // RecalcLayout calls this on every layout; the early return keeps an unchanged height from
  // making the frame lay its bars out again.
  if (height == m_nFixedHeight) return;
  m_nFixedHeight = height;
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
}

// The size ignores both flags: a very wide width and whatever height the pane last asked for.
CSize CQndEdt_Rebar::CalcFixedLayout(BOOL, BOOL) { return CSize(65535, m_nFixedHeight); }

// Erase and paint both fill white; the pane, a child inside the band, draws its own area.
BOOL CQndEdt_Rebar::OnEraseBkgnd(CDC* pDC) {
  CRect rc;
  GetClientRect(&rc);
  pDC->FillSolidRect(&rc, RGB(255, 255, 255));
  return TRUE;
}

void CQndEdt_Rebar::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  dc.FillSolidRect(&rc, RGB(255, 255, 255));
}

// ---- command pane ------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQndEdt_ToolPane, CWnd)

BEGIN_MESSAGE_MAP(CQndEdt_ToolPane, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK_AS_PRESS()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, &CQndEdt_ToolPane::OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CQndEdt_ToolPane::CQndEdt_ToolPane() = default;

CQndEdt_ToolPane::~CQndEdt_ToolPane() {
  delete m_pFileGroup;
  delete m_pTabGroup;
  delete m_pFindGroup;
  delete m_pUndoGroup;
  delete m_pNavGroup;
}

// Index order is row one's order left to right in LayoutRowOne and also the order HitTest,
// painting and tooltips walk; indexes past 4 give null, so loops to 5 cover every group.
CSkinWidgetGroup* CQndEdt_ToolPane::MainGroup(int index) const {
  switch (index) {
    case 0: return m_pFileGroup;
    case 1: return m_pTabGroup;
    case 2: return m_pFindGroup;
    case 3: return m_pNavGroup;
    case 4: return m_pUndoGroup;
    default: return nullptr;
  }
}

// The two fonts and the tooltip are made before BuildGroups because the widgets take the fonts by
// pointer as they are built.
int CQndEdt_ToolPane::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  BYTE metrics[504];
  FillUIFontLogFont(metrics);
  // Both fonts come from the caption font of the metrics filled above; only the weight differs,
  // bold for tabs and normal for buttons.
  LOGFONTW font = reinterpret_cast<NONCLIENTMETRICSW*>(metrics)->lfCaptionFont;
  font.lfWeight = FW_BOLD;
  m_tabFont.CreateFontIndirect(&font);
  font.lfWeight = FW_NORMAL;
  m_buttonFont.CreateFontIndirect(&font);
  m_toolTip.Create(this, 0);
  m_toolTip.Activate(TRUE);
  BuildGroups();
  return 0;
}

// Runs once, from OnCreate; the five groups made here are deleted in the destructor.
void CQndEdt_ToolPane::BuildGroups() {
  m_pFileGroup = new CSkinWidgetGroup(this, FALSE);
  for (const CommandRow& row : kFileRows) {
    auto* w = new CToolButton;
    InitFromRow(w, row, this);
    m_pFileGroup->AddWidget(w, row.id);
  }

  m_pTabGroup = new CSkinWidgetGroup(this, FALSE);
  for (const TabRow& tabRow : kTabRows) {
    auto* tab = new CToolButton;
    tab->SetIconSize(40, 40);
    tab->SetFont(&m_tabFont);
    tab->SetHoverTextColor(RGB(0, 0, 0));
    InitFromRow(tab, tabRow.tab, this);
    auto* page = new CSkinWidgetGroup(this, FALSE);
    for (int i = 0; i < tabRow.pageRows; ++i) {
      const CommandRow& row = tabRow.page[i];
      // The range box is held through a CToolButton pointer like the other page widgets, so the
      // loop treats both alike.
      CToolButton* w = row.id == ID_PAGE_RANGE_BOX ? new CPageRangeBox : new CToolButton;
      // The page-range box is an input, not a command.
      if (row.id == ID_PAGE_RANGE_BOX) w->SetAutoDisable(FALSE);
      w->SetFont(&m_buttonFont);
      InitFromRow(w, row, this);
      // Separators keep no background, so they are not drawn as buttons.
      if (row.id != ID_SEPARATOR) w->SetBackgroundFlags(TRUE, TRUE);
      page->AddWidget(w, row.id);
    }
    // Only the Edit page starts shown; the SelectTab call below also checks its tab and makes it
    // current.
    page->Show(tabRow.tab.id == ID_TAB_EDIT);
    tab->SetPage(page);
    m_pTabGroup->AddWidget(tab, tabRow.tab.id);
  }
  // OnCreate runs with m_hWnd already set, so this also invalidates the pane.
  SelectTab(static_cast<CToolButton*>(m_pTabGroup->FindById(ID_TAB_EDIT)));

  m_pFindGroup = new CFindGroup(this, FALSE);
  CString skins = CSkinImageCache::Instance()->GetSkinFolder();
  auto* search = new CToolButton;
  auto* box = new CFindBox;
  auto* clear = new CToolButton;
  // Magnifier, box and clear button in that order; the box has no icon, so its path stays empty.
  const struct {
    CToolButton* widget;
    int id;
    const wchar_t* icon;
  } findRows[] = {{search, ID_FIND_SEARCH_ICON, L"MainToolPane\\Find\\Search.pdf"},
                  {box, ID_FIND_START, nullptr},
                  {clear, ID_FIND_END, L"MainToolPane\\Find\\X.pdf"}};
  for (const auto& row : findRows) {
    row.widget->SetIconSize(24, 24);
    row.widget->SetFont(&m_buttonFont);
    row.widget->Init(nullptr, nullptr, CRect(0, 0, 0, 0), this, AfxGetMainWnd(),
                     row.icon ? CString(skins + row.icon) : CString(), row.id);
    m_pFindGroup->AddWidget(row.widget, row.id);
  }
  // The clear button starts hidden and is handed to the box, which owns showing it; the first
  // layout pass hides it again.
  clear->SetVisible(FALSE);
  box->SetClearButton(clear);
  // The magnifier only marks the find box.
  search->SetAutoDisable(FALSE);

  m_pNavGroup = new CSkinWidgetGroup(this, FALSE);
  auto* nav = new CNavToggleButton;
  // The toggle is built from an inline row: no label, and its tooltip id repeats its command.
  InitFromRow(nav, CommandRow{ID_VIEW_NAV_PANEL, 0, ID_VIEW_NAV_PANEL, L"Navagation\\NavExpandBtn.pdf", 0}, this);
  nav->SetBackgroundFlags(TRUE, TRUE);
  m_pNavGroup->AddWidget(nav, ID_VIEW_NAV_PANEL);

  m_pUndoGroup = new CSkinWidgetGroup(this, FALSE);
  // Undo first, then redo, as everywhere else: left goes back.
  const CommandRow undoRows[] = {{ID_EDIT_UNDO, 0, 33091, L"MainToolPane\\Undo\\undo.pdf", 0},
                                 {ID_EDIT_REDO, 0, 33093, L"MainToolPane\\Undo\\redo.pdf", 0}};
  for (const CommandRow& row : undoRows) {
    auto* w = new CToolButton;
    w->SetFont(&m_buttonFont);
    InitFromRow(w, row, this);
    m_pUndoGroup->AddWidget(w, row.id);
  }
}

void CQndEdt_ToolPane::SelectTab(CToolButton* pTab) {
  // The new tab is checked and shown before the old one is hidden; the previous != pTab test keeps
  // a second selection of the current tab from hiding its own page.
  if (pTab == nullptr) return;
  CToolButton* previous = m_pCurrentTab;
  m_pCurrentTab = pTab;
  pTab->SetChecked(TRUE);
  if (pTab->GetPage() != nullptr) pTab->GetPage()->Show(TRUE);
  if (previous != nullptr && previous != pTab) {
    previous->SetChecked(FALSE);
    if (previous->GetPage() != nullptr) previous->GetPage()->Show(FALSE);
  }
  // Guards calls made before the window exists.
  if (m_hWnd != nullptr) Invalidate();
}

void CQndEdt_ToolPane::OnDestroy() {
  // The fonts are freed when the window goes, while the widgets that point to them are deleted
  // only in the destructor.
  m_tabFont.DeleteObject();
  m_buttonFont.DeleteObject();
  if (m_toolTip.m_hWnd != nullptr) m_toolTip.DestroyWindow();
  CWnd::OnDestroy();
}

// ---- layout ------------------------------------------------------------------------------------------

void CQndEdt_ToolPane::LayoutRowOne(int margin, int spacing, int gap, bool firstPass) {
  // Each group is placed at (x, 4) and the next starts gap pixels right of its bounds. All five go
  // on row one here, navigation and undo included, and RecalcLayout moves those two to row two
  // after.
  int x = margin;
  CSkinWidgetGroup* previous = nullptr;
  for (int i = 0; i < 5; ++i) {
    CSkinWidgetGroup* g = MainGroup(i);
    if (g == nullptr) continue;
    if (firstPass) {
      g->Show(TRUE);
      if (g == m_pFindGroup) {
        if (CSkinWidget* clear = g->FindById(ID_FIND_END)) clear->SetVisible(FALSE);
      }
      g->SetShowText(TRUE, FALSE);
    }
    g->SetSpacing(spacing);
    g->SetOrigin(CPoint(x, 4), TRUE);
    // Centres the find group against the taller group before it, the tabs: with tabs 60 high and
    // find 24, it moves down (60 - 24) / 2 = 18.
    if (g == m_pFindGroup && previous != nullptr && previous->GetBounds().Height() > g->GetBounds().Height())
      g->Offset(0, (previous->GetBounds().Height() - g->GetBounds().Height()) / 2);
    x = g->GetBounds().right + gap;
    previous = g;
  }
}

void CQndEdt_ToolPane::RecalcLayout() {
  // Before the window, the app or the tab and find groups exist there is nothing to place, so no
  // layout is done.
  if (m_hWnd == nullptr || QndGetApp() == nullptr || m_pTabGroup == nullptr || m_pFindGroup == nullptr) return;
  const float s = SmallerScale();
  CRect client;
  GetClientRect(&client);
  const int r = client.right;

  // At scale 1.5 this gives margin, spacing and gap of 12, 6 and 6. If the find group then ends
  // past r - 4, all three drop to 3 for a second pass; if it still does not fit, the tabs lose
  // their text.
  int margin = static_cast<int>(8 * s), spacing = static_cast<int>(4 * s), gap = static_cast<int>(4 * s);
  LayoutRowOne(margin, spacing, gap, true);
  if (m_pFindGroup->GetBounds().right > r - 4) {
    margin = spacing = gap = static_cast<int>(2 * s);
    LayoutRowOne(margin, spacing, gap, false);
    if (m_pFindGroup->GetBounds().right > r - 4) {
      int before = m_pTabGroup->GetBounds().Width();
      m_pTabGroup->SetShowText(FALSE, TRUE);
      // Hiding tab text narrows the tab group; the width difference is negative, so the find group
      // moves left by the width lost and stays after the tabs.
      if (m_pFindGroup->IsVisible()) m_pFindGroup->Offset(m_pTabGroup->GetBounds().Width() - before, 0);
    }
  }
  // When row one fits, find and tabs move right so find ends at r - 4. Then tabs right of the
  // centre move back left, but not past the file group. Example: r 1000, find right 900, so free
  // 96; tabs now 400 to 840, centre 620 against 500, overshoot 120; with file right 300 the new
  // left is max(280, 300) = 300.
  if (m_pFindGroup->GetBounds().right <= r - 4) {
    int free = r - 4 - m_pFindGroup->GetBounds().right;
    // The tab group moves even when find is hidden; only the find group's move depends on its
    // visibility.
    if (m_pFindGroup->IsVisible()) m_pFindGroup->Offset(free, 0);
    m_pTabGroup->Offset(free, 0);
    CRect tabs = m_pTabGroup->GetBounds();
    int overshoot = static_cast<int>(tabs.CenterPoint().x - client.CenterPoint().x);
    if (overshoot > 0) {
      int floor = static_cast<int>(m_pFileGroup != nullptr ? m_pFileGroup->GetBounds().right : client.left);
      m_pTabGroup->Offset(std::max(static_cast<int>(tabs.left) - overshoot, floor) - static_cast<int>(tabs.left), 0);
    }
  }

  // Row two: the navigation toggle, undo and redo, and the pages.
  const CRect tabs = m_pTabGroup->GetBounds();
  // Row two starts 12 pixels below the tabs; the navigation slot is 32 scaled pixels wide and as
  // tall as the tabs.
  const int y2 = tabs.bottom + 12;
  const int s32 = static_cast<int>(32 * s);
  CRect navSlot(margin, y2, margin + s32, y2 + tabs.Height());
  if (m_pNavGroup != nullptr) m_pNavGroup->SetOrigin(CPoint(margin, y2), TRUE);
  // The undo slot is an estimate used only without an undo group; with one, its real bounds
  // replace it.
  CRect undoSlot(navSlot.right + gap, y2, navSlot.right + s32 + 2 * gap, navSlot.bottom);
  int required = undoSlot.bottom + 12;
  if (m_pUndoGroup != nullptr) {
    m_pUndoGroup->SetSpacing(spacing);
    m_pUndoGroup->SetOrigin(CPoint(undoSlot.left, y2), TRUE);
    undoSlot = m_pUndoGroup->GetBounds();
    required = undoSlot.bottom + 12;
  }
  // Pages start 32 scaled pixels to the right of the undo group.
  const int pageLeft = undoSlot.right + s32;
  // Every page is laid out, shown or not, so a tab switch needs no new layout; each page also
  // raises the height required.
  for (int i = 0; i < m_pTabGroup->GetCount(); ++i) {
    CSkinWidgetGroup* page = m_pTabGroup->GetAt(i)->GetSubGroup();
    if (page == nullptr) continue;
    page->SetShowText(TRUE, FALSE);
    page->SetSpacing(static_cast<int>(12 * s));
    page->SetOrigin(CPoint(pageLeft, y2), TRUE);
    required = std::max(required, static_cast<int>(page->GetBounds().bottom + 4));
    // A page wider than the client loses its text to fit.
    if (page->GetBounds().right > r) page->SetShowText(FALSE, TRUE);
    // Each page is centred under the tabs, then pushed back right when centring would start it at
    // or left of pageLeft.
    page->Offset(tabs.CenterPoint().x - page->GetBounds().CenterPoint().x, 0);
    if (page->GetBounds().left <= pageLeft) page->Offset(pageLeft - page->GetBounds().left, 0);
  }
  // When at least 24 pixels lie between tabs and find, find moves 24 left.
  if (m_pFindGroup->GetBounds().left - tabs.right >= 24) m_pFindGroup->Offset(-24, 0);

  m_nRequiredHeight = required;
  if (m_pRebar != nullptr) m_pRebar->SetFixedHeight(required);
  // The pane grows to the required height; the window rectangle is made relative to the parent
  // first, since MoveWindow on a child takes parent coordinates.
  if (client.Height() < required) {
    CRect window;
    GetWindowRect(&window);
    CWnd* parent = GetParent();
    if (parent != nullptr) parent->ScreenToClient(&window);
    window.bottom = window.top + required;
    MoveWindow(&window, TRUE);
  }
}

void CQndEdt_ToolPane::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // A zero size, as when minimised, skips layout and tooltips.
  if (cx == 0 || cy == 0) return;
  RecalcLayout();
  // Widget rectangles changed in the layout, so the tool regions are registered again.
  RegisterTooltips();
}

void CQndEdt_ToolPane::RegisterTooltips() {
  if (m_toolTip.m_hWnd == nullptr) return;
  for (int i = 0; i < 5; ++i) {
    CSkinWidgetGroup* g = MainGroup(i);
    if (g == nullptr || !g->IsVisible()) continue;
    // The widget id is the tool id, so adding a widget again replaces its tool.
    ForEachWidget(g, false, [this](CSkinWidget* w) {
      CRect rc = w->GetRect();
      m_toolTip.AddTool(this, w->GetTooltip(), &rc, static_cast<UINT_PTR>(w->GetId()));
    });
  }
  // The tab group's pages are walked apart: visible widgets get tools and hidden ones lose theirs,
  // so a hidden page shows no tooltips.
  ForEachWidget(m_pTabGroup, false, [this](CSkinWidget* tab) {
    ForEachWidget(tab->GetSubGroup(), false, [this](CSkinWidget* w) {
      if (w->IsVisible()) {
        CRect rc = w->GetRect();
        m_toolTip.AddTool(this, w->GetTooltip(), &rc, static_cast<UINT_PTR>(w->GetId()));
      } else {
        m_toolTip.DelTool(this, static_cast<UINT_PTR>(w->GetId()));
      }
    });
  });
}

// ---- the target, texts and lookups ---------------------------------------------------------------------

void CQndEdt_ToolPane::SetCommandTarget(CWnd* pTarget) {
  for (int i = 0; i < 5; ++i) {
    // withPages is true, so page buttons get the target too; widgets with ID_FILE_OPEN keep the
    // target they had.
    ForEachWidget(MainGroup(i), true, [pTarget](CSkinWidget* w) {
      if (w->GetId() != static_cast<int>(ID_FILE_OPEN)) w->SetCommandTarget(pTarget);
    });
  }
}

void CQndEdt_ToolPane::GetFindText(CString& text) const {
  // Emptied first, so a missing find box gives the caller an empty string.
  text.Empty();
  if (m_pFindGroup == nullptr) return;
  // The dynamic_cast gives null when the widget under that id is not a CFindBox, and then nothing
  // is read.
  if (auto* box = dynamic_cast<CFindBox*>(m_pFindGroup->FindById(ID_FIND_START))) box->GetSearchText(text);
}

void CQndEdt_ToolPane::SetFindText(const CString& text) {
  if (m_pFindGroup == nullptr) return;
  if (auto* box = dynamic_cast<CFindBox*>(m_pFindGroup->FindById(ID_FIND_START))) box->SetSearchText(text, TRUE);
}

HWND CQndEdt_ToolPane::GetFindEditWindow() const {
  auto* box = m_pFindGroup ? dynamic_cast<CFindBox*>(m_pFindGroup->FindById(ID_FIND_START)) : nullptr;
  return box ? box->GetEditWindow() : nullptr;
}

void CQndEdt_ToolPane::GetPageRangeText(CString& text) const {
  CSkinWidget* tab = m_pTabGroup ? m_pTabGroup->FindById(ID_TAB_PAGE) : nullptr;
  CSkinWidgetGroup* page = tab ? tab->GetSubGroup() : nullptr;
  // Unlike GetFindText, text is left as passed when the range box is not found.
  if (auto* box = page ? dynamic_cast<CPageRangeBox*>(page->FindById(ID_PAGE_RANGE_BOX)) : nullptr)
    box->GetRangeText(text);
}

void CQndEdt_ToolPane::SetPageRangeText(const CString& text) {
  CSkinWidget* tab = m_pTabGroup ? m_pTabGroup->FindById(ID_TAB_PAGE) : nullptr;
  CSkinWidgetGroup* page = tab ? tab->GetSubGroup() : nullptr;
  if (auto* box = page ? dynamic_cast<CPageRangeBox*>(page->FindById(ID_PAGE_RANGE_BOX)) : nullptr)
    box->SetRangeText(text);
}

CSkinWidget* CQndEdt_ToolPane::HitTest(CPoint point) const {
  // Main groups win over pages, tabs first of all, and a hidden widget there is passed over; on a
  // visible page the widget is returned as the page reports it.
  for (int i = 0; i < 5; ++i) {
    CSkinWidgetGroup* g = MainGroup(i);
    if (g == nullptr) continue;
    CSkinWidget* w = g->HitTest(point);
    if (w != nullptr && w->IsVisible()) return w;
  }
  for (int i = 0; m_pTabGroup != nullptr && i < m_pTabGroup->GetCount(); ++i) {
    CSkinWidgetGroup* page = m_pTabGroup->GetAt(i)->GetSubGroup();
    if (page == nullptr || !page->IsVisible()) continue;
    if (CSkinWidget* w = page->HitTest(point)) return w;
  }
  return nullptr;
}

CSkinWidget* CQndEdt_ToolPane::FindWidget(int id) const {
  CSkinWidget* found = nullptr;
  // The first match in MainGroup order; a tab's page is searched right after the tab itself.
  for (int i = 0; i < 5 && found == nullptr; ++i) {
    ForEachWidget(MainGroup(i), true, [&found, id](CSkinWidget* w) {
      if (found == nullptr && w->GetId() == id) found = w;
    });
  }
  return found;
}

// ---- input ---------------------------------------------------------------------------------------------

BOOL CQndEdt_ToolPane::PreTranslateMessage(MSG* pMsg) {
  // Mouse moves and clicks go to the tooltip control so it can show and hide tips for this window.
  if (m_toolTip.m_hWnd != nullptr &&
      (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP))
    m_toolTip.RelayEvent(pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

void CQndEdt_ToolPane::OnMouseMove(UINT, CPoint point) {
  Default();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Bit 8 is set while a TrackMouseEvent request is active, so it is asked for once per entry
  // rather than on every move.
  if ((m_nTrackFlags & 8) == 0) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, 1};
    if (::TrackMouseEvent(&tme)) {
      m_nTrackFlags |= 8;
    } else {
      m_nTrackFlags &= ~8;
    }
  }
  CSkinWidget* now = HitTest(point);
  // Enter and leave calls come in pairs: the old widget leaves before the new one enters, and
  // nothing happens while the same widget stays under the mouse.
  if (now == m_pHover) return;
  if (m_pHover != nullptr) m_pHover->OnMouseLeave();
  m_pHover = now;
  if (now != nullptr) now->OnMouseEnter();
}

void CQndEdt_ToolPane::OnMouseLeave() {
  // Both bits are cleared, so the next move asks for tracking again.
  m_nTrackFlags &= ~(1 | 8);
  if (m_pHover != nullptr) m_pHover->OnMouseLeave();
  m_pHover = nullptr;
}

void CQndEdt_ToolPane::OnLButtonDown(UINT, CPoint point) {
  CSkinWidget* w = HitTest(point);
  if (w == nullptr) {
    Default();
    return;
  }
  // A press on the current tab goes nowhere; a press on empty space goes to default handling.
  if (w != m_pCurrentTab) w->OnLButtonDown(point);
}

void CQndEdt_ToolPane::OnLButtonUp(UINT, CPoint point) {
  CSkinWidget* w = HitTest(point);
  // A widget with a page is taken as a tab; the static_cast holds because BuildGroups makes every
  // tab a CToolButton.
  auto* tab = w != nullptr && w->GetSubGroup() != nullptr ? static_cast<CToolButton*>(w) : nullptr;
  if (tab != nullptr) {
    if (tab != m_pCurrentTab) {
      CToolButton* old = m_pCurrentTab;
      if (old != nullptr) {
        old->SetChecked(FALSE);
        old->GetPage()->Show(FALSE);
        // The old page's tools go before the tooltip control itself is made anew, and the new
        // page's tools are added by RegisterTooltips.
        ForEachWidget(old->GetPage(), false,
                      [this](CSkinWidget* p) { m_toolTip.DelTool(this, static_cast<UINT_PTR>(p->GetId())); });
      }
      // A fresh tooltip control: the old page's tools are gone for good.
      if (m_toolTip.m_hWnd != nullptr) m_toolTip.DestroyWindow();
      m_toolTip.Create(this, 0);
      m_toolTip.Activate(TRUE);
      // The tab gets its button-up, is checked and shows its page, and only then becomes current.
      tab->OnLButtonUp(point);
      tab->SetChecked(TRUE);
      tab->GetPage()->Show(TRUE);
      m_pCurrentTab = tab;
      RegisterTooltips();
    }
  } else if (w != nullptr) {
    // Other widgets get the release even when the press was on another widget; a release on the
    // current tab changes nothing but the repaint.
    w->OnLButtonUp(point);
  }
  Invalidate();
  Default();
}

LRESULT CQndEdt_ToolPane::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // Every widget, page ones included and shown or not, updates its enabled and checked state.
  for (int i = 0; i < 5; ++i) ForEachWidget(MainGroup(i), true, [](CSkinWidget* w) { w->UpdateCmdUI(); });
  UpdateUndoTooltips();
  return 0;
}

// "Undo to %s" and "Redo to %s" name the step that the button takes back or makes again; with no
// such step (or one without a name) the button's plain name stands alone.
void CQndEdt_ToolPane::UpdateUndoTooltips() {
  CUndoManager* undo = nullptr;
  CMainFrame* frame = QndGetMainFrame();
  CQuandorView* view = frame != nullptr ? frame->GetCurrentView() : nullptr;
  CQuandorDoc* doc = view != nullptr ? view->GetDocument() : nullptr;
  if (doc != nullptr && doc->GetCoreDocument() != nullptr) undo = doc->GetUndoManager();
  for (UINT id : {static_cast<UINT>(ID_EDIT_UNDO), static_cast<UINT>(ID_EDIT_REDO)}) {
    CSkinWidget* w = m_pUndoGroup != nullptr ? m_pUndoGroup->FindById(static_cast<int>(id)) : nullptr;
    if (w == nullptr) continue;
    CString step;
    if (undo != nullptr) {
      // Undo names the step before the position and redo the one at it: position 3 of 5 names step
      // 2 and step 3; at position 0 undo's index is -1 and its tooltip stays plain.
      int index = id == ID_EDIT_UNDO ? undo->GetPosition() - 1 : undo->GetPosition();
      if (index >= 0 && index < undo->GetActionCount()) undo->GetAction(index)->GetName(step);
    }
    CString text = GetLangString("Quandor", id);
    // With a step name the text is the undo or redo format filled with that name; without one it
    // stays the command's plain string.
    if (!step.IsEmpty()) text.Format(GetLangString("Quandor", id == ID_EDIT_UNDO ? 33091 : 33093), step.GetString());
    // Unchanged text leaves the tooltip alone, since this runs on each idle pass.
    if (text == w->GetTooltip()) continue;
    w->SetTooltip(text);
    // The tool is replaced only while the undo group is shown; otherwise only the widget's text
    // changes and RegisterTooltips adds it later.
    if (m_toolTip.m_hWnd != nullptr && m_pUndoGroup->IsVisible()) {
      CRect rc = w->GetRect();
      m_toolTip.DelTool(this, static_cast<UINT_PTR>(id));
      m_toolTip.AddTool(this, text, &rc, static_cast<UINT_PTR>(id));
    }
  }
}

// ---- painting -----------------------------------------------------------------------------------------

BOOL CQndEdt_ToolPane::OnEraseBkgnd(CDC*) { return TRUE; }

// Groups draw in MainGroup order, each followed by any visible page of its widgets; the outline is
// drawn last on the memory DC, over the widgets.
void CQndEdt_ToolPane::OnPaint() {
  PaintSkinBuffered(
      this,
      [this](const CSkinPaint& p) {
        for (int i = 0; i < 5; ++i) {
          CSkinWidgetGroup* g = MainGroup(i);
          if (g == nullptr) continue;
          g->DrawAll(p.graphics, p.dc, p.device);
          ForEachWidget(g, false, [&](CSkinWidget* w) {
            CSkinWidgetGroup* page = w->GetSubGroup();
            if (page != nullptr && page->IsVisible()) page->DrawAll(p.graphics, p.dc, p.device);
          });
        }
      },
      [this](HDC memory) {
        if (m_pCurrentTab != nullptr && m_pCurrentTab->IsChecked()) DrawTabOutline(memory);
      });
}

void CQndEdt_ToolPane::DrawTabOutline(HDC dc) {
  CRect client;
  GetClientRect(&client);
  CRect tab = m_pCurrentTab->GetRect();
  float left = static_cast<float>(tab.left - 2), right = static_cast<float>(tab.right + 4);
  float top = static_cast<float>(tab.top - 1), base = static_cast<float>(tab.bottom + 2);
  // Radii are the sides divided by 2.3, then halved: a tab 80 by 60 gives about 17.4 and 13.0 and
  // keeps both; 120 by 40 gives 26.1 and 8.7, more than 10 apart, so both become 8.7.
  float rx = tab.Width() / 2.3f / 2.0f, ry = tab.Height() / 2.3f / 2.0f;
  if (std::fabs(rx - ry) > 10.0f) rx = ry = std::min(rx, ry);
  Gdiplus::GraphicsPath path;
  path.AddLine(static_cast<float>(client.left), base, left, base);
  path.AddLine(left, base, left, top + ry);
  path.AddArc(left, top, 2 * rx, 2 * ry, 180.0f, 90.0f);
  path.AddLine(left + rx, top, right - rx, top);
  path.AddArc(right - 2 * rx, top, 2 * rx, 2 * ry, 270.0f, 90.0f);
  path.AddLine(right, top + ry, right, base);
  path.AddLine(right, base, static_cast<float>(client.right), base);
  Gdiplus::Graphics graphics(dc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::Pen pen(Gdiplus::Color(255, 185, 185, 185), 1.0f);
  graphics.DrawPath(&pen, &path);
}
