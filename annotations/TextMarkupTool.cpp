/*
 * Implements the markup tools' mouse handling. Presses, moves and releases go to the "SelectText"
 * tool through Forward, so that tool builds the page's text selection while the markup cursor
 * shows. A press records its page and point and sets m_bSelecting. A release near the press only
 * ends the selection; any other release commits it through CreateMarkupFromSelection, which adds
 * one annotation with four points per merged text line, records it, selects it and clears the text
 * selection. Deactivate resets the drag state.
 */
#include "annotations/TextMarkupTool.h"

#include <cstdlib>
#include <vector>

#include "annotations/AnnotEditHandler.h"
#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "annotations/CreationTool.h"
#include "annotations/MarkupAnnotHandler.h"
#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

CTextMarkupTool::CTextMarkupTool() = default;
CTextMarkupTool::~CTextMarkupTool() = default;

IQndEdt_PageHandler* CTextMarkupTool::GetPageHandler() { return m_pHost ? m_pHost->FindPageHandler("Base") : nullptr; }

IQndEdt_Tool* CTextMarkupTool::SelectTextTool() { return m_pHost ? m_pHost->FindTool("SelectText") : nullptr; }

int CTextMarkupTool::Activate(int param) {
  m_nParam = param;
  return ActivateCreationTool(m_pHost, true);
}

void CTextMarkupTool::Deactivate(IQndEdt_Tool*) {
  m_bSelecting = 0;
  m_pPressPage = nullptr;
  DeactivateCreationTool(m_pHost);
}

// Returns 1 without forwarding when no "SelectText" tool is found. Otherwise that tool's flag is
// cleared for the call and set back to 1 afterwards.
template <class Op>
int CTextMarkupTool::Forward(Op op, IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  IQndEdt_Tool* select = SelectTextTool();
  if (select == nullptr) return 1;
  select->SetFlag(0);
  SetProgramCursor(IDC_ANNOT_MARKUP);
  // op is a member pointer, so press, move and release share this one path.
  int result = (select->*op)(page, flags, point);
  select->SetFlag(1);
  return result;
}

int CTextMarkupTool::OnLButtonDown(IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  if (page == nullptr || page->GetDocument() == nullptr || point == nullptr) return 0;
  m_bSelecting = 1;
  m_pPressPage = page;
  m_ptPress = *point;
  return Forward(&IQndEdt_Tool::OnLButtonDown, page, flags, point);
}

int CTextMarkupTool::OnMouseMove(IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  if (!m_bSelecting) {
    SetProgramCursor(IDC_ANNOT_MARKUP);
    return 1;
  }
  // A drag that leaves the pages goes on from the page it was on.
  return Forward(&IQndEdt_Tool::OnMouseMove, page ? page : m_pPressPage, flags, point);
}

int CTextMarkupTool::OnLButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* point) {
  if (!m_bSelecting || point == nullptr) {
    m_bSelecting = 0;
    return 1;
  }
  // A release within 3 pixels of the press on both axes counts as a click and makes no markup. For
  // example, a press at (100,100) and a release at (103,97) is a click.
  if (std::abs(point->x - m_ptPress.x) < 4 && std::abs(point->y - m_ptPress.y) < 4) {
    m_bSelecting = 0;
    // The text tool's own press is ended too, so that it does not go on dragging.
    if (IQndEdt_Tool* select = SelectTextTool()) {
      if (select->IsCapturingInput()) Forward(&IQndEdt_Tool::OnLButtonUp, page ? page : m_pPressPage, flags, point);
      // Clears the page's text selection, so a click leaves nothing selected.
      if (IQndEdt_ViewPage* p = page ? page : m_pPressPage) p->SetTextSelection(-1, -1, 0);
    }
    return 1;
  }
  // A release off the pages is handled on the page where the press happened.
  if (page == nullptr) page = m_pPressPage;
  if (SelectTextTool() == nullptr || page == nullptr) {
    m_bSelecting = 0;
    return 1;
  }
  // Commit runs only after SelectText has finished the selection. The value returned is
  // SelectText's result, not whether a markup was made.
  int result = Forward(&IQndEdt_Tool::OnLButtonUp, page, flags, point);
  Commit(page);
  m_bSelecting = 0;
  return result;
}

int CTextMarkupTool::OnLButtonDblClk(IQndEdt_ViewPage* page, UINT, const POINT* point) {
  return point ? OpenPopupAt(page, *point) : 0;
}

int CTextMarkupTool::Commit(IQndEdt_ViewPage* page) {
  return CreateMarkupFromSelection(m_pHost, page, m_pPressPage, m_nType) != nullptr ? 1 : 0;
}

IQndCore_Annot* CreateMarkupFromSelection(IQndEdt_AppServices* host, IQndEdt_ViewPage* page,
                                          IQndEdt_ViewPage* pressPage, int type) {
  IQndCore_TextPage* text = page ? page->GetTextPage() : nullptr;
  if (text == nullptr) return nullptr;
  // The text page is loaded on demand before its selection is read.
  if (!text->IsLoaded()) text->Load();
  int first = -1, last = -1;
  page->GetTextSelection(&first, &last);
  // With no selection, this returns null before the text selection is cleared further down.
  if (first < 0 || last < 0) return nullptr;
  IQndEdt_Document* document = page->GetDocument();
  CStringA date = FormatPdfDateNow();
  IQndCore_AnnotList* list = page->GetAnnotList();
  IQndCore_Annot* annot = nullptr;
  RECT united = {0, 0, 0, 0};
  // An annotation is added only when the page has an annotation list, a document exists and
  // CanEditAnnots allows it.
  if (list != nullptr && document != nullptr && CanEditAnnots(document)) annot = list->AddAnnot(type);
  if (annot != nullptr) {
    ApplyCreationDefaults(host, annot, type, date);
    CArray<CFloatRect*, CFloatRect*> lines;
    page->GetTextSelection(&first, &last);
    if (first >= 0 && last >= 0) MergeCharRectsIntoLines(text, first, last, lines);
    std::vector<QndCore_FloatPoint> points;
    for (int i = 0; i < lines.GetSize(); ++i) {
      const CFloatRect& r = *lines[i];
      RECT device;
      page->PageToDeviceRect(r, &device);
      // united begins from the first line's device rectangle, not from the empty rectangle, so it
      // covers only the lines.
      if (i == 0) {
        united = device;
      } else {
        ::UnionRect(&united, &united, &device);
      }
      // Four points per line, in the order top-left, top-right, bottom-left, bottom-right. Two
      // lines therefore give eight points.
      points.insert(points.end(), {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}});
      // The merged line rectangles are owned here and deleted once they have been used.
      delete lines[i];
    }
    lines.RemoveAll();
    if (!points.empty()) annot->SetPoints(points.data(), static_cast<int>(points.size()), 0);
    document->SetModified(1);
    IQndCore_Annot* popup = CreatePopupAnnot(annot, page);
    RecordCreation(pressPage, annot, popup);
    if (IQndEdt_ViewHost* view = page->GetViewHost()) {
      view->UpdateAnnotPanel(page, annot, 1);
      view->OnAnnotAdded(page, annot);
    }
    document->ClearSelection();
    CAnnotSelItem item(annot, page);
    item.SetHandlerName(L"Annot_Comment");
    document->AddToSelection(&item);
  }
  page->SetTextSelection(-1, -1, 0);
  // The view is repainted only when at least one line gave a non-empty device rectangle.
  if (!::IsRectEmpty(&united)) {
    if (IQndEdt_ViewHost* view = page->GetViewHost()) view->Invalidate();
  }
  return annot;
}
