// The writer on a large document (5,000 pages, about 15,000 objects), next to qpdf rewriting the
// same file. Our runs include the parse, as qpdf's do. Two rewrites with object streams: the file
// as it stands (objects not loaded copied as stored, as a save after a small edit writes them),
// next to qpdf keeping the file's layout (--object-streams=preserve: this file has no object
// streams); and every object loaded first (all serialised again, as after a compression run), next
// to qpdf generating object streams. Both sides are whole processes that start, read the file and
// write the copy (ours is densor_run). After the runs, each comparison says how many objects each
// side put into object streams where the counts differ.
#include <string>

#include "fpdfapi/fpdf_edit/cpdf_creator.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "support.h"

namespace {

constexpr int kPages = 5000;

// A document built in memory: a flat page tree of pages with a text content stream (written
// uncompressed, so the writer compresses it) and a link annotation each.
class GeneratedDocument : public CPDF_Document {
 public:
  GeneratedDocument() : CPDF_Document(nullptr) {
    m_pRootDict = new CPDF_Dictionary;
    m_pRootDict->SetAtName("Type", "Catalog");
    AddIndirectObject(m_pRootDict);
    CPDF_Dictionary* pPages = new CPDF_Dictionary;
    pPages->SetAtName("Type", "Pages");
    pPages->SetAtInteger("Count", kPages);
    AddIndirectObject(pPages);
    m_pRootDict->SetAtReference("Pages", this, pPages->GetObjNum());
    CPDF_Dictionary* pFont = new CPDF_Dictionary;
    pFont->SetAtName("Type", "Font");
    pFont->SetAtName("Subtype", "Type1");
    pFont->SetAtName("BaseFont", "Helvetica");
    AddIndirectObject(pFont);
    CPDF_Array* pKids = new CPDF_Array;
    pPages->SetAt("Kids", pKids);
    for (int p = 0; p < kPages; p++) {
      std::string text;
      for (int line = 0; line < 20; line++)
        text += "BT /F1 10 Tf 72 " + std::to_string(700 - line * 12) + " Td (Page " + std::to_string(p + 1) +
                ", line " + std::to_string(line) + ") Tj ET\n";
      FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(text.size()));
      memcpy(data, text.data(), text.size());
      CPDF_Dictionary* pStreamDict = new CPDF_Dictionary;
      pStreamDict->SetAtInteger("Length", static_cast<int>(text.size()));
      FX_DWORD contents = AddIndirectObject(new CPDF_Stream(data, static_cast<FX_DWORD>(text.size()), pStreamDict));
      CPDF_Dictionary* pLink = new CPDF_Dictionary;
      pLink->SetAtName("Type", "Annot");
      pLink->SetAtName("Subtype", "Link");
      pLink->SetAtRect("Rect", CFX_FloatRect(72, 700, 200, 720));
      pLink->SetAtString("Contents", ("Link " + std::to_string(p)).c_str());
      AddIndirectObject(pLink);
      CPDF_Array* pAnnots = new CPDF_Array;
      pAnnots->AddReference(this, pLink->GetObjNum());
      CPDF_Dictionary* pResources = new CPDF_Dictionary;
      CPDF_Dictionary* pFonts = new CPDF_Dictionary;
      pFonts->SetAtReference("F1", this, pFont->GetObjNum());
      pResources->SetAt("Font", pFonts);
      CPDF_Dictionary* pPage = new CPDF_Dictionary;
      pPage->SetAtName("Type", "Page");
      pPage->SetAtReference("Parent", this, pPages->GetObjNum());
      pPage->SetAtRect("MediaBox", CFX_FloatRect(0, 0, 612, 792));
      pPage->SetAt("Resources", pResources);
      pPage->SetAtReference("Contents", this, contents);
      pPage->SetAt("Annots", pAnnots);
      AddIndirectObject(pPage);
      pKids->AddReference(this, pPage->GetObjNum());
    }
  }
};

const std::string& Input() {
  static std::string path = [] {
    CPDF_ModuleManager::Create()->SetCodecRegistry(CFX_CodecRegistry::Create());
    std::string file = tolmark::bench::ScratchDir() + "/writer_large.pdf";
    GeneratedDocument doc;
    CPDF_Creator creator(&doc);
    if (!creator.Create(CFX_WideString::FromUTF8(file.c_str()).c_str(), 0))
      file.clear();
    return file;
  }();
  return path;
}

std::string Output(const char* name) { return tolmark::bench::ScratchDir() + "/writer_" + name + ".pdf"; }

// Ours as a whole process (densor_run), as qpdf's is.
void ParseAndWrite(benchmark::State& state, bool bLoadAll) {
  if (Input().empty()) {
    state.SkipWithError("the input could not be written");
    return;
  }
  tolmark::bench::RunPeerCommand(state, tolmark::bench::BesideThisProgram("densor_run") + " rewrite " +
                                            (bLoadAll ? "-load-all " : "") + Input() + " " +
                                            Output(bLoadAll ? "ours_loaded" : "ours_stored"));
}

void Qpdf(benchmark::State& state, const char* objectStreams) {
  tolmark::bench::RunPeerCommand(state, std::string("qpdf --object-streams=") + objectStreams + " " + Input() + " " +
                                            Output((std::string("qpdf_") + objectStreams).c_str()));
}

void BM_Writer_ObjectStreams_AsStored(benchmark::State& state) { ParseAndWrite(state, false); }
void BM_Writer_ObjectStreams_AllLoaded(benchmark::State& state) { ParseAndWrite(state, true); }
void BM_Qpdf_Preserve(benchmark::State& state) { Qpdf(state, "preserve"); }
void BM_Qpdf_ObjectStreams(benchmark::State& state) { Qpdf(state, "generate"); }

// The objects each output keeps in object streams, where the two differ; why, in because.
std::string ObjectStreamsDiffer(const char* ours, const char* qpdf, const std::string& because) {
  const int o = tolmark::bench::ObjectsInObjectStreams(Output(ours)), q = tolmark::bench::ObjectsInObjectStreams(Output(qpdf));
  if (o == q) return "";
  return "ours put " + std::to_string(o) + (o == 1 ? " object" : " objects") + " into object streams, qpdf " +
         std::to_string(q) + because;
}

}  // namespace

BENCHMARK(BM_Writer_ObjectStreams_AsStored)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Qpdf_Preserve)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Writer_ObjectStreams_AllLoaded)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Qpdf_ObjectStreams)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
  tolmark::bench::RatioReporter reporter;
  reporter.Compare("BM_Writer_ObjectStreams_AsStored", "BM_Qpdf_Preserve", [] {
    const std::string counts = ObjectStreamsDiffer("ours_stored", "qpdf_preserve", " (ours those it loaded)");
    return "ours copies the objects it did not load as they are stored, qpdf parses and writes every one" +
           (counts.empty() ? "" : "; " + counts);
  });
  reporter.Compare("BM_Writer_ObjectStreams_AllLoaded", "BM_Qpdf_ObjectStreams", [] {
    return ObjectStreamsDiffer("ours_loaded", "qpdf_generate",
                               " (ours keeps the catalog and the page dictionaries as objects of their own)");
  });
  return tolmark::bench::RunWithRatios(argc, argv, reporter);
}
