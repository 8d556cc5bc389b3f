// A document's caches of run-time resource objects: each PDF object (a font dictionary, a colour
// space array, a pattern, an image stream, an ICC profile stream, an embedded font file) is turned
// into one run-time object per document, shared by every page and counted by uses.
//
// Every getter returns the object with one more use, and the caller gives the use back with the
// matching release. A new entry starts at 2 uses: one for the cache and one for the first caller;
// an entry below 2 is held by the cache alone. Font, colour-space and pattern entries may stay in
// their map with a null object after the object was destroyed; the next request reuses the entry.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_ColorSpace;
class CPDF_Dictionary;
class CPDF_Object;
class CPDF_Document;
class CPDF_Font;
class CPDF_FontEncoding;
class CPDF_IccProfile;
class CPDF_Image;
class CPDF_Pattern;
class CPDF_Stream;
class CPDF_StreamAccessor;

template <class T>
struct CPDF_CountedObject {
  T* m_pObj;
  FX_DWORD m_nCount;
};

class CPDF_DocPageData : public CFX_Object {
 public:
  explicit CPDF_DocPageData(CPDF_Document* pDoc);
  // Frees the entries and the maps; the objects must have been cleared before (Clear with force).
  ~CPDF_DocPageData();
  FX_NONCOPYABLE(CPDF_DocPageData);

  CPDF_Document* GetDocument() const { return m_pDocument; }

  // Removes, cache by cache, what only the cache holds, or everything with bForce: patterns,
  // fonts, images, colour spaces, ICC profiles, font files.
  void Clear(FX_BOOL bForce = FALSE);

  // The font of a font dictionary, with one more use; null for null or when it cannot be loaded.
  CPDF_Font* GetFont(CPDF_Dictionary* pFontDict);
  // A cached Type 1 font of that base name without a font file and without "Widths" (and with
  // that encoding when one is given), else a new one over a new indirect font dictionary; one
  // more use. Null for an empty name or when the font cannot be made.
  CPDF_Font* GetStandardFont(const CFX_ByteString& fontName, const CPDF_FontEncoding* pEncoding);
  // One use back; at 0 the font is destroyed and its entry kept.
  void ReleaseFont(CPDF_Dictionary* pFontDict);

  // A colour space from a name or array (see CPDF_ColorSpace): names give stock spaces, or the
  // "Default..." space or named space of pResources' "ColorSpace" dictionary; arrays of two or
  // more elements are cached. Null when nothing fits.
  CPDF_ColorSpace* GetColorSpace(CPDF_Object* pCSObj, CPDF_Dictionary* pResources);
  // The cached space for the array with one more use, or null; nothing is loaded.
  CPDF_ColorSpace* FindColorSpace(CPDF_Object* pCSObj);
  void ReleaseColorSpace(CPDF_Object* pCSObj);

  // A tiling or shading pattern for the pattern object (with bShading: the shading itself).
  CPDF_Pattern* GetPattern(CPDF_Object* pPatternObj, FX_BOOL bShading, const CFX_Matrix* pMatrix);
  void ReleasePattern(CPDF_Object* pPatternObj);

  // The image of an indirect image stream, keyed by its object number.
  CPDF_Image* GetImage(CPDF_Stream* pImageStream);
  // One use back; at 0 the image is destroyed and its entry removed.
  void ReleaseImage(CPDF_Stream* pImageStream);

  // The profile of an ICC stream; streams with identical decoded data share one profile.
  CPDF_IccProfile* GetIccProfile(CPDF_Stream* pIccStream, int nComponents);

  // The decoded font file of an embedded font stream; null for null or when it cannot be loaded.
  CPDF_StreamAccessor* GetFontFile(CPDF_Stream* pFontStream);
  // One use back; at 0 (or at once with bForce) the file is freed and its entry removed.
  void ReleaseFontFile(CPDF_Stream* pFontStream, FX_BOOL bForce = FALSE);

  // One use back of an ICC profile, given by its stream or, without one, by the profile itself;
  // at 0 the profile is destroyed and its entry removed.
  void ReleaseIccProfile(CPDF_Stream* pStream, CPDF_IccProfile* pProfile);

 private:
  // How each kind of cached object is given back when it is removed.
  static void DestroyFont(CPDF_Font* pFont);
  static void ReleaseColorSpaceObject(CPDF_ColorSpace* pColorSpace);
  static void DestroyPattern(CPDF_Pattern* pPattern);
  static void DestroyImage(CPDF_Image* pImage);
  static void DestroyIccProfile(CPDF_IccProfile* pProfile);

  // Forgets the first digest whose profile stream is pStream.
  void RemoveProfileDigest(CPDF_Stream* pStream);

  CPDF_Document* m_pDocument;
  CFX_MapPtrToPtr m_FontMap;          // font dictionary -> CPDF_CountedObject<CPDF_Font>
  CFX_MapPtrToPtr m_ColorSpaceMap;    // colour-space array -> CPDF_CountedObject<CPDF_ColorSpace>
  CFX_MapPtrToPtr m_PatternMap;       // pattern object -> CPDF_CountedObject<CPDF_Pattern>
  CFX_MapPtrToPtr m_ImageMap;         // image stream's object number -> CPDF_CountedObject<CPDF_Image>
  CFX_MapPtrToPtr m_IccProfileMap;    // profile stream -> CPDF_CountedObject<CPDF_IccProfile>
  CFX_MapByteStringToPtr m_HashProfileMap;  // SHA-1 of a profile's data -> the profile stream
  CFX_MapPtrToPtr m_FontFileMap;      // font file stream -> CPDF_CountedObject<CPDF_StreamAccessor>
};
