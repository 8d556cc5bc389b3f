// Per-type annotation defaults kept in the settings, and the functions the creation tools, pop-up
// notes and lists share: the pop-up annotation of a new annotation, PDF dates, unique names, type
// names and vector angles.
//
// The defaults of type t live in the settings section "AnnotSetting\<name>", where <name> is the
// English name of the type ("AnnotSetting\Highlight"): a fixed name, so that the defaults stay the
// same whatever the interface language.
#pragma once
#include <windows.h>

#include "classlib/CString.h"

class IQndCore_Annot;
class IQndEdt_ViewPage;

class CAnnotSetting {
 public:
  CAnnotSetting();
  // Reads every key of the type's section, with the type's defaults for missing keys.
  void Load(int type);
  // Writes every field into the type's section.
  void Save(int type);

  int m_nType = 0;
  int m_nBorderWidth = 1;   // "BorderWith"
  int m_nBorderStyle = 0;   // "BorderEffect"
  int m_nLineStartStyle = 0;
  int m_nLineEndStyle = 0;
  COLORREF m_crBorder = 0x0000FF;  // "BoderColor"
  COLORREF m_crFill = 0x0000FF;
  float m_fOpacity = 1.0f;  // kept as tenths: 8 means 0.8
  CString m_strAuthor;
  CString m_strSubject;
};

// The 29 entries, one per type code 0 to 28, made and loaded on first use; deleted by the
// annotation module at shutdown.
class CAnnotSettings {
 public:
  static const int kTypeCount = 29;
  static CAnnotSettings* GetInstance();
  static void DeleteInstance();
  // The entry of the type (0 to 28; other codes give the entry of 0).
  CAnnotSetting& GetEntry(int type);

 private:
  CAnnotSettings();
  CAnnotSetting m_entries[kTypeCount];
};

// The settings section of a type: "AnnotSetting\" and the type's English name.
CString AnnotSettingSection(int type);
// The type's name in the interface language ("Highlight", "Sticky Note", ...); "" from 29 on.
CString GetAnnotTypeDisplayName(int type);
// The default border and fill colour of a type, and its default opacity.
COLORREF DefaultAnnotColor(int type);
float DefaultAnnotOpacity(int type);

// A pop-up annotation for the annotation, 360 x 200 pixels at the page's right edge at the level
// of the annotation's top, linked to it both ways; null when it cannot be made.
IQndCore_Annot* CreatePopupAnnot(IQndCore_Annot* annot, IQndEdt_ViewPage* page);

// The local time now as a PDF date, "D:YYYYMMDDHHmmSS+HH'mm'", with the offset from UTC in
// force now (daylight saving included).
CStringA FormatPdfDateNow();
// A local time and its offset east of UTC (minutes) as a PDF date.
CStringA FormatPdfDate(const SYSTEMTIME& time, int offsetMinutes);
// The offset of local time from UTC now, in minutes east, daylight saving included.
int CurrentUtcOffsetMinutes();
// A PDF date as "YYYY-MM-DD HH:MM:SS" (fields not given are 0; the time zone is not used).
CString ParsePdfDate(const char* date);
// A new UUID as text; "" when none can be had.
CStringA MakeAnnotUniqueName();

// The angle in radians between two vectors, and between a vector and the x axis.
float GetVectorAngle(float ax, float ay, float bx, float by);
float GetVectorAngleToXAxis(float x, float y);
