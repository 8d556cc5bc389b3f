/*
 * Asks, before a page-design dialog opens, whether content of its kind already in the document
 * should be updated or new content added, and also runs the colour picker for the page-design
 * dialogs. AskAboutExistingContent scans the document's pages under a progress window and shows
 * CWatermarkExistDlg only when something is found and the caller is not already replacing. The
 * dialog picks its caption and message by matching m_strKind, which the caller sets before
 * DoModal, against the translated kind names.
 */
#include "pages/WatermarkExistDlg.h"

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "ui/ColorButton.h"
#include "ui/ColorPickerDlg.h"
#include "ui/ProgressWnd.h"

BEGIN_MESSAGE_MAP(CWatermarkExistDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWatermarkExistDlg::CWatermarkExistDlg(CWnd* pParent) : CDialogEx(IDD_WATERMARK_EXIST, pParent) {}
CWatermarkExistDlg::~CWatermarkExistDlg() = default;

// A stock brush paints every control's background white; stock objects are never deleted by their
// user.
HBRUSH CWatermarkExistDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

BOOL CWatermarkExistDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_WATERMARK_EXIST);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMEXIST_ICON, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);
  // Each kind's translated name is compared with m_strKind, ignoring case; the first match gives
  // the caption and message, and with no match both stay empty.
  struct Kind {
    UINT kind, text;
  } const kinds[] = {{IDS_KIND_BACKGROUND, IDS_EXIST_BACKGROUND},
                     {IDS_KIND_HEADER_FOOTER, IDS_EXIST_HEADER_FOOTER},
                     {IDS_KIND_WATERMARK, IDS_EXIST_WATERMARK}};
  CString caption, text;
  for (const Kind& k : kinds) {
    CString name = GetLangString("Quandor", k.kind);
    if (m_strKind.CompareNoCase(name) == 0) {
      caption = name;
      text = GetLangString("Quandor", k.text);
      break;
    }
  }
  ::SetWindowTextW(m_hWnd, caption);
  ::SetDlgItemTextW(m_hWnd, IDC_WMEXIST_TEXT, text);
  CString note;
  // The translated note is the format string, with m_strKind as its %s argument.
  note.Format(GetLangString("Quandor", IDS_EXIST_NOTE), static_cast<LPCWSTR>(m_strKind));
  ::SetDlgItemTextW(m_hWnd, IDC_WMEXIST_NOTE, note);
  return TRUE;
}

// kind 0 checks backgrounds, 1 watermarks and any other value headers and footers, and the scan
// runs even when replace is set. Returns replace unchanged when it is non-zero or no page has
// content, otherwise 1 for IDOK and 0 for anything else. E.g. replace 0 and a watermark on the
// fourth of ten pages: the scan stops at index 3 and the question is asked.
int AskAboutExistingContent(IQndCore_PageDesign* pDesign, int kind, UINT findingText, UINT kindText, int replace) {
  bool found = false;
  if (IQndCore_Document* doc = pDesign->GetDocument()) {
    CString text = GetLangString("Quandor", findingText);
    CProgressWnd progress(CWnd::FromHandle(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr), text, 0, 1, 1);
    progress.SetText(L"%s", static_cast<LPCWSTR>(text));
    int count = doc->GetPageCount();
    progress.SetRange(0, count, 1);
    progress.BeginModal(L"Progress", 0);
    for (int i = 0; i < count; ++i) {
      progress.SetPos(i);
      progress.PumpMessages(1);
      // Cancelling ends the scan with what was found so far; if nothing was, no question is asked.
      if (progress.IsCancelled()) break;
      int has = kind == 0   ? pDesign->PageHasBackground(i, 1)
                : kind == 1 ? pDesign->PageHasWatermark(i, 1)
                            : pDesign->PageHasHeaderFooter(i, 1);
      if (has) {
        found = true;
        break;
      }
    }
    progress.DestroyWindow();
  }
  if (replace || !found) return replace;
  CWatermarkExistDlg ask;
  ask.m_strKind = GetLangString("Quandor", kindText);
  return ask.DoModal() == IDOK ? 1 : 0;
}

// The picker opens at the button's screen rectangle starting from colour 0; *color and the button
// change only after OK, and false leaves *color untouched.
bool PickPageDesignColor(CWnd* pOwner, CColorButton& button, COLORREF* color) {
  RECT anchor;
  button.GetWindowRect(&anchor);
  CColorPickerDlg picker(pOwner, &anchor, 0);
  picker.m_color = 0;
  picker.m_pNotifyWnd = pOwner;
  if (picker.DoModal() != IDOK) return false;
  *color = picker.m_color;
  button.SetColor(picker.m_color);
  return true;
}
