/*
 * Connects the page-design font list to the program's font manager, which is reached through the
 * application services. FillPageDesignFontList adds one entry per manager font and stores the
 * font's index as item data, so an entry maps back to its font however the list orders it.
 * SelectedPageDesignFont and LoadPageDesignFont map entries back through that data.
 * LoadPageDesignFont gives the design a font when it has none and then selects the matching entry.
 * FindFontEntry finds an entry by the start of its name.
 */
#include "pages/PageDesignFonts.h"

#include <cwchar>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "classlib/CComboBox.h"
#include "classlib/CString.h"
#include "qndcore/QndCore.h"

// Null when either the application services or their font manager are missing; every caller here
// checks.
IQndEdt_FontManager* PageDesignFontManager() {
  IQndEdt_AppServices* hub = QndGetAppServices();
  return hub ? hub->GetFontManager() : nullptr;
}

// The default face depends on the ANSI code page, with Arial for any other. If several entries
// match, the last one added stays selected. If none matches, the selection is unchanged.
void FillPageDesignFontList(CComboBox* pList) {
  const wchar_t* defaultFace = L"Arial";
  switch (::GetACP()) {
    case 932: defaultFace = L"MS Gothic"; break;
    case 936: defaultFace = L"\x5B8B\x4F53"; break;
    case 949: defaultFace = L"MS Mincho"; break;
    case 950: defaultFace = L"MingLiU"; break;
    default: break;
  }
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  int count = fonts ? fonts->GetFontCount() : 0;
  for (int i = 0; i < count; ++i) {
    const LOGFONTW* record = fonts->GetFontAt(i);
    // A null record gets no entry, so list positions and font indexes need not line up.
    if (record == nullptr) continue;
    int item = pList->AddString(record->lfFaceName);
    pList->SetItemData(item, static_cast<DWORD_PTR>(i));
    if (_wcsicmp(record->lfFaceName, defaultFace) == 0) pList->SetCurSel(item);
  }
}

const LOGFONTW* SelectedPageDesignFont(CComboBox* pList, int* index) {
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  // A list without a window counts as having no selection.
  int selected = pList->m_hWnd ? pList->GetCurSel() : -1;
  if (fonts == nullptr || selected < 0) return nullptr;
  int fontIndex = static_cast<int>(pList->GetItemData(selected));
  if (fontIndex < 0) return nullptr;
  if (index) *index = fontIndex;
  return fonts->GetFontAt(fontIndex);
}

void LoadPageDesignFont(IQndCore_PageDesign* pDesign, int kind, CComboBox* pList, HWND window, float* size,
                        int* charset, int* extra) {
  IQndCore_Font* font = pDesign->GetFont(kind, size, charset, extra);
  CString face = pDesign->GetFontName(kind);
  IQndEdt_FontManager* fonts = PageDesignFontManager();
  IQndCore_Document* doc = pDesign->GetDocument();
  // Searches the manager's faces ignoring case; returns -1 when none matches or there is no
  // manager.
  auto findFace = [&](const CString& name) {
    for (int i = 0; fonts && i < fonts->GetFontCount(); ++i) {
      const LOGFONTW* record = fonts->GetFontAt(i);
      if (record && name.CompareNoCase(record->lfFaceName) == 0) return i;
    }
    return -1;
  };
  // Sets the kind's font from a manager record, keeping the size and extra value that GetFont
  // reported.
  auto give = [&](const LOGFONTW* record) {
    pDesign->SetFont(kind, doc->LoadFont(record, 0, 0), record->lfFaceName, *size, record->lfCharSet, *extra);
  };
  int found = -1;
  // The design already has a font, so its face is only looked up to select the list entry.
  if (font != nullptr) {
    found = findFace(face);
  } else {
    CString plain = face;
    plain.Replace(L"-", L" ");
    int selected = pList->GetCurSel();
    if (plain.IsEmpty()) {
      // With no face name, the list's current entry supplies the font; entry 0 is not used.
      if (selected > 0 && fonts != nullptr && doc != nullptr) {
        int index = static_cast<int>(pList->GetItemData(selected));
        if (const LOGFONTW* record = fonts->GetFontAt(index)) give(record);
        found = index;
      }
    } else {
      found = findFace(face);
      if (found > 0 && doc != nullptr) {
        give(fonts->GetFontAt(found));
      } else if (doc != nullptr) {
        // Windows' nearest installed face.
        HFONT probe = ::CreateFontW(-10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, static_cast<BYTE>(*charset),
                                    OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
        // GDI maps the requested face and charset to an installed face. GetTextFaceW on a DC
        // holding the probe reports that face, up to 100 characters.
        HDC dc = ::GetDC(window);
        HGDIOBJ old = ::SelectObject(dc, probe);
        wchar_t picked[101] = {};
        ::GetTextFaceW(dc, 100, picked);
        ::SelectObject(dc, old);
        ::ReleaseDC(window, dc);
        ::DeleteObject(probe);
        LOGFONTW record = {};
        record.lfWeight = FW_NORMAL;
        record.lfCharSet = static_cast<BYTE>(*charset);
        // At most 31 characters go into the zeroed 32-character field, so the name stays
        // terminated.
        wcsncpy(record.lfFaceName, picked, 31);
        pDesign->SetFont(kind, doc->LoadFont(&record, 0, 0), record.lfFaceName, *size, *charset, *extra);
        face = record.lfFaceName;
        found = findFace(face);
      }
    }
  }
  // Selects the entry whose item data equals the found font index. An unlisted face is written
  // into the list's edit text instead.
  if (found >= 0) {
    for (int i = 0; i < pList->GetCount(); ++i)
      if (static_cast<int>(pList->GetItemData(i)) == found) pList->SetCurSel(i);
  } else if (!face.IsEmpty()) {
    pList->SetWindowText(face);
  }
}

int FindFontEntry(CComboBox& list, const CString& face) {
  int count = list.GetCount();
  if (face.IsEmpty() || count <= 0) return -1;
  // Visits entries 1, 2, ..., count-1 and then 0; with 3 entries the order is 1, 2, 0. A prefix
  // match ignoring case counts, so "Arial" also matches "Arial Narrow".
  for (int k = 1; k <= count; ++k) {
    int i = k % count;
    CString text;
    list.GetLBText(i, text);
    if (text.GetLength() >= face.GetLength() && text.Left(face.GetLength()).CompareNoCase(face) == 0) return i;
  }
  return -1;
}
