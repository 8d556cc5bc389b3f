// Contract: any input, never a crash, a hang or an unbounded allocation. The input is a page with
// its resources and further objects (fuzz_page_input.h); object 5, when it is an annotation with
// an appearance, is the page's annotation. The editor's PDF core draws the page and the
// annotation into a bitmap at once and again in steps of one object each: the two pictures must
// be the same, as a render in steps must give the picture of one render.
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/QndPageImpl.h"
#include "render/QndRenderContext.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fuzz_page_input.h"
#include "fxcrt/fx_stream.h"
#include "qndcore/QndCore.h"

namespace {

constexpr int kSize = 96;

class EveryObject : public IQndCore_Pause {
 public:
  int NeedToPause() override { return 1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = PDF_LoadSDK() != 0;
  if (!loaded || size > 1 << 20)
    return 0;
  std::string file = fuzz_page::File(std::string(reinterpret_cast<const char*>(data), size), " /Annots [5 0 R]");
  CPDF_Parser parser;
  CPDF_Document* doc = fuzz_page::Open(parser, file);
  if (!doc)
    return 0;
  CPDF_Dictionary* pageDict = doc->GetPage(0);
  qndcore::Page* page = new qndcore::Page(doc, pageDict);
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  page->GetDisplayMatrix(matrix, 0, 0, kSize, kSize, size % 4);
  qndcore::RenderContext* context = static_cast<qndcore::RenderContext*>(DERIR_NewRenderContext());
  context->AppendPage(page, matrix);
  CPDF_Array* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  if (CPDF_Dictionary* annot = annots ? annots->GetDictAt(0) : nullptr)
    context->AppendAnnot(page, annot, matrix);
  QndCore_RenderOptions options{0, 0xFFFFFF, 0, 1};
  IQndCore_Bitmap* once = DERIR_NewDIBitmap(2, kSize, kSize);
  context->Render(once, matrix, &options);

  IQndCore_Bitmap* stepped = DERIR_NewDIBitmap(2, kSize, kSize);
  IQndCore_RasterDevice* device = DERIR_CreateVedaDevice();
  device->Attach(stepped);
  IQndCore_ProgressiveRenderer* renderer = DERIR_NewProgressiveRenderer();
  EveryObject pause;
  int status = renderer->Start(context, device, &options, &pause, 0);
  while (status == 1)
    status = renderer->Continue(&pause);
  if (status == 2 && std::memcmp(once->GetBuffer(), stepped->GetBuffer(), kSize * kSize * 4) != 0)
    std::abort();

  renderer->Release();
  device->Release();
  stepped->Release();
  once->Release();
  context->Release();
  matrix->Release();
  page->Release();
  return 0;
}
