/*
 * Prepares and starts printing for one document. CPrintDocHolder either borrows or owns a core
 * document. It keeps the page sizes and paper codes in arrays, plus a cache of pages that are
 * fetched and parsed on first use; ReadPages must have run before the cache or the arrays hold
 * anything. CPrintSession owns a holder, the print settings and the printer manager. Its setters
 * write clamped values into Settings, and Print checks for printers and permission, rebuilds the
 * page cache, and then runs a direct job on the caller's thread when silent, or the modal Print
 * dialog otherwise. The dialog and the direct job are created on first use, reused, and deleted
 * with the session.
 */
#include "print/PrintSession.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/IQndEdt_PrintDocument.h"
#include "print/DirectPrintJob.h"
#include "print/PrintDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Pages per sheet across or down: what the Multiple page's grid boxes accept.
constexpr int kMaxFacing = 99;
// Custom and poster scales: what the Print dialog accepts (800 %).
constexpr double kMaxScale = 8.0;
// Upper bound for SetCopies, which clamps the count to 1 through this value.
constexpr int kMaxCopies = 10000;

}  // namespace

// ---- CPrintDocHolder -----------------------------------------------------------------------------------

int CPrintDocHolder::ReadPages() {
  // A count of zero or less becomes 0, and no arrays or cache are made, so the page getters return
  // 0 or -1.
  PageCount = Document->GetPageCount();
  if (PageCount <= 0) {
    PageCount = 0;
    return 0;
  }
  // The sizes start at zero and the paper codes at -1, the same value that ResetPaperCodes
  // restores.
  PageHeights = new float[static_cast<size_t>(PageCount)]();
  PageWidths = new float[static_cast<size_t>(PageCount)]();
  PaperCodes = new int[static_cast<size_t>(PageCount)];
  std::fill_n(PaperCodes, PageCount, -1);
  Document->GetPageSizes(PageCount, PageWidths, PageHeights);
  // Makes one empty cache entry per page. GetPage fills each entry on demand.
  InitPageCache();
  return 1;
}

int CPrintDocHolder::AttachDocument(IQndCore_Document* document) {
  Document = document;
  // A borrowed document is never closed or released by Close.
  Owned = false;
  if (document == nullptr) return 0;
  return ReadPages();
}

int CPrintDocHolder::OpenFile(const CString& path, const CString& password) {
  // An empty path returns 0 and leaves the holder as it was.
  if (path.IsEmpty()) return 0;
  Path = path;
  IQndCore_Document* document = DERIR_NewDocument();
  if (document == nullptr) return 0;
  Document = document;
  Owned = true;
  bool passwordTried = false;
  // Loads the file. If the file asks for a password, the password is set once and the load is
  // retried; a second password request or any other error ends in the failure path below.
  while (true) {
    int result = document->Load(path, 0);
    if (result == QNDCORE_LOAD_OK) break;
    if (result == QNDCORE_LOAD_PASSWORD && !passwordTried) {
      // The length of -1 makes n count the terminating null, which the string holds. If n is 0,
      // the second call only queries a size, so the buffer stays one null and an empty password is
      // set.
      int n = ::WideCharToMultiByte(CP_UTF8, 0, password, -1, nullptr, 0, nullptr, nullptr);
      std::string utf8(static_cast<size_t>(n > 0 ? n : 1), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, password, -1, &utf8[0], n, nullptr, nullptr);
      document->SetPassword(utf8.c_str());
      passwordTried = true;
      continue;
    }
    // A file that did not open leaves no document behind: the session then has none to print.
    Close();
    // Close empties Path, so it is set again and the failed path can still be read.
    Path = path;
    return 0;
  }
  return ReadPages();
}

void CPrintDocHolder::Close() {
  // Cached pages are released before their document is closed and released.
  ClearPageCache();
  delete[] PageHeights;
  delete[] PageWidths;
  delete[] PaperCodes;
  PageHeights = PageWidths = nullptr;
  PaperCodes = nullptr;
  if (Owned && Document != nullptr) {
    Document->Close(0);
    DERIR_ReleaseDocument(Document);
  }
  Document = nullptr;
  Owned = false;
  Path.Empty();
  PageCount = 0;
}

void CPrintDocHolder::InitPageCache() {
  ClearPageCache();
  // The requested bucket count is always odd: 4 pages ask for 5 buckets, and 5 pages ask for 5.
  size_t buckets = static_cast<size_t>(PageCount) + (PageCount % 2 == 0 ? 1 : 0);
  PageCache.rehash(buckets);
  for (int i = 0; i < PageCount; ++i) PageCache[i] = new CachedPrintPage;
}

