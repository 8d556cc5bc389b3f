/*
 * Builds the language dialog from a fixed table of keys and string ids. OnInitDialog creates a
 * checkbox list over the group box and fills one row per table entry, each row tagged with its
 * table index. OnOK turns the checked rows back into table keys. GetOcrLanguageTable hands the
 * same table and its count to other code.
 */
#include "ui/SelectLanDlg.h"

#include "app/LanguageService.h"
#include "ui/UIFont.h"
#include "resources/resource.h"
#include "ui/SharedHandlers.h"

IMPLEMENT_DYNCREATE(CSelectLanDlg, CDialogEx)

BEGIN_MESSAGE_MAP(CSelectLanDlg, CDialogEx)
  ON_COMMAND(IDOK, &CSelectLanDlg::OnOK)
  ON_WM_CTLCOLOR_WHITE()
END_MESSAGE_MAP()

namespace {
const OcrLanguage kLanguages[] = {
    {L"ChinesePRC", 33986},   {L"ChineseTaiwan", 33987}, {L"English", 33991},
    {L"French", 33995},       {L"German", 33996},        {L"Italian", 34000},
    {L"Japanese", 34001},     {L"PortugueseStandard", 34007}, {L"Spanish", 34011},
    {L"Czech", 33988},        {L"Danish", 33989},        {L"Dutch", 33990},
    {L"Estonian", 33992},     {L"Faeroese", 33993},      {L"Finnish", 33994},
    {L"Hebrew", 33997},       {L"Hungarian", 33998},     {L"Icelandic", 33999},
    {L"Korean", 34002},       {L"Latvian", 34003},       {L"Lithuanian", 34004},
    {L"Norwegian", 34005},    {L"Polish", 34006},        {L"Romanian", 34008},
    {L"Russian", 34009},      {L"Slovak", 34010},        {L"Swedish", 34012},
    {L"Thai", 34013},         {L"Turkish", 34014},
};
// The count follows from the array size, so adding or removing an entry needs no other change
// here.
const int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));
}  // namespace

const OcrLanguage* GetOcrLanguageTable(int* count) {
  // A null count is allowed; only the table pointer is returned then.
  if (count != nullptr) *count = kLanguageCount;
  return kLanguages;
}

CSelectLanDlg::CSelectLanDlg(CWnd* pParent) : CDialogEx(IDD_SELECT_LANGUAGE, pParent) {}
CSelectLanDlg::~CSelectLanDlg() = default;

BOOL CSelectLanDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_SELECT_LANGUAGE);
  CRect rc;
  GetDlgItem(IDC_SELECT_LANGUAGE_GROUP)->GetWindowRect(&rc);
  ScreenToClient(&rc);
  // The list takes the group box's rectangle in dialog client coordinates, so the dialog resource
  // decides where it sits and how big it is.
  m_list.Create(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT | LVS_NOCOLUMNHEADER, rc, this, 0);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  CRect client;
  m_list.GetClientRect(&client);
  // The single, headerless column is 40 pixels narrower than the client area.
  m_list.InsertColumn(0, L"", LVCFMT_LEFT, client.Width() - 40);
  for (int i = 0; i < kLanguageCount; ++i) {
    // Each row shows the translated name from the entry's text id, while the key stays in the
    // table.
    m_list.InsertItem(i, GetLangString("Quandor", kLanguages[i].textId));
    // The table index is stored as item data, so OnOK maps each row to its key through the data,
    // not through the row's position.
    m_list.SetItemData(i, static_cast<DWORD_PTR>(i));
  }
  m_list.ShowWindow(SW_SHOW);
  return TRUE;
}

void CSelectLanDlg::OnOK() {
  m_languages.Empty();
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    // Unchecked rows are skipped. With English and German checked, the result is
    // "English,German,".
    if (!ListView_GetCheckState(m_list.m_hWnd, i)) continue;
    DWORD_PTR row = m_list.GetItemData(i);
    // Item data outside the table is ignored instead of being used as an index.
    if (row < static_cast<DWORD_PTR>(kLanguageCount)) {
      m_languages += kLanguages[row].key;
      m_languages += L',';
    }
  }
  CDialogEx::OnOK();
}
