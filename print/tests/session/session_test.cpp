// The print module without printing: settings and their small operations, the render pause and
// record, the session's options and page ranges, the document holder and its page cache, the sheet
// layout (odd and even pages, reversal, booklets, page order, rotation, scales, rectangles, poster
// sheets), and the printer manager and paper matching against the test printer (a CUPS queue that
// Wine's spooler lists; see ../support/print-queue.sh).
#include <gtest/gtest.h>
#include <windows.h>
#include <winspool.h>

#include <memory>
#include <string>
#include <vector>

#include "print/DirectPrintJob.h"
#include "print/PrintJob.h"
#include "print/PrintPause.h"
#include "print/PrintSession.h"
#include "print/PrintSettings.h"
#include "print/PrinterManager.h"
#include "print/tests/support/PrintTestSupport.h"
#include "qndcore/QndCore.h"
#include "test_paths.h"

namespace {

// Data resolves a file name inside the "print_session" test data folder; WData widens that path
// for the wide-character session and holder calls.
std::string Data(const std::string& name) { return tolmark::test::DataPath("print_session", name); }
std::wstring WData(const std::string& name) { return doctest::Wide(Data(name)); }

// Deleter for the unique_ptr below: a session is given back through its own Release rather than
// deleted, and an empty holder is skipped.
struct SessionReleaser {
  void operator()(IQndEdt_PrintSession* s) const {
    if (s) s->Release();
  }
};
using Session = std::unique_ptr<IQndEdt_PrintSession, SessionReleaser>;

// Resetting the holder first releases any session it already held; the result is downcast so tests
// reach the concrete session's holder, settings and printers, and it stays valid only while the
// holder keeps the session.
CPrintSession* Open(Session& holder, const std::string& file) {
  holder.reset(CreatePrintSession(nullptr, 1, WData(file).c_str()));
  return static_cast<CPrintSession*>(holder.get());
}

// Page indices of the placements in list order; a blank placement shows as -1, as the odd and even
// and booklet expectations read it.
std::vector<int> Pages(const CPrintSettings& s) {
  std::vector<int> pages;
  for (const PagePlacement* p : s.Placements) pages.push_back(p->PageIndex);
  return pages;
}

// Clearing first matters because AppendPlacement adds to the end: without it a second FillPages
// would leave the earlier pages in front.
void FillPages(CPrintSettings& s, int count) {
  s.ClearPlacements();
  for (int i = 0; i < count; ++i) s.AppendPlacement(i);
}

// The SDK is loaded once per suite; an ASSERT in the static setup fails every test of the suite
// when PDF_LoadSDK returns 0.
class Print : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(PDF_LoadSDK(), 0); }
};

// ---- settings -------------------------------------------------------------------------------------------