void CPrintDocHolder::ClearPageCache() {
  for (auto& entry : PageCache) {
    if (entry.second->Page != nullptr) entry.second->Page->Release();
    delete entry.second;
  }
  PageCache.clear();
}

// Fetches the page and parses it only once. If Parse throws, the fetched page stays in the entry
// with Parsed still 0, so the next call tries to parse it again.
IQndCore_Page* CPrintDocHolder::GetPage(int index) {
  auto it = PageCache.find(index);
  if (it == PageCache.end() || Document == nullptr) return nullptr;
  CachedPrintPage* entry = it->second;
  try {
    if (entry->Page == nullptr) entry->Page = Document->GetPage(index);
    if (entry->Page != nullptr && !entry->Parsed) {
      entry->Page->Parse();
      entry->Parsed = 1;
    }
  } catch (...) {
    return nullptr;
  }
  return entry->Page;
}

// The entry is removed, not emptied, so later GetPage calls for this index return null until
// InitPageCache runs again.
void CPrintDocHolder::ReleasePage(int index) {
  auto it = PageCache.find(index);
  if (it == PageCache.end()) return;
  if (it->second->Page != nullptr) it->second->Page->Release();
  delete it->second;
  PageCache.erase(it);
}

float CPrintDocHolder::GetPageHeight(int index) const {
  return index >= 0 && index < PageCount && PageHeights ? PageHeights[index] : 0;
}

float CPrintDocHolder::GetPageWidth(int index) const {
  return index >= 0 && index < PageCount && PageWidths ? PageWidths[index] : 0;
}

int CPrintDocHolder::GetPageRotation(int index) const {
  if (Document == nullptr) return 0;
  // Fetches its own page object and releases it, without touching the cache.
  IQndCore_Page* page = Document->GetPage(index);
  if (page == nullptr) return 0;
  int rotation = page->GetRotation();
  page->Release();
  return rotation;
}

int CPrintDocHolder::GetPaperCode(int index) const {
  if (PaperCodes == nullptr) return 9;
  // An index outside the document gives -1.
  return index >= 0 && index < PageCount ? PaperCodes[index] : -1;
}

void CPrintDocHolder::SetPaperCode(int index, int code) {
  if (PaperCodes != nullptr && index >= 0 && index < PageCount) PaperCodes[index] = code;
}

void CPrintDocHolder::ResetPaperCodes() {
  if (PaperCodes != nullptr) std::fill_n(PaperCodes, PageCount, -1);
}

int CPrintDocHolder::CanPrint() const {
  // With no document this reports printable; otherwise bit 4 of the core permissions decides.
  if (Document == nullptr) return 1;
  return (Document->GetPermissions() & 4) != 0 ? 1 : 0;
}

// ---- CPrintSession -------------------------------------------------------------------------------------

IQndEdt_PrintSession* CreatePrintSession(IQndEdt_PrintDocument* document, int silent, const wchar_t* path) {
  // Returns null if allocation fails, instead of throwing.
  return new (std::nothrow) CPrintSession(document, silent, path);
}

CPrintSession::CPrintSession(IQndEdt_PrintDocument* document, int silent, const wchar_t* path) {
  // With no path the editor's core document is borrowed; with a path the holder opens and owns its
  // own copy.
  if (path == nullptr || *path == 0) {
    if (document != nullptr) {
      Holder.SetPath(document->GetPathName());
      Holder.AttachDocument(document->GetCoreDocument());
    }
    Settings.FromFile = 0;
  } else {
    Holder.OpenFile(CString(path), CString());
    Settings.FromFile = 1;
  }
  Printers.SetPrintDocument(document);
  // ResetRange clears Document, which is why Document is assigned after it.
  ResetRange();
  Silent = silent;
  AutoStart = 0;
  Document = document;
}

CPrintSession::~CPrintSession() {
  delete Dialog;
  delete DirectJob;
  Settings.ClearPlacements();
  Holder.Close();
}

// Deletes the session, so the session must have been made with new, as CreatePrintSession does.
void CPrintSession::Release() { delete this; }

void CPrintSession::ResetRange() {
  Settings.PageCount = Holder.GetPageCount();
  Settings.PreviewFirst = 0;
  // Callers that keep a document must set Document after this call.
  Document = nullptr;
}

