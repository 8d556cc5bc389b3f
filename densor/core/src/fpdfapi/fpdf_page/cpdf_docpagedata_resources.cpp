// The colour-space, pattern and ICC profile caches of a document's page data.
#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/fpdf_page/cpdf_colorspace.h"
#include "fpdfapi/fpdf_page/cpdf_countedcache.h"
#include "fpdfapi/fpdf_page/cpdf_docpagedata.h"
#include "fpdfapi/fpdf_page/cpdf_image.h"
#include "fpdfapi/fpdf_page/cpdf_pattern.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"

using pdf_cache::EntryAt;

namespace {

// Names and one-element arrays lead to other colour-space objects; a chain of "Default..."
// entries or nested one-element arrays that loops ends here.
constexpr int kMaxColorSpaceRedirects = 16;

// Counts one more use of an entry's object, or makes the object with create() and stores it
// under the key (a new entry, or the entry whose object was destroyed). Null when creation or
// the entry fails; a new entry is not kept then.
template <class T, class Create>
T* GetOrCreate(CFX_MapPtrToPtr& map, void* key, Create create) {
  if (!key)
    return nullptr;
  CPDF_CountedObject<T>* pEntry = EntryAt<T>(map, key);
  if (pEntry && pEntry->m_pObj) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  // An entry found with a null object was emptied by Clear or ReleaseKept and is refilled in place
  // instead of reallocated.
  bool bNewEntry = !pEntry;
  if (bNewEntry) {
    pEntry = static_cast<CPDF_CountedObject<T>*>(FX_Alloc(sizeof(CPDF_CountedObject<T>)));
    if (!pEntry)
      return nullptr;
    pEntry->m_pObj = nullptr;
    pEntry->m_nCount = 0;
  }
  T* pObj = create();
  if (!pObj) {
    if (bNewEntry)
      FX_Free(pEntry);
    return nullptr;
  }
  // Creation may have filled the same key meanwhile (a space whose base is itself).
  CPDF_CountedObject<T>* pNow = EntryAt<T>(map, key);
  // If a nested call stored an entry under this key, that stored entry is used and this fresh
  // allocation dropped. It then takes this object and count, replacing whatever object the nested
  // call stored.
  if (bNewEntry && pNow) {
    FX_Free(pEntry);
    pEntry = pNow;
  }
  pEntry->m_pObj = pObj;
  // 2 counts the cache's own hold plus this caller's, so a count of 1 marks an object only the
  // cache uses, which Clear without force removes.
  pEntry->m_nCount = 2;
  // A reused or already stored entry is in the map already; only a brand-new one is inserted, and
  // a failed insert returns null.
  if (bNewEntry && !pNow && !map.SetAt(key, pEntry)) {
    FX_Free(pEntry);
    return nullptr;
  }
  return pObj;
}

// One use back; at 0 the object is given back with release() and the entry kept empty.
template <class T>
void ReleaseKept(CFX_MapPtrToPtr& map, void* key, void (*release)(T*)) {
  if (!key)
    return;
  CPDF_CountedObject<T>* pEntry = EntryAt<T>(map, key);
  if (!pEntry || !pEntry->m_pObj)
    return;
  // E.g. an object fetched once (count 2) falls to 1 on its first release and stays cached. Only a
  // further release brings it to 0 and hands it to release().
  if (pEntry->m_nCount)
    pEntry->m_nCount--;
  if (pEntry->m_nCount)
    return;
  release(pEntry->m_pObj);
  pEntry->m_pObj = nullptr;
}

// Per-thread depth of nested GetColorSpace calls, raised by the Redirect guard on entry and
// lowered on every return path. A call that finds it above kMaxColorSpaceRedirects returns null;
// the outermost call sees 0, so at most 17 levels run.
thread_local int t_Redirects = 0;

}  // namespace

// Serves as the colour-space release hook: the object is handed back through ReleaseCS rather than
// deleted.
void CPDF_DocPageData::ReleaseColorSpaceObject(CPDF_ColorSpace* pColorSpace) {
  pColorSpace->ReleaseCS();
}

void CPDF_DocPageData::DestroyPattern(CPDF_Pattern* pPattern) {
  delete pPattern;
}

void CPDF_DocPageData::DestroyIccProfile(CPDF_IccProfile* pProfile) {
  delete pProfile;
}

