#include "pde_pipeline.h"

#include "fpdfapi/forms/cpdf_generateap.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "pde_flatten.h"
#include "pde_image_optimizer.h"
#include "pde_image_pass.h"
#include "pde_output_check.h"
#include "pde_progress.h"
#include "pde_prune.h"

namespace {

// Removes the key and deletes what it held when that is an indirect object.
void RemoveEntry(CPDF_Document* pDoc, CPDF_Dictionary* pDict, const CFX_ByteStringView& key) {
  if (!pDict || !pDict->KeyExist(key))
    return;
  DeleteObjectByNumber(pDoc, pDict->GetElementValue(key));
  pDict->RemoveAt(key);
}

}  // namespace

void CompressPipeline_RegenerateWidgetAppearances(CPDF_Document* pDoc) {
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  CPDF_Dictionary* pForm = pRoot ? pRoot->GetDict("AcroForm") : nullptr;
  if (!pForm || !pForm->GetBoolean("NeedAppearances", FALSE))
    return;
  for (int i = 0; i < pDoc->GetPageCount(); ++i) {
    CPDF_Dictionary* pPage = pDoc->GetPage(i);
    CPDF_Array* pAnnots = pPage ? pPage->GetArray("Annots") : nullptr;
    for (int j = 0; pAnnots && j < pAnnots->GetCount(); ++j) {
      CPDF_Dictionary* pAnnot = pAnnots->GetDictAt(j);
      if (pAnnot && pAnnot->GetString("Subtype") == "Widget")
        CPDF_GenerateWidgetAP(pDoc, pAnnot);
    }
  }
}

void CompressPipeline_CleanDocument(CPDF_Document* pDoc, CPDE_Destinations& dests) {
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  if (!pRoot)
    return;
  RemoveEntry(pDoc, pRoot->GetDict("Names"), "Renditions");
  // The form goes; what its fields show stays, drawn by the widgets' appearances.
  CompressPipeline_RegenerateWidgetAppearances(pDoc);
  RemoveAcroForm(pDoc);
  RemoveOutlineActions(pDoc, "GoToR,Launch");
  RemoveEntry(pDoc, pRoot, "PieceInfo");
  RemoveInfoAndMetadata(pDoc, static_cast<CPDF_Parser*>(pDoc->GetParser()));
  RemoveEntry(pDoc, pRoot->GetDict("Names"), "EmbeddedFiles");
  dests.Collect();
  RemoveDeadOutlineItems(pDoc, dests);
  if (CPDF_Dictionary* pOutlines = pRoot->GetDict("Outlines"))
    RemoveOutlineItemActions(pDoc, pOutlines, "ResetForm,SubmitForm,ImportData");
}

void CompressPipeline_CleanPages(CPDF_Document* pDoc, const CPDE_Destinations& dests) {
  static const int kAnnotClasses[] = {PDE_ANNOT_COMMENT, PDE_ANNOT_FORMFIELD, PDE_ANNOT_MULTIMEDIA};
  int count = pDoc->GetPageCount();
  for (int i = 0; i < count; ++i) {
    DiscardSIRActions(pDoc, i, i);
    RemovePageActions(pDoc, "JavaScript", i, i);
    RemoveEntry(pDoc, pDoc->GetPage(i), "Thumb");
    CompressPipeline_FlattenPageWidgets(pDoc, i);
    DeleteAnnotationsWithAppearances(pDoc, kAnnotClasses, 3, i, i);
    DeleteAnnotationsOfClass(pDoc, PDE_ANNOT_POPUP, i, i);
    RemovePageActions(pDoc, "GoToR,Launch", i, i);
    RemoveEntry(pDoc, pDoc->GetPage(i), "PieceInfo");
    DeleteAnnotationsOfClass(pDoc, PDE_ANNOT_FILEATTACHMENT, i, i);
    RemoveDeadLinkActions(pDoc, dests, i, i);
  }
}

FX_BOOL CompressPipeline_Run(CPDF_Document* pDoc, const wchar_t* image_module_path, const CFX_WideString& output,
                             CompressProgressProc progress) {
  const int sourcePages = pDoc->GetPageCount();
  // No page to keep (no usable page tree, and no page object outside it): a copy would be a file
  // that readers refuse. Nothing is written.
  if (sourcePages <= 0)
    return FALSE;
  CPDE_CompressPDFCalls calls(progress, sourcePages, 60, 10);
  CPDE_Destinations dests(pDoc);
  CompressPipeline_CleanDocument(pDoc, dests);
  calls.Report(10);
  CompressPipeline_OptimizePageImages(pDoc, image_module_path, progress);
  calls.Report(70);
  CompressPipeline_CleanPages(pDoc, dests);
  RemoveDocumentJavaScript(pDoc);
  RemoveFormFieldJavaScript(pDoc);
  RemoveOutlineActions(pDoc, "JavaScript");
  RemovePrintPreferences(pDoc);
  // The outline items below it are unreachable from now on: the object pass drops them.
  CPDF_Dictionary* pRoot = pDoc->GetRoot();
  if (pRoot && pRoot->GetDict("Outlines"))
    RemoveEntry(pDoc, pRoot, "Outlines");
  RemoveOutlinePageModes(pDoc);
  OptimizeStreams(pDoc, CPDE_ImageOptimizer::RecompressFlateImage);
  RemoveUnusedObjects(pDoc);
  calls.Report(80);
  // A copy that lost pages on the way (a damaged source) fails the run like a failed write.
  FX_BOOL bWritten = CompressPipeline_WriteCheckedCopy(pDoc, output, sourcePages);
  // 100 means the file is there; a failed write ends the run without it.
  if (bWritten)
    calls.Report(100);
  return bWritten;
}
