// The interface language: texts by section and numeric id from the language file of the saved
// language (an enciphered XML file in "lang\<suffix>\" beside the program), with the program's own
// string table, dialog and menu resources as the built-in English. The file is read once at
// start-up and never changes afterwards. GetLangString may be called from any thread; dialogs and
// menus are translated on the interface thread.
#pragma once
#include "classlib/CString.h"

class CWnd;
class IQndCore_XmlElement;

// Language table: 39 languages, ids 1 to 39; 0 is the built-in English without a file.
struct QndLanguage {
  WORD id;
  const wchar_t* code;
  const wchar_t* name;
  const wchar_t* file;
};
const QndLanguage* GetLanguageTable(int* count);

// The RC4 key of the language files: a setting ("CmnSettings\Lan", "lang_key") whose default is
// the program's own key.
CStringA GetLanguageFileKey();

void InitLanguage();
WORD GetSavedLanguageId();  // the "lang_id" setting, 0 when absent or not a number
WORD GetUILanguageId();
// Saves the id ("%ud") and makes it current; the texts loaded stay until the next start.
void SetLanguageId(WORD id);
CString GetLanguageCode(WORD id);      // "en" for 0; ids above 39 give the last row's code
CString GetLanguageFileName(WORD id);  // empty for 0 and unknown ids
CString GetLanguageFilePath(WORD id);
void LoadLanguage(WORD id);
// The file deciphered and parsed, or null when it cannot be opened, read or parsed.
IQndCore_XmlElement* ReadLanguageFile(const CString& path);
// The loaded language document, or null (the built-in texts are used).
IQndCore_XmlElement* GetLanguageDocument();
// Drops the loaded document and forgets the current id (the state of a program that has not
// started); used when the program ends and by tests.
void ResetLanguageService();

CString UnescapeLanguageText(const CString& text);
// Looks up section / group / item (by "id") and, when nestedId is given, the nested element of
// that id; with allAttributes the value carries the four geometry attributes after the text.
CString LookupLanguageText(IQndCore_XmlElement* doc, const char* section, const char* group, const CString& itemId,
                           const CString& nestedId, bool allAttributes);

CString GetLangString(const char* section, UINT id);
// idOrName: a numeric id (at most 0xFFFF) or a pointer to a template name.
void TranslateDialog(const char* section, CWnd* pDialog, LPCWSTR idOrName);
inline void TranslateDialog(const char* section, CWnd* pDialog, UINT id) {
  TranslateDialog(section, pDialog, MAKEINTRESOURCEW(id));
}
void TranslateMenu(HINSTANCE hModule, const char* section, HMENU hMenu, LPCWSTR idOrName);
inline void TranslateMenu(HINSTANCE hModule, const char* section, HMENU hMenu, UINT id) {
  TranslateMenu(hModule, section, hMenu, MAKEINTRESOURCEW(id));
}
