// The watermark dialog's presets: saving the settings as a "Watermark" element, reading one back
// into the controls (each control's handler then writes its value into the core), deleting.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "pages/PageDesignPresets.h"
#include "pages/PageDesignUnits.h"
#include "pages/WatermarkDlg.h"
#include "pages/WatermarkPositionDlg.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// Word handed to BeginSavePreset for this dialog's presets; the element's own name is a separate
// literal in MakeWatermarkPreset.
const wchar_t kWord[] = L"Watermark";

// The value is parsed from the box's current text, so what is typed is what gets saved.
float BoxNumber(CNumberEdit& box) {
  CString text;
  box.GetWindowText(text);
  return static_cast<float>(CNumberEdit::ParseDecimal(text));
}

}  // namespace

// BeginSavePreset picks the file and an empty path ends the save; MakeWatermarkPreset builds the
// element and WritePresetFile writes it, after which this method releases it.
void CwatermarksettinDlg::OnSavePreset() {
  CComboBox* list = static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS));
  CString path = BeginSavePreset(this, list, GetDlgItem(IDC_WM_DELETE_PRESET), kWord);
  if (path.IsEmpty()) return;
  IQndCore_XmlElement* element = MakeWatermarkPreset();
  if (element == nullptr) return;
  WritePresetFile(path, element);
  element->Release();
}

// Builds a new element from the controls and design slot 1 of the core; the caller owns it and
// must Release it, and nullptr comes back only when it can't be created. Source-specific
// attributes are written only for their source, so a text preset has no FileName and a file preset
// no Text or font.
IQndCore_XmlElement* CwatermarksettinDlg::MakeWatermarkPreset() {
  IQndCore_XmlElement* e = DERIR_NewXmlElement("Watermark", "Watermark");
  if (e == nullptr) return nullptr;
  bool text = IsChecked(IDC_WM_TEXT_SOURCE);
  // A text source is saved as type 0; any other source keeps the core's own type, which
  // ReadWatermarkPreset checks against the three known types.
  int type = text ? 0 : m_pDesign->GetSourceType(1);
  e->SetAttrInt("Type", type);
  e->SetAttrFloat("AbsoluteScale", BoxNumber(m_absoluteScaleBox));
  if (text) {
    CString words;
    GetDlgItem(IDC_WM_TEXT)->GetWindowText(words);
    e->SetAttrString("Text", words);
    // Font name and size are written only when a font is selected and the size is positive; a
    // missing size loads as 16.
    if (const LOGFONTW* record = SelectedFontRecord()) e->SetAttrString("FontName", record->lfFaceName);
    int size = SelectedFontSize();
    if (size > 0) e->SetAttrInt("FontSize", size);
    e->SetAttrInt("clrText", static_cast<int>(m_colorButton.m_color));
  } else {
    // Only a PDF source adds a password and page index; an image saves just its file name.
    if (const wchar_t* file = m_pDesign->GetFileName(1)) e->SetAttrString("FileName", file);
    if (type == QNDCORE_DESIGN_PDF) {
      // The source's password is never written in the clear: protected for this user, or left
      // out (the dialog asks for it when the preset is loaded).
      if (const char* password = m_pDesign->GetFilePassword(1)) {
        CString kept = ProtectForPreset(password);
        if (!kept.IsEmpty()) e->SetAttrString("Password", kept);
      }
      e->SetAttrInt("PageIndex", m_pDesign->GetSourcePageIndex(1));
    }
  }
  e->SetAttrFloat("Rotation", BoxNumber(m_rotationBox));
  e->SetAttrFloat("Opacity", BoxNumber(m_opacityBox));
  e->SetAttrFloat("RelativeScale", BoxNumber(m_relativeScaleBox));
  // Saved as a float 1 or 0; the loader reads it as a flag defaulting to 1, so a preset without it
  // loads with relative scale on.
  e->SetAttrFloat("IsRelativeSacle", IsChecked(IDC_WM_RELATIVE_CHECK) ? 1.0f : 0.0f);
  e->SetAttrInt("OnTop", IsChecked(IDC_WM_ON_TOP) ? 1 : 0);
  // These values are saved if GetVisibility leaves an output unset, and 1 is also what the loader
  // assumes when OnScreen or OnPrint is missing.
  int onScreen = 1, onPrint = 1;
  m_pDesign->GetVisibility(1, &onScreen, &onPrint);
  e->SetAttrInt("OnPrint", onPrint);
  e->SetAttrInt("OnScreen", onScreen);
  e->SetAttrInt("FixedPrint", m_pDesign->IsFixedPrint(1));
  // Starting values match the loader's defaults (unit 5, both alignments 1); the onTop read here
  // is not saved, since OnTop comes from the check box above.
  int onTop = 1, unit = 5, hAlign = 1, vAlign = 1;
  float hValue = 0, vValue = 0;
  m_pDesign->GetPosition(1, &onTop, &unit, &hAlign, &hValue, &vAlign, &vValue);
  e->SetAttrInt("Unit", unit);
  e->SetAttrInt("HorizAlign", hAlign);
  e->SetAttrFloat("HorizValue", hValue);
  e->SetAttrInt("VertAlign", vAlign);
  e->SetAttrFloat("VertValue", vValue);
  // -1 for first and last and 1 for odd and even are also the loader's defaults, so an unset range
  // loads back unchanged.
  int first = -1, last = -1, odd = 1, even = 1;
  m_pDesign->GetPageRange(1, &first, &last, &odd, &even);
  e->SetAttrInt("Even", even);
  e->SetAttrInt("Odd", odd);
  e->SetAttrInt("Start", first);
  e->SetAttrInt("End", last);
  return e;
}

