/*
 * Sets up the question asked when the document already carries page-design content of a kind: the
 * UI font, translated controls and the system information icon, then a caption and message picked
 * by the kind text the caller put in m_strKind. Every control is painted on the stock white brush.
 */
#include "design/WatermarkExistDlg.h"

#include "app/LanguageService.h"
#include "classlib/MessageMap.h"
#include "pages/UIFont.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CWatermarkExistDlg, CDialogEx)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CWatermarkExistDlg::CWatermarkExistDlg(CWnd* pParent) : CDialogEx(IDD_WATERMARK_EXIST, pParent) {}
CWatermarkExistDlg::~CWatermarkExistDlg() = default;

HBRUSH CWatermarkExistDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)); }

BOOL CWatermarkExistDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_WATERMARK_EXIST);
  ::SendDlgItemMessageW(m_hWnd, IDC_WMEXIST_ICON, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_INFORMATION)), 0);
  struct Kind {
    UINT kind, text;
  } const kinds[] = {{IDS_KIND_BACKGROUND, IDS_EXIST_BACKGROUND},
                     {IDS_KIND_HEADER_FOOTER, IDS_EXIST_HEADER_FOOTER},
                     {IDS_KIND_WATERMARK, IDS_EXIST_WATERMARK}};
  CString caption, text;
  for (const Kind& k : kinds) {
    CString name = GetLangString("Quandor", k.kind);
    // The match ignores case but compares with the translated kind names, so m_strKind must be in
    // the current language; with no match the caption and message stay empty.
    if (m_strKind.CompareNoCase(name) == 0) {
      caption = name;
      text = GetLangString("Quandor", k.text);
      break;
    }
  }
  ::SetWindowTextW(m_hWnd, caption);
  ::SetDlgItemTextW(m_hWnd, IDC_WMEXIST_TEXT, text);
  // The note shows the kind text as the caller gave it, whether or not it matched.
  CString note;
  note.Format(GetLangString("Quandor", IDS_EXIST_NOTE), static_cast<LPCWSTR>(m_strKind));
  ::SetDlgItemTextW(m_hWnd, IDC_WMEXIST_NOTE, note);
  return TRUE;
}
