// Font faces and font substitution.
//
// The face manager loads font programs into FreeType faces and stands in for PDF fonts that are
// not embedded: FindSubstitute returns a built-in standard font (metric-compatible with the 14
// standard PDF fonts), an installed system font (through the platform's IFX_SystemFontSource),
// or a built-in substitute face, and reports what it used in a CFX_FontSubstitution.
//
// Faces of system fonts are shared and use-counted by the manager (give each back with
// ReleaseFace); built-in faces live until the graphics module is destroyed.
#pragma once

#include "fxcrt/fx_basic.h"

class CFX_PathPoints;
class CFX_FontSubstituter;

typedef struct FT_FaceRec_* FXFT_Face;
typedef struct FT_LibraryRec_* FXFT_Library;

// CFX_FontSubstitution::m_SubstFlags
#define FXFONT_SUBST_MM 0x01          // a built-in substitute face (weight and width fitted)
#define FXFONT_SUBST_NONSYMBOL 0x20   // a symbol font was retried as a text font
#define FXFONT_SUBST_EXACT 0x40       // an installed or exact face was found
#define FXFONT_SUBST_STANDARD 0x80    // a built-in standard font was used or asked for

// PDF font descriptor flags read by the substitution.
#define FXFONT_FIXED_PITCH 0x01
#define FXFONT_SERIF 0x02
#define FXFONT_SYMBOLIC 0x04
#define FXFONT_SCRIPT 0x08
#define FXFONT_ITALIC 0x40
#define FXFONT_USEEXTERNATTR 0x80000  // weight and italic angle come from the caller

// Windows charsets and pitch-and-family values used by the substitution.
#define FXFONT_ANSI_CHARSET 0
#define FXFONT_DEFAULT_CHARSET 1
#define FXFONT_SYMBOL_CHARSET 2
#define FXFONT_SHIFTJIS_CHARSET 128
#define FXFONT_HANGEUL_CHARSET 129
#define FXFONT_GB2312_CHARSET 134
#define FXFONT_CHINESEBIG5_CHARSET 136
#define FXFONT_FF_FIXEDPITCH 0x01
#define FXFONT_FF_ROMAN 0x10
#define FXFONT_FF_SCRIPT 0x40

// What a substitution used. Zero-filled when made.
class CFX_FontSubstitution {
 public:
  CFX_FontSubstitution();

  void* m_ExtHandle;        // the system font source's RetainFont result
  CFX_ByteString m_Family;  // the face name used
  int m_Charset;
  FX_DWORD m_SubstFlags;
  int m_Weight;             // weight the caller should simulate (0: none)
  int m_ItalicAngle;        // slant the caller should simulate (0: none)
  FX_BOOL m_bSubstOfCJK;
  int m_WeightCJK;
  FX_BOOL m_bItalicCJK;
};

// The fonts installed on the machine. Fonts are opaque handles of the source.
class IFX_SystemFontSource {
 public:
  // Deletes the source.
  virtual void Release() = 0;
  // Reports every installed face to pMapper->AddInstalledFont, once per charset.
  virtual void EnumFontList(CFX_FontSubstituter* pMapper) = 0;
  // A font of that face, or null. bExact comes back 1 when the source knows the face exactly.
  virtual void* MapFont(int weight, FX_BOOL bItalic, int charset, int pitchFamily,
                        const FX_CHAR* face, FX_BOOL& bExact) = 0;
  virtual void* GetFont(const FX_CHAR* face) = 0;
  // Bytes of the table (tag with its first character in the most significant byte; 0: the whole
  // font; 'ttcf': the whole collection) written into buffer, or the size when buffer is null;
  // 0 when there is no such table.
  virtual FX_DWORD GetFontData(void* hFont, FX_DWORD table, FX_LPBYTE buffer, FX_DWORD size) = 0;
  virtual FX_BOOL GetFaceName(void* hFont, CFX_ByteString& name) = 0;
  virtual FX_BOOL GetFontCharset(void* hFont, int& charset) = 0;
  virtual int GetFaceIndex(void* hFont) = 0;
  virtual void DeleteFont(void* hFont) = 0;
  virtual void* RetainFont(void* hFont) = 0;
  // The file that holds the font (the whole collection for a face of one), when the source reads
  // fonts from files: the face is then opened over the file, which the rasteriser maps, instead
  // of reading the whole file (a CJK collection is tens of megabytes) into memory.
  virtual FX_BOOL GetFontFile(void* hFont, CFX_ByteString& path);
  // Asks the system directly whether a face of exactly that name (letter case aside) is installed,
  // and gives its name as the system spells it. Listing every face costs far more than one
  // question (a quarter of a second on first use under Wine), and the answer is always current,
  // fonts added while the program runs included. FALSE also when the source cannot ask.
  virtual FX_BOOL FindFace(const FX_CHAR* name, CFX_ByteString& face);