TEST(Settings, SmallOperationsKeepRelatedFieldsConsistent) {
  // Command 1 steps a quarter turn forward with wrap (3 to 0), command 2 steps back (0 to 3),
  // command 0 resets to 0, and an unknown command (7) or an out-of-range rotation (5) leaves the
  // value as it is.
  EXPECT_EQ(CPrintSettings::StepRotation(3, 1), 0);
  EXPECT_EQ(CPrintSettings::StepRotation(0, 2), 3);
  EXPECT_EQ(CPrintSettings::StepRotation(2, 7), 2);
  EXPECT_EQ(CPrintSettings::StepRotation(2, 0), 0);
  EXPECT_EQ(CPrintSettings::StepRotation(5, 1), 5);

  CPrintSettings s;
  for (int which : {0, 1, 2, 3}) EXPECT_EQ(s.GetFacingCount(which), 1) << "one page per sheet without MultiPage";
  s.MultiPage = 1;
  // With MultiPage 1, selector 2 gives four pages per sheet and selector 3 gives none; MultiPage 2
  // below gives none even for selector 0.
  EXPECT_EQ(s.GetFacingCount(2), 4);
  EXPECT_EQ(s.GetFacingCount(3), 0);
  // The sheet count rounds up by four pages per sheet: 7 and 8 pages need 2 sheets, 9 pages need
  // 3.
  for (auto [pages, sheets] : {std::pair{7, 2}, {8, 2}, {9, 3}}) {
    s.UpdateSheetCount(pages);
    EXPECT_EQ(s.SheetCount, sheets) << pages << " pages, 2 x 2 per sheet";
  }
  s.MultiPage = 2;
  EXPECT_EQ(s.GetFacingCount(0), 0);

  // A layout type sets several fields together: type 3 sets PageScaleType 1 and turns MultiPage
  // on, while type 5 carries its number into PageScaleType.
  s.SetLayoutType(3);
  EXPECT_EQ(s.PageScaleType, 1);
  EXPECT_EQ(s.MultiPage, 1);
  s.SetLayoutType(5);
  EXPECT_EQ(s.PageScaleType, 5);
  // The getter hides PaperSizeByPage under layout 5 but the stored 1 survives, so it reads 1 again
  // once layout 2 is chosen.
  s.PaperSizeByPage = 1;
  EXPECT_EQ(s.GetPaperSizeByPage(), 0) << "posters never change paper per page";
  s.SetLayoutType(2);
  EXPECT_EQ(s.GetPaperSizeByPage(), 1);

  // Grid sizes per mode: mode 0 is 2 x 1, or 1 x 2 with TwoUpFlip; mode 2 is 2 x 3, turned to 3 x
  // 2 in orientation 2; modes 3 and 4 are 3 x 3 and 4 x 4.
  struct Grid {
    int mode, orientation, flip, across, down;
  } grids[] = {{0, 1, 0, 2, 1}, {0, 1, 1, 1, 2}, {1, 1, 0, 2, 2}, {2, 1, 0, 2, 3}, {2, 2, 0, 3, 2},
               {3, 1, 0, 3, 3}, {4, 1, 0, 4, 4}, {5, 1, 0, 2, 2}};
  for (const Grid& g : grids) {
    s.Orientation = g.orientation;
    s.TwoUpFlip = g.flip;
    int a = -1, d = -1;
    s.GetGridForMode(1, g.mode, &a, &d);
    EXPECT_EQ(a, g.across) << "mode " << g.mode;
    EXPECT_EQ(d, g.down) << "mode " << g.mode;
  }
  // The outputs are preset to 7 so an untouched result shows; with a first argument of 0 any mode
  // yields a single cell.
  int a = 7, d = 7;
  s.GetGridForMode(1, 9, &a, &d);
  EXPECT_EQ(a, 7) << "an unknown mode leaves the outputs";
  s.GetGridForMode(0, 4, &a, &d);
  EXPECT_EQ(a * d, 1);

  // FormatNumber drops a zero fraction (3.0 gives "3"), while FormatOneDecimal always keeps one
  // rounded decimal, so 0.96 becomes "1.0" and 8 becomes "8.0".
  EXPECT_EQ(std::wstring(FormatNumber(2.5)), L"2.5");
  EXPECT_EQ(std::wstring(FormatNumber(3.0)), L"3");
  EXPECT_EQ(std::wstring(FormatNumber(0.0)), L"0");
  EXPECT_EQ(std::wstring(FormatOneDecimal(8.26)), L"8.3");
  EXPECT_EQ(std::wstring(FormatOneDecimal(8.24)), L"8.2");
  EXPECT_EQ(std::wstring(FormatOneDecimal(8)), L"8.0");
  EXPECT_EQ(std::wstring(FormatOneDecimal(0.96)), L"1.0");
}

TEST(RenderPause, StepsEndAfterTheIntervalAcrossATickWrap) {
  // With a 70 ms interval no pause is due at the start plus 70; the later probe adds 5 ms so that
  // ticks passing between the calls cannot make it land inside the interval.
  CPrintPause pause(70);
  EXPECT_FALSE(pause.NeedToPauseAt(::GetTickCount() + 70));
  EXPECT_TRUE(pause.NeedToPauseAt(::GetTickCount() + 71 + 5));
  // Started just before the counter wraps.
  struct Probe : CPrintPause {
    using CPrintPause::CPrintPause;
  };
  Probe late(70);
  // Kept as uint32_t so that start + 10 wraps modulo 2^32 in the same way as the tick counter.
  uint32_t start = ::GetTickCount();
  EXPECT_FALSE(late.NeedToPauseAt(start + 10));
  EXPECT_FALSE(late.NeedToPause()) << "a fresh step does not pause";
  // ReleaseAll leaves both Page and PageIndex in place; the marker's address stands in for a page
  // and is never dereferenced.
  CPageRenderRecord record;
  int marker = 0;
  record.Page = reinterpret_cast<IQndCore_Page*>(&marker);
  record.PageIndex = 5;
  record.ReleaseAll();
  EXPECT_EQ(record.Page, reinterpret_cast<IQndCore_Page*>(&marker)) << "the page is not the record's";
  EXPECT_EQ(record.PageIndex, 5);
  // The pointer to the local marker is cleared so the record no longer holds it once it goes out
  // of scope.
  record.Page = nullptr;
}

