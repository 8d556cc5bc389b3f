// The MDI view's page-design commands: a dialog writes its settings into the view's page-design
// object, then every page of the stored range is stamped (or every page has the kind's stamps
// taken off) through the core, with a progress window, a broadcast of the changed pages, the
// modified flag, one undo step and a repaint. Crop changes the crop box of the listed pages through
// the core's page editor, as one undo step with page events.
#include <algorithm>

#include "app/LanguageService.h"
#include "app/QuandorApp.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CCmdUI.h"
#include "pages/PageDesignRange.h"
#include "pages/PageDesignUndo.h"
#include "pages/WatermarkDlg.h"
#include "document/FloatRect.h"
#include "document/PDFView.h"
#include "document/PageUndoActions.h"
#include "document/QuandorDoc.h"
#include "document/QuandorView.h"
#include "document/UndoManager.h"
#include "document/ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"
#include "pages/BackgroundDlg.h"
#include "pages/BatesDlg.h"
#include "pages/CropPageDlg.h"
#include "pages/HeaderFooterDlg.h"
#include "ui/ProgressWnd.h"

namespace {

// The progress text without its trailing dots, as the undo step's name.
CString UndoCaption(UINT textId) {
  CString caption = GetLangString("Quandor", textId);
  caption.TrimRight(L'.');
  return caption;
}

// The page of the page view with its content parsed; null when the page cannot be had.
IQndCore_Page* ParsedPage(CQndEdt_PDFView* view, int index) {
  CQndEdt_ViewPage* viewPage = view ? view->GetViewPage(index) : nullptr;
  IQndCore_Page* page = viewPage ? viewPage->GetCorePage() : nullptr;
  if (page != nullptr && !page->IsParsed()) page->Parse();
  return page;
}

}  // namespace

void CQuandorView::ReleasePageDesign() {
  if (m_pPageDesign != nullptr) m_pPageDesign->Release();
  m_pPageDesign = nullptr;
}

IQndCore_PageDesign* CQuandorView::GetPageDesign() {
  if (m_pPageDesign == nullptr) {
    CQuandorDoc* doc = GetDocument();
    IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
    if (core != nullptr) m_pPageDesign = core->GetPageDesign();
  }
  return m_pPageDesign;
}

void CQuandorView::OnUpdatePageDesignCommand(CCmdUI* pCmdUI) {
  switch (pCmdUI->m_nID) {
    case ID_WATERMARK_ADD:
    case ID_WATERMARK_UPDATE:
    case ID_WATERMARK_REMOVE:
    case ID_BACKGROUND_REMOVE:
    case ID_HEADER_FOOTER_REMOVE:
    case ID_BATES_REMOVE:
    case ID_BACKGROUND_ADD:
    case ID_BACKGROUND_UPDATE:
    case ID_HEADER_FOOTER_ADD:
    case ID_HEADER_FOOTER_UPDATE:
    case ID_BATES_ADD:
    case ID_BATES_UPDATE:
    // The buttons that open the menus of these commands.
    case 12789:
    case 12790:
    case 12811:
    case 12813:
      pCmdUI->Enable(GetDocument() != nullptr && GetDocument()->GetCoreDocument() != nullptr);
      break;
    case 12808:
      pCmdUI->Enable(GetDocument() != nullptr && GetDocument()->GetCoreDocument() != nullptr && GetPDFView() != nullptr);
      break;
    default:
      pCmdUI->Enable(FALSE);
      break;
  }
}

void CQuandorView::RunPageDesignApply(int kind, int replace, UINT progressText, bool showCount) {
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  IQndCore_PageDesign* design = GetPageDesign();
  CQndEdt_PDFView* view = GetPDFView();
  if (core == nullptr || design == nullptr) return;
  CString text = GetLangString("Quandor", progressText);
  CWnd* main = AfxGetMainWnd();
  CProgressWnd progress(main, text, 0, 1, 1);
  progress.SetText(L"%s", text.GetString());
  int count = core->GetPageCount();
  progress.SetRange(0, count, 1);
  progress.BeginModal(L"Progress", 0);
  int first = -1, last = -1, odd = 0, even = 0;
  design->GetPageRange(kind, &first, &last, &odd, &even);
  PageDesignSteps steps = PageDesignRunSteps(first, last, odd, even, count);
  CArray<int, int> visited;
  CPageDesignUndoAction* undo = new CPageDesignUndoAction(doc, UndoCaption(progressText));
  for (int i = steps.from; i <= steps.to; i += steps.step) {
    if (showCount) progress.SetText(L"%s(%d / %d)", text.GetString(), i + 1, steps.to + 1);
    progress.SetPos(i);
    progress.PumpMessages(1);
    if (progress.IsCancelled()) break;
    visited.Add(i);
    IQndCore_Page* page = ParsedPage(view, i);
    if (page == nullptr) continue;
    undo->CaptureBefore(i);
    if (replace || kind == 3) design->RemoveFromPage(page, kind);
    design->ApplyToPage(page, i, kind);
    page->GenerateContent();
    undo->CaptureAfter(i);
  }
  if (CQuandorApp* app = QndGetApp()) app->NotifyPagesContentChanged(doc, visited);
  doc->SetModified(1);
  if (undo->GetPageCount() > 0) {
    doc->GetUndoManager()->AddAction(undo);
  } else {
    undo->Release();
  }
  progress.DestroyWindow();
  if (view != nullptr) {
    view->RefreshContent();
    ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
  }
}

