/*
 * Turns a PDF file into a bitmap of a given pixel size by loading it through the core, rendering
 * one page into a fresh device-independent bitmap, and closing the document again.
 * OpenIconDocument and CloseIconDocument form a pair around RenderIconPage, and RenderPdfIconToDib
 * chains all three for page 0.
 */
#include "ui/PdfIcon.h"

#include "qndcore/QndCore.h"

IQndCore_Document* OpenIconDocument(const wchar_t* path) {
  IQndCore_Document* doc = DERIR_NewDocument();
  if (doc == nullptr) return nullptr;
  // A null path is refused here, after the document object exists, so that both failures release
  // the object on the same path.
  if (path == nullptr || doc->Load(path, 0) != QNDCORE_LOAD_OK) {
    DERIR_ReleaseDocument(doc);
    return nullptr;
  }
  return doc;
}

void CloseIconDocument(IQndCore_Document* doc) {
  if (doc == nullptr) return;
  doc->Close(0);
  DERIR_ReleaseDocument(doc);
}

IQndCore_Bitmap* RenderIconPage(IQndCore_Document* doc, int index, int width, int height) {
  IQndCore_Page* page = doc->GetPage(index);
  if (page == nullptr) return nullptr;
  // The page is parsed before its display matrix is asked for and before it is handed to the
  // render context.
  page->Parse();
  IQndCore_Matrix* matrix = DERIR_NewMatrix(1, 0, 0, 1, 0, 0);
  IQndCore_Bitmap* bitmap = nullptr;
  if (matrix != nullptr) {
    // Fills the identity matrix with the mapping of the page onto the box 0,0,width,height.
    page->GetDisplayMatrix(matrix, 0, 0, width, height, 0);
    bitmap = DERIR_NewDIBitmap(2, width, height);
  }
  if (bitmap != nullptr) {
    // The bitmap is cleared to white first, so the rendered page lands on white.
    bitmap->Clear(0xFFFFFF);
    IQndCore_RenderContext* context = DERIR_NewRenderContext();
    if (context != nullptr) {
      const QndCore_RenderOptions options = {0, 0xFFFFFF, 0, 1};
      context->AppendPage(page, matrix);
      context->Render(bitmap, matrix, &options);
      context->Release();
    }
  }
  if (matrix != nullptr) matrix->Release();
  // Only the page and the matrix are released here; the bitmap goes to the caller.
  page->Release();
  return bitmap;
}

IQndCore_Bitmap* RenderPdfIconToDib(const wchar_t* path, int width, int height) {
  IQndCore_Document* doc = OpenIconDocument(path);
  if (doc == nullptr) return nullptr;
  IQndCore_Bitmap* bitmap = RenderIconPage(doc, 0, width, height);
  // Closing the document does not touch the returned bitmap, which the caller still owns.
  CloseIconDocument(doc);
  return bitmap;
}
