// The core's page-design object: settings per kind, the scan, and stamping through page content.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/QndDesignGeometry.h"
#include "design/QndDesignText.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "qndcore/QndCore.h"

class CPDF_Font;

namespace qndcore {

class Document;
class EditFont;
class Page;

namespace design {

constexpr int kKinds = 4;

struct KindSettings {
  int sourceType = QNDCORE_DESIGN_TEXT;
  std::wstring text;
  std::wstring fileName;
  std::string password;
  bool hasPassword = false;
  int sourcePage = 0;
  IQndCore_Font* font = nullptr;
  std::wstring faceName;
  float fontSize = 11;
  int charset = 0;
  int extra = 0;
  int color = 0;
  float scale = 1, rotation = 0, opacity = 1;
  int onTop = 1, unit = QNDCORE_UNIT_POINTS, hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
  int onScreen = 1, onPrint = 1, fixedPrint = 0;
  int first = -1, last = -1, odd = 1, even = 1;
  float left = 72, right = 72, top = 36, bottom = 36;
  std::wstring header[3], footer[3];
};

// Text set in one font: the font's dictionary and how characters become codes.
struct StampFont {
  FX_DWORD fontObj = 0;
  CPDF_Font* font = nullptr;
  EditFont* edit = nullptr;  // an installed face embedded as a subset: codes are its glyphs
  std::set<uint32_t> chars;  // what the font was made for
  int ascent = 800, descent = -200;
  // Codes of the text (bytes) and its advance in thousandths of the text size.
  std::string Encode(const std::wstring& text, int* advance) const;
};

// One stamp on a page: its form, where it goes and how it shows.
struct PlacedStamp {
  const char* subtype = "Watermark";
  FX_DWORD formObj = 0;
  CFX_Matrix formToPage;
};

}  // namespace design

class PageDesign final : public IQndCore_PageDesign {
 public:
  explicit PageDesign(Document* document);

  void AddRef() { ++m_refs; }
  void Release() override;
  IQndCore_Document* GetDocument() override;
  void SetDialogOpen(int open) override;

  int PageHasBackground(int pageIndex, int anyProgram) override { return PageHas(pageIndex, 0, anyProgram); }
  int PageHasWatermark(int pageIndex, int anyProgram) override { return PageHas(pageIndex, 1, anyProgram); }
  int PageHasHeaderFooter(int pageIndex, int anyProgram) override { return PageHas(pageIndex, 2, anyProgram); }
  int PageHasBates(int pageIndex, int anyProgram) override { return PageHas(pageIndex, 3, anyProgram); }
  int ApplyToPage(IQndCore_Page* page, int pageIndex, int kind) override;
  int RemoveFromPage(IQndCore_Page* page, int kind) override;

  void SetSource(int kind, int type, const wchar_t* text, const wchar_t* fileName, const char* password,
                 int pageIndex) override;
  int GetSourceType(int kind) override;
  const wchar_t* GetWatermarkText() override;
  const wchar_t* GetFileName(int kind) override;
  const char* GetFilePassword(int kind) override;
  int GetSourcePageIndex(int kind) override;
  void SetSourcePageIndex(int kind, int pageIndex) override;
  void SetFont(int kind, IQndCore_Font* font, const wchar_t* faceName, float size, int charset, int extra) override;
  IQndCore_Font* GetFont(int kind, float* size, int* charset, int* extra) override;
  const wchar_t* GetFontName(int kind) override;
  void SetColor(int kind, int color) override;
  int GetColor(int kind) override;
  void SetAppearance(int kind, float scale, float rotation, float opacity) override;
  void GetAppearance(int kind, float* scale, float* rotation, float* opacity) override;
  void SetPosition(int kind, int onTop, int unit, int hAlign, float hValue, int vAlign, float vValue) override;
  void GetPosition(int kind, int* onTop, int* unit, int* hAlign, float* hValue, int* vAlign, float* vValue) override;
  void SetVisibility(int kind, int onScreen, int onPrint) override;
  void GetVisibility(int kind, int* onScreen, int* onPrint) override;
  void SetFixedPrint(int kind, int fixed) override;
  int IsFixedPrint(int kind) override;
  void SetPageRange(int kind, int first, int last, int odd, int even) override;
  void GetPageRange(int kind, int* first, int* last, int* odd, int* even) override;
  void SetMargins(int kind, float left, float right, float top, float bottom) override;
  void GetMargins(int kind, float* left, float* right, float* top, float* bottom) override;
  void SetHeaderTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) override;
  void SetFooterTexts(int kind, const wchar_t* left, const wchar_t* center, const wchar_t* right) override;
  const wchar_t* GetHeaderLeftText(int kind) override { return PositionText(kind, 0); }
  const wchar_t* GetHeaderCenterText(int kind) override { return PositionText(kind, 1); }
  const wchar_t* GetHeaderRightText(int kind) override { return PositionText(kind, 2); }
  const wchar_t* GetFooterLeftText(int kind) override { return PositionText(kind, 3); }
  const wchar_t* GetFooterCenterText(int kind) override { return PositionText(kind, 4); }
  const wchar_t* GetFooterRightText(int kind) override { return PositionText(kind, 5); }
  void SetBatesFormat(int digits, int64_t start, const wchar_t* prefix, const wchar_t* suffix) override;
  int GetBatesDigits() override;
  int64_t GetBatesStart() override;
  const wchar_t* GetBatesPrefix() override;
  const wchar_t* GetBatesSuffix() override;
  void SetDate(int year, int month, int day) override;
  void SetDateFormat(int format) override;
  void SetPageNumberFormat(int startPage, int format) override;