 protected:
  ~IFX_SystemFontSource() {}
};

class IFX_FontSubstituter {
 public:
  virtual ~IFX_FontSubstituter();
  virtual FXFT_Face FindSubstFont(const CFX_ByteString& faceName, FX_BOOL bTrueType,
                                  FX_DWORD flags, int weight, int italicAngle, int codePage,
                                  CFX_FontSubstitution* pSubst) = 0;
};

class CFX_FontFaceManager {
 public:
  CFX_FontFaceManager();
  ~CFX_FontFaceManager();
  FX_NONCOPYABLE(CFX_FontFaceManager);

  // Creates the FreeType library (over the core allocator) when it does not exist.
  void InitFreeType();
  FXFT_Library GetFTLibrary() const { return m_FTLibrary; }

  // A face for a PDF font that is not embedded, or null. The alternative substituter, when one is
  // installed, is asked first.
  FXFT_Face FindSubstitute(const CFX_ByteString& faceName, FX_BOOL bTrueType, FX_DWORD flags,
                           int weight, int italicAngle, int codePage,
                           CFX_FontSubstitution* pSubst);
  // A face with pixel size 64 by 64, or null. The data must outlive the face.
  FXFT_Face LoadFaceFromMemory(FX_LPCBYTE data, FX_DWORD size, int faceIndex);
  // Gives back one use of a face obtained from a system font; other faces are ignored.
  void ReleaseFace(FXFT_Face face);
  // The substituter releases its previous source and keeps this one.
  void SetSystemFontSource(IFX_SystemFontSource* pSource);
  void SetAlternativeSubstituter(IFX_FontSubstituter* pSubstituter) {
    m_pAltSubstituter = pSubstituter;
  }
  CFX_FontSubstituter* GetSubstituter() const { return m_pSubstituter; }

  // The built-in font programs: 0 to 13 the standard fonts (standard-font index order), 14 the
  // serif and 15 the sans substitute. False outside 0 to 15.
  static FX_BOOL GetBuiltinFontData(int index, FX_LPCBYTE& data, FX_DWORD& size);

  // The face cache of system font files (used by the substituter).
  FXFT_Face GetCachedFace(const CFX_ByteString& key);
  FXFT_Face AddCachedFace(const CFX_ByteString& key, FX_LPBYTE data, FX_DWORD size, int faceIndex);
  // Faces of collections; a face index of -1 takes the face whose family is the given one.
  FXFT_Face GetCachedTTCFace(const CFX_ByteString& key, int faceIndex, const CFX_ByteString& family);
  FXFT_Face AddCachedTTCFace(const CFX_ByteString& key, FX_LPBYTE data, FX_DWORD size,
                             int faceIndex, const CFX_ByteString& family);
  // The same over a font file (kind 1 a single font, 2 a collection) instead of its bytes.
  FXFT_Face AddCachedFileFace(const CFX_ByteString& key, int kind, const CFX_ByteString& path, int faceIndex,
                              const CFX_ByteString& family);
  // Use count of the cache entry that holds the face (0 when none); for tests and diagnostics.
  int GetFaceUseCount(FXFT_Face face) const;

 private:
  struct CacheEntry;
  static void FreeEntry(CacheEntry* pEntry);
  // The face of the collection entry at faceIndex (-1: by family), loaded into its slot.
  FXFT_Face GetCollectionFace(CacheEntry* pEntry, int faceIndex, const CFX_ByteString& family);
  CacheEntry* FindEntry(FXFT_Face face, CFX_ByteString* pKey) const;
  // Takes the data in every case; with a path (data null) the faces are opened over that file.
  FXFT_Face AddCacheEntry(const CFX_ByteString& key, int kind, FX_LPBYTE data, FX_DWORD size,
                          int faceIndex, const CFX_ByteString& family, const CFX_ByteString& path = CFX_ByteString());
  FXFT_Face LoadEntryFace(CacheEntry* pEntry, int faceIndex);
  CFX_FontSubstituter* m_pSubstituter;
  IFX_FontSubstituter* m_pAltSubstituter;
  CFX_MapByteStringToPtr m_FaceMap;
  FXFT_Library m_FTLibrary;
};

