// The platform's system font sources behind IFX_SystemFontSource.
//
// Windows: CFX_Win32FontSource over GDI (a memory device context, EnumFontFamiliesExA,
// CreateFontA, GetFontData). Natively: CFX_FolderFontSource, which scans font folders for
// TrueType and OpenType files (collections included) and answers the same questions from the
// files themselves, choosing fonts the way GDI does (exact family, else a face of the charset).
// CFX_GraphicsModule::InitPlatform installs the platform's source in the face manager.
#pragma once

#include "graphics/fx_font.h"

// Both sources map the standard PDF text fonts to these faces: {PDF name, face, bold, italic}.
struct FX_StandardFaceMapping {
  const FX_CHAR* m_pName;
  const FX_CHAR* m_pFace;
  FX_BOOL m_bBold;
  FX_BOOL m_bItalic;
};
// The mapping of a PDF name, or null.
const FX_StandardFaceMapping* FX_FindStandardFaceMapping(const FX_CHAR* name);

#if defined(_WIN32)

#include <windows.h>

class CFX_Win32FontSource final : public IFX_SystemFontSource {
 public:
  // Null when the memory device context cannot be made.
  static CFX_Win32FontSource* Create();

  void Release() override;
  void EnumFontList(CFX_FontSubstituter* pMapper) override;
  void* MapFont(int weight, FX_BOOL bItalic, int charset, int pitchFamily, const FX_CHAR* face,
                FX_BOOL& bExact) override;
  void* GetFont(const FX_CHAR* face) override;
  FX_DWORD GetFontData(void* hFont, FX_DWORD table, FX_LPBYTE buffer, FX_DWORD size) override;
  FX_BOOL GetFaceName(void* hFont, CFX_ByteString& name) override;
  FX_BOOL GetFontCharset(void* hFont, int& charset) override;
  int GetFaceIndex(void* hFont) override;
  void DeleteFont(void* hFont) override;
  void* RetainFont(void* hFont) override;
  FX_BOOL FindFace(const FX_CHAR* name, CFX_ByteString& face) override;

  // Called for each face that EnumFontFamiliesExA reports.
  void AddFont(const LOGFONTA* pLogFont, DWORD fontType);
  // The faces asked for when GDI does not know a Japanese or simplified-Chinese name.
  CFX_ByteString MapJapaneseFont(const CFX_ByteString& name, int weight, int pitchFamily);
  CFX_ByteString MapChineseFont(const CFX_ByteString& name, int weight, int pitchFamily);

  // Use Create and Release.
  explicit CFX_Win32FontSource(HDC hDC);
  ~CFX_Win32FontSource();

 private:
  HFONT CreateFontByName(int weight, FX_BOOL bItalic, int charset, int pitchFamily,
                         const FX_CHAR* face);
  CFX_ByteString GetInstalledFontName(const FX_CHAR* name);
  // A face the list takes: TrueType, or a device font whose data reads as a font file; no
  // vertical ('@') face.
  bool IsUsableFace(const LOGFONTA* pLogFont, DWORD fontType);
  struct FaceSearch {
    CFX_Win32FontSource* m_pSource;
    CFX_ByteString* m_pFace;
    bool m_bFound;
  };
  static int CALLBACK FaceSearchProc(const LOGFONTA* pLogFont, const TEXTMETRICA*, DWORD fontType,
                                     LPARAM lParam);

  HDC m_hDC;
  CFX_FontSubstituter* m_pMapper;
  CFX_ByteString m_LastFamily;
  CFX_ByteString m_KaiTi;
  CFX_ByteString m_FangSong;
};

// GDI+ loaded from the system directory and started once; nothing calls it afterwards.
class CFX_GdiplusExtension {
 public:
  static const int kFunctionCount = 78;

  explicit CFX_GdiplusExtension(FX_BOOL bNewWindows);
  ~CFX_GdiplusExtension();
  void Load();
  bool IsAvailable() const { return m_hModule != nullptr; }
  FARPROC GetFunction(int index) const {
    return index >= 0 && index < kFunctionCount ? m_Functions[index] : nullptr;
  }

 private:
  FX_BOOL m_bNewWindows;
  FARPROC m_Functions[kFunctionCount];
  FARPROC m_pAddFontMemResourceEx;
  FARPROC m_pRemoveFontMemResourceEx;
  HMODULE m_hModule;
  HMODULE m_hGdi32;
  void* m_pFontLoader;  // reserved
};

#else

class CFX_FolderFontSource final : public IFX_SystemFontSource {
 public:
  // folders: zero-terminated list of paths scanned (with their subfolders) on first use; null
  // scans the usual font folders of the system and the user.
  static CFX_FolderFontSource* Create(const FX_CHAR* const* folders);

  void Release() override;
  void EnumFontList(CFX_FontSubstituter* pMapper) override;
  void* MapFont(int weight, FX_BOOL bItalic, int charset, int pitchFamily, const FX_CHAR* face,
                FX_BOOL& bExact) override;
  void* GetFont(const FX_CHAR* face) override;
  FX_DWORD GetFontData(void* hFont, FX_DWORD table, FX_LPBYTE buffer, FX_DWORD size) override;
  FX_BOOL GetFaceName(void* hFont, CFX_ByteString& name) override;
  FX_BOOL GetFontCharset(void* hFont, int& charset) override;
  int GetFaceIndex(void* hFont) override;
  FX_BOOL GetFontFile(void* hFont, CFX_ByteString& path) override;
  void DeleteFont(void* hFont) override;
  void* RetainFont(void* hFont) override;

  // Faces found (scans first).
  int GetFaceCount();

  // Use Create and Release.
  CFX_FolderFontSource();
  ~CFX_FolderFontSource();

 private:
  struct FaceInfo;
  void Scan();
  void ScanFolder(const CFX_ByteString& path, int depth);
  void ScanFile(const CFX_ByteString& path);
  FaceInfo* GetFace(int index) const;
  void* NewHandle(int faceIndex, int charset);

  CFX_PtrArray m_Folders;  // CFX_ByteString*
  CFX_PtrArray m_Faces;    // FaceInfo*
  bool m_bScanned;
};

#endif