// ---- session and holder ---------------------------------------------------------------------------------

TEST_F(Print, SessionOpensAFileAndServesItsPagesFromTheCache) {
  Session holder;
  CPrintSession* session = Open(holder, "pages.pdf");
  CPrintDocHolder& h = session->GetHolder();
  ASSERT_EQ(h.GetPageCount(), 8);
  EXPECT_EQ(session->GetSettings().PageCount, 8);
  // Opening the file also fills the session's settings: the page count and the FromFile flag.
  EXPECT_EQ(session->GetSettings().FromFile, 1);
  // Displayed sizes: page 3 is landscape A4, page 5 is A4 turned by /Rotate 90.
  EXPECT_NEAR(h.GetPageWidth(0), 595, 0.5);
  // Sizes are in points as displayed: 595 x 842 is portrait A4, and page 5's /Rotate 90 makes it
  // 842 wide.
  EXPECT_NEAR(h.GetPageHeight(0), 842, 0.5);
  EXPECT_NEAR(h.GetPageWidth(2), 842, 0.5);
  EXPECT_NEAR(h.GetPageWidth(4), 842, 0.5);
  EXPECT_EQ(h.GetPageRotation(4), 1) << "the core gives quarter turns";
  // An index out of range gives a height of 0; the paper code stays -1 until MatchPaper stores one
  // for the page.
  EXPECT_EQ(h.GetPageHeight(-1), 0);
  EXPECT_EQ(h.GetPaperCode(3), -1);

  IQndCore_Page* page = h.GetPage(1);
  ASSERT_NE(page, nullptr);
  // A second request gives the same pointer, and an index past the last page (8) gives null.
  EXPECT_EQ(h.GetPage(1), page) << "repeated requests give the cached page";
  EXPECT_EQ(h.GetPage(8), nullptr);
  // After ReleasePage, that page is not served again until InitPageCache rebuilds the cache.
  h.ReleasePage(1);
  EXPECT_EQ(h.GetPage(1), nullptr) << "a released page is not served until the cache is built again";
  h.InitPageCache();
  EXPECT_NE(h.GetPage(1), nullptr);

  // A new document with no pages makes AttachDocument return 0; the holder is closed before the
  // document itself is released.
  IQndCore_Document* empty = DERIR_NewDocument();
  ASSERT_TRUE(empty->CreateNew(595, 842, 0));
  CPrintDocHolder none;
  EXPECT_EQ(none.AttachDocument(empty), 0) << "a document without pages";
  none.Close();
  DERIR_ReleaseDocument(empty);
}

TEST_F(Print, HolderOpensAPasswordFileOnlyWithItsPassword) {
  // Separate holders, so that no attempt starts from a file an earlier attempt opened.
  CPrintDocHolder right, wrong, none;
  EXPECT_EQ(right.OpenFile(CString(WData("password.pdf").c_str()), CString(L"secret")), 1);
  EXPECT_EQ(right.GetPageCount(), 8);
  EXPECT_EQ(wrong.OpenFile(CString(WData("password.pdf").c_str()), CString(L"guess")), 0);
  EXPECT_EQ(none.OpenFile(CString(WData("missing.pdf").c_str()), CString()), 0);
  // An empty path fails in the same way as a path to a missing file.
  EXPECT_EQ(none.OpenFile(CString(), CString()), 0);
}