void CQuandorView::RunPageDesignRemove(int kind) {
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  CQndEdt_PDFView* view = GetPDFView();
  IQndCore_PageDesign* design = GetPageDesign();
  if (core == nullptr || design == nullptr || view == nullptr) return;
  CString text = GetLangString("Quandor", IDS_REMOVING);
  CProgressWnd progress(AfxGetMainWnd(), text, 0, 1, 1);
  progress.SetText(L"%s", text.GetString());
  int count = core->GetPageCount();
  progress.SetRange(0, count, 1);
  progress.BeginModal(L"Progress", 0);
  bool removed = false;
  CArray<int, int> visited;
  CPageDesignUndoAction* undo = new CPageDesignUndoAction(doc, UndoCaption(IDS_REMOVING));
  for (int i = 0; i < count; ++i) {
    progress.SetPos(i);
    progress.PumpMessages(1);
    if (progress.IsCancelled()) break;
    if (kind == 1) progress.SetText(L"%s    (%d/%d)", text.GetString(), i + 1, count);
    visited.Add(i);
    IQndCore_Page* page = ParsedPage(view, i);
    if (page == nullptr) continue;
    undo->CaptureBefore(i);
    if (design->RemoveFromPage(page, kind)) {
      page->GenerateContent();
      undo->CaptureAfter(i);
      removed = true;
    } else {
      undo->DropLast();
    }
  }
  // The background's removal is broadcast even when it found nothing.
  if (kind == 0 || removed) {
    if (CQuandorApp* app = QndGetApp()) app->NotifyPagesContentChanged(doc, visited);
  }
  if (removed) {
    doc->SetModified(1);
    doc->GetUndoManager()->AddAction(undo);
    view->RefreshContent();
    ::InvalidateRect(view->m_hWnd, nullptr, TRUE);
  } else {
    undo->Release();
  }
  progress.DestroyWindow();
}

// The preview stamped copies of pages that are back as they were: the view draws them anew in
// case it drew them while the dialog was open.
void CQuandorView::RefreshAfterPreview() {
  if (CQndEdt_PDFView* view = GetPDFView()) view->RefreshContent();
}

void CQuandorView::OnAddWatermark() {
  if (!CheckModifyPermission()) return;
  CwatermarksettinDlg dialog(GetPageDesign(), 0);
  if (dialog.DoModal() != IDOK) {
    RefreshAfterPreview();
    return;
  }
  if (GetPDFView() == nullptr) return;
  RunPageDesignApply(1, dialog.m_bReplaceExisting, IDS_ADDING_WATERMARK, true);
}

void CQuandorView::OnUpdateWatermark() {
  if (!CheckModifyPermission()) return;
  CwatermarksettinDlg dialog(GetPageDesign(), 1);
  if (dialog.DoModal() != IDOK) {
    RefreshAfterPreview();
    return;
  }
  if (GetPDFView() == nullptr) return;
  RunPageDesignApply(1, dialog.m_bReplaceExisting, IDS_ADDING_WATERMARK, false);
}

void CQuandorView::OnRemoveWatermark() {
  if (CheckModifyPermission()) RunPageDesignRemove(1);
}
void CQuandorView::OnRemoveBackground() {
  if (CheckModifyPermission()) RunPageDesignRemove(0);
}
void CQuandorView::OnRemoveHeaderFooter() {
  if (CheckModifyPermission()) RunPageDesignRemove(2);
}
void CQuandorView::OnRemoveBates() {
  if (CheckModifyPermission()) RunPageDesignRemove(3);
}

int CQuandorView::CurrentPageIndex() {
  CQndEdt_PDFView* view = GetPDFView();
  return view ? std::max(view->GetCurrentPageIndex(), 0) : 0;
}

