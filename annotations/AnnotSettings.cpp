/*
 * Holds one set of annotation defaults per type code, read from and written to the application
 * settings through CAppSettings, with one section per type. The entries live in a singleton made
 * on first use, whose constructor loads every entry. Free helpers supply the per-type defaults
 * those loads fall back on, create pop-up annotations linked to their parent, and format and parse
 * PDF dates and unique names. GetEntry and AnnotSettingSection map out-of-range type codes to 0
 * instead of reading past the 29-entry arrays.
 */
#include "annotations/AnnotSettings.h"

#include <rpc.h>

#include <cmath>
#include <cstdio>

#include "app/AppSettings.h"
#include "app/LanguageService.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"

namespace {

// English names by type code; the settings sections are named with these.
const wchar_t* const kTypeNames[CAnnotSettings::kTypeCount] = {
    L"Unknow",    L"Sticky Note", L"Link",      L"Typewriter", L"Line",      L"Rectangle",     L"Oval",
    L"Polygon",   L"Polyline",    L"Pencil",    L"Highlight",  L"Underline", L"Squiggly",      L"Strikeout",
    L"Caret",     L"Stamp",       L"Popup",     L"File Attachment", L"Sound", L"Movie",        L"Wigget",
    L"Screen",    L"Trapnet",     L"Printmark", L"Watermark",  L"3D",        L"Replace",       L"Highlight Area",
    L"Text Box"};

// String ids of the type names in the language files; 32977 is not one of them.
UINT TypeNameId(int type) { return type == 28 ? 32978 : 32949 + static_cast<UINT>(type); }

// The singleton made by GetInstance. DeleteInstance frees it and resets it to null, so a later
// GetInstance reloads every entry from the settings.
CAnnotSettings* g_pSettings = nullptr;

// The logged-on user's name, used as the Author default. It is an empty string when GetUserNameW
// fails, for instance when the name does not fit the 1024-character buffer.
CString DefaultAuthor() {
  wchar_t name[1024] = {};
  DWORD size = 1024;
  return ::GetUserNameW(name, &size) ? CString(name) : CString();
}

}  // namespace

// Types 3 to 9, 13 and 28 share one colour. Types 11 and 12 each have their own, and 14 and 26
// share another. Every other code, negative ones included, falls through to the last value.
COLORREF DefaultAnnotColor(int type) {
  if ((type >= 3 && type <= 9) || type == 13 || type == 28) return 0x0000FF;
  if (type == 11) return 0x008000;
  if (type == 12) return 0x3636EF;
  if (type == 14 || type == 26) return 0x800080;
  return 0x36EEFF;
}

float DefaultAnnotOpacity(int type) { return type >= 0 && type <= 3 ? 0.8f : 1.0f; }

// Out-of-range codes fall back to the section of type 0 instead of indexing past kTypeNames.
CString AnnotSettingSection(int type) {
  if (type < 0 || type >= CAnnotSettings::kTypeCount) type = 0;
  return CString(L"AnnotSetting\\") + kTypeNames[type];
}

// Unlike the section name, an out-of-range code gives an empty string, not type 0's name.
CString GetAnnotTypeDisplayName(int type) {
  if (type < 0 || type >= CAnnotSettings::kTypeCount) return CString();
  return GetLangString("Quandor", TypeNameId(type));
}

// Load later replaces the subject with the stored one, or an empty string. The user name set here
// stays in use as the default when the Author key is missing.
CAnnotSetting::CAnnotSetting() : m_strAuthor(DefaultAuthor()), m_strSubject(GetAnnotTypeDisplayName(0)) {}

