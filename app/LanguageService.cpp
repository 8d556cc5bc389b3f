/*
 * Keeps the interface language: the saved language id, that language's file, and one global parsed
 * XML document that all lookups read by section, group, item id and an optional nested id. The
 * file sits under the program folder's lang directory, is deciphered with an RC4 key and is
 * parsed. LoadLanguage, called through InitLanguage, sets g_currentId and g_document.
 * GetLangString looks strings up under a lock and falls back to the string table. TranslateDialog
 * and TranslateMenu walk live windows and menus and set the texts the document holds. Menus are
 * first reset from their resource template, so items the document lacks show their built-in text.
 */
#include "app/LanguageService.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "app/AppSettings.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "qndcore/QndCore.h"

#ifndef TOLMARK_LANG_KEY
// The key used when the "lang_key" setting is absent or empty.
#define TOLMARK_LANG_KEY "QuorvikTabSeal"
#endif

namespace {

// Ids run 1 to 39 in row order. Codes need not be unique: rows 23 and 24 both have "pt".
const QndLanguage kLanguages[] = {
    {1, L"ae", L"Arabic", L"lang_ar_ae.xml"},
    {2, L"bg", L"Bulgarian", L"lang_bg_bg.xml"},
    {3, L"hu", L"Hungarian", L"lang_hu_hu.xml"},
    {4, L"ca", L"Catalan", L"lang_ca_es.xml"},
    {5, L"cz", L"Czech", L"lang_cz_cz.xml"},
    {6, L"zh", L"Chinese-Simplified", L"lang_zh_cn.xml"},
    {7, L"tw", L"Chinese-Traditional", L"lang_tw_cn.xml"},
    {8, L"da", L"Danish", L"lang_da_dk.xml"},
    {9, L"nl", L"Dutch", L"lang_nl_nl.xml"},
    {10, L"en", L"English", L"lang_en_us.xml"},
    {11, L"et", L"Estonian", L"lang_et_ee.xml"},
    {12, L"fi", L"Finnish", L"lang_fi_fi.xml"},
    {13, L"fr", L"French", L"lang_fr_fr.xml"},
    {14, L"gl", L"Galician", L"lang_gl_es.xml"},
    {15, L"de", L"German", L"lang_de_de.xml"},
    {16, L"gr", L"Greek", L"lang_el_gr.xml"},
    {17, L"it", L"Italian", L"lang_it_it.xml"},
    {18, L"kr", L"Korean", L"lang_ko_kr.xml"},
    {19, L"lv", L"Latvian", L"lang_lv_lv.xml"},
    {20, L"lt", L"Lithuanian", L"lang_lt_lt.xml"},
    {21, L"no", L"Norwegian", L"lang_nb_no.xml"},
    {22, L"pl", L"Polish", L"lang_pl_pl.xml"},
    {23, L"pt", L"Portuguese", L"lang_pt_pt.xml"},
    {24, L"pt", L"Portuguese_Brazilian", L"lang_pt_br.xml"},
    {25, L"ro", L"Romanian", L"lang_ro_ro.xml"},
    {26, L"ru", L"Russian", L"lang_ru_ru.xml"},
    {27, L"si", L"Slovenian", L"lang_sl_si.xml"},
    {28, L"es", L"Spanish", L"lang_es_es.xml"},
    {29, L"se", L"Swedish", L"lang_sv_se.xml"},
    {30, L"tr", L"Turkish", L"lang_tr_tr.xml"},
    {31, L"he", L"Hebrew", L"lang_he_il.xml"},
    {32, L"jp", L"Japanese", L"lang_jp_jp.xml"},
    {33, L"th", L"Thai", L"lang_th_th.xml"},
    {34, L"va", L"Valencian", L"lang_va_es.xml"},
    {35, L"ie", L"Ireland", L"lang_ga_ie.xml"},
    {36, L"hk", L"Hong Kong", L"lang_hk_cn.xml"},
    {37, L"rs", L"Serbian", L"lang_sr_rs.xml"},
    {38, L"es_la", L"Spanish_Latin American", L"lang_es_la.xml"},
    {39, L"en_in", L"Englis_Indian", L"lang_en_in.xml"},
};
const int kLanguageCount = static_cast<int>(sizeof(kLanguages) / sizeof(kLanguages[0]));

// The settings section that holds both "lang_id" and "lang_key".
const wchar_t kLanguageSection[] = L"CmnSettings\\Lan";

// Largest language file read; the real ones are a few hundred kilobytes.
const LONGLONG kMaxLanguageFileBytes = 64ll * 1024 * 1024;
// Nested ids are searched through at most this many levels below an item.
const int kMaxNestedDepth = 256;

// g_currentId is the id last saved by SetLanguageId or set by InitLanguage. g_document is the
// parsed file or null; it is Released whenever it is replaced or reset.
WORD g_currentId = 0;
IQndCore_XmlElement* g_document = nullptr;
std::mutex g_lookupLock;  // serialises GetLangString's lookups
// While this is true, a nested id of "0" is not searched, and LookupLanguageText returns the item
// element's own value instead.
thread_local bool t_translatingDialogItself = false;

const QndLanguage* FindLanguage(WORD id) {
  for (const QndLanguage& row : kLanguages) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

// The first call asks for the length n, which the code takes to include the terminating zero
// (hence ReleaseBuffer(n - 1)). The second call fills a buffer of n. If the second call returns
// anything other than n, the result is an empty string. present is true only when n > 0.
CString AttrText(IQndCore_XmlElement* e, const char* name, bool* present = nullptr) {
  int n = e->GetAttrString(name, nullptr, 0);
  if (present) *present = n > 0;
  if (n <= 0) return CString();
  CString value;
  int got = e->GetAttrString(name, value.GetBuffer(n), n);
  value.ReleaseBuffer(got == n ? n - 1 : 0);
  return value;
}

// "id" values match without regard to the case of ASCII letters.
bool IdEquals(IQndCore_XmlElement* e, const CString& id) {
  bool present = false;
  CString value = AttrText(e, "id", &present);
  // An element without "id" never matches, not even an empty id.
  if (!present || value.GetLength() != id.GetLength()) return false;
  for (int i = 0; i < value.GetLength(); ++i) {
    wchar_t a = value[i], b = id[i];
    // Only A to Z are folded, so "OK" equals "ok", but non-ASCII letters must match exactly.
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    if (b >= L'A' && b <= L'Z') b = static_cast<wchar_t>(b - L'A' + L'a');
    if (a != b) return false;
  }
  return true;
}

// Returns the first child whose tag matches exactly (strcmp is case-sensitive), or null if there
// is none.
IQndCore_XmlElement* ChildByName(IQndCore_XmlElement* e, const char* name) {
  for (int i = 0; i < e->CountChildren(); ++i) {
    IQndCore_XmlElement* c = e->GetChild(i);
    if (std::strcmp(c->GetTagName(), name) == 0) return c;
  }
  return nullptr;
}

IQndCore_XmlElement* ChildById(IQndCore_XmlElement* e, const CString& id) {
  for (int i = 0; i < e->CountChildren(); ++i) {
    IQndCore_XmlElement* c = e->GetChild(i);
    if (IdEquals(c, id)) return c;
  }
  return nullptr;
}

// With allAttributes and all four geometry attributes present, the value becomes
// text|||left|||top|||width|||height|||, e.g. "OK|||10|||20|||50|||14|||". If any attribute is
// missing, only the text is returned. Every part is unescaped.
CString ElementValue(IQndCore_XmlElement* e, bool allAttributes) {
  CString text = UnescapeLanguageText(AttrText(e, "text"));
  if (allAttributes && e->HasAttr("left") && e->HasAttr("top") && e->HasAttr("width") && e->HasAttr("height")) {
    CString v = text;
    for (const char* name : {"left", "top", "width", "height"}) {
      v += L"|||";
      v += UnescapeLanguageText(AttrText(e, name));
    }
    v += L"|||";
    return v;
  }
  return text;
}

// Direct children first (the first match wins even when its value is empty), then each child's
// subtree in order, where only a non-empty value counts.
bool FindNestedValue(IQndCore_XmlElement* e, const CString& id, bool allAttributes, int depth, CString& out) {
  IQndCore_XmlElement* direct = ChildById(e, id);
  if (direct != nullptr) {
    out = ElementValue(direct, allAttributes);
    return true;
  }
  // The limit stops only the descent into subtrees; a direct child is still found at any depth.
  if (depth >= kMaxNestedDepth) return false;
  for (int i = 0; i < e->CountChildren(); ++i) {
    CString v;
    // A subtree whose match is empty does not end the search, so later siblings are still tried.
    if (FindNestedValue(e->GetChild(i), id, allAttributes, depth + 1, v) && !v.IsEmpty()) {
      out = v;
      return true;
    }
  }
  return false;
}

// An integer resource id becomes its decimal text, e.g. MAKEINTRESOURCEW(130) gives "130". A name
// is used as it stands.
CString KeyOf(LPCWSTR idOrName) {
  if (IS_INTRESOURCE(idOrName)) {
    CString key;
    key.Format(L"%u", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(idOrName)));
    return key;
  }
  return CString(idOrName);
}

// An integer written with optional sign and digits only.
bool ParseInt(const CString& text, int* value) {
  if (text.IsEmpty()) return false;
  wchar_t* end = nullptr;
  errno = 0;
  long v = std::wcstol(text, &end, 10);
  // Rejects text with no digits, trailing characters such as "12px", and values beyond long's
  // range. The int range test matters only where long is wider than int.
  if (end == text.GetString() || *end != 0 || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// Sets one window's text from the Dialogs entry keyed by the window's control id. If the value
// carries all four geometry fields, it also sets the window's position and size.
void TranslateWindow(const char* section, const CString& dialogKey, HWND hWnd) {
  wchar_t cls[64] = {}, parentCls[64] = {};
  ::GetClassNameW(hWnd, cls, 64);
  HWND parent = ::GetParent(hWnd);
  if (parent != nullptr) ::GetClassNameW(parent, parentCls, 64);
  // Edit fields inside an IP address control are left as they are.
  if (lstrcmpiW(cls, L"Edit") == 0 && lstrcmpiW(parentCls, L"SysIPAddress32") == 0) return;

  CString key;
  key.Format(L"%u", static_cast<unsigned>(::GetDlgCtrlID(hWnd)));
  CString value = LookupLanguageText(g_document, section, "Dialogs", dialogKey, key, true);

  CString parts[5];
  int count = 0;
  // A value without separators is the text alone. Otherwise up to five pieces are cut, each ending
  // at a "|||". For example, "OK|||10|||20|||50|||14|||" gives OK, 10, 20, 50 and 14, and the
  // trailing separator closes the last piece.
  if (value.Find(L"|||") < 0) {
    parts[0] = value;
  } else {
    int start = 0;
    for (int sep; count < 5 && (sep = value.Find(L"|||", start)) >= 0; start = sep + 3) parts[count++] = value.Mid(start, sep - start);
  }
  int left = 0, top = 0, width = 0, height = 0;
  // A missing or invalid number leaves the geometry untouched. left and top may be 0; width and
  // height must be positive.
  bool hasLeft = ParseInt(parts[1], &left) && left >= 0;
  bool hasTop = ParseInt(parts[2], &top) && top >= 0;
  bool hasWidth = ParseInt(parts[3], &width) && width > 0;
  bool hasHeight = ParseInt(parts[4], &height) && height > 0;
  if (hasLeft && hasTop && hasWidth && hasHeight) {
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // A position of 0,0 means resize only, so the window keeps its place.
    if (left == 0 && top == 0) flags |= SWP_NOMOVE;
    ::SetWindowPos(hWnd, nullptr, left, top, width, height, flags);
  }
  // An empty text leaves the text from the resource.
  if (!parts[0].IsEmpty()) ::SetWindowTextW(hWnd, parts[0]);
}

// Passed to EnumChildWindows through its LPARAM. It lives on TranslateDialog's stack, which is
// enough because the enumeration runs synchronously.
struct TranslateDescendants {
  const char* section;
  CString dialogKey;
};

// Returning TRUE keeps the enumeration going, and EnumChildWindows visits grandchildren as well,
// so every descendant is translated.
BOOL CALLBACK TranslateChildProc(HWND hWnd, LPARAM lParam) {
  const TranslateDescendants* t = reinterpret_cast<const TranslateDescendants*>(lParam);
  TranslateWindow(t->section, t->dialogKey, hWnd);
  return TRUE;
}

// Standard (not extended) menu template: items of a menu end with MF_END; pop-ups hold their
// items, command items carry their id; each item ends with its zero-terminated text.
class MenuTemplateReader {
 public:
  MenuTemplateReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

  // Puts every item text from the resource template back into hMenu. The header is a version word
  // followed by an offset word, and items start at 4 + offset. Data shorter than the 4-byte header
  // does nothing.
  void Restore(HMENU hMenu) {
    if (m_size < 4) return;
    WORD offset = Word(2);
    m_pos = 4 + offset;
    RestoreLevel(hMenu, 0);
  }

 private:
  // Little-endian word. The callers ensure both bytes exist: ReadWord checks, and Restore checks
  // m_size >= 4.
  WORD Word(size_t at) const {
    return static_cast<WORD>(m_data[at] | (m_data[at + 1] << 8));
  }
  bool ReadWord(WORD* w) {
    if (m_pos + 2 > m_size) return false;
    *w = Word(m_pos);
    m_pos += 2;
    return true;
  }
  // The text ends at a zero word. Running out of data first fails the whole read.
  bool ReadText(CString* text) {
    text->Empty();
    for (;;) {
      WORD c;
      if (!ReadWord(&c)) return false;
      if (c == 0) return true;
      *text += static_cast<wchar_t>(c);
    }
  }
  static void SetText(HMENU hMenu, UINT item, BOOL byPosition, const CString& text) {
    MENUITEMINFOW mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = const_cast<LPWSTR>(text.GetString());
    ::SetMenuItemInfoW(hMenu, item, byPosition, &mii);
  }
  // Pop-up items carry no id word; their text is set by position and their items are read
  // recursively. Command items with id 0 are skipped. When hMenu is null (a pop-up the live menu
  // lacks), the template is still read through, so later positions stay in step. MF_END closes a
  // level. Short data or a depth over 32 returns false.
  bool RestoreLevel(HMENU hMenu, int depth) {
    if (depth > 32) return false;
    // position counts every template item, separators included, so it matches live positions only
    // while the live menu holds the template's items.
    for (int position = 0;; ++position) {
      WORD option;
      if (!ReadWord(&option)) return false;
      WORD id = 0;
      if (!(option & MF_POPUP) && !ReadWord(&id)) return false;
      CString text;
      if (!ReadText(&text)) return false;
      if (option & MF_POPUP) {
        if (hMenu != nullptr) SetText(hMenu, static_cast<UINT>(position), TRUE, text);
        if (!RestoreLevel(hMenu ? ::GetSubMenu(hMenu, position) : nullptr, depth + 1)) return false;
      } else if (id != 0 && hMenu != nullptr) {
        SetText(hMenu, id, FALSE, text);
      }
      if (option & MF_END) return true;
    }
  }

  const BYTE* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Command items are keyed by id. Pop-ups in menus "128" and "129" are keyed by their current text,
// with tabs written as \t. Other pop-ups are keyed by parent key and position: with an empty
// parent, pop-up 1 gives "|1" and its pop-up at position 2 gives "|1|2".
void TranslateMenuItems(HMENU hMenu, const char* section, const CString& menuKey, const CString& parentKey,
                        int depth) {
  if (depth > 32) return;
  int count = ::GetMenuItemCount(hMenu);
  for (int pos = 0; pos < count; ++pos) {
    UINT id = ::GetMenuItemID(hMenu, pos);
    HMENU sub = ::GetSubMenu(hMenu, pos);
    if (id == 0 && sub == nullptr) continue;  // separator
    CString itemKey;
    if (sub == nullptr) {
      itemKey.Format(L"%u", id);
    } else if (menuKey == L"128" || menuKey == L"129") {
      // The first call measures the text, the second fills a buffer one character longer for the
      // zero.
      int n = ::GetMenuStringW(hMenu, static_cast<UINT>(pos), nullptr, 0, MF_BYPOSITION);
      n = ::GetMenuStringW(hMenu, static_cast<UINT>(pos), itemKey.GetBuffer(n + 1), n + 1, MF_BYPOSITION);
      itemKey.ReleaseBuffer(n);
      itemKey.Replace(L"\t", L"\\t");
    } else {
      itemKey.Format(L"%s|%u", parentKey.GetString(), static_cast<unsigned>(pos));
    }
    CString text = LookupLanguageText(g_document, section, "Menus", menuKey, itemKey, false);
    if (!text.IsEmpty()) {
      MENUITEMINFOW mii = {};
      mii.cbSize = sizeof(mii);
      mii.fMask = MIIM_STRING;
      mii.dwTypeData = const_cast<LPWSTR>(text.GetString());
      ::SetMenuItemInfoW(hMenu, static_cast<UINT>(pos), TRUE, &mii);
    }
    // The item's own key becomes the parent key of its sub-items.
    if (sub != nullptr) TranslateMenuItems(sub, section, menuKey, itemKey, depth + 1);
  }
}

}  // namespace

const QndLanguage* GetLanguageTable(int* count) {
  if (count) *count = kLanguageCount;
  return kLanguages;
}

// Converts the key to UTF-8 in two calls: one measures, one fills.
CStringA GetLanguageFileKey() {
  CAppSettings settings;
  CString key = settings.GetString(kLanguageSection, L"lang_key", CString(TOLMARK_LANG_KEY));
  if (key.IsEmpty()) key = CString(TOLMARK_LANG_KEY);
  // The key is the text's bytes (UTF-8; the default is plain ASCII).
  int n = ::WideCharToMultiByte(CP_UTF8, 0, key, key.GetLength(), nullptr, 0, nullptr, nullptr);
  CStringA bytes;
  ::WideCharToMultiByte(CP_UTF8, 0, key, key.GetLength(), bytes.GetBuffer(n), n, nullptr, nullptr);
  bytes.ReleaseBuffer(n);
  return bytes;
}

// Does nothing once a document is loaded, so repeated calls are harmless.
void InitLanguage() {
  if (g_document != nullptr) return;
  WORD id = GetSavedLanguageId();
  g_currentId = id;
  LoadLanguage(id);
}

// Reads only the leading decimal digits, so "23d" gives 23. Empty or non-digit text gives 0, and a
// value passing 0xFFFF gives 0 at once.
WORD GetSavedLanguageId() {
  CAppSettings settings;
  CString text = settings.GetString(kLanguageSection, L"lang_id", L"");
  unsigned long value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10 + static_cast<unsigned long>(text[i] - L'0');
    if (value > 0xFFFF) return 0;
  }
  return static_cast<WORD>(value);
}

WORD GetUILanguageId() { return g_currentId; }

void SetLanguageId(WORD id) {
  CString text;
  // "%ud" writes the number followed by a literal d, e.g. "23d", which GetSavedLanguageId reads
  // back as 23.
  text.Format(L"%ud", static_cast<unsigned>(id));
  CAppSettings settings;
  settings.WriteString(kLanguageSection, L"lang_id", text);
  g_currentId = id;
}

CString GetLanguageCode(WORD id) {
  if (id == 0) return L"en";
  if (id > kLanguageCount) return kLanguages[kLanguageCount - 1].code;
  const QndLanguage* row = FindLanguage(id);
  return row ? CString(row->code) : CString(L"en");
}

CString GetLanguageFileName(WORD id) {
  const QndLanguage* row = FindLanguage(id);
  return row ? CString(row->file) : CString();
}

// The folder is named after the current language's file, not id's. With "lang_de_de.xml" current,
// ".xml" and "lang_" are cut to give "de_de", so every file is taken from lang\de_de\. With no
// current file, "en_us" is used.
CString GetLanguageFilePath(WORD id) {
  CString current = GetLanguageFileName(GetUILanguageId());
  if (current.IsEmpty()) current = L"lang_en_us.xml";
  int cut = current.Find(L".xml");
  if (cut >= 0) current = current.Left(cut);
  int prefix = current.Find(L"lang_");
  CString suffix = prefix >= 0 ? current.Mid(prefix + 5) : CString();
  CString file = GetLanguageFileName(id);
  if (file.IsEmpty()) return CString();
  CString path = AfxGetModuleFolder();
  if (path.IsEmpty()) return CString();
  path += L"lang\\";
  if (!suffix.IsEmpty()) {
    path += suffix;
    path += L"\\";
  }
  path += file;
  return path.GetLength() < MAX_PATH ? path : CString();  // the program's paths fit in MAX_PATH
}

// Id 0, an unknown id or no buildable path drops the document and saves 0. A missing file saves 0
// but keeps any loaded document. Otherwise the id is saved and the file read, and g_document is
// left null if the read fails.
void LoadLanguage(WORD id) {
  CString path = GetLanguageFilePath(id);
  if (path.IsEmpty() || id == 0) {
    if (g_document != nullptr) {
      g_document->Release();
      g_document = nullptr;
    }
    SetLanguageId(0);
    return;
  }
  if (::GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) {
    SetLanguageId(0);
    return;
  }
  SetLanguageId(id);
  if (g_document != nullptr) {
    g_document->Release();
    g_document = nullptr;
  }
  g_document = ReadLanguageFile(path);
}

// Reads the whole file in one ReadFile call, then deciphers the bytes read in place and parses
// them. An empty file or one over the size limit gives null.
IQndCore_XmlElement* ReadLanguageFile(const CString& path) {
  HANDLE h = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  IQndCore_XmlElement* root = nullptr;
  LARGE_INTEGER size = {};
  if (::GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= kMaxLanguageFileBytes) {
    std::vector<unsigned char> data(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (::ReadFile(h, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got > 0) {
      CStringA key = GetLanguageFileKey();
      DERIR_ArcFourCryptBlock(data.data(), got, reinterpret_cast<const unsigned char*>(key.GetString()),
                              static_cast<uint32_t>(key.GetLength()));
      root = DERIR_ParseXmlFromBuf(data.data(), static_cast<int>(got));
    }
  }
  ::CloseHandle(h);
  return root;
}

IQndCore_XmlElement* GetLanguageDocument() { return g_document; }

void ResetLanguageService() {
  if (g_document != nullptr) g_document->Release();
  g_document = nullptr;
  g_currentId = 0;
}

// Replaces \t and \n from the left. It stops at the first other escape or at a trailing backslash,
// leaving that and all later text unchanged: "a\tb\xc\n" becomes a, tab, "b\xc\n".
CString UnescapeLanguageText(const CString& text) {
  CString s = text;
  for (;;) {
    int slash = s.Find(L'\\');
    if (slash < 0 || slash == s.GetLength() - 1) break;
    wchar_t next = s[slash + 1];
    if (next == L't') {
      s = s.Left(slash) + L'\t' + s.Mid(slash + 2);
    } else if (next == L'n') {
      s = s.Left(slash) + L'\n' + s.Mid(slash + 2);
    } else {
      break;
    }
  }
  return s;
}

// Returns empty when any level is missing. A nested search that finds nothing also returns empty
// rather than the item's own value.
CString LookupLanguageText(IQndCore_XmlElement* doc, const char* section, const char* group, const CString& itemId,
                           const CString& nestedId, bool allAttributes) {
  if (doc == nullptr) return CString();
  IQndCore_XmlElement* sec = ChildByName(doc, section);
  IQndCore_XmlElement* grp = sec ? ChildByName(sec, group) : nullptr;
  IQndCore_XmlElement* item = grp ? ChildById(grp, itemId) : nullptr;
  if (item == nullptr) return CString();
  if (!nestedId.IsEmpty() && !(nestedId == L"0" && t_translatingDialogItself)) {
    CString value;
    FindNestedValue(item, nestedId, allAttributes, 0, value);
    return value;
  }
  return ElementValue(item, allAttributes);
}

// The lock serialises reads of the shared document across threads. A missing document or a missed
// lookup falls back to the module's string table.
CString GetLangString(const char* section, UINT id) {
  CString text;
  if (g_document != nullptr) {
    CString key;
    key.Format(L"%u", id);
    std::lock_guard<std::mutex> guard(g_lookupLock);
    text = LookupLanguageText(g_document, section, "Strings", key, CString(), false);
  }
  if (text.IsEmpty()) text.LoadString(AfxGetResourceHandle(), id);
  return text;
}

// Does nothing without a loaded document. The dialog window is translated first with the flag set,
// so it takes the item's own value; then every descendant is translated by its control id.
void TranslateDialog(const char* section, CWnd* pDialog, LPCWSTR idOrName) {
  if (g_document == nullptr || pDialog == nullptr || pDialog->m_hWnd == nullptr) return;
  TranslateDescendants t = {section, KeyOf(idOrName)};
  t_translatingDialogItself = true;
  TranslateWindow(section, t.dialogKey, pDialog->m_hWnd);
  t_translatingDialogItself = false;
  ::EnumChildWindows(pDialog->m_hWnd, &TranslateChildProc, reinterpret_cast<LPARAM>(&t));
}

// The template texts are restored even without a document, so a menu translated earlier shows its
// built-in texts again. The translation runs only when a document is loaded.
void TranslateMenu(HINSTANCE hModule, const char* section, HMENU hMenu, LPCWSTR idOrName) {
  if (hMenu == nullptr) return;
  HRSRC res = ::FindResourceW(hModule, idOrName, reinterpret_cast<LPCWSTR>(RT_MENU));
  HGLOBAL global = res ? ::LoadResource(hModule, res) : nullptr;
  const BYTE* data = global ? static_cast<const BYTE*>(::LockResource(global)) : nullptr;
  if (data != nullptr) MenuTemplateReader(data, ::SizeofResource(hModule, res)).Restore(hMenu);
  if (g_document != nullptr) TranslateMenuItems(hMenu, section, KeyOf(idOrName), CString(), 0);
}