void CQuandorView::RunBackgroundDialog(int replace) {
  if (!CheckModifyPermission()) return;
  CBackgroundDlg dialog(GetPageDesign(), CurrentPageIndex(), replace);
  if (dialog.DoModal() != IDOK) {
    RefreshAfterPreview();
    return;
  }
  if (GetPDFView() == nullptr) return;
  RunPageDesignApply(0, dialog.m_bReplaceExisting, IDS_ADDING_BACKGROUND, false);
}

void CQuandorView::RunHeaderFooterDialog(int replace) {
  if (!CheckModifyPermission()) return;
  CHeaderFooterDlg dialog(GetPageDesign(), CurrentPageIndex(), replace);
  if (dialog.DoModal() != IDOK) {
    RefreshAfterPreview();
    return;
  }
  if (GetPDFView() == nullptr) return;
  RunPageDesignApply(2, dialog.m_bReplaceExisting, IDS_ADDING_HEADER_FOOTER, false);
}

void CQuandorView::OnAddBackground() { RunBackgroundDialog(0); }
void CQuandorView::OnUpdateBackground() { RunBackgroundDialog(1); }
void CQuandorView::OnAddHeaderFooter() { RunHeaderFooterDialog(0); }
void CQuandorView::OnUpdateHeaderFooter() { RunHeaderFooterDialog(1); }

// Bates numbers are always renumbered: the run takes the old numbers off each page first.
void CQuandorView::OnAddBates() {
  if (!CheckModifyPermission()) return;
  CBatesDlg dialog(GetPageDesign(), CurrentPageIndex());
  if (dialog.DoModal() != IDOK) {
    RefreshAfterPreview();
    return;
  }
  if (GetPDFView() == nullptr) return;
  RunPageDesignApply(3, 1, IDS_ADDING_BATES, false);
}

// The dialog's margins are measured from the media box, which is what it shows: the new crop box is
// each page's media box less the margins (taking them off the present crop box would crop an
// already cropped page twice). A page that the margins would leave without area keeps its box.
void CQuandorView::OnCropPages() {
  if (!CheckAssemblePermission()) return;
  CQndEdt_PDFView* view = GetPDFView();
  CQuandorDoc* doc = GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (view == nullptr || core == nullptr) return;
  IQndEdt_ViewPage* current = doc->GetCurrentViewPage(nullptr);
  CCropPageDlg dialog(core, current ? current->GetCorePage() : nullptr);
  dialog.m_nCurrentPage = view->GetCurrentPageIndex();
  if (dialog.DoModal() != IDOK) return;
  IQndCore_PageEditor* editor = core->GetPageEditor();
  if (editor == nullptr) return;
  CArray<int, int> pages;
  for (int i = 0; i < dialog.m_pages.GetSize(); ++i) {
    int p = dialog.m_pages[i];
    CQndEdt_ViewPage* viewPage = p >= 0 && p < core->GetPageCount() ? view->GetViewPage(p) : nullptr;
    IQndCore_Page* page = viewPage ? viewPage->GetCorePage() : nullptr;
    if (page == nullptr) continue;
    QndCore_FloatRect media = {0, 0, 0, 0};
    page->GetMediaBox(&media);
    if (media.right - media.left - dialog.m_fLeft - dialog.m_fRight < 1 ||
        media.top - media.bottom - dialog.m_fTop - dialog.m_fBottom < 1) {
      continue;
    }
    pages.Add(p);
  }
  if (pages.GetSize() > 0) {
    CPageCropUndoAction* undo = new CPageCropUndoAction(doc, pages);
    undo->Capture();
    doc->GetUndoManager()->AddAction(undo);
    CQuandorApp* app = QndGetApp();
    for (int i = 0; i < pages.GetSize(); ++i) {
      int p = pages[i];
      CQndEdt_ViewPage* viewPage = view->GetViewPage(p);
      IQndCore_Page* page = viewPage->GetCorePage();
      CFloatRect box;
      box.SetEmpty();
      page->GetCropBox(reinterpret_cast<QndCore_FloatRect*>(&box));
      QndCore_FloatRect media = {0, 0, 0, 0};
      page->GetMediaBox(&media);
      CFloatRect cropped(media.left + dialog.m_fLeft, media.bottom + dialog.m_fBottom, media.right - dialog.m_fRight,
                         media.top - dialog.m_fTop);
      if (app) app->NotifyBeforePageBoxesChanged(doc, p, &box, &cropped);
      editor->SetPageBoxB(p, reinterpret_cast<const QndCore_FloatRect*>(&cropped));
      viewPage->SetFlags(viewPage->GetFlags() | 8);
      doc->SetModified(1);
    }
    undo->CaptureAfter();
    if (app) app->NotifyPageBoxesChanged(doc, 0, nullptr, nullptr);
  }
  editor->Release();
}