// Names go through CSFromName and the resources' ColorSpace dictionary, and one-element arrays
// unwrap to their element. Longer arrays are built once and cached under the array's address with
// use counts.
CPDF_ColorSpace* CPDF_DocPageData::GetColorSpace(CPDF_Object* pCSObj, CPDF_Dictionary* pResources) {
  if (!pCSObj)
    return nullptr;
  if (t_Redirects > kMaxColorSpaceRedirects)
    return nullptr;
  struct Redirect {
    Redirect() { t_Redirects++; }
    ~Redirect() { t_Redirects--; }
  } redirect;
  // References are resolved first, so the cache key is the direct array and not the reference.
  if (pCSObj->IsReference())
    pCSObj = pCSObj->GetDirect();
  if (!pCSObj)
    return nullptr;
  if (pCSObj->IsName()) {
    CFX_ByteString name = pCSObj->GetString();
    CPDF_ColorSpace* pCS = CSFromName(name.AsView());
    CPDF_Dictionary* pCSDict = pResources ? pResources->GetDict("ColorSpace") : nullptr;
    if (!pCSDict)
      return pCS;
    // A name CSFromName does not know is looked up in the ColorSpace dictionary. Null resources
    // are passed, so a name found there is not resolved through this dictionary again.
    if (!pCS)
      return GetColorSpace(pCSDict->GetElementValue(name.AsView()), nullptr);
    // A device family is replaced by the DefaultGray, DefaultRGB or DefaultCMYK entry when the
    // dictionary has that key. E.g. /DeviceRGB with a DefaultRGB key resolves that key's value,
    // again without resources. Other families keep pCS.
    const char* defaultKey = pCS->GetFamily() == PDFCS_DEVICEGRAY  ? "DefaultGray"
                             : pCS->GetFamily() == PDFCS_DEVICERGB ? "DefaultRGB"
                             : pCS->GetFamily() == PDFCS_DEVICECMYK ? "DefaultCMYK"
                                                                    : nullptr;
    if (!defaultKey || !pCSDict->KeyExist(defaultKey))
      return pCS;
    return GetColorSpace(pCSDict->GetElementValue(defaultKey), nullptr);
  }
  CPDF_Array* pArray = pCSObj->AsArray();
  if (!pArray || pArray->GetCount() == 0)
    return nullptr;
  // Unlike the named lookups, the unwrapped element keeps pResources.
  if (pArray->GetCount() == 1)
    return GetColorSpace(pArray->GetElementValue(0), pResources);
  CPDF_Document* pDoc = m_pDocument;
  return GetOrCreate<CPDF_ColorSpace>(m_ColorSpaceMap, pArray,
                                      [pDoc, pArray] { return CPDF_ColorSpace::Load(pDoc, pArray); });
}

// Only counts one more use of an object GetColorSpace already cached with a live object; it never
// loads.
CPDF_ColorSpace* CPDF_DocPageData::FindColorSpace(CPDF_Object* pCSObj) {
  CPDF_CountedObject<CPDF_ColorSpace>* pEntry = pCSObj ? EntryAt<CPDF_ColorSpace>(m_ColorSpaceMap, pCSObj) : nullptr;
  if (!pEntry || !pEntry->m_pObj)
    return nullptr;
  pEntry->m_nCount++;
  return pEntry->m_pObj;
}

void CPDF_DocPageData::ReleaseColorSpace(CPDF_Object* pCSObj) {
  ReleaseKept<CPDF_ColorSpace>(m_ColorSpaceMap, pCSObj, ReleaseColorSpaceObject);
}

// The cache is keyed only by pPatternObj, so a later call with another bShading or matrix gets the
// pattern built first. bShading builds a shading pattern whatever the dictionary says. Otherwise
// PatternType picks tiling or shading, and any other value, or no dictionary, gives null and no
// new entry.
CPDF_Pattern* CPDF_DocPageData::GetPattern(CPDF_Object* pPatternObj, FX_BOOL bShading, const CFX_Matrix* pMatrix) {
  CPDF_Document* pDoc = m_pDocument;
  return GetOrCreate<CPDF_Pattern>(m_PatternMap, pPatternObj, [=]() -> CPDF_Pattern* {
    if (bShading)
      return new CPDF_ShadingPattern(pDoc, pPatternObj, TRUE, pMatrix);
    CPDF_Dictionary* pDict = pPatternObj->GetDict();
    if (!pDict)
      return nullptr;
    switch (pDict->GetInteger("PatternType")) {
      case PATTERN_TILING:
        return new CPDF_TilingPattern(pDoc, pPatternObj, pMatrix);
      case PATTERN_SHADING:
        return new CPDF_ShadingPattern(pDoc, pPatternObj, FALSE, pMatrix);
      default:
        return nullptr;
    }
  });
}

// As with colour spaces, the entry stays in the map, emptied, once the pattern is destroyed.
void CPDF_DocPageData::ReleasePattern(CPDF_Object* pPatternObj) {
  ReleaseKept<CPDF_Pattern>(m_PatternMap, pPatternObj, DestroyPattern);
}