// The substitution over the system font source and the built-in fonts.
class CFX_FontSubstituter : public IFX_FontSubstituter {
 public:
  explicit CFX_FontSubstituter(CFX_FontFaceManager* pManager);
  ~CFX_FontSubstituter() override;

  FXFT_Face FindSubstFont(const CFX_ByteString& faceName, FX_BOOL bTrueType, FX_DWORD flags,
                          int weight, int italicAngle, int codePage,
                          CFX_FontSubstitution* pSubst) override;

  void SetSystemFontSource(IFX_SystemFontSource* pSource);
  IFX_SystemFontSource* GetSystemFontSource() const { return m_pFontSource; }
  // Called by the system font source for each enumerated face.
  void AddInstalledFont(const CFX_ByteString& name, int charset);
  // The installed face whose normalised name equals the normalised name, or empty. The system is
  // asked for the name itself first; the list of installed faces (enumerated the first time it is
  // needed) is searched only when that finds nothing and bList is set.
  CFX_ByteString FindInstalledFont(const CFX_ByteString& name, bool bList = true);
  // Installed face names in enumeration order (a PostScript alias is stored with a leading space
  // before the face it names).
  int GetInstalledFontCount() const { return m_InstalledNames.GetSize(); }
  CFX_ByteString GetInstalledFont(int index) const;

 private:
  FXFT_Face UseBuiltinFont(CFX_FontSubstitution* pSubst, int stdIndex, int italicAngle, int weight,
                           int pitchFamily);
  FXFT_Face GetBuiltinFace(int index);
  void EnsureEnumerated();
  // The listed face whose normalised name is norm, or empty.
  CFX_ByteString SearchInstalledList(const CFX_ByteString& norm) const;

  CFX_FontFaceManager* m_pManager;
  CFX_PtrArray m_InstalledNames;  // CFX_ByteString*
  FX_BOOL m_bListLoaded;
  FXFT_Face m_MMFaces[2];  // serif, sans
  CFX_ByteString m_LastFamily;
  CFX_DWordArray m_Charsets;
  CFX_PtrArray m_CharsetFaces;  // CFX_ByteString*, parallel to m_Charsets
  IFX_SystemFontSource* m_pFontSource;
  FXFT_Face m_StandardFaces[14];
};

// Replaces a standard font alias by its standard name and returns the standard index (0 to 13),
// or -1 (name unchanged).
int StandardFontName_Normalize(CFX_ByteString& name);

// The string of the first record with platform 1, encoding 0 and that name id of a TrueType
// 'name' table of size bytes; empty when none (or when the table is damaged).
CFX_ByteString TrueTypeNameTable_GetName(FX_LPCBYTE table, FX_DWORD size, FX_DWORD nameId);

// The face index of a TrueType collection whose table directory starts at offset; 0 when none.
int GetTTCIndex(FX_LPCBYTE collection, FX_DWORD size, FX_DWORD offset);

// The charset of a Windows code page (1, default, for one not known).
int CodePageToCharset(int codePage);

// Sets the weight and width design coordinates of a built-in substitute face (a multiple-master
// or variable face) so that the glyph's advance comes close to the target width (thousandths of
// an em; 0: default width). Weight 0 takes the axis default. Faces without such axes are left.
void FitMultipleMasterWidth(FXFT_Face face, int glyphIndex, int targetWidth, int weight);

// Per-face caches of glyph bitmaps and outlines, with use counts.
class CFX_GlyphCacheMap {
 public:
  CFX_GlyphCacheMap();
  ~CFX_GlyphCacheMap();
  FX_NONCOPYABLE(CFX_GlyphCacheMap);

  // The face's glyph cache (made on first use; each call adds a use), for FreeType-rendered or
  // externally rendered glyphs; null when out of memory.
  void* GetGlyphCache(FXFT_Face face, FX_BOOL bExternal);
  // Frees every cache with a use count below 2, or every cache when bRelease is set.
  void ReleaseGlyphs(FX_BOOL bRelease);

 private:
  CFX_MapPtrToPtr m_FTFaceMap;
  CFX_MapPtrToPtr m_ExtFaceMap;
};

// The Adobe Glyph List: the Unicode value of a glyph name (0 when unknown), and the glyph name of
// a Unicode value written into buffer (at least FXAGL_NAME_BUFFER bytes; "" when unknown), which
// is returned. The reverse lookup prefers the name the list recommends for new fonts.
#define FXAGL_NAME_BUFFER 64
FX_WCHAR UnicodeFromGlyphName(const CFX_ByteStringView& name);
const FX_CHAR* GlyphNameFromUnicode(FX_DWORD unicode, FX_CHAR* buffer);