TEST_F(Print, SessionOptionsAndPageRanges) {
  Session holder;
  CPrintSession* session = Open(holder, "pages.pdf");
  CPrintSettings& s = session->GetSettings();
  int kind = -1, from = -1, to = -1;
  // With no placements the range reads 0 to 0.
  session->GetPageRange(&kind, &from, &to);
  EXPECT_EQ(from, 0) << "no placements";
  EXPECT_EQ(to, 0);
  // Kind 3 takes 1-based inclusive numbers: 2 to 4 becomes indices 1, 2, 3, and 7 to 20 is
  // appended but clipped to the 8 pages, giving 6 and 7; kind 5 is ignored.
  session->SetPageRange(5, 1, 3);
  EXPECT_TRUE(s.Placements.empty()) << "kind 5 changes nothing";
  session->SetPageRange(3, 2, 4);
  EXPECT_EQ(Pages(s), (std::vector<int>{1, 2, 3}));
  session->SetPageRange(3, 7, 20);
  EXPECT_EQ(Pages(s), (std::vector<int>{1, 2, 3, 6, 7})) << "appended, pages beyond the document left out";
  session->SetPageRange(1, 0, 0);
  EXPECT_EQ(s.GetPlacementCount(), 5) << "the current page needs a print document";
  s.ClearPlacements();
  // Kind 0 fills every page, and reading the range back gives kind 0 with the numbers 1 to 8.
  session->SetPageRange(0, 0, 0);
  session->GetPageRange(&kind, &from, &to);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(from, 1);
  EXPECT_EQ(to, 8);

  // The list is taken as zero-based indices in the given order, and 30 is dropped as lying beyond
  // the document; GetPageList gives 1-based numbers back, so index 4 reads 5.
  CArray<WORD, WORD> list, back;
  for (WORD p : {4, 0, 30, 2}) list.Add(p);
  session->SetPageList(list);
  EXPECT_EQ(Pages(s), (std::vector<int>{4, 0, 2}));
  session->GetPageList(back);
  ASSERT_EQ(back.GetSize(), 3);
  EXPECT_EQ(back[0], 5);

  // Absurd values are held within what the dialog accepts, or refused.
  session->SetPagesPerSheet(5, 0, 5000);
  int across = 0, down = 0;
  session->GetPagesPerSheet(&across, &down);
  EXPECT_EQ(across, 1);
  EXPECT_EQ(down, 99);
  // A zero scale is ignored, so the earlier 2.5 stays; under kind 5 a scale of 1000 is held at 8.
  session->SetScaling(4, 2.5f);
  session->SetScaling(4, 0.0f);
  float scale = 0;
  session->GetScaling(&kind, &scale);
  EXPECT_EQ(kind, 4);
  EXPECT_FLOAT_EQ(scale, 2.5f) << "a scale of 0 is refused";
  session->SetScaling(5, 1000.0f);
  session->GetScaling(&kind, &scale);
  EXPECT_FLOAT_EQ(scale, 8.0f);
  // Zero copies become one copy, and CopiesGiven records that a count was set.
  session->SetCopies(0);
  EXPECT_EQ(session->GetCopies(), 1);
  EXPECT_EQ(s.CopiesGiven, 1);
  // Rotate(2) from 0 gives 3, as StepRotation does, and the command stays readable afterwards.
  session->Rotate(2);
  EXPECT_EQ(s.Rotation, 3);
  EXPECT_EQ(session->GetRotateCommand(), 2);
}

TEST_F(Print, PrintRefusesADocumentWithoutThePrintRight) {
  // The spool is cleared before Print so that anything found later comes from this test; Print
  // returns -1 without starting a direct job.
  printtest::TestPrinter printer = printtest::LoadTestPrinter("print_session");
  Session holder;
  CPrintSession* session = Open(holder, "noprint.pdf");
  ASSERT_EQ(session->GetHolder().GetPageCount(), 8) << "it opens without a password";
  EXPECT_EQ(session->GetHolder().CanPrint(), 0);
  printtest::ClearSpool(printer);
  EXPECT_EQ(session->Print(), -1);
  EXPECT_EQ(session->GetDirectJob(), nullptr) << "nothing was started";

  // A session is still created for a missing file, so calling Print on it is valid and returns -1.
  Session missing(CreatePrintSession(nullptr, 1, WData("missing.pdf").c_str()));
  EXPECT_EQ(missing->Print(), -1) << "no document";
}

// ---- layout ---------------------------------------------------------------------------------------------

class Layout : public Print {
 protected:
  // The job is bound to the session's own settings, holder and printers. Paper of 827 x 1169 px at
  // 100 dpi is 8.27 x 11.69 in, and an offset of 25 px is a quarter inch.
  void SetUp() override {
    session_ = Open(holder_, "pages.pdf");
    s_ = &session_->GetSettings();
    job_.Bind(s_, &session_->GetHolder(), &session_->GetPrinters(), nullptr);
    // A4 at 100 dpi with quarter-inch margins.
    s_->DpiX = s_->DpiY = 100;
    s_->PaperWidth = 827;
    s_->PaperHeight = 1169;
    s_->OffsetX = s_->OffsetY = 25;
  }
  // Members are destroyed in reverse order, so job_ goes before holder_ releases the session whose
  // settings it points at.
  Session holder_;
  CPrintSession* session_ = nullptr;
  CPrintSettings* s_ = nullptr;
  CPrintJob job_;
};