// Looks up by stream first, then by the SHA-1 of the stream's decoded data. Streams with identical
// data thus share one profile, whose use is counted on the entry of the stream that built it.
// nComponents only matters when a profile is built.
CPDF_IccProfile* CPDF_DocPageData::GetIccProfile(CPDF_Stream* pIccStream, int nComponents) {
  if (!pIccStream)
    return nullptr;
  CPDF_CountedObject<CPDF_IccProfile>* pEntry = EntryAt<CPDF_IccProfile>(m_IccProfileMap, pIccStream);
  if (pEntry && pEntry->m_pObj) {
    pEntry->m_nCount++;
    return pEntry->m_pObj;
  }
  CPDF_StreamAccessor acc;
  acc.LoadAllData(pIccStream, FALSE);
  FX_BYTE digest[20];
  FX_SHA1Digest(acc.GetData(), acc.GetSize(), digest);
  CFX_ByteStringView key(digest, 20);
  void* pHashed = nullptr;
  if (m_HashProfileMap.Lookup(key, pHashed)) {
    CPDF_CountedObject<CPDF_IccProfile>* pShared = EntryAt<CPDF_IccProfile>(m_IccProfileMap, pHashed);
    if (pShared && pShared->m_pObj) {
      pShared->m_nCount++;
      return pShared->m_pObj;
    }
  }
  CPDF_IccProfile* pProfile = new CPDF_IccProfile(acc.GetData(), acc.GetSize(), nComponents);
  if (!pProfile)
    return nullptr;
  // An entry already present but empty is refilled. A new one is inserted before being filled, and
  // if allocation or insertion fails the profile is deleted.
  if (!pEntry) {
    pEntry = static_cast<CPDF_CountedObject<CPDF_IccProfile>*>(FX_Alloc(sizeof(*pEntry)));
    if (!pEntry || !m_IccProfileMap.SetAt(pIccStream, pEntry)) {
      FX_Free(pEntry);
      delete pProfile;
      return nullptr;
    }
  }
  pEntry->m_pObj = pProfile;
  pEntry->m_nCount = 2;
  // Records the digest so that later streams with the same data find this stream's profile.
  m_HashProfileMap.SetAt(key, pIccStream);
  return pProfile;
}

CPDF_ColorSpace* CPDF_Document::LoadColorSpace(CPDF_Object* pCSObj, CPDF_Dictionary* pResources) {
  CPDF_DocPageData* pData = GetPageData();
  return pData ? pData->GetColorSpace(pCSObj, pResources) : nullptr;
}

CPDF_Pattern* CPDF_Document::LoadPattern(CPDF_Object* pPatternObj, FX_BOOL bShading, const CFX_Matrix* pMatrix) {
  CPDF_DocPageData* pData = GetPageData();
  return pData ? pData->GetPattern(pPatternObj, bShading, pMatrix) : nullptr;
}

CPDF_IccProfile* CPDF_Document::LoadIccProfile(CPDF_Stream* pStream, int nComponents) {
  CPDF_DocPageData* pData = GetPageData();
  return pData ? pData->GetIccProfile(pStream, nComponents) : nullptr;
}

void CPDF_Document::ReleaseColorSpace(CPDF_Object* pCSObj) {
  if (CPDF_DocPageData* pData = GetPageData())
    pData->ReleaseColorSpace(pCSObj);
}

void CPDF_DocPageData::DestroyImage(CPDF_Image* pImage) {
  delete pImage;
}

// Images are keyed by object number, not by stream address, so a stream with object number 0 is
// never cached and gives null. The image is cached and returned whatever LoadImageStream yields.
CPDF_Image* CPDF_DocPageData::GetImage(CPDF_Stream* pImageStream) {
  if (!pImageStream || !pImageStream->GetObjNum())
    return nullptr;
  CPDF_Document* pDoc = m_pDocument;
  void* key = reinterpret_cast<void*>(static_cast<FX_UINTPTR>(pImageStream->GetObjNum()));
  return GetOrCreate<CPDF_Image>(m_ImageMap, key, [pDoc, pImageStream]() -> CPDF_Image* {
    CPDF_Image* pImage = new CPDF_Image(pDoc);
    if (pImage)
      pImage->LoadImageStream(pImageStream, FALSE);
    return pImage;
  });
}

// Unlike ReleaseKept, reaching 0 here deletes the image and frees and removes its entry. A first
// release after GetImage only takes the count from 2 to 1.
void CPDF_DocPageData::ReleaseImage(CPDF_Stream* pImageStream) {
  if (!pImageStream || !pImageStream->GetObjNum())
    return;
  void* key = reinterpret_cast<void*>(static_cast<FX_UINTPTR>(pImageStream->GetObjNum()));
  CPDF_CountedObject<CPDF_Image>* pEntry = EntryAt<CPDF_Image>(m_ImageMap, key);
  if (!pEntry)
    return;
  if (pEntry->m_nCount)
    pEntry->m_nCount--;
  if (pEntry->m_nCount)
    return;
  delete pEntry->m_pObj;
  FX_Free(pEntry);
  m_ImageMap.RemoveKey(key);
}

CPDF_Image* CPDF_Document::LoadImage(CPDF_Stream* pStream) {
  // Asserts the same object-number requirement that GetImage checks.
  FXSYS_assert(pStream && pStream->GetObjNum());
  CPDF_DocPageData* pData = GetPageData();
  return pData ? pData->GetImage(pStream) : nullptr;
}
