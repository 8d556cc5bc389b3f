// The stream pass: metadata streams go, unfiltered streams are Flate-compressed when that is
// smaller, Flate streams are coded again when that is smaller, and image streams are offered to
// the image optimiser.
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "pde_cleanup.h"

bool FlateCompressUnfilteredStream(CPDF_Stream* pStream) {
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  if (!pDict)
    return false;
  CPDE_ByteStrings filters;
  GetFilterNames(pDict, filters);
  if (HasFilterName(filters, "JPXDecode"))
    return false;
  FX_FLOAT fLength = pDict->GetNumber("Length");
  FX_DWORD length = fLength > 0 ? static_cast<FX_DWORD>(fLength) : 0;
  if (filters.GetSize())
    return false;
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pStream, FALSE))
    return false;
  FX_LPBYTE pEncoded = nullptr;
  FX_DWORD encodedSize = 0;
  if (!FPDFAPI_FlateEncode(acc.GetData(), acc.GetSize(), pEncoded, encodedSize) || !pEncoded) {
    FX_Free(pEncoded);
    return false;
  }
  if (encodedSize >= length) {
    FX_Free(pEncoded);
    return false;
  }
  pStream->SetData(pEncoded, encodedSize, TRUE, TRUE);
  pDict->SetAtName("Filter", "FlateDecode");
  return true;
}

namespace {

bool IsFlateName(const CFX_ByteString& name) {
  return name == "FlateDecode" || name == "Fl";
}

// ASCII armour that a binary file does not need.
bool IsAsciiName(const CFX_ByteString& name) {
  return name == "ASCII85Decode" || name == "A85" || name == "ASCIIHexDecode" || name == "AHx";
}

// Data whose zlib header says it was deflated at the strongest levels (its level field 3, which
// zlib writes for levels 7 to 9). Coding it again at the strongest setting gains nothing worth the
// time (a few hundred bytes in ten megabytes of manuals, where it took half the run), so such data
// stays as it is.
bool DeflatedAtStrongestLevels(FX_LPCBYTE pData, FX_DWORD size) {
  if (size < 2)
    return false;
  const FX_DWORD header = (static_cast<FX_DWORD>(pData[0]) << 8) | pData[1];
  // Method 8 (deflate), a header that checks, level field 3.
  return (pData[0] & 0x0F) == 8 && header % 31 == 0 && (pData[1] >> 6) == 3;
}

}  // namespace