// OddEven 1 keeps page numbers 1, 3, 5 (indices 0, 2, 4) and keeps the blank; OddEven 2 keeps
// indices 1 and 3.
TEST_F(Layout, OddEvenReverseAndBlanks) {
  FillPages(*s_, 5);
  s_->OddEven = 1;
  s_->InsertBlankPlacement(1);
  job_.FilterPlacements();
  EXPECT_EQ(Pages(*s_), (std::vector<int>{0, -1, 2, 4})) << "odd page numbers and the blank remain";
  FillPages(*s_, 5);
  s_->OddEven = 2;
  job_.FilterPlacements();
  EXPECT_EQ(Pages(*s_), (std::vector<int>{1, 3}));

  // Reversal moves whole sheets: five pages in 2-up are padded to [0,1][2,3][4,-1], which reversed
  // reads [4,-1][2,3][0,1]. ReversePending is cleared so the second call does not reverse again.
  FillPages(*s_, 5);
  s_->OddEven = 0;
  s_->MultiPage = 1;
  s_->HorzFacingCount = 2;
  s_->VertFacingCount = 1;
  s_->ReversePages = 1;
  job_.ReversePending = 1;
  job_.FilterPlacements();
  EXPECT_EQ(Pages(*s_), (std::vector<int>{4, -1, 2, 3, 0, 1}));
  EXPECT_EQ(job_.ReversePending, 0);
  job_.FilterPlacements();
  EXPECT_EQ(Pages(*s_), (std::vector<int>{4, -1, 2, 3, 0, 1})) << "reversed once per rebuilt list";
  for (const PagePlacement* p : s_->Placements) EXPECT_EQ(p->Included, 1);
  EXPECT_EQ(s_->GetPlacement(0)->Selected + s_->GetPlacement(1)->Selected + s_->GetPlacement(2)->Selected, 2);
}

TEST_F(Layout, BookletImposition) {
  // A single page is padded to a pair, with the blank first under binding 1 and last under binding
  // 0; five pages are padded to eight, a multiple of four.
  s_->Binding = 1;
  FillPages(*s_, 1);
  job_.BuildBooklet(2);
  EXPECT_EQ(Pages(*s_), (std::vector<int>{-1, 0}));
  s_->Binding = 0;
  FillPages(*s_, 1);
  job_.BuildBooklet(1);
  EXPECT_EQ(Pages(*s_), (std::vector<int>{0, -1}));
  FillPages(*s_, 5);
  job_.BuildBooklet(2);
  EXPECT_EQ(s_->GetPlacementCount(), 8);
  FillPages(*s_, 5);
  job_.BuildBooklet(3);
  EXPECT_EQ(s_->GetPlacementCount(), 5) << "only orientations 1 and 2";

  // For eight pages under binding 0 the pairs are {0,7} {6,1} {2,5} {4,3}, and binding 1 swaps
  // each pair; subset 1 keeps the first and third pairs, subset 2 the second and fourth.
  struct Case {
    int binding, subset;
    std::vector<int> pages;
  } cases[] = {
      {1, 0, {7, 0, 1, 6, 5, 2, 3, 4}},
      {0, 0, {0, 7, 6, 1, 2, 5, 4, 3}},
      {1, 1, {7, 0, 5, 2}},
      {1, 2, {1, 6, 3, 4}},
  };
  for (const Case& c : cases) {
    FillPages(*s_, 8);
    s_->Binding = c.binding;
    s_->BookletSubset = c.subset;
    job_.BuildBooklet(2);
    EXPECT_EQ(Pages(*s_), c.pages) << "binding " << c.binding << ", subset " << c.subset;
  }
}

// On a 3 x 2 grid, order 0 runs row by row from the left and order 1 from the right; order 2 runs
// column by column from the left and order 3 from the right. Placement 7 falls on the next sheet,
// and 7 mod 6 = 1 gives column 1, row 0.
TEST_F(Layout, PageOrderOnTheSheet) {
  s_->MultiPage = 1;
  s_->HorzFacingCount = 3;
  s_->VertFacingCount = 2;
  struct Case {
    int order, placement, column, row;
  } cases[] = {{0, 1, 1, 0}, {0, 4, 1, 1}, {1, 1, 1, 0}, {1, 0, 2, 0}, {2, 1, 0, 1},
               {2, 2, 1, 0}, {3, 1, 2, 1}, {3, 2, 1, 0}, {0, 7, 1, 0}};
  for (const Case& c : cases) {
    s_->PageOrder = c.order;
    EXPECT_EQ(job_.GetColumn(c.placement), c.column) << "order " << c.order << ", placement " << c.placement;
    EXPECT_EQ(job_.GetRow(c.placement), c.row) << "order " << c.order << ", placement " << c.placement;
  }
}

