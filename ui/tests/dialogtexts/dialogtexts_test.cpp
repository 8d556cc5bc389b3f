// Every dialog of the program's resources, read from its template with the language file's texts,
// at 96 and at 120 pixels per inch: each static text, check box, radio button, group box and push
// button shows its whole text in its control's width (single-line controls) or height (wrapping
// texts), in the dialog's own font and in the interface font that most dialogs put on their
// controls; and no text holds an "&" that would underline the letter after it instead of showing.
// The dialogs are laid out as Windows lays them out: dialog units from the font's average
// character width and height.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/CWnd.h"
#include "document/tests/support/DocTestSupport.h"
#include "ui/tests/support/UiTestSupport.h"

namespace {

CQuandorApp g_app;
const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new uitest::ProgramEnvironment(&g_app));

// ---- the dialog templates -------------------------------------------------------------------------------

struct Item {
  int id = 0;
  DWORD style = 0;
  std::wstring cls;  // "Button", "Static", ... (atoms turned into their names)
  std::wstring text;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct Template {
  std::wstring name;  // the resource id as text
  int pointSize = 8;
  int weight = 400;
  std::wstring face;
  std::vector<Item> items;
};

const WORD* AlignDword(const WORD* p) {
  return reinterpret_cast<const WORD*>((reinterpret_cast<ULONG_PTR>(p) + 3) & ~static_cast<ULONG_PTR>(3));
}

// A name or ordinal field: 0 none, 0xFFFF an ordinal, else a string.
const WORD* ReadField(const WORD* p, std::wstring* text, WORD* ordinal) {
  if (ordinal) *ordinal = 0;
  if (*p == 0) return p + 1;
  if (*p == 0xFFFF) {
    if (ordinal) *ordinal = p[1];
    return p + 2;
  }
  const wchar_t* s = reinterpret_cast<const wchar_t*>(p);
  if (text) *text = s;
  return p + wcslen(s) + 1;
}

std::wstring ClassOfAtom(WORD atom) {
  switch (atom) {
    case 0x80: return L"Button";
    case 0x81: return L"Edit";
    case 0x82: return L"Static";
    case 0x83: return L"ListBox";
    case 0x84: return L"ScrollBar";
    case 0x85: return L"ComboBox";
    default: return L"?";
  }
}

bool ParseTemplate(const void* data, Template* t) {
  const WORD* p = static_cast<const WORD*>(data);
  bool ex = p[0] == 1 && p[1] == 0xFFFF;
  DWORD style = 0;
  int count = 0;
  if (ex) {
    style = *reinterpret_cast<const DWORD*>(p + 6);
    count = p[8];
    p += 13;  // dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
  } else {
    style = *reinterpret_cast<const DWORD*>(p);
    count = p[4];
    p += 9;  // style, exStyle, cdit, x, y, cx, cy
  }
  p = ReadField(p, nullptr, nullptr);  // menu
  p = ReadField(p, nullptr, nullptr);  // class
  p = ReadField(p, nullptr, nullptr);  // title
  if (style & (DS_SETFONT | DS_SHELLFONT)) {
    t->pointSize = *p++;
    if (ex) {
      t->weight = *p++;
      ++p;  // italic, charset
    }
    t->face = reinterpret_cast<const wchar_t*>(p);
    p += t->face.size() + 1;
  }
  for (int i = 0; i < count; ++i) {
    p = AlignDword(p);
    Item item;
    if (ex) {
      item.style = *reinterpret_cast<const DWORD*>(p + 4);
      item.x = static_cast<short>(p[6]);
      item.y = static_cast<short>(p[7]);
      item.cx = static_cast<short>(p[8]);
      item.cy = static_cast<short>(p[9]);
      item.id = static_cast<int>(*reinterpret_cast<const DWORD*>(p + 10));
      p += 12;
    } else {
      item.style = *reinterpret_cast<const DWORD*>(p);
      item.x = static_cast<short>(p[4]);
      item.y = static_cast<short>(p[5]);
      item.cx = static_cast<short>(p[6]);
      item.cy = static_cast<short>(p[7]);
      item.id = static_cast<short>(p[8]);
      p += 9;
    }
    WORD atom = 0;
    p = ReadField(p, &item.cls, &atom);
    if (atom) item.cls = ClassOfAtom(atom);
    p = ReadField(p, &item.text, nullptr);
    WORD extra = *p++;
    p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + extra);
    t->items.push_back(item);
  }
  return true;
}