void CPrintSession::Close() {
  Holder.Close();
  Printers.SetPrintDocument(nullptr);
  ResetRange();
}

CString CPrintSession::GetPrinterName() {
  // Tries the printer chosen in the manager, then the document's printer, then the system default.
  CString name = Printers.GetSelectedPrinter();
  if (name.IsEmpty() && Document != nullptr) name = Document->GetPrinterName();
  if (name.IsEmpty()) name = Printers.GetDefaultPrinterName();
  return name;
}

int CPrintSession::Print() {
  // Read afresh on every Print: a printer added since the program started counts. Without one the
  // user is told, instead of the command doing nothing.
  if (!CPrinterManager::HasPrinters()) {
    if (!Silent) {
      HWND owner = Document != nullptr ? Document->GetOwnerWindow() : nullptr;
      AfxShowMessageBox(owner, GetPrintText(IDS_PRINT_NO_PRINTER), GetLangString("Quandor", IDR_MAINFRAME),
                        MB_OK | MB_ICONINFORMATION);
    }
    return -1;
  }
  // When the document is forgotten, or the print comes from a file, the editor document is not
  // used for permission, the owner window or binding.
  if (ForgetDocument || Settings.FromFile) Document = nullptr;
  int permitted = Document != nullptr ? Document->CanPrint() : Holder.CanPrint();
  if (!permitted) return -1;
  if (Holder.GetDocument() == nullptr) return -1;
  // Rebuilding the cache releases pages that an earlier print fetched and parsed.
  Holder.ClearPageCache();
  Holder.InitPageCache();
  // A silent print runs on the caller's thread without dialog; any other goes through the Print
  // dialog, which lives as long as the session.
  if (Silent) {
    if (DirectJob == nullptr) DirectJob = new CDirectPrintJob;
    DirectJob->Bind(&Settings, &Holder, &Printers, Document);
    return DirectJob->Run();
  }
  if (Dialog == nullptr) {
    HWND owner = Document != nullptr ? Document->GetOwnerWindow() : nullptr;
    Dialog = new CPrintDlg(owner != nullptr ? CWnd::FromHandle(owner) : nullptr);
  }
  // Bound again on every Print, because Document may have changed between calls.
  Dialog->Bind(&Settings, &Holder, &Printers, Document);
  Dialog->AutoPrint = AutoStart;
  INT_PTR result = Dialog->DoModal();
  // A document the spooler did not take, or pages that could not be rendered and printed blank:
  // the user hears of it.
  if (result == IDOK && Dialog->SpoolerError != 0) {
    Dialog->ShowSpoolerFailure();
  } else if (result == IDOK && Dialog->FailedPages > 0) {
    CString text;
    text.Format(GetPrintText(IDS_PRINT_PAGES_FAILED), Dialog->FailedPages);
    AfxMessageBox(text, MB_ICONWARNING);
  }
  return static_cast<int>(result);
}

void CPrintSession::SetPageRange(int kind, int from, int to) {
  // Kinds outside 0 to 4 change nothing, not even the preview position.
  if (kind < 0 || kind > 4) return;
  if (kind == 0 || kind == 4) {
    Settings.PageRange = kind;
    for (int i = 0; i < Holder.GetPageCount(); ++i) Settings.AppendPlacement(i)->Selected = 1;
  } else if (kind == 3) {
    // Pages outside the document are left out.
    from = std::max(from, 1);
    to = std::min(to, Holder.GetPageCount());
    Settings.PageRange = 3;
    for (int page = from; page <= to; ++page) Settings.AppendPlacement(page - 1)->Selected = 0;
  } else {
    // Kinds 1 and 2 need the editor document for its current page; without one the call does
    // nothing.
    if (Document == nullptr) return;
    Settings.PageRange = kind;
    Settings.AppendPlacement(Document->GetCurrentPage())->Selected = 1;
  }
  Settings.PreviewSheet = 0;
  Settings.PreviewFirst = 0;
}

void CPrintSession::GetPageRange(int* kind, int* from, int* to) {
  *kind = Settings.PageRange;
  // For kinds above 4, from and to are left as the caller passed them.
  if (Settings.PageRange > 4) return;
  if (Settings.Placements.empty()) {
    *from = *to = 0;
    return;
  }
  switch (Settings.PageRange) {
    case 0:
    case 4:
      *from = Settings.Placements.front()->PageIndex + 1;
      *to = Settings.Placements.back()->PageIndex + 1;
      break;
    case 3:
      *from = *to = 0;
      break;
    default:
      *from = Settings.Placements.front()->PageIndex + 1;
      *to = *from + 1;
      break;
  }
}

