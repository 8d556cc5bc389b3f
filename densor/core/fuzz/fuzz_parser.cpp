// Contract: any input, never a crash, a hang or an unbounded allocation. The input is opened as a
// PDF file (with the password "user", which the encrypted seeds use), then every object named by
// the cross-reference is loaded, every stream decoded, every page looked up, and every object's
// raw bytes and form test asked for.
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fuzz_codec_common.h"

namespace {

// Pages a file claims beyond this are not looked up one by one (the page tree's "Count" may claim
// a million pages for a file of a few bytes).
constexpr int kMaxPagesWalked = 2000;

void WalkDocument(CPDF_Parser& parser) {
  CPDF_Document* pDoc = parser.GetDocument();
  for (FX_DWORD objnum = 1; objnum < parser.GetXRefSize(); objnum++) {
    if (parser.GetObjectType(objnum) == PDFXREF_FREE)
      continue;
    pDoc->GetIndirectType(objnum);
    FX_BOOL bForm = FALSE;
    pDoc->IsFormStream(objnum, bForm);
    CPDF_Object* pObj = pDoc->GetIndirectObject(objnum);
    if (pObj && pObj->IsStream()) {
      CPDF_StreamAccessor decoded;
      decoded.LoadAllData(pObj->AsStream());
      CPDF_StreamAccessor image;
      image.LoadAllData(pObj->AsStream(), FALSE, 0, TRUE);
    }
    FX_LPBYTE pBuf = nullptr;
    FX_DWORD size = 0;
    if (parser.GetIndirectBinary(objnum, pBuf, size))
      FX_Free(pBuf);
  }
  int pages = pDoc->GetPageCount();
  if (pages > kMaxPagesWalked)
    pages = kMaxPagesWalked;
  for (int i = 0; i < pages; i++) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    if (pPage)
      pDoc->GetPageIndex(pPage->GetObjNum());
  }
  parser.GetPermissions(TRUE);
  parser.GetIDArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRegistry();
  IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(const_cast<FX_LPBYTE>(data), size, FALSE);
  if (!pFile)
    return 0;
  CPDF_Parser parser;
  parser.SetPassword("user");
  if (parser.StartParse(pFile, FALSE, TRUE) == PDFPARSE_ERROR_SUCCESS)
    WalkDocument(parser);
  return 0;
}
