// Machine translation of selected text through one of three outside services (Google, Baidu,
// Youdao): each request is built in that service's own form, sent synchronously on the calling
// thread through the web client, and its JSON reply collected into the result. Beside it the
// language table that maps the program's language codes to each service's, the fillers of the
// service and language lists of the translation panels, and the "Translation Tip" dialog.
//
// The services' addresses and credentials are settings of the "WebServices" section whose
// defaults are the program's own values, so that a test or an administrator can point them
// elsewhere.
#pragma once
#include "classlib/CDialog.h"
#include "classlib/CString.h"

class CComboBox;

enum {
  kTranslateGoogle = 1,
  kTranslateBaidu = 4,
  kTranslateYoudao = 6,
};

struct TranslationLanguage {
  int code;
  UINT textId;
  const char* google;
  const char* baidu;
  const char* youdao;
};

// The 35 languages in list order ("Auto detect", code 0, first; English, code 10, last).
const TranslationLanguage* GetTranslationLanguages(int* count);
// The service's code of the language as 8-bit text; "en" for another service or an unknown code.
CStringA GetTranslationLanguageCode(int service, int language);
// "Google", "Baidu", "Youdao" with codes 1, 4, 6 as item data.
void FillTranslationEngineList(CComboBox* combo);
// The 35 languages with their codes as item data; returns 35.
int FillTranslationLanguageList(CComboBox* combo);

// What the services' requests are built from.
struct TranslationEndpoints {
  CString google, baidu, youdao;                       // HTTPS origins, no trailing slash
  CString googleKey, baiduId, baiduSecret, youdaoKey, youdaoSecret;
};
TranslationEndpoints GetTranslationEndpoints();

class CTranslator {
 public:
  // 1 when the service answered (its translations appended to result, which callers pass in
  // empty; none when the reply held none), 0 otherwise; any other service gives 0 without a
  // request. A language missing from the table is refused with 0, and so is a text longer than
  // kMaxTextLength characters. A service address that is not https is refused with
  // kTranslationRefused before anything is sent: result then holds the text that tells the user
  // so, which the translation windows show in place of a translation.
  int Translate(int service, int from, int to, const CString& text, CString& result);
  static const int kTranslationRefused = -1;
  int TranslateByGoogle(int from, int to, const CString& text, CString& result);
  int TranslateByBaidu(int from, int to, const CString& text, CString& result);
  int TranslateByYoudao(int from, int to, const CString& text, CString& result);

  // The longest text a request carries: the services take about five thousand characters.
  static const int kMaxTextLength = 5000;

  // The signature input of a Youdao request: q itself up to 20 bytes, else its first 10 bytes, its
  // length in bytes and its last 10 bytes.
  static CStringA YoudaoSignInput(const CStringA& q);
  // Lower-case hexadecimal SHA-256 of app key + signing input + salt + time + secret.
  static CStringA YoudaoSign(const CStringA& key, const CStringA& q, const CStringA& salt, const CStringA& time,
                             const CStringA& secret);
};

// The text escaped as the inside of a JSON string (quotation mark, backslash, control characters).
CStringA JsonEscape(const CStringA& utf8);

// "Translation Tip" (dialog 501): how to select text quickly, with a box that stops the tip from
// showing again (the setting "bShowPrompt" of "Common\TransMode", written at each click).
class CTransPromptDlg : public CDialog {
 public:
  explicit CTransPromptDlg(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  static bool ShouldShow();

 protected:
  afx_msg void OnDontShow();
  DECLARE_MESSAGE_MAP()
};