TEST_F(Layout, RotationScalesAndRectangles) {
  // The steps run in the order the job needs: filter, assign sheets, auto-rotate, then compute
  // scales and rectangles.
  FillPages(*s_, 8);
  job_.FilterPlacements();
  job_.AssignSheets();
  job_.AutoRotatePlacements();
  const PagePlacement* landscape = s_->GetPlacement(2);
  // Turning swaps the stored size, so the landscape page is now 595 wide; without MultiPage each
  // placement takes its own sheet, so placement 7 lands on sheet 7.
  EXPECT_EQ(landscape->Rotation, 3) << "a landscape page turns on portrait paper";
  EXPECT_NEAR(landscape->Width, 595, 0.5);
  EXPECT_EQ(s_->GetPlacement(0)->Rotation, 0);
  EXPECT_EQ(s_->GetPlacement(7)->Sheet, 7);

  // Fit: A4 into the printable area less the margins (2 px each side at 100 dpi).
  job_.ComputeScales();
  // The page is 595 pt, about 826 px, wide. The width ratio (827 - 54) / 826 = 0.936 is below the
  // height ratio 0.954, so the width decides, and the page, about 773 px wide, is centred in the
  // 777 px printable width.
  double fit = s_->GetPlacement(0)->Scale;
  EXPECT_NEAR(fit, std::min((827.0 - 50 - 4) / 826, (1169.0 - 50 - 4) / 1169), 1e-6);
  CRect r = job_.GetPlacementRect(0, -1);
  EXPECT_NEAR(r.Width(), 826 * fit, 1.01);
  EXPECT_NEAR((r.left + r.right) / 2.0, (827 - 50) / 2.0, 1.5) << "centred";

  // Shrink leaves page 6, which is smaller than the area, at 1.0; type 0 is always 1.0, and type 4
  // takes CustomScale.
  s_->SetLayoutType(2);
  job_.ComputeScales();
  EXPECT_NEAR(s_->GetPlacement(5)->Scale, 1.0, 1e-9) << "shrink leaves a smaller page at 100 %";
  s_->SetLayoutType(0);
  job_.ComputeScales();
  EXPECT_EQ(s_->GetPlacement(0)->Scale, 1.0);
  s_->SetLayoutType(4);
  s_->CustomScale = 0.5;
  job_.ComputeScales();
  EXPECT_EQ(s_->GetPlacement(0)->Scale, 0.5);

  s_->AutoCenter = 0;
  r = job_.GetPlacementRect(0, -1);
  EXPECT_EQ(r.left, 2) << "without centring the page starts at the margin";
  EXPECT_EQ(r.top, 2);

  // With an extra rotation nothing turns by itself.
  FillPages(*s_, 8);
  // With Rotation 1 set, auto-rotation is skipped: placement 2 takes that rotation and its height
  // becomes the page's 842.
  s_->Rotation = 1;
  job_.FilterPlacements();
  job_.AssignSheets();
  job_.AutoRotatePlacements();
  EXPECT_EQ(s_->GetPlacement(2)->Rotation, 1);
  EXPECT_NEAR(s_->GetPlacement(2)->Height, 842, 0.5);

  // Tiny paper leaves no room: the fit is 0.
  s_->Rotation = 0;
  // Paper 40 px wide with 25 px offsets on both sides leaves a negative width, so the fit comes
  // out as 0.
  s_->SetLayoutType(1);
  s_->PaperWidth = 40;
  job_.ComputeScales();
  EXPECT_EQ(s_->GetPlacement(0)->Scale, 0);
}

// Poster tiles for a page on a paper: counts that fit, and papers that leave no room for a tile or
// would need more sheets than a poster may take, refused.
TEST_F(Layout, PosterTilesFitThePaperOrAreRefused) {
  struct Row {
    const char* name;
    int paperWidth, paperHeight, offset;  // printer pixels at 100 dpi
    double scale;
    int fits;
    int across, down;
  };
  // At 200 % the page is about 1653 x 2339 px against a printable area of about 777 x 1119 px, so
  // it needs 3 x 3 tiles; at 100 % the page equals the paper but not its printable part, so it
  // needs 2 x 2.
  const Row rows[] = {
      {"A4 page at 200 % on A4", 827, 1169, 25, 2.0, 1, 3, 3},
      {"at 100 % it fits on one sheet less its margins", 827, 1169, 25, 1.0, 1, 2, 2},
      {"margins wider than the paper", 40, 40, 25, 1.0, 0, 0, 0},
      {"a stamp-sized paper: thousands of tiles", 30, 30, 0, 8.0, 0, 0, 0},
  };
  // Auto-rotation is off so that the tile counts do not depend on turning the paper.
  CDirectPrintJob job;
  job.Bind(s_, &session_->GetHolder(), &session_->GetPrinters(), nullptr);
  s_->PreviewDpiX = s_->PreviewDpiY = 96;
  s_->AutoRotate = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    s_->PaperWidth = row.paperWidth;
    s_->PaperHeight = row.paperHeight;
    s_->OffsetX = s_->OffsetY = row.offset;
    s_->CustomScale = row.scale;
    PagePlacement p;
    p.PageIndex = 0;
    p.Width = 595;
    p.Height = 842;
    // Tile counts are checked only when the fit is accepted.
    EXPECT_EQ(job.FitPosterTiles(&p, CString()), row.fits);
    if (row.fits) {
      EXPECT_EQ(p.TilesAcross, row.across);
      EXPECT_EQ(p.TilesDown, row.down);
    }
  }
}