bool RecompressFlateStream(CPDF_Stream* pStream) {
  CPDF_Dictionary* pDict = pStream ? pStream->GetDict() : nullptr;
  if (!pDict)
    return false;
  CPDE_ByteStrings filters;
  GetFilterNames(pDict, filters);
  const bool bArmoured = filters.GetSize() == 2 && IsAsciiName(filters.GetAt(0)) && IsFlateName(filters.GetAt(1));
  // The outermost coding only; its parameters (a predictor) apply to the same inflated bytes.
  if (!bArmoured && (!filters.GetSize() || !IsFlateName(filters.GetAt(0))))
    return false;
  CPDF_Object* pParms = pDict->GetElementValue("DecodeParms");
  CPDF_Object* pFlateParms = nullptr;
  if (bArmoured && pParms) {
    // Two filters take an array of parameters; the Flate entry's stays with the data.
    CPDF_Array* pArray = pParms->AsArray();
    if (!pArray)
      return false;
    pFlateParms = pArray->GetElementValue(1);
    if (pFlateParms && !pFlateParms->IsDictionary())
      pFlateParms = nullptr;
  }
  CPDF_StreamAccessor acc;
  if (!acc.LoadAllData(pStream, TRUE) || !acc.GetSize())
    return false;
  if (!bArmoured && DeflatedAtStrongestLevels(acc.GetData(), acc.GetSize()))
    return false;
  FX_LPCBYTE pFlate = acc.GetData();
  FX_DWORD flateSize = acc.GetSize();
  FX_LPBYTE pUnarmoured = nullptr;
  if (bArmoured) {
    const bool bHex = filters.GetAt(0) == "ASCIIHexDecode" || filters.GetAt(0) == "AHx";
    FX_DWORD used = bHex ? HexDecode(pFlate, flateSize, pUnarmoured, flateSize)
                         : A85Decode(pFlate, flateSize, pUnarmoured, flateSize);
    if (used == 0xFFFFFFFF || !pUnarmoured || !flateSize) {
      FX_Free(pUnarmoured);
      return false;
    }
    pFlate = pUnarmoured;
  }
  FX_LPBYTE pCoded = nullptr;
  FX_DWORD codedSize = 0;
  const FX_BOOL ok = FPDFAPI_FlateRecompress(pFlate, flateSize, pCoded, codedSize);
  FX_Free(pUnarmoured);
  // Without armour the Flate data always goes in, recoded or not; otherwise only when shorter.
  if (!ok || !pCoded || (!bArmoured && codedSize >= acc.GetSize())) {
    FX_Free(pCoded);
    return false;
  }
  if (bArmoured) {
    CPDF_Object* pKeep = pFlateParms ? pFlateParms->Clone() : nullptr;
    pDict->SetAtName("Filter", "FlateDecode");
    if (pKeep)
      pDict->SetAt("DecodeParms", pKeep);
    else
      pDict->RemoveAt("DecodeParms");
  }
  pStream->SetData(pCoded, codedSize, TRUE, TRUE);
  return true;
}

void OptimizeStreams(CPDF_Document* pDoc, PDE_RecompressImageProc recompress) {
  if (!pDoc)
    return;
  CFX_DWordArray streams;  // increasing numbers
  CFX_DWordArray held;
  PDE_HeldObjNums(pDoc, held);
  for (int i = 0; i < held.GetSize(); ++i) {
    const FX_DWORD objnum = held[i];
    // A type-only look tells a stream from a dictionary only once the object is loaded.
    int type = pDoc->GetIndirectType(objnum);
    if (type != PDFOBJ_STREAM && type != PDFOBJ_DICTIONARY && type != PDFOBJ_INVALID)
      continue;
    CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
    CPDF_Stream* pStream = pObj ? pObj->AsStream() : nullptr;
    if (!pStream || !pStream->GetDict())
      continue;
    streams.Add(objnum);
    CPDF_Dictionary* pDict = pStream->GetDict();
    if (pDict->GetString("Type") == "Metadata") {
      DeleteObjectByNumber(pDoc, pStream);
      continue;
    }
    if (pDict->GetString("Subtype") == "Form" && pDict->KeyExist("PieceInfo")) {
      DeleteObjectByNumber(pDoc, pDict->GetElementValue("PieceInfo"));
      pDict->RemoveAt("PieceInfo");
    }
    if (!FlateCompressUnfilteredStream(pStream))
      RecompressFlateStream(pStream);
  }
  if (!recompress)
    return;
  // Masks are not re-encoded: they stay as the images that use them expect.
  CPDE_NumberSet masks;
  for (int i = 0; i < streams.GetSize(); ++i) {
    CPDF_Object* pObj = pDoc->GetIndirectObject(streams[i]);
    CPDF_Dictionary* pDict = pObj ? pObj->GetDict() : nullptr;
    for (const char* key : {"SMask", "Mask"}) {
      CPDF_Object* pMask = pDict ? pDict->GetElement(key) : nullptr;
      if (pMask && pMask->IsReference())
        masks.Add(pMask->AsReference()->GetRefObjNum());
    }
  }
  for (int i = 0; i < streams.GetSize(); ++i) {
    if (masks.Has(streams[i]))
      continue;
    CPDF_Object* pObj = pDoc->GetIndirectObject(streams[i]);
    if (pObj && pObj->IsStream())
      recompress(pDoc, pObj->AsStream());
  }
}