void CPrintSession::SetOddEven(int value) {
  Settings.PreviewSheet = 0;
  Settings.PreviewFirst = 0;
  Settings.OddEven = value;
}

void CPrintSession::SetScaling(int type, float scale) {
  // The layout type is set even when the scale below is refused.
  Settings.SetLayoutType(type);
  // A scale of nothing or of no size is refused; a huge one is held at the dialog's largest.
  if (std::isfinite(scale) && scale > 0) Settings.CustomScale = std::min<double>(scale, kMaxScale);
}

void CPrintSession::GetScaling(int* type, float* scale) {
  *type = Settings.PageScaleType;
  *scale = static_cast<float>(Settings.CustomScale);
}

void CPrintSession::Rotate(int command) {
  Settings.RotateCommand = command;
  // The new rotation is stepped from the current one, so repeated calls add up.
  Settings.Rotation = CPrintSettings::StepRotation(Settings.Rotation, command);
}

void CPrintSession::SetPagesPerSheet(int mode, int across, int down) {
  Settings.PagesPerSheetMode = mode;
  // Example: 0 across becomes 1, and 150 becomes 99.
  Settings.HorzFacingCount = std::min(std::max(across, 1), kMaxFacing);
  Settings.VertFacingCount = std::min(std::max(down, 1), kMaxFacing);
}

void CPrintSession::GetPagesPerSheet(int* across, int* down) {
  *across = Settings.HorzFacingCount;
  *down = Settings.VertFacingCount;
}

void CPrintSession::SetCopies(int copies) {
  // The given flag is set even when the count is clamped.
  Settings.CopiesGiven = 1;
  Settings.Copies = std::min(std::max(copies, 1), kMaxCopies);
}

void CPrintSession::SetSheetGap(float gap) {
  // Negative, infinite and NaN gaps are ignored, and the old gap is kept.
  if (std::isfinite(gap) && gap >= 0) Settings.SheetGap = gap;
}

void CPrintSession::SetReversePages(int value) {
  Settings.ReversePages = value;
  Settings.PreviewSheet = 0;
  Settings.PreviewFirst = 0;
}

void CPrintSession::SetCollate(int value) {
  Settings.CollateGiven = 1;
  Settings.Collate = value;
}

void CPrintSession::SetPrintDocument(IQndEdt_PrintDocument* document, int forget) {
  Document = document;
  ForgetDocument = forget;
}

void CPrintSession::SetPageList(const CArray<WORD, WORD>& pages) {
  Settings.PageRange = 3;
  // An empty list still switches the range to a list but keeps the current placements.
  if (pages.IsEmpty()) return;
  Settings.ClearPlacements();
  for (int i = 0; i < pages.GetSize(); ++i) {
    // Pages the document does not have are left out.
    if (pages[i] >= Holder.GetPageCount()) continue;
    PagePlacement* p = Settings.AppendPlacement(pages[i]);
    p->Selected = 1;
    p->Included = 1;
  }
}

void CPrintSession::GetPageList(CArray<WORD, WORD>& pages) {
  // Adds one-based page numbers of included placements to whatever pages already holds.
  for (const PagePlacement* p : Settings.Placements)
    if (p->Included) pages.Add(static_cast<WORD>(p->PageIndex + 1));
}

void CPrintSession::GetPrinterNames(CStringArray& names) {
  // Refreshed so that printers added since the last call are listed. Empty names are dropped.
  Printers.RefreshPrinters();
  CStringArray all;
  Printers.GetPrinterNames(all);
  for (int i = 0; i < all.GetSize(); ++i)
    if (!all[i].IsEmpty()) names.Add(all[i]);
}

void CPrintSession::SetDocument(const wchar_t* path, IQndCore_Document* document, int noOpen) {
  // A given document is borrowed. Otherwise the path is opened unless noOpen is set; with noOpen
  // and no document, nothing changes.
  if (document != nullptr) {
    Holder.Close();
    Holder.SetPath(CString(path));
    Holder.AttachDocument(document);
    ResetRange();
  } else if (!noOpen) {
    Holder.Close();
    if (Holder.OpenFile(CString(path), CString())) ResetRange();
  }
}

void CPrintSession::AddPrinterSettings(const wchar_t* name, const DEVMODEW* mode) {
  // A null mode is ignored.
  if (mode != nullptr) Printers.AddDevModeRecord(CString(name), mode);
}