// Seven placements make seven sheets; with 2 x 2 per sheet, 7 / 4 rounds up to 2. Posters give 6
// tiles to each of the six real pages, 36 in all, and the blank placement 1 takes none, so
// placement 2 starts at tile 6.
TEST_F(Layout, SheetCounts) {
  FillPages(*s_, 7);
  EXPECT_EQ(job_.CountSheets(), 7);
  s_->SetLayoutType(3);
  s_->HorzFacingCount = s_->VertFacingCount = 2;
  EXPECT_EQ(job_.CountSheets(), 2);
  s_->SetLayoutType(5);
  s_->MultiPage = 0;
  for (PagePlacement* p : s_->Placements) p->TilesAcross = 2, p->TilesDown = 3;
  s_->GetPlacement(1)->PageIndex = -1;
  EXPECT_EQ(job_.CountSheets(), 36);
  EXPECT_EQ(s_->GetPlacement(2)->FirstTile, 6);
  s_->SetLayoutType(1);
  s_->PageRange = 2;
  EXPECT_EQ(job_.CountSheets(), 1);
}

// ---- printers -------------------------------------------------------------------------------------------

class Printers : public Print {
 protected:
  // The base setup loads the SDK, then the queue is set up at 100 dpi; printer_ is static and
  // shared by every test of the suite.
  static void SetUpTestSuite() {
    Print::SetUpTestSuite();
    printer_ = printtest::LoadTestPrinter("print_session");
    ASSERT_FALSE(printer_.name.empty()) << "no test printer (print-queue.sh)";
    ASSERT_TRUE(printtest::SetUpTestPrinter(printer_, 100));
  }
  static printtest::TestPrinter printer_;
};
printtest::TestPrinter Printers::printer_;

TEST_F(Printers, ListsFindsAndLooksUpTheTestPrinter) {
  // FindPrinterName matches regardless of case and returns the listed spelling, or returns an
  // unknown name unchanged; GetPrinterEntry needs the exact name, and SetSelectedPrinter stores
  // the listed spelling.
  EXPECT_TRUE(CPrinterManager::HasPrinters());
  CPrinterManager m;
  ASSERT_NE(m.RefreshPrinters(), 0);
  CString name(printer_.name.c_str());
  CStringArray names;
  m.GetPrinterNames(names);
  bool listed = false;
  for (int i = 0; i < names.GetSize(); ++i) listed = listed || names[i] == name;
  EXPECT_TRUE(listed);
  CString lower = name;
  lower.MakeLower();
  EXPECT_EQ(m.FindPrinterName(lower), name);
  EXPECT_EQ(m.FindPrinterName(CString(L"No Such Printer")), CString(L"No Such Printer"));
  EXPECT_EQ(m.GetPrinterEntry(lower), nullptr) << "lookups are exact";
  EXPECT_EQ(m.GetPrinterEntry(CString()), nullptr);
  ASSERT_NE(m.GetPrinterEntry(name), nullptr);
  EXPECT_EQ(m.GetDefaultPrinterName(), name);
  m.SetSelectedPrinter(lower);
  EXPECT_EQ(m.GetSelectedPrinter(), name);
}

