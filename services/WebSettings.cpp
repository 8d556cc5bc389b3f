/*
 * Reads each web setting from the one settings section through a new settings object on every
 * call, so a changed setting takes effect at the next call. Each setting falls back to the
 * built-in value: addresses lose their trailing slashes, and numbers must be positive.
 */
#include "services/WebSettings.h"

#include "app/AppSettings.h"
#include "app/LanguageService.h"
#include "resources/resource.h"

namespace {

const wchar_t kSection[] = L"WebServices";

CString Base(LPCWSTR name, LPCWSTR fallback) {
  CString base = CAppSettings().GetString(kSection, name, fallback);
  base.TrimRight(L'/');
  return base.IsEmpty() ? CString(fallback) : base;
}

// A stored number, or the default when it is missing or not positive.
int Positive(LPCWSTR name, int fallback) {
  int value = CAppSettings().GetInt(kSection, name, fallback);
  return value > 0 ? value : fallback;
}

}  // namespace

CString WebServiceBase() { return Base(L"ServiceBase", L"https://api.velbrix.com"); }
CString UpdateServerBase() { return Base(L"DownloadBase", L"https://download.velbrix.com"); }
CString TrackingSiteBase() { return Base(L"TrackingBase", L"https://www.velbrix.com"); }
// Read as stored, without the trimming or empty-value fallback that Base applies to addresses.
CString StartupReportSalt() { return CAppSettings().GetString(kSection, L"StartupSalt", L"pKw7rTq2903Xz8H41MbNcYhJu3v"); }
int ConversionPollInterval() { return Positive(L"PollInterval", 2000); }
int WebRequestTimeout() { return Positive(L"RequestTimeout", 100000); }
int ConversionWaitLimit() { return Positive(L"ConversionWaitLimit", 600000); }

bool IsSecureWebAddress(const CString& url) { return url.GetLength() > 8 && url.Left(8).CompareNoCase(L"https://") == 0; }

CString InsecureAddressText(const CString& url) {
  CString text;
  // The localized text is the format, and the refused address is its one string argument.
  text.Format(GetLangString("Quandor", IDS_INSECURE_ADDRESS), static_cast<LPCWSTR>(url));
  return text;
}
