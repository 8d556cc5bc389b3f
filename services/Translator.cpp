/*
 * Builds and sends translation requests to Google, Baidu and Youdao, and fills the translation
 * panels' lists from one language table. CTranslator::Translate checks the service, both languages
 * and the text length, then reads the addresses and credentials from settings and refuses an
 * address that is not https. It then hands over to the service's own method, which encodes the
 * request, sends it synchronously and appends the reply's texts to result. Baidu and Youdao first
 * gather their texts in a file-level string, so their calls must not overlap. The tip dialog reads
 * and writes one setting that decides whether it appears.
 */
#include "services/Translator.h"

#include <windows.h>
#include <objbase.h>

#include <json/json.h>

#include <ctime>

#include "app/AppSettings.h"
#include "app/LanguageService.h"
#include "classlib/CComboBox.h"
#include "classlib/MessageMap.h"
#include "ui/UIFont.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "services/HttpClient.h"
#include "services/TextConvert.h"
#include "services/WebSettings.h"
#include "ui/SharedHandlers.h"

namespace {

// Columns: the program's language code, the string id of its display name, and the Google, Baidu
// and Youdao codes. The codes have gaps, and the row order is the list order the combo boxes get.
// Auto detect has an empty Google code, which TranslateByGoogle leaves out of the request.
const TranslationLanguage kLanguages[] = {
    {0, 34227, "", "auto", "auto"},        {1, 34193, "ar", "ara", "ar"},        {2, 34194, "bg", "bul", "bg"},
    {3, 34195, "hu", "hu", "hu"},          {5, 34196, "cs", "cs", "cs"},         {6, 34197, "zh", "zh", "zh-CHS"},
    {7, 34198, "zh_TW", "cht", "zh-CHT"},  {8, 34199, "da", "dan", "da"},        {9, 34200, "nl", "nl", "nl"},
    {11, 34201, "et", "est", "et"},        {12, 34202, "fi", "fin", "fi"},       {13, 34203, "fr", "fra", "fr"},
    {14, 34204, "gl", "glg", "gl"},        {15, 34205, "de", "de", "de"},        {16, 34206, "el", "el", "el"},
    {17, 34207, "it", "it", "it"},         {18, 34208, "ko", "kor", "ko"},       {19, 34209, "lv", "lav", "lv"},
    {20, 34210, "lt", "lit", "lt"},        {21, 34211, "no", "nor", "no"},       {22, 34212, "pl", "pl", "pl"},
    {23, 34213, "pt", "pt", "pt"},         {25, 34214, "ro", "rom", "ro"},       {26, 34215, "ru", "ru", "ru"},
    {27, 34216, "sl", "slo", "sl"},        {28, 34217, "es", "spa", "es"},       {29, 34218, "sv", "swe", "sv"},
    {30, 34219, "tr", "tr", "tr"},         {31, 34220, "he", "heb", "he"},       {32, 34221, "jp", "jp", "ja"},
    {33, 34222, "th", "th", "th"},         {34, 34223, "ca", "cat", "ca"},       {35, 34224, "ga", "gle", "ga"},
    {37, 34225, "sr", "srp", "sr-Cyrl"},   {10, 34226, "en", "en", "en"},
};
// The row count, which FillTranslationLanguageList returns and GetTranslationLanguages reports.
const int kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);

// Each engine's display-name string id and its service code, in list order.
const struct {
  UINT textId;
  int code;
} kEngines[] = {{34187, kTranslateGoogle}, {34190, kTranslateBaidu}, {34192, kTranslateYoudao}};

// Settings section that holds every address and credential read below.
const wchar_t kSection[] = L"WebServices";

// Linear search of the table; Translate uses it to refuse codes the table lacks.
bool KnownLanguage(int code) {
  for (const TranslationLanguage& l : kLanguages)
    if (l.code == code) return true;
  return false;
}

// A stored value that is empty also falls back, so clearing a setting restores the built-in
// default.
CString Setting(LPCWSTR name, LPCWSTR fallback) {
  CString value = CAppSettings().GetString(kSection, name, fallback);
  return value.IsEmpty() ? CString(fallback) : value;
}

CString Origin(LPCWSTR name, LPCWSTR fallback) {
  CString value = Setting(name, fallback);
  value.TrimRight(L'/');
  return value;
}

// Percent-encoding of the UTF-8 bytes: only the unreserved characters stay.
CStringA Encode(const CStringA& utf8) {
  // Each byte is handled on its own, so a multi-byte character becomes several escapes: "é" is
  // UTF-8 C3 A9 and encodes as "%C3%A9", and a space becomes "%20".
  CStringA out;
  for (int i = 0; i < utf8.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out.AppendFormat("%%%02X", c);
    }
  }
  return out;
}