BOOL CALLBACK CollectDialog(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR lp) {
  HRSRC info = FindResourceW(module, name, RT_DIALOG);
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data == nullptr) return TRUE;
  Template t;
  t.name = IS_INTRESOURCE(name) ? std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : std::wstring(name);
  if (ParseTemplate(data, &t)) reinterpret_cast<std::vector<Template>*>(lp)->push_back(t);
  return TRUE;
}

// ---- the texts as the language file gives them ------------------------------------------------------------

INT_PTR CALLBACK QuietDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The dialog made hidden from its template and translated as the program translates it; each
// control's text by its id (controls with id -1 or 0 keep the template's text).
void Translate(Template* t, HWND parent) {
  LPCWSTR name = MAKEINTRESOURCEW(_wtoi(t->name.c_str()));
  HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), name, parent, &QuietDialog, 0);
  if (dialog == nullptr) return;
  TranslateDialog("Quandor", CWnd::FromHandle(dialog), static_cast<UINT>(_wtoi(t->name.c_str())));
  for (Item& item : t->items) {
    if (item.id == -1 || item.id == 0 || item.id == 0xFFFF) continue;
    HWND control = GetDlgItem(dialog, item.id);
    if (control == nullptr) continue;
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    item.text = text;
  }
  DestroyWindow(dialog);
}

// ---- measuring ------------------------------------------------------------------------------------------

// The text a control shows: "&&" is an ampersand, a single "&" only underlines.
std::wstring Shown(const std::wstring& text) {
  std::wstring s;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&') {
      if (i + 1 < text.size() && text[i + 1] == L'&') s += L'&', ++i;
      continue;
    }
    s += text[i];
  }
  return s;
}

struct Fonts {
  HFONT dialog = nullptr;
  HFONT ui = nullptr;
  int baseX = 0, baseY = 0;
};

// The dialog's font and the interface font at the resolution, and the dialog's base units.
Fonts MakeFonts(HDC dc, const Template& t, int dpi) {
  Fonts f;
  LOGFONTW lf = {};
  lf.lfHeight = -MulDiv(t.pointSize, dpi, 72);
  lf.lfWeight = t.weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, t.face.empty() ? L"MS Shell Dlg" : t.face.c_str(), LF_FACESIZE);
  f.dialog = CreateFontIndirectW(&lf);
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0);
  LOGFONTW ui = ncm.lfCaptionFont;
  ui.lfHeight = MulDiv(ui.lfHeight, dpi, GetDeviceCaps(dc, LOGPIXELSY));
  lstrcpynW(ui.lfFaceName, L"Segoe UI", LF_FACESIZE);
  f.ui = CreateFontIndirectW(&ui);
  HGDIOBJ old = SelectObject(dc, f.dialog);
  SIZE letters;
  GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  f.baseX = (letters.cx / 26 + 1) / 2;
  f.baseY = tm.tmHeight;
  return f;
}