void CwatermarksettinDlg::OnDeletePreset() {
  DeleteSelectedPreset(this, static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS)), GetDlgItem(IDC_WM_DELETE_PRESET));
}

// Ignored while m_bInitialized is false; otherwise the selected entry is read, applied and
// released.
void CwatermarksettinDlg::OnPresetSelected() {
  if (!m_bInitialized) return;
  IQndCore_XmlElement* element =
      ReadSelectedPreset(static_cast<CComboBox*>(GetDlgItem(IDC_WM_PRESETS)), GetDlgItem(IDC_WM_DELETE_PRESET));
  if (element == nullptr) return;
  ReadWatermarkPreset(element);
  element->Release();
}

// Sets the controls and writes each value into design slot 1, then rebuilds the preview. A file
// source whose file no longer exists is not applied and a message says so, but the common settings
// after the branch still are. Each number read is clamped to the range its control accepts.
void CwatermarksettinDlg::ReadWatermarkPreset(IQndCore_XmlElement* e) {
  int type = PresetInt(e, "Type", 0);
  if (type != QNDCORE_DESIGN_TEXT && type != QNDCORE_DESIGN_PDF && type != QNDCORE_DESIGN_IMAGE) type = 0;
  IQndCore_Document* doc = m_pDesign->GetDocument();
  if (type == QNDCORE_DESIGN_TEXT) {
    CString text = PresetText(e, "Text");
    ::SetDlgItemTextW(m_hWnd, IDC_WM_TEXT, text);
    SetChecked(IDC_WM_TEXT_SOURCE, true);
    m_pDesign->SetSource(1, QNDCORE_DESIGN_TEXT, text, nullptr, nullptr, 0);
    // Only the low three bytes, the red, green and blue of a COLORREF, are kept, so higher bits in
    // the stored int are dropped.
    COLORREF color = static_cast<COLORREF>(PresetInt(e, "clrText", 0)) & 0xFFFFFF;
    m_colorButton.SetColor(color);
    CString face = PresetText(e, "FontName");
    IQndCore_Font* font = nullptr;
    int charset = 0;
    IQndEdt_AppServices* hub = QndGetAppServices();
    IQndEdt_FontManager* fonts = hub ? hub->GetFontManager() : nullptr;
    // Looks for the saved face name in the font manager's list, ignoring case; a match selects the
    // combo item whose item data is that list index and has the document load the font. With no
    // match, no services or an empty name, font stays null and charset 0, yet the name still goes
    // to SetFont.
    for (int i = 0; fonts && i < fonts->GetFontCount() && !face.IsEmpty(); ++i) {
      const LOGFONTW* record = fonts->GetFontAt(i);
      if (record == nullptr || face.CompareNoCase(record->lfFaceName) != 0) continue;
      for (int item = 0; item < m_fontList.GetCount(); ++item)
        if (static_cast<int>(m_fontList.GetItemData(item)) == i) m_fontList.SetCurSel(item);
      font = doc ? doc->LoadFont(record, 0, 0) : nullptr;
      charset = record->lfCharSet;
      break;
    }
    // A missing size gives 16; a stored 5000 becomes 1296.
    int size = std::clamp(PresetInt(e, "FontSize", 16), 1, 1296);
    wchar_t sizeText[16];
    swprintf(sizeText, 16, L"%d", size);
    // The size combo changes selection only when this exact text is one of its items; an unlisted
    // size such as 17 still reaches the core through SetFont.
    LRESULT item = ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(sizeText));
    if (item != CB_ERR) ::SendDlgItemMessageW(m_hWnd, IDC_WM_FONT_SIZE, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    m_pDesign->SetFont(1, font, face, static_cast<float>(size), charset, 0);
    m_pDesign->SetColor(1, static_cast<int>(color));
    EnablePageNumber(false);
    ShowSourceControls(false);
  } else {
    CString file = PresetText(e, "FileName");
    // The file must exist on disk before any source is set.
    if (!file.IsEmpty() && ::GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) {
      ::SetDlgItemTextW(m_hWnd, IDC_WM_FILE_PATH, file);
      CStringA password;
      int page = 0;
      if (type == QNDCORE_DESIGN_PDF) {
        password = UnprotectFromPreset(PresetText(e, "Password"));
        // E.g. PageIndex 7 with a 3-page file: page becomes 2 and the box shows 3, since the box
        // is one-based while the core takes the zero-based index.
        page = std::max(PresetInt(e, "PageIndex", 0), 0);
        // The file's password is asked for again when the preset brought none that opens it.
        int count = OpenPdfSource(file, &password);
        // A count of 0 or less leaves m_nSourcePageCount and the stored page unchanged.
        if (count > 0) {
          m_nSourcePageCount = count;
          page = std::min(page, count - 1);
        }
        ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, static_cast<UINT>(page + 1), FALSE);
      } else {
        ::SetDlgItemInt(m_hWnd, IDC_WM_PAGE_NUMBER, 1, FALSE);
      }
      // An empty password goes to the core as nullptr.
      m_pDesign->SetSource(1, type, nullptr, file, password.IsEmpty() ? nullptr : password.GetString(), page);
      m_absoluteScaleBox.SetValue(std::clamp(PresetFloat(e, "AbsoluteScale", 100), 0.0f, 100.0f));
      ShowSourceControls(true);
      EnablePageNumber(type == QNDCORE_DESIGN_PDF);
    } else {
      AfxShowMessageBox(m_hWnd, GetLangString("Quandor", IDS_SOURCE_MISSING), GetLangString("Quandor", IDR_MAINFRAME),
                        MB_OK | MB_ICONINFORMATION);
    }
  }
  m_rotationBox.SetValue(std::clamp(PresetFloat(e, "Rotation", 0), -100000.0f, 100000.0f));
  m_opacityBox.SetValue(std::clamp(PresetFloat(e, "Opacity", 100), 0.0f, 100.0f));
  m_relativeScaleBox.SetValue(std::clamp(PresetFloat(e, "RelativeScale", 50), 1.0f, 100.0f));
  bool relative = PresetFlag(e, "IsRelativeSacle", 1) != 0;
  SetChecked(IDC_WM_RELATIVE_CHECK, relative);
  EnableItem(IDC_WM_RELATIVE_SCALE, relative);
  EnableItem(IDC_WM_ABS_SCALE, !relative);
  // Any non-zero OnTop counts as 1; both radio buttons are set so exactly one is checked.
  int onTop = PresetInt(e, "OnTop", 1) ? 1 : 0;
  SetChecked(IDC_WM_ON_TOP, onTop != 0);
  SetChecked(IDC_WM_BEHIND, onTop == 0);
  // Fixed printing disables the on-top and behind choices and forces the watermark on top, so
  // SetPosition below gets onTop 1 whatever the preset said.
  int fixed = PresetFlag(e, "FixedPrint", 0) ? 1 : 0;
  EnableItem(IDC_WM_BEHIND, !fixed);
  EnableItem(IDC_WM_ON_TOP, !fixed);
  if (fixed) {
    onTop = 1;
    OnOnTopOfPage();
  }
  m_pDesign->SetFixedPrint(1, fixed);
  m_pDesign->SetVisibility(1, PresetFlag(e, "OnScreen", 1), PresetFlag(e, "OnPrint", 1));
  // Unit 0 to 5 and alignments 0 to 2 index the position panel's lists, where the defaults 5 and 1
  // are points and centre.
  int unit = std::clamp(PresetInt(e, "Unit", 5), 0, 5);
  int hAlign = std::clamp(PresetInt(e, "HorizAlign", 1), 0, 2), vAlign = std::clamp(PresetInt(e, "VertAlign", 1), 0, 2);
  float hValue = PresetFloat(e, "HorizValue", 0), vValue = PresetFloat(e, "VertValue", 0);
  // The core gets the stored values unchanged; only the panel's copies pass through
  // PointsToPositionUnit with UnitFactor to show in the chosen unit.
  float factor = UnitFactor();
  m_pPositionDlg->SetValues(PointsToPositionUnit(hValue, factor, unit), PointsToPositionUnit(vValue, factor, unit), unit);
  m_pPositionDlg->SetAlignments(hAlign, vAlign);
  m_pDesign->SetPosition(1, onTop, unit, hAlign, hValue, vAlign, vValue);
  m_pDesign->SetPageRange(1, PresetInt(e, "Start", -1), PresetInt(e, "End", -1), PresetInt(e, "Odd", 1), PresetInt(e, "Even", 1));
  // The preview is rebuilt only after every setting has reached the core.
  RebuildPreview();
  if (type == QNDCORE_DESIGN_TEXT) OnTextSource();
}