// The keys keep their stored spellings ("BorderWith", "BoderColor"), so renaming them would lose
// saved values. Border and fill colour both default to the type's colour. Opacity is read in
// tenths: a missing key on a 0.8 type reads 8 and gives back 0.8, and a stored 5 gives 0.5.
void CAnnotSetting::Load(int type) {
  CAppSettings settings;
  CString section = AnnotSettingSection(type);
  m_nType = settings.GetInt(section, L"Type", type);
  m_nBorderWidth = settings.GetInt(section, L"BorderWith", 1);
  m_nBorderStyle = settings.GetInt(section, L"BorderEffect", 0);
  m_nLineStartStyle = settings.GetInt(section, L"LineStartStyle", 0);
  m_nLineEndStyle = settings.GetInt(section, L"LineEndStyle", 0);
  m_crBorder = static_cast<COLORREF>(settings.GetInt(section, L"BoderColor", static_cast<int>(DefaultAnnotColor(type))));
  m_crFill = static_cast<COLORREF>(settings.GetInt(section, L"FillColor", static_cast<int>(DefaultAnnotColor(type))));
  int tenths = static_cast<int>(DefaultAnnotOpacity(type) * 10 + 0.001f);
  m_fOpacity = static_cast<float>(static_cast<unsigned>(settings.GetInt(section, L"Opacity", tenths))) / 10.0f;
  // When Author is missing, the user name from the constructor is kept.
  m_strAuthor = settings.GetString(section, L"Author", m_strAuthor);
  m_strSubject = settings.GetString(section, L"Subject", L"");
}

// Writes the same keys Load reads, so Save followed by Load gives back every field. Opacity keeps
// only whole tenths: 0.85 becomes 8.501, is written as 8 and reads back as 0.8.
void CAnnotSetting::Save(int type) {
  CAppSettings settings;
  CString section = AnnotSettingSection(type);
  settings.WriteInt(section, L"Type", m_nType);
  settings.WriteInt(section, L"BorderWith", m_nBorderWidth);
  settings.WriteInt(section, L"BorderEffect", m_nBorderStyle);
  settings.WriteInt(section, L"LineStartStyle", m_nLineStartStyle);
  settings.WriteInt(section, L"LineEndStyle", m_nLineEndStyle);
  settings.WriteInt(section, L"BoderColor", static_cast<int>(m_crBorder));
  settings.WriteInt(section, L"FillColor", static_cast<int>(m_crFill));
  // Tenths, truncated (a hair added so that 0.8 stays 8 through float arithmetic).
  settings.WriteInt(section, L"Opacity", static_cast<int>(m_fOpacity * 10 + 0.001f));
  settings.WriteString(section, L"Author", m_strAuthor);
  settings.WriteString(section, L"Subject", m_strSubject);
}

// Loads entries 0 to 28 at once, so the first GetInstance reads all 29 sections.
CAnnotSettings::CAnnotSettings() {
  for (int i = 0; i < kTypeCount; ++i) m_entries[i].Load(i);
}

// References returned by GetEntry stay valid until DeleteInstance deletes the object.
CAnnotSettings* CAnnotSettings::GetInstance() {
  if (g_pSettings == nullptr) g_pSettings = new CAnnotSettings;
  return g_pSettings;
}

void CAnnotSettings::DeleteInstance() {
  delete g_pSettings;
  g_pSettings = nullptr;
}

CAnnotSetting& CAnnotSettings::GetEntry(int type) {
  return m_entries[type >= 0 && type < kTypeCount ? type : 0];
}

// Places the pop-up in device space. The annotation's page rectangle is converted to pixels. The
// box then runs from 380 to 20 pixels left of the page's right edge and 200 pixels down from the
// annotation's top, and is converted back to page space. For example, a page right edge at 1000
// and an annotation top at 150 give the device box (620, 150, 980, 350).
IQndCore_Annot* CreatePopupAnnot(IQndCore_Annot* annot, IQndEdt_ViewPage* page) {
  if (annot == nullptr || page == nullptr) return nullptr;
  QndCore_FloatRect rect = {0, 0, 0, 0};
  annot->GetRect(&rect);
  RECT device, pageRect;
  page->PageToDeviceRect(CFloatRect(rect.left, rect.bottom, rect.right, rect.top), &device);
  page->GetPageRect(&pageRect);
  RECT box = {pageRect.right - 380, device.top, pageRect.right - 20, device.top + 200};
  CFloatRect inPage;
  page->DeviceToPageRect(box, &inPage);
  // Ensures left is at most right and bottom at most top, whatever order the conversion returned.
  inPage.Normalize();
  IQndCore_Page* core = page->GetCorePage();
  IQndCore_AnnotList* list = core ? core->GetAnnotList() : nullptr;
  // 16 is the code kTypeNames names "Popup". The list is released whether or not the add
  // succeeded.
  IQndCore_Annot* popup = list ? list->AddAnnot(16) : nullptr;
  if (list) list->Release();
  if (popup == nullptr) return nullptr;
  popup->SetRect(QndCore_FloatRect{inPage.left, inPage.bottom, inPage.right, inPage.top});
  popup->SetFlags(0x1C);
  popup->SetName(MakeAnnotUniqueName());
  // Copies each of the parent's two dates, kinds 0 and 1, only when it is not empty.
  for (int kind = 0; kind < 2; ++kind) {
    CStringA date = annot->GetDate(kind);
    if (!date.IsEmpty()) popup->SetDate(date, kind);
  }
  popup->SetAuthor(annot->GetAuthor());
  // Links both ways: the pop-up names its parent, and the parent names its pop-up.
  popup->SetParent(annot);
  annot->SetPopup(popup);
  return popup;
}

