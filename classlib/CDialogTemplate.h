// Dialog templates made in code, for the class library's own dialogs (it has no resources of its
// own): a caption, a font and controls placed in dialog units, laid out in memory as the system's
// DLGTEMPLATE format wants it.
#pragma once
#include <windows.h>

#include <vector>

class CDialogTemplate {
 public:
  // style: WS_ and DS_ styles (DS_SETFONT is added); cx, cy in dialog units.
  CDialogTemplate(LPCWSTR caption, DWORD style, short cx, short cy, LPCWSTR font = L"Segoe UI", WORD pointSize = 9);
  // A control of a system class ("Button", "Edit", "Static", "ListBox", "ComboBox", or a
  // registered name such as "SysTabControl32"); WS_CHILD | WS_VISIBLE are added.
  void AddControl(LPCWSTR windowClass, LPCWSTR text, WORD id, DWORD style, short x, short y, short cx, short cy);
  LPCDLGTEMPLATEW Get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(m_words.data()); }

 private:
  void AddText(LPCWSTR text);
  void AlignToDword();

  std::vector<WORD> m_words;
  size_t m_countAt = 0;  // where the control count stands in the header
};
