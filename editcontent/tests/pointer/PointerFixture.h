// The fixture of the tests of where the pointer acts on the page: the program driven with real
// input (the test run's X server), a justified paragraph of Times-Roman, where each glyph of it
// lies on the page (mutool's structured text of the file) and where the view draws it on the
// screen, found by matching the screen with pdftoppm's picture of the page, so that a click aims
// at what the user sees and not at what the program believes it shows.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "annotations/IQndEdt_Tool.h"
#include "app/IQndEdt_AppServices.h"
#include "app/tests/support/RealWindowTest.h"
#include "document/ViewPage.h"
#include "document/tests/support/ViewTestSupport.h"
#include "editcontent/EditContentModule.h"
#include "editcontent/EditParaTool.h"
#include "panels/RightPanelView.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "x_input_win.h"

namespace pointertest {

// The program, once for every test of the folder.
inline CQuandorApp g_app;
using namespace realwin;

inline std::string Data(const std::string& name) { return tolmark::test::DataPath("editcontent_pointer", name); }

const int kEditText = 12782;
const int kHighlight = 12793;
const float kPageHeight = 792;

// A glyph in page space (y up), as mutool reads it: its advance across, its line's baseline.
struct Glyph {
  wchar_t c = 0;
  float left = 0, right = 0, baseline = 0;
  float Middle() const { return (left + right) / 2; }
};
using Line = std::vector<Glyph>;

inline std::wstring TextOf(const Line& line) {
  std::wstring text;
  for (const Glyph& g : line) text += g.c;
  return text;
}

// The page's lines of text, top down.
inline std::vector<Line> Lines(const std::string& pdf) {
  std::string out =
      doctest::RunHostShell("mutool draw -F stext -o - " + doctest::Quote(doctest::PosixPath(pdf)) + " 2>/dev/null").output;
  std::vector<Line> lines;
  std::istringstream rows(out);
  for (std::string row; std::getline(rows, row);) {
    if (row.rfind("<line ", 0) == 0) lines.emplace_back();
    size_t quad = row.find("<char quad=\"");
    if (quad == std::string::npos || lines.empty()) continue;
    std::istringstream numbers(row.substr(quad + 12));
    float v[8];
    for (float& f : v) numbers >> f;
    size_t y = row.find(" y=\""), c = row.find(" c=\"");
    if (y == std::string::npos || c == std::string::npos) continue;
    Glyph g;
    g.c = static_cast<wchar_t>(static_cast<unsigned char>(row[c + 4]));
    g.left = v[0];
    g.right = v[2];
    g.baseline = kPageHeight - std::strtof(row.c_str() + y + 4, nullptr);
    lines.back().push_back(g);
  }
  return lines;
}

// The first glyph of the word on a line, or -1.
inline int FindWord(const Line& line, const std::wstring& word) {
  size_t at = TextOf(line).find(word);
  return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

// On the third line of the page, the first glyph of one word and the last glyph of a later one;
// false when either is missing.
inline bool FindSpanOnThirdLine(const std::vector<Line>& lines, const std::wstring& first, const std::wstring& last,
                                int* from, int* to) {
  if (lines.size() != 6) return false;
  *from = FindWord(lines[2], first);
  int at = FindWord(lines[2], last);
  *to = at + static_cast<int>(last.size()) - 1;
  return *from >= 0 && at >= 0;
}

// The page's text as pdftotext reads the file, without white space (typing lays the lines out
// anew, so where they break is no part of what is checked).
inline std::string TextWithoutSpaces(const std::string& pdf) {
  std::string text = doctest::RunHostShell("pdftotext " + doctest::Quote(doctest::PosixPath(pdf)) + " -").output, out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  return out;
}

inline std::string Narrow(const std::wstring& w) { return doctest::Narrow(w); }

class PointerTest : public RealWindowTest {
 protected:
  CEditParaTool* EditTool() {
    auto* module = static_cast<CEditContentModule*>(App().FindModule("EditContent"));
    return module != nullptr ? module->GetEditTool() : nullptr;
  }
  static std::string CurrentToolName() {
    IQndEdt_Tool* tool = QndGetAppServices() ? QndGetAppServices()->GetCurrentTool() : nullptr;
    return tool != nullptr && tool->GetName() != nullptr ? tool->GetName() : "";
  }
  CQndEdt_RightPanelView* RightPanel() {
    CQuandorView* v = Main()->GetCurrentView();
    return v != nullptr && v->GetShowView() != nullptr ? v->GetShowView()->GetRightPanel() : nullptr;
  }
  bool PanelShown() { return RightPanel() != nullptr && RightPanel()->IsWindowVisible(); }
  // The pages drawn to the end.
  void Settle() {
    CQndEdt_PDFView* view = PageView();
    PumpUntil([view] { return view == nullptr || !view->IsRendering(); });
    Pump(150);
    PumpUntil([view] { return view == nullptr || !view->IsRendering(); });
  }
  // Each test starts from the hand tool, as the program does: tools outlive documents.
  void SetUp() override {
    RealWindowTest::SetUp();
    if (QndGetAppServices() != nullptr) QndGetAppServices()->SetCurrentToolByName("Hand", 1);
  }
  void TearDown() override {
    if (QndGetAppServices() != nullptr) QndGetAppServices()->SetCurrentToolByName("Hand", 1);
    RealWindowTest::TearDown();
  }
  // A fresh copy of the justified page (or another of the fixture's documents), open.
  CQuandorDoc* OpenCopy(const std::string& as, const std::string& from = "justified.pdf") {
    std::string copy = Data(as);
    if (!CopyFileA(Data(from).c_str(), copy.c_str(), FALSE)) return nullptr;
    CQuandorDoc* doc = OpenPath(copy);
    Settle();
    return doc;
  }
  // The command pane button of a tool, clicked; waits for the tool when wait is set (else the
  // test acts at once, as a user does who does not wait for the screen to settle).
  void PressToolButton(int tab, int id, const char* name, bool wait = true) {
    ClickTab(tab);
    CSkinWidget* button = Pane().FindWidget(id);
    ASSERT_NE(button, nullptr);
    POINT p = xi::ClientCentre(Pane().m_hWnd, button->GetRect());
    ASSERT_TRUE(xi::Click(p.x, p.y));
    if (wait) {
      ASSERT_TRUE(PumpUntil([name] { return CurrentToolName() == name; })) << name << " did not become current";
    }
  }

  // Where the view draws the page: client x = left + page x * scale, client y = top + (page
  // height - page y) * scale, from the page's rectangle in the view.
  struct Placement {
    double left = 0, top = 0, scale = 1;
    double X(float x) const { return left + x * scale; }
    double Y(float y) const { return top + (kPageHeight - y) * scale; }
  };
  Placement Claimed() {
    QndCore_Rect r = {0, 0, 0, 0};
    PageView()->GetViewer()->GetPageRect(&r, 0, 0);
    Placement p;
    p.scale = (r.right - r.left) / 612.0;
    p.left = r.left;
    p.top = r.top;
    return p;
  }
  // Where the line's part around the glyph is drawn on the screen: the placement the view claims,
  // moved by the offset at which the screen best matches pdftoppm's picture of the file there.
  // (Its words must not have changed since the file was written.)
  Placement Drawn(const std::string& pdf, const Glyph& g) {
    Placement p = Claimed();
    int cx = static_cast<int>(p.X(g.Middle())), cy = static_cast<int>(p.Y(g.baseline + 3));
    int halfW = static_cast<int>(30 * p.scale), halfH = std::max(4, static_cast<int>(4 * p.scale));
    const int searchX = 60, searchY = 12;
    QndCore_Rect r = {0, 0, 0, 0};
    PageView()->GetViewer()->GetPageRect(&r, 0, 0);
    RECT part = {cx - r.left - halfW - searchX, cy - r.top - halfH - searchY, cx - r.left + halfW + searchX,
                 cy - r.top + halfH + searchY};
    viewtest::Shot screen = ScreenNow(), page;
    if (!viewtest::Pdftoppm(pdf, 1, r.right - r.left, r.bottom - r.top, &page, &part)) {
      ADD_FAILURE() << "pdftoppm failed";
      return p;
    }
    long best = -1;
    int bestX = 0, bestY = 0;
    for (int dy = -searchY; dy <= searchY; ++dy)
      for (int dx = -searchX; dx <= searchX; ++dx) {
        long sum = 0;
        for (int y = -halfH; y < halfH; ++y)
          for (int x = -halfW; x < halfW; ++x) {
            int sx = cx + x + dx, sy = cy + y + dy, px = x + halfW + searchX, py = y + halfH + searchY;
            bool in = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height && px >= 0 && py >= 0 &&
                      px < page.width && py < page.height;
            sum += in ? std::abs(screen.At(sx, sy)[1] - page.At(px, py)[1]) : 255;
          }
        if (best < 0 || sum < best) {
          best = sum;
          bestX = dx;
          bestY = dy;
        }
      }
    p.left += bestX;
    p.top += bestY;
    return p;
  }
  // What the view shows on the screen, painted to date (a grab of the screen alone may still show
  // what was there before a change that waits to be painted).
  viewtest::Shot ScreenNow() {
    Main()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump(100);
    return viewtest::ScreenOf(PageView()->m_hWnd);
  }
  // Scrolls the view, when needed, so that the page point shows well inside it.
  void BringIntoView(float x, float y) {
    CQndEdt_PDFView* view = PageView();
    Placement p = Claimed();
    RECT client;
    view->GetClientRect(&client);
    int cx = static_cast<int>(p.X(x)), cy = static_cast<int>(p.Y(y));
    int dx = cx < 80 || cx > client.right - 80 ? cx - client.right / 2 : 0;
    int dy = cy < 60 || cy > client.bottom - 80 ? cy - client.bottom / 2 : 0;
    if (dx == 0 && dy == 0) return;
    view->ScrollBy(dx, dy, 0);
    Settle();
  }
  // A screen point of a client point of the view.
  POINT OnScreen(double x, double y) {
    POINT p = {static_cast<LONG>(std::floor(x)), static_cast<LONG>(std::floor(y))};
    ClientToScreen(PageView()->m_hWnd, &p);
    return p;
  }
  // Saves with Ctrl+S; whether the document took it.
  bool SaveByKeys(CQuandorDoc* doc) {
    Keys("ctrl+s", [doc] { return !doc->IsModified(); });
    return !doc->IsModified();
  }
};

}  // namespace pointertest