// The sign is taken apart and the magnitude split into hours and minutes. An offset of -330 ends
// the text with -05'30', and an offset of 60 ends it with +01'00'.
CStringA FormatPdfDate(const SYSTEMTIME& t, int offsetMinutes) {
  int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof(text), "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return CStringA(text);
}

// For example, a Bias of 60 with a DaylightBias of -60 during daylight time gives 0. A Bias of -60
// in standard time with StandardBias 0 gives 60 minutes east.
int CurrentUtcOffsetMinutes() {
  TIME_ZONE_INFORMATION zone = {};
  DWORD which = ::GetTimeZoneInformation(&zone);
  // Bias is UTC minus local time, in minutes; the bias of the season in force is added to it.
  LONG bias = zone.Bias;
  // With TIME_ZONE_ID_UNKNOWN, or on failure, neither seasonal bias is added and Bias is used
  // alone.
  if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
  if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
  return static_cast<int>(-bias);
}

CStringA FormatPdfDateNow() {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  return FormatPdfDate(now, CurrentUtcOffsetMinutes());
}

// Skips everything before the first digit, so a leading "D:" is passed over, and null or
// digit-free input gives all zeros. For example, "D:12340506" gives "1234-05-06 00:00:00".
// Non-digits among the year's four characters are used up but add nothing.
CString ParsePdfDate(const char* date) {
  int fields[6] = {0, 0, 0, 0, 0, 0};
  const char* p = date ? date : "";
  while (*p && (*p < '0' || *p > '9')) ++p;
  // The year: up to four characters from the first digit.
  for (int i = 0; i < 4 && *p; ++i, ++p)
    if (*p >= '0' && *p <= '9') fields[0] = fields[0] * 10 + (*p - '0');
  // Then two digits each for month, day, hour, minute and second, other characters skipped.
  for (int f = 1; f < 6 && *p; ++f) {
    // Each field takes at most two digits, and separators between them are stepped over. Nothing
    // after the seconds, such as the zone part, is read.
    int digits = 0;
    while (*p && digits < 2) {
      if (*p >= '0' && *p <= '9') {
        fields[f] = fields[f] * 10 + (*p - '0');
        ++digits;
      }
      ++p;
    }
  }
  CString text;
  text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
  return text;
}

// The RPC string is copied into the CStringA before RpcStringFreeA frees it.
CStringA MakeAnnotUniqueName() {
  UUID uuid;
  if (::UuidCreate(&uuid) != RPC_S_OK) return CStringA();
  RPC_CSTR text = nullptr;
  if (::UuidToStringA(&uuid, &text) != RPC_S_OK || text == nullptr) return CStringA();
  CStringA name(reinterpret_cast<const char*>(text));
  ::RpcStringFreeA(&text);
  return name;
}

// The cosine is the dot product divided by the product of the lengths. It is clamped to [-1, 1]
// because rounding can push it just past those bounds, where acos would give NaN. The result lies
// in 0 to π with no sign, and a zero-length vector gives 0.
float GetVectorAngle(float ax, float ay, float bx, float by) {
  float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
  if (la <= 0 || lb <= 0) return 0;
  float c = (ax * bx + ay * by) / (la * lb);
  return std::acos(c < -1 ? -1 : c > 1 ? 1 : c);
}

// The angle has no sign, so (0, 1) and (0, -1) both give π/2.
float GetVectorAngleToXAxis(float x, float y) { return GetVectorAngle(x, y, 1, 0); }
