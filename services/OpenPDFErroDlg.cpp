/*
 * Shows the dialog IDD_OPEN_ERROR with the main frame's icon, the program's UI font and translated
 * texts, and answers the colour messages of the dialog, its statics and its buttons with a white
 * brush.
 */
#include "services/OpenPDFErroDlg.h"

#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "ui/UIFont.h"
#include "resources/resource.h"

BEGIN_MESSAGE_MAP(CQndEdt_OpenPDFErroDlg, CDialogEx)
  ON_MESSAGE(WM_CTLCOLORDLG, &CQndEdt_OpenPDFErroDlg::OnCtlColor)
  ON_MESSAGE(WM_CTLCOLORSTATIC, &CQndEdt_OpenPDFErroDlg::OnCtlColor)
  ON_MESSAGE(WM_CTLCOLORBTN, &CQndEdt_OpenPDFErroDlg::OnCtlColor)
END_MESSAGE_MAP()

CQndEdt_OpenPDFErroDlg::CQndEdt_OpenPDFErroDlg(CWnd* pParent) : CDialogEx(IDD_OPEN_ERROR, pParent) {}
CQndEdt_OpenPDFErroDlg::~CQndEdt_OpenPDFErroDlg() = default;

BOOL CQndEdt_OpenPDFErroDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // If the icon cannot be loaded, no WM_SETICON is sent and the window keeps its class icon.
  HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME));
  if (icon != nullptr) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_OPEN_ERROR);
  return TRUE;
}

// The stock white brush is handed out for each of the three colour messages; stock objects are
// never deleted, so nothing is created per message.
LRESULT CQndEdt_OpenPDFErroDlg::OnCtlColor(WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}