  // The document's content was replaced (a load or a close): what was made in it is gone.
  void OnDocumentReset();
  // The document is being freed.
  void Detach();

 private:
  ~PageDesign();

  struct PreviewSnapshot {
    CPDF_Object* contents = nullptr;   // a copy of the entry, or null when the page had none
    CPDF_Object* resources = nullptr;
  };
  // A PDF page or an image made into a form of this document, with its size.
  struct SourceForm {
    std::wstring file;
    std::string password;
    int page = 0;
    FX_DWORD formObj = 0;
    float width = 0, height = 0;
  };
  // The form a watermark or background draws, made once per state of its settings.
  struct KindForm {
    uint64_t generation = ~0ull;
    FX_DWORD formObj = 0;
    float width = 0, height = 0;
    bool fillsPage = false;
  };

  CPDF_Document* CoreDoc() const;
  bool ValidKind(int kind) const { return kind >= 0 && kind < design::kKinds; }
  void Changed(int kind) { ++m_generation[kind]; }
  const wchar_t* PositionText(int kind, int position);
  int PageHas(int pageIndex, int kind, int anyProgram);
  // Settings complete enough to stamp.
  bool Complete(int kind);
  // The stamps of the kind for one page; empty when nothing would show.
  std::vector<design::PlacedStamp> MakeStamps(int kind, int pageIndex, const design::ShownPage& shown);
  const KindForm* FormOfKind(int kind);
  // The first page of a PDF source, or an image, as a form; null when it cannot be read.
  const SourceForm* SourceFormOf(const design::KindSettings& s);
  FX_DWORD TextForm(int kind, const std::vector<std::wstring>& lines, int align, float* width, float* height);
  FX_DWORD HeaderFooterForm(int kind, const std::wstring texts[3], bool header, const design::ShownPage& shown);
  design::StampFont* FontFor(int kind, const std::set<uint32_t>& chars);
  FX_DWORD ExtGStateFor(float opacity);
  FX_DWORD OptionalContentFor(int kind);
  // The characters of every page's expanded header and footer texts over the kind's range.
  std::set<uint32_t> CharsOfRange(int kind);
  design::PageFacts FactsOf(int kind, int pageIndex);
  // Keeps the page's content as it is for the end of a dialog's preview (first change only).
  void KeepForPreview(CPDF_Dictionary* pageDict);
  void RestorePreviewPages();
  FX_DWORD AddStream(const std::string& data, CPDF_Dictionary* dict);

  std::atomic<int> m_refs{1};
  Document* m_document;
  design::KindSettings m_kinds[design::kKinds];
  uint64_t m_generation[design::kKinds] = {0, 0, 0, 0};
  int m_batesDigits = 6;
  int64_t m_batesStart = 1;
  std::wstring m_batesPrefix, m_batesSuffix;
  int m_year = 2000, m_month = 1, m_day = 1;
  int m_dateFormat = 0;
  int m_pageNumberFormat = 0;
  int m_startPage = 0;
  bool m_dialogOpen = false;
  std::map<CPDF_Dictionary*, PreviewSnapshot> m_preview;
  // What was made in the document, reused while it fits.
  std::vector<SourceForm> m_sources;
  KindForm m_kindForms[design::kKinds];
  struct FontCache {
    uint64_t generation = ~0ull;
    std::unique_ptr<design::StampFont> font;
  } m_fonts[design::kKinds];
  std::map<int, FX_DWORD> m_extGStates;       // by opacity in thousandths
  std::map<int, FX_DWORD> m_optionalContent;  // by on-screen * 2 + on-print
  FX_DWORD m_wrapperQ = 0;                    // the shared "q" stream put before a page's content
};

}  // namespace qndcore
