// The six exported functions. The document handle is the parser that opened the file.
#include "densor.h"

#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "pde_environment.h"
#include "pde_pipeline.h"


namespace {

// The path each open handle was opened from, so that a copy is never written over its source.
CFX_MapPtrToPtr g_SourcePaths;

void ForgetSourcePath(void* handle) {
  void* value = nullptr;
  if (g_SourcePaths.Lookup(handle, value)) {
    FX_Delete(static_cast<CFX_WideString*>(value));
    g_SourcePaths.RemoveKey(handle);
  }
}

}  // namespace

extern "C" {

DENSOR_EXPORT void DENSOR_CALL ZQSHRINK_InitEnv(void) {
  PDE_InitEnvironment();
}

DENSOR_EXPORT void DENSOR_CALL ZQSHRINK_FreeEnv(void) {
  PDE_FreeEnvironment();
}

DENSOR_EXPORT int DENSOR_CALL ZQSHRINK_NeedDocPassword(const wchar_t* path) {
  if (!path)
    return 0;
  CPDF_Parser parser;
  int result = parser.StartParse(path, false);
  // A file that opens without a password is still protected when the empty password does not
  // give its key ("Identity" crypt filters open with any password).
  CPDF_SecurityHandler* pHandler = result == 0 ? parser.GetSecurityHandler() : nullptr;
  CPDF_StandardSecurityHandler* pStandard = pHandler ? pHandler->AsStandardHandler() : nullptr;
  const bool bNeeded = result == 3 || (pStandard && !pStandard->PasswordGivesKey());
  parser.CloseParser(false);
  return bNeeded ? 1 : 0;
}

DENSOR_EXPORT void* DENSOR_CALL ZQSHRINK_OpenDocument(const wchar_t* path, const char* password) {
  if (!path)
    return nullptr;
  CPDF_Parser* pParser = FX_New<CPDF_Parser>();
  if (!pParser)
    return nullptr;
  if (password)
    pParser->SetPassword(password);
  if (pParser->StartParse(path, false) != 0) {
    pParser->CloseParser(false);
    FX_Delete(pParser);
    return nullptr;
  }
  CFX_WideString* pPath = FX_New<CFX_WideString>(CFX_WideString::FromWChar(path));
  if (!pPath || !g_SourcePaths.SetAt(pParser, pPath)) {
    FX_Delete(pPath);
    pParser->CloseParser(false);
    FX_Delete(pParser);
    return nullptr;
  }
  return pParser;
}

DENSOR_EXPORT int DENSOR_CALL ZQSHRINK_DoOptimze(void* document, const wchar_t* imageModulePath,
                                                 const wchar_t* outputPath, CompressProgressProc progress) {
  CPDF_Document* pDoc = static_cast<CPDF_Parser*>(document)->GetDocument();
  if (!pDoc)
    return 0;
  CFX_WideString output = outputPath ? CFX_WideString::FromWChar(outputPath) : CFX_WideString();
  void* source = nullptr;
  // The source stays open and is read while the copy is written.
  if (g_SourcePaths.Lookup(document, source) &&
      FX_File_IsSame(static_cast<CFX_WideString*>(source)->AsView(), output.AsView()))
    return 0;
  return CompressPipeline_Run(pDoc, imageModulePath, output, progress) ? 1 : 0;
}

DENSOR_EXPORT void DENSOR_CALL QSHRINK_CloseDocument(void* document) {
  if (!document)
    return;
  ForgetSourcePath(document);
  CPDF_Parser* pParser = static_cast<CPDF_Parser*>(document);
  pParser->CloseParser(false);
  FX_Delete(pParser);
}

}  // extern "C"