// The width and height of the text drawn in a box of the width (wrapping when asked).
SIZE Measure(HDC dc, HFONT font, const std::wstring& text, int width, bool wrap) {
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, wrap ? width : 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | (wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
  SelectObject(dc, old);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The room a control leaves for its text, in pixels, and whether the text may wrap there.
bool TextRoom(const Item& item, int width, int height, int lineHeight, int dpi, int* room, bool* wrap) {
  *wrap = false;
  if (_wcsicmp(item.cls.c_str(), L"Static") == 0) {
    DWORD kind = item.style & SS_TYPEMASK;
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP) return false;
    if (item.style & (SS_PATHELLIPSIS | SS_ENDELLIPSIS | SS_WORDELLIPSIS)) return false;  // shortens on purpose
    *room = width;
    *wrap = kind != SS_LEFTNOWORDWRAP && height >= 2 * lineHeight;
    return true;
  }
  if (_wcsicmp(item.cls.c_str(), L"Button") != 0) return false;
  DWORD kind = item.style & BS_TYPEMASK;
  int glyph = MulDiv(13 + 4, dpi, 96);  // the box or circle and the gap before the text
  switch (kind) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      *room = width - glyph;
      *wrap = (item.style & BS_MULTILINE) != 0 && height >= 2 * lineHeight;
      return true;
    case BS_GROUPBOX: *room = width - MulDiv(2 * 8, dpi, 96); return true;
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: *room = width - MulDiv(2 * 3, dpi, 96); return true;
    default: return false;  // owner-drawn buttons draw what they like
  }
}

class DialogTexts : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    if (!dialogs_.empty()) return;
    InitLanguage();
    EnumResourceNamesW(GetModuleHandleW(nullptr), RT_DIALOG, &CollectDialog, reinterpret_cast<LONG_PTR>(&dialogs_));
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (Template& t : dialogs_) Translate(&t, parent);
    DestroyWindow(parent);
  }
  static std::vector<Template> dialogs_;
};
std::vector<Template> DialogTexts::dialogs_;

TEST_P(DialogTexts, EveryTextFitsItsControl) {
  const int dpi = GetParam();
  ASSERT_GT(dialogs_.size(), 40u) << "the program's dialogs were not found";
  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<std::string> cut;
  for (const Template& t : dialogs_) {
    Fonts f = MakeFonts(dc, t, dpi);
    for (const Item& item : t.items) {
      std::wstring text = Shown(item.text);
      if (text.empty() || !(item.style & WS_VISIBLE)) continue;
      // The About dialog's link is sized to its text when the dialog opens.
      if (t.name == L"100" && item.id == 1207) continue;
      int width = MulDiv(item.cx, f.baseX, 4), height = MulDiv(item.cy, f.baseY, 8), room = 0;
      bool wrap = false;
      if (!TextRoom(item, width, height, f.baseY, dpi, &room, &wrap)) continue;
      room -= 1;  // a greyed text is drawn twice, the second copy a pixel to the right
      for (HFONT font : {f.dialog, f.ui}) {
        SIZE need = Measure(dc, font, text, room, wrap);
        bool fits = wrap ? need.cy <= height && need.cx <= room : need.cx <= room;
        if (fits) continue;
        std::ostringstream line;
        line << "dialog " << doctest::Narrow(t.name) << ", control " << item.id << " \"" << doctest::Narrow(text)
             << "\": needs " << need.cx << " x " << need.cy << " pixels, has " << room << " x " << height
             << (font == f.ui ? " (interface font)" : " (dialog font)");
        cut.push_back(line.str());
        break;
      }
    }
    DeleteObject(f.dialog);
    DeleteObject(f.ui);
  }
  DeleteDC(dc);
  std::ostringstream all;
  for (const std::string& c : cut) all << "\n  " << c;
  EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut off at " << dpi << " dpi:" << all.str();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DialogTexts, ::testing::Values(96, 120),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "dpi"; });

TEST_F(DialogTexts, NoTextUnderlinesALetterItMeantToShowAnAmpersandBefore) {
  std::vector<std::string> wrong;
  for (const Template& t : dialogs_) {
    for (const Item& item : t.items) {
      const std::wstring& s = item.text;
      for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'&') continue;
        if (i + 1 < s.size() && s[i + 1] == L'&') {
          ++i;
          continue;
        }
        // "& " or a lone "&" at the end is an ampersand meant to show.
        if (i + 1 == s.size() || s[i + 1] == L' ')
          wrong.push_back("dialog " + doctest::Narrow(t.name) + ", control " + std::to_string(item.id) + " \"" +
                          doctest::Narrow(s) + "\"");
      }
    }
  }
  std::ostringstream all;
  for (const std::string& w : wrong) all << "\n  " << w;
  EXPECT_TRUE(wrong.empty()) << all.str();
}

}  // namespace