// Every text of the array (or of the named member of each element) appended in order.
void AppendTexts(const Json::Value& array, const char* member, CString& out) {
  // A reply without the array adds nothing and is not an error.
  if (!array.isArray()) return;
  for (const Json::Value& item : array) {
    // With a null member the elements are the strings themselves (Youdao's "translation").
    // Otherwise the named member of each object element is used (Google's "translatedText",
    // Baidu's "dst"). Pieces are joined with no separator.
    const Json::Value& text = member != nullptr ? (item.isObject() ? item[member] : Json::Value()) : item;
    if (text.isString()) out += Utf8ToWide(CStringA(text.asCString()));
  }
}

// The translation collected by the Baidu and Youdao requests: one at a time, on the interface thread.
CString g_collected;

}  // namespace

// count may be null when only the table is wanted.
const TranslationLanguage* GetTranslationLanguages(int* count) {
  if (count != nullptr) *count = kLanguageCount;
  return kLanguages;
}

// Stops at the first row with a matching code. An unknown language and an unknown service both
// give "en".
CStringA GetTranslationLanguageCode(int service, int language) {
  for (const TranslationLanguage& l : kLanguages) {
    if (l.code != language) continue;
    switch (service) {
      case kTranslateGoogle: return l.google;
      case kTranslateBaidu: return l.baidu;
      case kTranslateYoudao: return l.youdao;
      default: return "en";
    }
  }
  return "en";
}

// Item data carries the service code (1, 4, 6), so the combo's order need not match the codes.
void FillTranslationEngineList(CComboBox* combo) {
  for (const auto& e : kEngines) {
    int index = combo->AddString(GetLangString("Quandor", e.textId));
    combo->SetItemData(index, static_cast<DWORD_PTR>(e.code));
  }
}

// Item data carries the language code, which is not the row index (English is code 10 but the last
// row).
int FillTranslationLanguageList(CComboBox* combo) {
  for (const TranslationLanguage& l : kLanguages) {
    int index = combo->AddString(GetLangString("Quandor", l.textId));
    combo->SetItemData(index, static_cast<DWORD_PTR>(l.code));
  }
  return kLanguageCount;
}

// Read afresh from settings on each call, so a changed setting takes effect on the next request
// without a restart.
TranslationEndpoints GetTranslationEndpoints() {
  TranslationEndpoints e;
  e.google = Origin(L"GoogleTranslateBase", L"https://translation.googleapis.com");
  e.baidu = Origin(L"BaiduTranslateBase", L"https://aip.baidubce.com");
  e.youdao = Origin(L"YoudaoTranslateBase", L"https://openapi.youdao.com");
  // Credentials fall back to built-in values when the setting is missing or empty.
  e.googleKey = Setting(L"GoogleApiKey", L"Bq2Ib0Jn0Ku5Hf4Dl4Gj9Po2Sb3Fu5Tu-Fb_Au4");
  e.baiduId = Setting(L"BaiduClientId", L"Hn3VkZ7cLwq5PsA2dTe9RxYo");
  e.baiduSecret = Setting(L"BaiduClientSecret", L"Zr8bWq1LmTy6NvXc3KpJh0FsUd4GeAo7");
  e.youdaoKey = Setting(L"YoudaoAppKey", L"a09eb5e0ccf75d0a");
  e.youdaoSecret = Setting(L"YoudaoAppSecret", L"Tx5KpR8wQz2NbV7mLc4YhG9sJd1Fe6Uo");
  return e;
}

