/*
 * Runs a modal dialog, built from an in-memory template, that lists the MDI client's child windows
 * by title. Each row carries its window handle as item data, and the buttons are enabled by how
 * many rows are selected. Activate and a double click end the dialog and activate the single
 * chosen window. Save sends ID_FILE_SAVE to each chosen window, and Close Window(s) sends WM_CLOSE
 * to each one and then rebuilds the list.
 */
#include "classlib/CMFCWindowsManagerDialog.h"

#include "classlib/CDialogTemplate.h"
#include "classlib/CMDIFrameWnd.h"
#include "classlib/ClasslibDefs.h"
#include "classlib/MessageMap.h"

IMPLEMENT_DYNAMIC(CMFCWindowsManagerDialog, CDialog)

BEGIN_MESSAGE_MAP(CMFCWindowsManagerDialog, CDialog)
  ON_BN_CLICKED(CMFCWindowsManagerDialog::kActivate, &CMFCWindowsManagerDialog::OnActivate)
  ON_BN_CLICKED(CMFCWindowsManagerDialog::kSave, &CMFCWindowsManagerDialog::OnSave)
  ON_BN_CLICKED(CMFCWindowsManagerDialog::kCloseWindows, &CMFCWindowsManagerDialog::OnCloseWindows)
  ON_CONTROL(LBN_SELCHANGE, CMFCWindowsManagerDialog::kWindows, &CMFCWindowsManagerDialog::OnSelectionChanged)
  ON_CONTROL(LBN_DBLCLK, CMFCWindowsManagerDialog::kWindows, &CMFCWindowsManagerDialog::OnDoubleClick)
END_MESSAGE_MAP()

CMFCWindowsManagerDialog::CMFCWindowsManagerDialog(CMDIFrameWnd* pMDIFrame) : m_pFrame(pMDIFrame) {
  // The frame becomes the parent window, the same window later passed to InitModalIndirect.
  m_pParentWnd = pMDIFrame;
}

CMFCWindowsManagerDialog::~CMFCWindowsManagerDialog() = default;

INT_PTR CMFCWindowsManagerDialog::DoModal() {
  const short W = 300, H = 170;
  // The template is held in a member so that the buffer t.Get() hands to InitModalIndirect stays
  // alive while CDialog::DoModal runs.
  m_template = std::make_unique<CDialogTemplate>(L"Windows", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, W, H);
  CDialogTemplate& t = *m_template;
  t.AddControl(L"Static", L"Select window:", 1100, 0, 7, 7, 200, 9);
  // LBS_EXTENDEDSEL allows several rows to be selected with Shift and Ctrl. LBS_NOTIFY is needed
  // for LBN_SELCHANGE and LBN_DBLCLK to reach the message map.
  t.AddControl(L"ListBox", L"", kWindows, LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 210,
               145);
  t.AddControl(L"Button", L"Activate", kActivate, BS_DEFPUSHBUTTON | WS_TABSTOP, 224, 18, 68, 14);
  t.AddControl(L"Button", L"Save", kSave, WS_TABSTOP, 224, 36, 68, 14);
  t.AddControl(L"Button", L"Close Window(s)", kCloseWindows, WS_TABSTOP, 224, 54, 68, 14);
  t.AddControl(L"Button", L"Close", IDCANCEL, WS_TABSTOP, 224, 149, 68, 14);
  InitModalIndirect(t.Get(), m_pFrame);
  return CDialog::DoModal();
}

BOOL CMFCWindowsManagerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  FillList();
  return TRUE;
}

void CMFCWindowsManagerDialog::FillList() {
  HWND list = ::GetDlgItem(m_hWnd, kWindows);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  // With no frame or no MDI client the list stays empty, and the OnSelectionChanged call below
  // then disables all three action buttons.
  HWND client = m_pFrame != nullptr ? m_pFrame->m_hWndMDIClient : nullptr;
  HWND active = client != nullptr ? reinterpret_cast<HWND>(::SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  for (HWND child = client != nullptr ? ::GetWindow(client, GW_CHILD) : nullptr; child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetWindow(child, GW_OWNER) != nullptr) continue;  // an icon title, no document window
    // The buffer starts zeroed, so a window whose text cannot be read gets an empty row. Titles
    // longer than 255 characters are cut short.
    wchar_t title[256] = {};
    ::GetWindowTextW(child, title, 256);
    // LB_ADDSTRING returns the new row's index. Storing the handle against that row lets later
    // steps work from rows alone, without matching titles.
    int row = static_cast<int>(::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title)));
    ::SendMessageW(list, LB_SETITEMDATA, row, reinterpret_cast<LPARAM>(child));
    // In a multiple-selection list, LB_SETSEL takes the flag in wParam and the row in lParam. Only
    // the active child starts out selected.
    if (child == active) ::SendMessageW(list, LB_SETSEL, TRUE, row);
  }
  // Resetting and filling the list from code sends no LBN_SELCHANGE, so the button states are
  // updated here.
  OnSelectionChanged();
}

std::vector<HWND> CMFCWindowsManagerDialog::ChosenWindows() const {
  HWND list = ::GetDlgItem(m_hWnd, kWindows);
  std::vector<HWND> chosen;
  int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL returns a positive value for a selected row and LB_ERR, which is negative, on
    // failure. Only selected rows are collected.
    if (::SendMessageW(list, LB_GETSEL, i, 0) > 0)
      chosen.push_back(reinterpret_cast<HWND>(::SendMessageW(list, LB_GETITEMDATA, i, 0)));
  }
  return chosen;
}

void CMFCWindowsManagerDialog::OnSelectionChanged() {
  // Activate needs exactly one selected row, while Save and Close need at least one. For example,
  // with two rows selected Activate is disabled and the other two are enabled.
  size_t chosen = ChosenWindows().size();
  ::EnableWindow(::GetDlgItem(m_hWnd, kActivate), chosen == 1);
  ::EnableWindow(::GetDlgItem(m_hWnd, kSave), chosen > 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, kCloseWindows), chosen > 0);
}

void CMFCWindowsManagerDialog::OnActivate() {
  std::vector<HWND> chosen = ChosenWindows();
  // The count is checked again because a double click reaches this method whatever the current
  // selection is.
  if (chosen.size() != 1 || m_pFrame == nullptr || m_pFrame->m_hWndMDIClient == nullptr) return;
  // The dialog is ended first. The chosen window is then shown, in case it is hidden, and
  // activated through the MDI client.
  EndDialog(IDOK);
  ::ShowWindow(chosen[0], SW_SHOW);
  ::SendMessageW(m_pFrame->m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(chosen[0]), 0);
}

void CMFCWindowsManagerDialog::OnDoubleClick() { OnActivate(); }

void CMFCWindowsManagerDialog::OnSave() {
  for (HWND child : ChosenWindows()) {
    // IsWindow skips handles whose windows have gone since the list was filled.
    if (::IsWindow(child)) ::SendMessageW(child, WM_COMMAND, ID_FILE_SAVE, 0);
  }
}

void CMFCWindowsManagerDialog::OnCloseWindows() {
  for (HWND child : ChosenWindows()) {
    if (::IsWindow(child)) ::SendMessageW(child, WM_CLOSE, 0, 0);
  }
  // Rebuilding drops the windows that closed and keeps any that stayed open. The selection goes
  // back to the active child only.
  FillList();
}
