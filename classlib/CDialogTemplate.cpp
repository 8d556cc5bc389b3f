#include "classlib/CDialogTemplate.h"

CDialogTemplate::CDialogTemplate(LPCWSTR caption, DWORD style, short cx, short cy, LPCWSTR font, WORD pointSize) {
  style |= DS_SETFONT;
  // DLGTEMPLATE: style, extended style, control count, x, y, cx, cy (all WORD-packed).
  m_words = {LOWORD(style), HIWORD(style), 0, 0, 0, 0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy)};
  m_countAt = 4;
  m_words.push_back(0);  // no menu
  m_words.push_back(0);  // the dialog class
  AddText(caption);
  m_words.push_back(pointSize);
  AddText(font);
}

void CDialogTemplate::AddText(LPCWSTR text) {
  for (const wchar_t* p = text != nullptr ? text : L""; *p != 0; ++p) m_words.push_back(static_cast<WORD>(*p));
  m_words.push_back(0);
}

void CDialogTemplate::AlignToDword() {
  if (m_words.size() % 2 != 0) m_words.push_back(0);
}

void CDialogTemplate::AddControl(LPCWSTR windowClass, LPCWSTR text, WORD id, DWORD style, short x, short y, short cx,
                                 short cy) {
  style |= WS_CHILD | WS_VISIBLE;
  AlignToDword();
  // DLGITEMTEMPLATE: style, extended style, x, y, cx, cy, id; then class, text and no creation data.
  for (WORD w : {LOWORD(style), HIWORD(style), WORD(0), WORD(0), static_cast<WORD>(x), static_cast<WORD>(y),
                 static_cast<WORD>(cx), static_cast<WORD>(cy), id})
    m_words.push_back(w);
  AddText(windowClass);
  AddText(text);
  m_words.push_back(0);
  ++m_words[m_countAt];
}