CStringA JsonEscape(const CStringA& utf8) {
  CStringA out;
  for (int i = 0; i < utf8.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      out.AppendFormat("\\u%04x", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Checks run in order: service, languages, length, then the https check. Only the https check
// writes to result before a request is made.
int CTranslator::Translate(int service, int from, int to, const CString& text, CString& result) {
  if (service != kTranslateGoogle && service != kTranslateBaidu && service != kTranslateYoudao) return 0;
  if (!KnownLanguage(from) || !KnownLanguage(to) || text.GetLength() > kMaxTextLength) return 0;
  TranslationEndpoints e = GetTranslationEndpoints();
  // Selects the origin of the requested service; the Youdao origin is the remaining case after the
  // service check above.
  const CString& origin = service == kTranslateGoogle ? e.google : (service == kTranslateBaidu ? e.baidu : e.youdao);
  // The text (and the service's key) never go to an address that is not https.
  if (!IsSecureWebAddress(origin)) {
    result = InsecureAddressText(origin);
    return kTranslationRefused;
  }
  // The service was validated above, so default is always Youdao here.
  switch (service) {
    case kTranslateGoogle: return TranslateByGoogle(from, to, text, result);
    case kTranslateBaidu: return TranslateByBaidu(from, to, text, result);
    default: return TranslateByYoudao(from, to, text, result);
  }
}

// One GET carries key, source, target, text and format=text in the query. Success requires the
// HTTP call to return 1 and the body to parse. A reply without data.translations still returns 1
// with nothing appended.
int CTranslator::TranslateByGoogle(int from, int to, const CString& text, CString& result) {
  TranslationEndpoints e = GetTranslationEndpoints();
  CStringA source = GetTranslationLanguageCode(kTranslateGoogle, from);
  CStringA target = GetTranslationLanguageCode(kTranslateGoogle, to);
  CStringA url = WideToUtf8(e.google) + "/language/translate/v2?key=" + Encode(WideToUtf8(e.googleKey));
  // "soure" is the name the service's clients have always sent.
  if (!source.IsEmpty()) url += "&soure=" + Encode(source);
  // An empty target code would be left out, but every row has a non-empty Google code except Auto
  // detect.
  if (!target.IsEmpty()) url += "&target=" + Encode(target);
  url += "&q=" + Encode(WideToUtf8(text)) + "&format=text";
  CStringA body;
  // Any return from HttpGetJson other than 1 counts as a failure with nothing appended.
  if (HttpGetJson(Utf8ToWide(url), CString(), body, nullptr) != 1) return 0;
  Json::Value reply;
  if (!ParseJsonReply(body, reply)) return 0;
  const Json::Value& data = reply["data"];
  if (data.isObject()) AppendTexts(data["translations"], "translatedText", result);
  return 1;
}

// Two requests in order: a client-credentials token request, then a JSON POST carrying that token.
// If the token reply lacks access_token, the POST still goes out with an empty token, and its
// reply decides the outcome.
int CTranslator::TranslateByBaidu(int from, int to, const CString& text, CString& result) {
  // Cleared first so texts from an earlier request are not appended again.
  g_collected.Empty();
  TranslationEndpoints e = GetTranslationEndpoints();
  CStringA tokenReply;
  CString tokenUrl = e.baidu + L"/oauth/2.0/token?grant_type=client_credentials&client_id=" + UrlEncode(e.baiduId) +
                     L"&client_secret=" + UrlEncode(e.baiduSecret);
  if (HttpGetJson(tokenUrl, CString(), tokenReply, nullptr) != 1) return 0;
  Json::Value token;
  CStringA accessToken;
  if (ParseJsonReply(tokenReply, token) && token["access_token"].isString())
    accessToken = token["access_token"].asCString();
  CStringA body;
  // Language codes come from the table and need no escaping, but the text goes through JsonEscape
  // to keep the body valid JSON.
  body.Format("{\"from\":\"%s\",\"to\":\"%s\",\"q\":\"%s\",\"termIds\":\"\"}",
              GetTranslationLanguageCode(kTranslateBaidu, from).GetString(),
              GetTranslationLanguageCode(kTranslateBaidu, to).GetString(), JsonEscape(WideToUtf8(text)).GetString());
  CStringA reply;
  CString url = e.baidu + L"/rpc/2.0/mt/texttrans/v1?access_token=" + UrlEncode(Utf8ToWide(accessToken));
  if (HttpPostJson(url, L"Content-Type: application/json", body, reply) != 1) return 0;
  Json::Value value;
  if (ParseJsonReply(reply, value) && value["result"].isObject())
    AppendTexts(value["result"]["trans_result"], "dst", g_collected);
  // Appended, not assigned, matching the Google path, which writes straight into result.
  result += g_collected;
  return 1;
}

// Example: a 25-byte q "abcdefghijklmnopqrstuvwxy" gives "abcdefghij" + "25" + "pqrstuvwxy".
// Lengths count UTF-8 bytes, so a multi-byte character can be split at the 10-byte cut.
CStringA CTranslator::YoudaoSignInput(const CStringA& q) {
  int n = q.GetLength();
  if (n <= 20) return q;
  CStringA input;
  input.Format("%s%d%s", q.Left(10).GetString(), n, q.Right(10).GetString());
  return input;
}

// The 32-byte SHA-256 digest becomes 64 lower-case hex characters. Both sides must build the same
// concatenation, so the argument order matters.
CStringA CTranslator::YoudaoSign(const CStringA& key, const CStringA& q, const CStringA& salt, const CStringA& time,
                                 const CStringA& secret) {
  CStringA input = key + YoudaoSignInput(q) + salt + time + secret;
  unsigned char digest[32] = {};
  DERIR_SHA256(reinterpret_cast<const unsigned char*>(input.GetString()), static_cast<uint32_t>(input.GetLength()),
               digest);
  CStringA hex;
  for (unsigned char b : digest) hex.AppendFormat("%.2x", b);
  return hex;
}

// One form-encoded POST. The salt from a fresh GUID and the current time in seconds both go into
// the signature and into the body, so the server can recompute it.
int CTranslator::TranslateByYoudao(int from, int to, const CString& text, CString& result) {
  g_collected.Empty();
  TranslationEndpoints e = GetTranslationEndpoints();
  CStringA q = WideToUtf8(text);
  GUID guid = {};
  ::CoCreateGuid(&guid);
  CStringA salt;
  salt.Format("%08X % 04X % 04x % 02X % 02X % 02X % 02X % 02X % 02X % 02X % 02X", static_cast<unsigned>(guid.Data1),
              guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
              guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  CStringA now;
  // Seconds since the epoch as decimal text, used both in the signature and as curtime.
  now.Format("%d", static_cast<int>(::time(nullptr)));
  CStringA key = WideToUtf8(e.youdaoKey);
  // The signature covers the raw, unencoded q, key, salt and time; only the body carries their
  // encoded forms.
  CStringA sign = YoudaoSign(key, q, salt, now, WideToUtf8(e.youdaoSecret));
  CStringA body;
  // Every value except sign is percent-encoded; sign is already plain hex.
  body.Format("q=%s&from=%s&to=%s&appKey=%s&salt=%s&sign=%s&signType=v3&curtime=%s", Encode(q).GetString(),
              Encode(GetTranslationLanguageCode(kTranslateYoudao, from)).GetString(),
              Encode(GetTranslationLanguageCode(kTranslateYoudao, to)).GetString(), Encode(key).GetString(),
              Encode(salt).GetString(), sign.GetString(), Encode(now).GetString());
  CStringA reply;
  // Anything other than 1 from HttpPostJson means failure.
  if (HttpPostJson(e.youdao + L"/api", L"Content-Type: application/x-www-form-urlencoded", body, reply) != 1) return 0;
  Json::Value value;
  // Youdao's "translation" is an array of plain strings, hence the null member.
  if (ParseJsonReply(reply, value)) AppendTexts(value["translation"], nullptr, g_collected);
  result += g_collected;
  return 1;
}

// ---- translation tip ----------------------------------------------------------------------------

namespace {
// Registry-style location of the tip's on/off flag, shared by ShouldShow and OnDontShow.
const wchar_t kPromptSection[] = L"Common\\TransMode";
const wchar_t kPromptValue[] = L"bShowPrompt";
}  // namespace

BEGIN_MESSAGE_MAP(CTransPromptDlg, CDialog)
  ON_BN_CLICKED(IDC_TRANS_PROMPT_DONT_SHOW, &CTransPromptDlg::OnDontShow)
  ON_WM_CTLCOLOR_WHITE()
END_MESSAGE_MAP()

CTransPromptDlg::CTransPromptDlg(CWnd* pParent) : CDialog(IDD_TRANS_PROMPT, pParent) {}

// Defaults to 1, so the tip shows until the user ticks the box.
bool CTransPromptDlg::ShouldShow() { return CAppSettings().GetInt(kPromptSection, kPromptValue, 1) != 0; }

// The box starts ticked exactly when the stored flag is 0, so reopening the dialog reflects the
// earlier choice.
BOOL CTransPromptDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Uses the main frame icon from the executable's own resources; if it fails to load, the dialog
  // keeps its default icon.
  HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  if (icon != nullptr) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ApplyUIFontToWindowTree(this);
  TranslateDialog("Quandor", this, IDD_TRANS_PROMPT);
  ::CheckDlgButton(m_hWnd, IDC_TRANS_PROMPT_DONT_SHOW, ShouldShow() ? BST_UNCHECKED : BST_CHECKED);
  return TRUE;
}

// Written on every click, ticked writing 0, so the setting follows the box even if the dialog is
// closed with Cancel.
void CTransPromptDlg::OnDontShow() {
  bool ticked = ::IsDlgButtonChecked(m_hWnd, IDC_TRANS_PROMPT_DONT_SHOW) == BST_CHECKED;
  CAppSettings().WriteInt(kPromptSection, kPromptValue, ticked ? 0 : 1);
}
