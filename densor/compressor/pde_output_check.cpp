#include "pde_output_check.h"

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fxcrt/fx_stream.h"

namespace {

// Whether the file at path opens with the password and holds pageCount pages.
bool OpensWithPages(const CFX_WideString& path, const CFX_ByteString& password, int pageCount) {
  CPDF_Parser parser;
  parser.SetPassword(password.AsView());
  bool ok = parser.StartParse(path.c_str()) == 0 && parser.GetDocument() &&
            parser.GetDocument()->GetPageCount() == pageCount;
  parser.CloseParser(FALSE);
  return ok;
}

}  // namespace

FX_BOOL CompressPipeline_WriteCheckedCopy(CPDF_Document* pDoc, const CFX_WideString& output, int pageCount) {
  // A copy without pages is no copy of a document: readers refuse a page count of 0.
  if (output.IsEmpty() || pageCount <= 0)
    return FALSE;
  // A name of our own beside the output: the writer replaces it, and an older file at the output
  // stays untouched until the copy has passed.
  CFX_WideString temp;
  IFX_FileWrite* pPlace = FX_CreateTempFileBeside(output.AsView(), temp);
  if (!pPlace)
    return FALSE;
  pPlace->Release();
  CPDF_Parser* pSource = static_cast<CPDF_Parser*>(pDoc->GetParser());
  CFX_ByteString password = pSource ? pSource->GetPassword() : CFX_ByteString();
  FX_BOOL bDone;
  {
    CPDF_Creator creator(pDoc);
    bDone = creator.Create(temp.c_str(), FPDFCREATE_OBJECTSTREAM);
  }
  bDone = bDone && OpensWithPages(temp, password, pageCount) && FX_File_Replace(temp.AsView(), output.AsView());
  if (!bDone)
    FX_File_Delete(temp.AsView());
  return bDone;
}
