// Contract: any input, never a crash, a hang or an unbounded allocation. The input is opened as a
// PDF file (with the password "user", which the encrypted seeds use) and written by the writer
// twice: as the file stands (unloaded objects copied as stored, with object streams) and after
// every object was loaded (all serialised again, with a cross-reference table). The copy is
// written into the temporary folder and removed.
#include <unistd.h>

#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fuzz_codec_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRegistry();
  static const CFX_WideString s_Output = [] {
    const char* tmp = getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_writer_" + std::to_string(getpid()) + ".pdf";
    return CFX_WideString::FromUTF8(path.c_str());
  }();
  IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(const_cast<FX_LPBYTE>(data), size, FALSE);
  if (!pFile)
    return 0;
  CPDF_Parser parser;
  parser.SetPassword("user");
  if (parser.StartParse(pFile, FALSE, TRUE) != PDFPARSE_ERROR_SUCCESS)
    return 0;
  CPDF_Document* pDoc = parser.GetDocument();
  {
    CPDF_Creator creator(pDoc);
    creator.Create(s_Output.c_str(), FPDFCREATE_OBJECTSTREAM);
  }
  for (FX_DWORD objnum = 1; objnum < parser.GetXRefSize(); objnum++)
    pDoc->GetIndirectObject(objnum);
  {
    CPDF_Creator creator(pDoc);
    creator.Create(s_Output.c_str(), 0);
  }
  FX_File_Delete(s_Output.AsView());
  return 0;
}
