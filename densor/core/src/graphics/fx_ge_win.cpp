// The Windows platform part of the graphics module: the GDI font source and the GDI+ extension.
#include <windows.h>

#include "graphics/fx_fontsource.h"
#include "graphics/fx_ge.h"

namespace {

const FX_DWORD kTagTtcf = 0x74746366;

// Longest face name GetTextFaceA is asked for.
const int kFaceNameSize = 100;

// Find yields a negative index when the text is absent, so a match at any position, 0 included,
// counts.
bool ContainsText(const CFX_ByteString& s, const FX_CHAR* text) {
  return s.Find(text) >= 0;
}

// Callback for EnumFontList. lParam carries the source that started the enumeration, and returning
// 1 lets GDI go on to the next font.
int CALLBACK FontEnumProc(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD fontType,
                          LPARAM lParam) {
  reinterpret_cast<CFX_Win32FontSource*>(lParam)->AddFont(pLogFont, fontType);
  return 1;
}

// Signatures of font files GDI may hand out for device fonts.
bool IsKnownFontSignature(const FX_BYTE* p) {
  // The first four bytes are read as one big-endian word, so callers must hand in at least four
  // readable bytes. The last two tests look only at the first two bytes.
  FX_DWORD tag = FXDWORD_GET_MSBFIRST(p);
  return tag == 0x00010000 || tag == 0x00020000 || tag == 0x4f54544f /* OTTO */ ||
         tag == 0x74727565 /* true */ || tag == 0x74746366 /* ttcf */ ||
         (p[0] == 0x80 && p[1] == 0x01) || (p[0] == '%' && p[1] == '!');
}

// Shift-JIS and GBK spellings of the CJK face keywords.
const FX_CHAR kSjisGothic[] = "\x83\x53\x83\x56\x83\x62\x83\x4e";       // ゴシック
const FX_CHAR kSjisPGothic[] = "\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";  // Ｐゴシック
const FX_CHAR kSjisMincho[] = "\x96\xbe\x92\xa9";                       // 明朝
const FX_CHAR kSjisPMincho[] = "\x82\x6f\x96\xbe\x92\xa9";               // Ｐ明朝
const FX_CHAR kGbkKai[] = "\xbf\xac";                                    // 楷
const FX_CHAR kGbkFangSong[] = "\xb7\xc2\xcb\xce";                       // 仿宋
const FX_CHAR kGbkSong[] = "\xcb\xce";                                   // 宋
const FX_CHAR kGbkHei[] = "\xba\xda";                                    // 黑
const WCHAR kDFKaiName[] = L"\x6a19\x6977\x9ad4";                       // 標楷體

const char* const kGdiplusFunctions[CFX_GdiplusExtension::kFunctionCount] = {
    "GdipCreatePath2", "GdipSetPenDashStyle", "GdipSetPenDashArray", "GdipSetPenDashCap197819",
    "GdipSetPenLineJoin", "GdipSetPenWidth", "GdipCreateFromHDC", "GdipSetPageUnit",
    "GdipSetSmoothingMode", "GdipCreateSolidFill", "GdipFillPath", "GdipDeleteBrush",
    "GdipCreatePen1", "GdipSetPenMiterLimit", "GdipDrawPath", "GdipDeletePen", "GdipDeletePath",
    "GdipDeleteGraphics", "GdipCreateBitmapFromFileICM", "GdipCreateBitmapFromStreamICM",
    "GdipGetImageHeight", "GdipGetImageWidth", "GdipGetImagePixelFormat", "GdipBitmapLockBits",
    "GdipGetImagePaletteSize", "GdipGetImagePalette", "GdipBitmapUnlockBits", "GdipDisposeImage",
    "GdipFillRectangle", "GdipCreateBitmapFromScan0", "GdipSetImagePalette",
    "GdipSetInterpolationMode", "GdipDrawImagePointsI", "GdipCreateBitmapFromGdiDib",
    "GdiplusStartup", "GdipDrawLineI", "GdipResetClip", "GdipCreatePath", "GdipAddPathPath",
    "GdipSetPathFillMode", "GdipSetClipPath", "GdipGetClip", "GdipCreateRegion",
    "GdipGetClipBoundsI", "GdipSetClipRegion", "GdipWidenPath", "GdipAddPathLine",
    "GdipAddPathRectangle", "GdipDeleteRegion", "GdipGetDC", "GdipReleaseDC",
    "GdipSetPenLineCap197819", "GdipSetPenDashOffset", "GdipResetPath", "GdipCreateRegionPath",
    "GdipCreateFont", "GdipGetFontSize", "GdipCreateFontFamilyFromName",
    "GdipSetTextRenderingHint", "GdipDrawDriverString", "GdipCreateMatrix2", "GdipDeleteMatrix",
    "GdipSetWorldTransform", "GdipResetWorldTransform", "GdipDeleteFontFamily", "GdipDeleteFont",
    "GdipNewPrivateFontCollection", "GdipDeletePrivateFontCollection", "GdipPrivateAddMemoryFont",
    "GdipGetFontCollectionFamilyList", "GdipGetFontCollectionFamilyCount", "GdipSetTextContrast",
    "GdipSetPixelOffsetMode", "GdipGetImageGraphicsContext", "GdipDrawImageI",
    "GdipDrawImageRectI", "GdipDrawString", "GdipSetPenTransform"};
// Position of "GdiplusStartup" in kGdiplusFunctions. Load reaches the startup entry through this
// index, so the table and this value must change together.
const int kGdiplusStartup = 34;

// GDI+'s startup input, version 1.
struct GdiplusStartupInputV1 {
  // GdiplusStartup reads these fields through the pointer Load passes, so their order and types
  // must stay as they are. Load fills in version 1, no callback and both suppress flags off.
  UINT32 m_Version;
  void* m_pDebugEventCallback;
  BOOL m_bSuppressBackgroundThread;
  BOOL m_bSuppressExternalCodecs;
};
// Load converts the looked-up GdiplusStartup address to this signature before calling it.
typedef int(WINAPI* GdiplusStartupProc)(ULONG_PTR*, const GdiplusStartupInputV1*, void*);

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFX_Win32FontSource

CFX_Win32FontSource* CFX_Win32FontSource::Create() {
  // One memory DC, compatible with the screen, is the selection target for every font query of
  // this source, and the source owns it from here. If the object cannot be allocated, the DC is
  // deleted and null is returned.
  HDC hDC = CreateCompatibleDC(nullptr);
  if (!hDC) return nullptr;
  CFX_Win32FontSource* pSource = FX_New<CFX_Win32FontSource>(hDC);
  if (!pSource) DeleteDC(hDC);
  return pSource;
}

CFX_Win32FontSource::CFX_Win32FontSource(HDC hDC) : m_hDC(hDC), m_pMapper(nullptr) {}

// Only the DC is freed here; handles returned by MapFont are separate and are freed through
// DeleteFont.
CFX_Win32FontSource::~CFX_Win32FontSource() {
  DeleteDC(m_hDC);
}

// Pairs with Create: the object came from FX_New, so it is destroyed with FX_Delete.
void CFX_Win32FontSource::Release() {
  FX_Delete(this);
}

// The mapper is kept for later calls to AddFont and GetInstalledFontName. An empty face name with
// DEFAULT_CHARSET asks GDI for every family in every charset, and each one reaches AddFont through
// FontEnumProc.
void CFX_Win32FontSource::EnumFontList(CFX_FontSubstituter* pMapper) {
  m_pMapper = pMapper;
  LOGFONTA lf;
  FXSYS_memset(&lf, 0, sizeof(lf));
  lf.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(m_hDC, &lf, FontEnumProc, reinterpret_cast<LPARAM>(this), 0);
}

// Names starting with '@' are refused and TrueType faces are taken at once. Faces that are neither
// TrueType nor device fonts are refused.
bool CFX_Win32FontSource::IsUsableFace(const LOGFONTA* pLogFont, DWORD fontType) {
  if (pLogFont->lfFaceName[0] == '@') return false;
  if (fontType & TRUETYPE_FONTTYPE) return true;
  if (!(fontType & DEVICE_FONTTYPE)) return false;
  // A device font is taken only when its data reads as a font file.
  HFONT hFont = CreateFontIndirectA(pLogFont);
  if (!hFont) return false;
  FX_BYTE head[4] = {0, 0, 0, 0};
  HGDIOBJ hOld = SelectObject(m_hDC, hFont);
  // Table 0 reads from the start of the font's data, so the four bytes are its file signature.
  DWORD got = ::GetFontData(m_hDC, 0, 0, head, 4);
  // The previous object is put back before hFont is deleted, so the DC never holds a deleted font.
  SelectObject(m_hDC, hOld);
  DeleteObject(hFont);
  return got != GDI_ERROR && got >= 4 && IsKnownFontSignature(head);
}

// GDI reports a family once for each charset it supports. When the name equals the last accepted
// family, only the charset is added and the probe in IsUsableFace is skipped. A refused face never
// becomes m_LastFamily, so its repeats are checked again.
void CFX_Win32FontSource::AddFont(const LOGFONTA* pLogFont, DWORD fontType) {
  CFX_ByteString name(pLogFont->lfFaceName);
  if (name.GetAt(0) == '@') return;
  if (name == m_LastFamily) {
    m_pMapper->AddInstalledFont(name, pLogFont->lfCharSet);
    return;
  }
  if (!IsUsableFace(pLogFont, fontType)) return;
  m_pMapper->AddInstalledFont(name, pLogFont->lfCharSet);
  m_LastFamily = name;
}

FX_BOOL CFX_Win32FontSource::FindFace(const FX_CHAR* name, CFX_ByteString& face) {
  // GDI enumerates the faces of one family when it is named: a single look-up.
  LOGFONTA lf;
  FXSYS_memset(&lf, 0, sizeof(lf));
  size_t length = FXSYS_strlen(name);
  // lfFaceName holds LF_FACESIZE bytes including the terminator, so longer names fail instead of
  // being cut. The copy below takes the terminator too.
  if (length >= LF_FACESIZE) return FALSE;
  FXSYS_memcpy(lf.lfFaceName, name, length + 1);
  lf.lfCharSet = DEFAULT_CHARSET;
  // Passed to FaceSearchProc through lParam: the source, the string to fill and the found flag.
  FaceSearch search = {this, &face, false};
  EnumFontFamiliesExA(m_hDC, &lf, FaceSearchProc, reinterpret_cast<LPARAM>(&search), 0);
  return search.m_bFound ? TRUE : FALSE;
}

// The first usable face is written to the caller's string and ends the enumeration by returning 0.
// Unusable faces return 1 so GDI offers the next one. If no face is usable, the string is left as
// it was.
int CALLBACK CFX_Win32FontSource::FaceSearchProc(const LOGFONTA* pLogFont, const TEXTMETRICA*,
                                                 DWORD fontType, LPARAM lParam) {
  FaceSearch* pSearch = reinterpret_cast<FaceSearch*>(lParam);
  if (!pSearch->m_pSource->IsUsableFace(pLogFont, fontType)) return 1;
  *pSearch->m_pFace = pLogFont->lfFaceName;
  pSearch->m_bFound = true;
  return 0;
}

// A negative height asks for a character (em) height of 10 logical units, and OUT_TT_ONLY_PRECIS
// makes GDI pick only TrueType fonts. The caller owns the returned handle.
HFONT CFX_Win32FontSource::CreateFontByName(int weight, FX_BOOL bItalic, int charset,
                                            int pitchFamily, const FX_CHAR* face) {
  return CreateFontA(-10, 0, 0, 0, weight, bItalic, 0, 0, static_cast<DWORD>(charset),
                     OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     static_cast<DWORD>(pitchFamily), face);
}

// A standard face name is first replaced by its mapped face and style; bExact is set only then.
// The created font is kept if GDI chose the requested face, matched by name or, for DFKai-SB, by
// its wide name. Otherwise a fallback face is picked by charset, and that second handle is
// returned without any check.
void* CFX_Win32FontSource::MapFont(int weight, FX_BOOL bItalic, int charset, int pitchFamily,
                                   const FX_CHAR* face, FX_BOOL& bExact) {
  CFX_ByteString name(face ? face : "");
  if (const FX_StandardFaceMapping* pStd = FX_FindStandardFaceMapping(name.c_str())) {
    name = pStd->m_pFace;
    weight = pStd->m_bBold ? FW_BOLD : FW_NORMAL;
    bItalic = pStd->m_bItalic;
    bExact = TRUE;
  }
  // ANSI and Symbol requests become DEFAULT_CHARSET, which also sends them to the null return
  // below when the face differs. For example, "Arial" in ANSI that GDI replaces with another face
  // gives null.
  if (charset == ANSI_CHARSET || charset == SYMBOL_CHARSET) charset = DEFAULT_CHARSET;
  if (charset == SHIFTJIS_CHARSET)
    pitchFamily = FF_ROMAN;
  else if (charset == HANGUL_CHARSET || charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET)
    pitchFamily = DEFAULT_PITCH;
  HFONT hFont = CreateFontByName(weight, bItalic, charset, pitchFamily, name.c_str());
  if (!hFont) return nullptr;
  FX_CHAR chosen[kFaceNameSize + 1];
  chosen[0] = 0;
  HGDIOBJ hOld = SelectObject(m_hDC, hFont);
  // GetTextFaceA reports the face GDI actually chose; it is compared without regard to case
  // against the requested name.
  GetTextFaceA(m_hDC, kFaceNameSize, chosen);
  SelectObject(m_hDC, hOld);
  if (name.EqualNoCase(CFX_ByteStringView(chosen))) return hFont;
  if (name == "DFKai-SB") {
    WCHAR wide[kFaceNameSize + 1];
    // The chosen name comes back in the ANSI code page. Converted to UTF-16, it can be compared
    // with kDFKaiName.
    int n = MultiByteToWideChar(CP_ACP, 0, chosen, -1, wide, kFaceNameSize);
    if (n > 0 && lstrcmpW(wide, kDFKaiName) == 0) return hFont;
  }
  // On a mismatch the first handle is dropped before the fallback font is created.
  DeleteObject(hFont);
  CFX_ByteString fallback;
  switch (charset) {
    case DEFAULT_CHARSET:
      return nullptr;
    case SHIFTJIS_CHARSET:
      fallback = MapJapaneseFont(name, weight, pitchFamily);
      break;
    case HANGUL_CHARSET:
      fallback = "Gulim";
      break;
    case GB2312_CHARSET:
      fallback = MapChineseFont(name, weight, pitchFamily);
      break;
    case CHINESEBIG5_CHARSET:
      fallback = ContainsText(name, "MSung") ? "MingLiU" : "PMingLiU";
      break;
    default:
      fallback = name;
      break;
  }
  return CreateFontByName(weight, bItalic, charset, pitchFamily, fallback.c_str());
}

// Tests run from specific to general. Every name containing "PGothic" also contains "Gothic", so
// the P variants are checked inside the Gothic branch. For example, "HGSGothicM" gives "MS
// PGothic". A name with none of the keywords gets "MS PGothic" when its weight is above 400
// without FF_ROMAN, and "MS PMincho" otherwise.
CFX_ByteString CFX_Win32FontSource::MapJapaneseFont(const CFX_ByteString& name, int weight,
                                                    int pitchFamily) {
  if (ContainsText(name, "Gothic") || ContainsText(name, kSjisGothic)) {
    if (ContainsText(name, "PGothic") || ContainsText(name, kSjisPGothic)) return "MS PGothic";
    if (ContainsText(name, "UI Gothic")) return "MS UI Gothic";
    if (ContainsText(name, "HGSGothicM") || ContainsText(name, "HGMaruGothicMPRO")) return "MS PGothic";
    return "MS Gothic";
  }
  if (ContainsText(name, "Mincho") || ContainsText(name, kSjisMincho)) {
    if (ContainsText(name, "PMincho") || ContainsText(name, kSjisPMincho)) return "MS PMincho";
    return "MS Mincho";
  }
  if (name.EqualNoCase("Heiseimin-W3")) return "MS Mincho";
  if (name.EqualNoCase("Jun101-Light")) return "MS Gothic";
  if (weight > 400 && !(pitchFamily & FF_ROMAN)) return "MS PGothic";
  return "MS PMincho";
}

// The KaiTi and FangSong names are looked up among installed fonts once and kept in m_KaiTi and
// m_FangSong for the object's life. When none is installed, SimSun is kept. Other names map by
// keyword, then by weight: above 550 without FF_ROMAN gives SimHei.
CFX_ByteString CFX_Win32FontSource::MapChineseFont(const CFX_ByteString& name, int weight,
                                                   int pitchFamily) {
  if (ContainsText(name, "KaiTi") || ContainsText(name, kGbkKai)) {
    if (m_KaiTi.IsEmpty()) {
      m_KaiTi = GetInstalledFontName("KaiTi");
      if (m_KaiTi.IsEmpty()) m_KaiTi = "SimSun";
    }
    return m_KaiTi;
  }
  if (ContainsText(name, "FangSong") || ContainsText(name, kGbkFangSong)) {
    if (m_FangSong.IsEmpty()) {
      m_FangSong = GetInstalledFontName("FangSong");
      if (m_FangSong.IsEmpty()) m_FangSong = "SimSun";
    }
    return m_FangSong;
  }
  if (ContainsText(name, "SimSun") || ContainsText(name, kGbkSong)) return "SimSun";
  if (ContainsText(name, "SimHei") || ContainsText(name, kGbkHei)) return "SimHei";
  if (weight > 550 && !(pitchFamily & FF_ROMAN)) return "SimHei";
  return "SimSun";
}

// Without a mapper, the name is returned as given. An entry starting with a space must equal the
// name after that space, and it yields the entry after it. Any other entry matches when it starts
// with the name, so "KaiTi_GB2312" answers "KaiTi". No match gives an empty string.
CFX_ByteString CFX_Win32FontSource::GetInstalledFontName(const FX_CHAR* name) {
  if (!m_pMapper) return CFX_ByteString(name);
  CFX_ByteStringView want(name);
  int count = m_pMapper->GetInstalledFontCount();
  for (int i = 0; i < count; i++) {
    CFX_ByteString entry = m_pMapper->GetInstalledFont(i);
    if (entry.GetAt(0) == ' ') {
      if (entry.Mid(1) == want) return m_pMapper->GetInstalledFont(i + 1);
      continue;
    }
    if (entry.Left(want.GetLength()) == want) return entry;
  }
  return CFX_ByteString();
}

// Always null: this source gives out no font by this route.
void* CFX_Win32FontSource::GetFont(const FX_CHAR*) {
  return nullptr;
}

FX_DWORD CFX_Win32FontSource::GetFontData(void* hFont, FX_DWORD table, FX_LPBYTE buffer,
                                          FX_DWORD size) {
  HGDIOBJ hOld = SelectObject(m_hDC, static_cast<HFONT>(hFont));
  // GDI takes the tag with its first character in the lowest byte.
  DWORD tag = ((table & 0xff) << 24) | ((table & 0xff00) << 8) | ((table >> 8) & 0xff00) | (table >> 24);
  // Example of the swap above: table 0x11223344 is passed as 0x44332211. With no buffer, size 0
  // goes to GDI, which then returns the table's length instead of copying. GDI_ERROR becomes 0, so
  // 0 stands for both a failure and an empty table.
  DWORD got = ::GetFontData(m_hDC, tag, 0, buffer, buffer ? size : 0);
  SelectObject(m_hDC, hOld);
  return got == GDI_ERROR ? 0 : got;
}

FX_BOOL CFX_Win32FontSource::GetFaceName(void* hFont, CFX_ByteString& name) {
  FX_CHAR face[kFaceNameSize + 1];
  HGDIOBJ hOld = SelectObject(m_hDC, static_cast<HFONT>(hFont));
  int n = GetTextFaceA(m_hDC, kFaceNameSize, face);
  SelectObject(m_hDC, hOld);
  // Zero characters means the query failed, and name is left unchanged.
  if (n == 0) return FALSE;
  name = face;
  return TRUE;
}

FX_BOOL CFX_Win32FontSource::GetFontCharset(void* hFont, int& charset) {
  TEXTMETRICW tm;
  HGDIOBJ hOld = SelectObject(m_hDC, static_cast<HFONT>(hFont));
  BOOL ok = GetTextMetricsW(m_hDC, &tm);
  SelectObject(m_hDC, hOld);
  if (!ok) return FALSE;
  charset = tm.tmCharSet;
  return TRUE;
}

// GDI fonts are always reported as face 0.
int CFX_Win32FontSource::GetFaceIndex(void*) {
  return 0;
}

// Frees a handle from MapFont. Every query here restores the DC's previous object, so the handle
// is not selected when it is deleted.
void CFX_Win32FontSource::DeleteFont(void* hFont) {
  DeleteObject(static_cast<HFONT>(hFont));
}

void* CFX_Win32FontSource::RetainFont(void*) {
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CFX_GdiplusExtension

CFX_GdiplusExtension::CFX_GdiplusExtension(FX_BOOL bNewWindows)
    : m_bNewWindows(bNewWindows),
      m_pAddFontMemResourceEx(nullptr),
      m_pRemoveFontMemResourceEx(nullptr),
      m_hModule(nullptr),
      m_hGdi32(nullptr),
      m_pFontLoader(nullptr) {
  // Every GDI+ entry stays null until Load resolves it.
  for (auto& f : m_Functions) f = nullptr;
}

// GDI+ is neither shut down nor unloaded: other parts of the process may use it.
CFX_GdiplusExtension::~CFX_GdiplusExtension() {}

// GDI+ is loaded by full path from the system directory. The buffer has 32 spare bytes for the
// appended name, and a directory that fills MAX_PATH makes Load return with m_hModule null. Every
// name in kGdiplusFunctions must resolve; otherwise m_hModule is cleared and GDI+ is not started.
void CFX_GdiplusExtension::Load() {
  char path[MAX_PATH + 32];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  lstrcatA(path, "\\GDIPLUS.DLL");
  m_hModule = LoadLibraryA(path);
  if (!m_hModule) return;
  for (int i = 0; i < kFunctionCount; i++) {
    m_Functions[i] = GetProcAddress(m_hModule, kGdiplusFunctions[i]);
    if (!m_Functions[i]) {
      m_hModule = nullptr;
      return;
    }
  }
  GdiplusStartupInputV1 input = {1, nullptr, FALSE, FALSE};
  ULONG_PTR token = 0;
  GdiplusStartupProc startup;
  // The looked-up address is copied into a pointer of the startup signature before the call.
  // Neither the token nor the result is kept.
  FXSYS_memcpy(&startup, &m_Functions[kGdiplusStartup], sizeof(startup));
  startup(&token, &input, nullptr);
  // The font-memory entries are looked up by name and stay null if GDI32 does not export them.
  m_hGdi32 = LoadLibraryA("GDI32.DLL");
  if (m_hGdi32) {
    m_pAddFontMemResourceEx = GetProcAddress(m_hGdi32, "AddFontMemResourceEx");
    m_pRemoveFontMemResourceEx = GetProcAddress(m_hGdi32, "RemoveFontMemResourceEx");
  }
}

// ---------------------------------------------------------------------------------------------

void CFX_GraphicsModule::InitPlatform() {
  OSVERSIONINFOA info;
  FXSYS_memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  GetVersionExA(&info);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  // A major version above 4 sets the extension's new-Windows flag. GetVersionExA is deprecated, so
  // the GCC warning is silenced around the call.
  m_pGdiplusExt = FX_New<CFX_GdiplusExtension>(info.dwMajorVersion > 4 ? TRUE : FALSE);
  if (m_pGdiplusExt) m_pGdiplusExt->Load();
  // Create returns null when no DC or object can be made, and that null is handed to the face
  // manager as it is.
  m_pFaceManager->SetSystemFontSource(CFX_Win32FontSource::Create());
}

void CFX_GraphicsModule::DestroyPlatform() {
  // The pointer is reset after the delete so no stale extension stays reachable.
  FX_Delete(m_pGdiplusExt);
  m_pGdiplusExt = nullptr;
}
