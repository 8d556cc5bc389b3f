// Contract: any input, never a crash, a hang or an unbounded allocation. The first byte picks what
// the rest is: 0 an embedded CMap program, 1 a ToUnicode map, anything else a sequence of PDF
// objects (numbered 1, 2, ... as they come; streams included) whose first dictionary is loaded
// as a font. Every font, map and CMap is then asked the questions text objects and content
// regeneration ask: string splitting, CIDs, widths, boxes, glyphs, Unicode text and back.
#include "fpdfapi/fonts/cpdf_cidfont.h"
#include "fpdfapi/fonts/cpdf_cmap.h"
#include "fpdfapi/fonts/cpdf_tounicodemap.h"
#include "fpdfapi/fpdf_page/cpdf_pagemodule.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_syntax_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fuzz_codec_common.h"
#include "graphics/fx_font.h"
#include "graphics/fx_ge.h"

namespace {

// Objects read from one input at most.
constexpr int kMaxObjects = 16;

void SetUpOnce() {
  static bool done = [] {
    CFX_CodecRegistry* pRegistry = FuzzRegistry();
    CFX_GraphicsModule::Create();
    CFX_GraphicsModule::Get()->SetCodecRegistry(pRegistry);
    CFX_GraphicsModule::Get()->GetFontFaceManager()->InitFreeType();
    CPDF_ModuleManager* pManager = CPDF_ModuleManager::Get();
    pManager->InitPageModule(new CPDF_PageModule);
    pManager->InitRenderModule(new CPDF_RenderModule);
    pManager->LoadEmbeddedGB1CMaps();
    pManager->LoadEmbeddedCNS1CMaps();
    pManager->LoadEmbeddedJapan1CMaps();
    pManager->LoadEmbeddedKorea1CMaps();
    return true;
  }();
  (void)done;
}

void AskCMap(const CPDF_CMap& cmap, const uint8_t* data, size_t size) {
  const FX_CHAR* text = reinterpret_cast<const FX_CHAR*>(data);
  int len = static_cast<int>(size);
  cmap.CountChar(text, len);
  for (int offset = 0; offset < len;) {
    FX_DWORD code = cmap.GetNextChar(text, len, offset);
    cmap.CIDFromCharCode(code);
    char buf[4];
    cmap.AppendChar(buf, code);
    cmap.GetCharSize(code);
  }
}

void AskFont(CPDF_Font* pFont, const uint8_t* data, size_t size) {
  const FX_CHAR* text = reinterpret_cast<const FX_CHAR*>(data);
  int len = static_cast<int>(size);
  pFont->CountChar(text, len);
  for (int offset = 0; offset < len;) {
    FX_DWORD code = pFont->GetNextChar(text, len, offset);
    CFX_IntRect box;
    pFont->GetCharBBox(code, box);
    pFont->GetCharWidth(code);
    pFont->GetCharTypeWidth(code);
    FX_BOOL bVert = FALSE;
    pFont->GlyphFromCharCode(code, &bVert);
    pFont->UnicodeFromCharCode(code);
    if (pFont->GetFontType() == PDFFONT_CIDFONT) {
      CPDF_CIDFont* pCID = static_cast<CPDF_CIDFont*>(pFont);
      FX_WORD cid = pCID->CIDFromCharCode(code);
      short vx = 0;
      short vy = 0;
      pCID->GetVertOrigin(cid, vx, vy);
      pCID->GetVertWidth(cid);
    }
  }
  for (FX_WCHAR unicode : {u'A', u'\x00E9', u'\x4E2D', u'\xFFFF'}) {
    CFX_ByteString bytes;
    pFont->AppendChar(bytes, pFont->CharCodeFromUnicode(unicode));
  }
  pFont->IsUnicodeCompatible();
  pFont->IsVertWriting();
}

void LoadFontObjects(const uint8_t* data, size_t size) {
  CPDF_Document doc(nullptr);
  IFX_MemoryStream* pFile = FX_CreateMemoryStreamOverBuffer(const_cast<FX_LPBYTE>(data), size, FALSE);
  if (!pFile)
    return;
  CPDF_Dictionary* pFontDict = nullptr;
  {
    CPDF_SyntaxParser syntax;
    syntax.Attach(pFile, 0);
    for (int i = 0; i < kMaxObjects; i++) {
      CPDF_Object* pObj = syntax.ParseObject(&doc, 0, 0, 0);
      if (!pObj)
        break;
      doc.AddIndirectObject(pObj);
      if (!pFontDict)
        pFontDict = pObj->AsDictionary();
    }
    syntax.Detach();
  }
  if (pFontDict) {
    if (CPDF_Font* pFont = doc.LoadFont(pFontDict)) {
      AskFont(pFont, data, size);
      doc.GetPageData()->ReleaseFont(pFontDict);
    }
  }
  pFile->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  uint8_t mode = TakeByte(data, size);
  if (mode == 0) {
    CPDF_CMap cmap;
    cmap.LoadEmbedded(data, static_cast<FX_DWORD>(size));
    AskCMap(cmap, data, size);
  } else if (mode == 1) {
    CPDF_ToUnicodeMap map;
    map.LoadData(data, static_cast<FX_DWORD>(size));
    for (FX_DWORD code = 0; code < 0x110; code++)
      map.Lookup(code);
    map.ReverseLookup(u'A');
  } else {
    LoadFontObjects(data, size);
  }
  return 0;
}