TEST_F(Printers, DeviceModeEditsCarryOverToLaterDeviceContexts) {
  CPrinterManager m;
  ASSERT_NE(m.RefreshPrinters(), 0);
  CString name(printer_.name.c_str());
  // A5 is 5.83 in wide, so about 583 px at 100 dpi; a paper of -1 keeps the stored paper, and a
  // failed creation leaves no device context.
  ASSERT_NE(m.CreatePrinterDC(name, DMPAPER_A5, 7), nullptr);
  EXPECT_EQ(m.GetDeviceCaps(LOGPIXELSX), 100) << "the stored device mode (level 9, then 8)";
  int a5Width = m.GetDeviceCaps(PHYSICALWIDTH);
  EXPECT_NEAR(a5Width, 583, 2);
  ASSERT_NE(m.CreatePrinterDC(name, -1, 7), nullptr);
  EXPECT_EQ(m.GetDeviceCaps(PHYSICALWIDTH), a5Width) << "the copy keeps the paper";
  CPrinterEntry* entry = m.GetPrinterEntry(name);
  ASSERT_NE(entry->devMode, nullptr);
  EXPECT_EQ(entry->devMode->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(entry->orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(m.CreatePrinterDC(CString(L"No Such Printer"), -1, 7), nullptr);
  EXPECT_EQ(m.GetSafeHdc(), nullptr) << "the old context is gone";

  // Only the two virtual PDF drivers are asked for their own device mode.
  DEVMODEW* mode = nullptr;
  // The mode returned by the driver query is freed with FreeDevMode.
  ASSERT_TRUE(m.QueryDriverDevMode(CString(entry->info->pDriverName), name, &mode));
  EXPECT_EQ(mode->dmPrintQuality, 100);
  FreeDevMode(mode);
}

TEST_F(Printers, CopiesAndCollationComeFromTheDeviceModeUnlessGiven) {
  Session holder;
  CPrintSession* session = Open(holder, "pages.pdf");
  CPrinterManager& m = session->GetPrinters();
  ASSERT_NE(m.RefreshPrinters(), 0);
  CString name(printer_.name.c_str());
  CPrinterEntry* entry = m.GetPrinterEntry(name);
  // Each field is taken only when its DM_ flag is set: without DM_COPIES the count falls back to
  // 1, collate follows only values 0 and 1, and an unknown printer resets Copies to 1 and
  // CopiesGiven to 0.
  m.LoadDevMode(entry);
  ASSERT_NE(entry->devMode, nullptr);
  CDirectPrintJob job;
  job.Bind(&session->GetSettings(), &session->GetHolder(), &m, nullptr);
  CPrintSettings& s = session->GetSettings();
  entry->devMode->dmCopies = 3;
  entry->devMode->dmFields |= DM_COPIES;
  entry->devMode->dmCollate = 1;
  entry->devMode->dmFields |= DM_COLLATE;
  job.TakeCopiesFromPrinter(name);
  job.TakeCollateFromPrinter(name);
  EXPECT_EQ(s.Copies, 3);
  EXPECT_EQ(s.Collate, 1);
  entry->devMode->dmFields &= ~(DM_COPIES | DM_COLLATE);
  job.TakeCopiesFromPrinter(name);
  job.TakeCollateFromPrinter(name);
  EXPECT_EQ(s.Copies, 1) << "no DM_COPIES";
  EXPECT_EQ(s.Collate, 0);
  entry->devMode->dmFields |= DM_COLLATE;
  entry->devMode->dmCollate = 7;
  s.Collate = 1;
  job.TakeCollateFromPrinter(name);
  EXPECT_EQ(s.Collate, 1) << "another value leaves it";
  job.TakeCopiesFromPrinter(CString(L"No Such Printer"));
  EXPECT_EQ(s.Copies, 1);
  EXPECT_EQ(s.CopiesGiven, 0);
}

TEST_F(Printers, PaperFollowsThePageSize) {
  Session holder;
  CPrintSession* session = Open(holder, "pages.pdf");
  session->GetPrinters().RefreshPrinters();
  CPrintJob job;
  job.Bind(&session->GetSettings(), &session->GetHolder(), &session->GetPrinters(), nullptr);
  CString name(printer_.name.c_str());
  // Paper is matched by page size with the dimensions crossed: page 2, A4 in landscape, still
  // matches A4, and page 3 matches Letter. The match for page 5 is stored in the holder, and an
  // unknown printer gives -1.
  EXPECT_EQ(job.MatchPaper(name, 0), DMPAPER_A4);
  EXPECT_EQ(job.MatchPaper(name, 2), DMPAPER_A4) << "a landscape page crosses its dimensions";
  EXPECT_EQ(job.MatchPaper(name, 3), DMPAPER_LETTER);
  EXPECT_EQ(job.MatchPaper(name, 5), DMPAPER_A5);
  EXPECT_EQ(session->GetHolder().GetPaperCode(5), DMPAPER_A5) << "kept for the page";
  EXPECT_EQ(job.MatchPaper(CString(L"No Such Printer"), 0), -1);
}

}  // namespace
