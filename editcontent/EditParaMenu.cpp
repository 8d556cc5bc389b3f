// The "EditPara" tool: its context menus, "Select All" of a page, "Add Image" at a point, and the
// Delete command.
#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_AppServices.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/ImageFileDialogs.h"
#include "editcontent/PageObjectHandlers.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

namespace {

// Enables or grays an item by its command ID; a grayed item stays visible but cannot be chosen.
void EnableItem(HMENU menu, UINT id, bool on) { ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

}  // namespace

// Shows the first submenu of resource menuId at a client point of the page's view and returns the
// chosen command ID. TPM_RETURNCMD makes the popup return the ID instead of posting WM_COMMAND, so
// each caller dispatches it; 0 means nothing chosen, or no view, menu or popup. adapt may change
// the popup before it opens.
template <class Adapt>
UINT CEditParaTool::TrackMenu(IQndEdt_ViewPage* page, UINT menuId, POINT point, Adapt adapt) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  CWnd* view = host ? host->GetView() : nullptr;
  if (view == nullptr) return 0;
  HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(menuId));
  if (menu == nullptr) return 0;
  TranslateMenu(AfxGetResourceHandle(), "Quandor", menu, menuId);
  HMENU popup = ::GetSubMenu(menu, 0);
  UINT id = 0;
  if (popup != nullptr) {
    adapt(popup);
    POINT screen = point;
    // The point is in the view's client coordinates; TrackPopupMenu wants screen coordinates.
    host->ClientToScreen(&screen);
    id = ::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, view->m_hWnd, nullptr);
  }
  ::DestroyMenu(menu);
  return id;
}

void CEditParaTool::ShowImageMenu(IQndEdt_ViewPage* page, IQndCore_PageObject* object, UINT, POINT point) {
  // The image menu needs no changes; Cut and Copy go to the tool itself, the rest to the image
  // handler with the object right-clicked.
  UINT id = TrackMenu(page, IDR_EDIT_IMAGE_MENU, point, [](HMENU) {});
  CImageObjectHandler* h = m_pImageHandler;
  switch (id) {
    case ID_IMGCTX_CUT: Cut(page); break;
    case ID_IMGCTX_COPY: Copy(page); break;
    case ID_IMGCTX_DELETE: h->DeleteSelected(page, object); break;
    case ID_IMGCTX_CROP: h->StartCrop(page); break;
    case ID_IMGCTX_REPLACE: h->ReplaceImageFromFile(page, object); break;
    case ID_IMGCTX_EXPORT: h->ExportImageToFile(page, object); break;
    case ID_IMGCTX_ROTATE_LEFT: h->RotateLeft(page, object); break;
    case ID_IMGCTX_ROTATE_RIGHT: h->RotateRight(page, object); break;
    case ID_IMGCTX_BRING_TOP: h->BringToFront(page, object); break;
    case ID_IMGCTX_SEND_BACK: h->SendToBack(page, object); break;
    default: break;
  }
}

void CEditParaTool::ShowMultiSelMenu(IQndEdt_ViewPage* page, POINT point) {
  int all = m_bSelectAll;
  // The flag is copied into the lambda: Select All is enabled only while not everything is
  // selected, Deselect All only while it is.
  UINT id = TrackMenu(page, IDR_EDIT_MULTISEL_MENU, point, [all](HMENU menu) {
    EnableItem(menu, ID_MULTISEL_SELECT_ALL, !all);
    EnableItem(menu, ID_MULTISEL_DESELECT_ALL, all);
  });
  if (id == ID_MULTISEL_DELETE) DeleteSelection(page);
  if (id == ID_MULTISEL_SELECT_ALL) SelectAllOnPage(page);
  if (id == ID_MULTISEL_DESELECT_ALL) ClearMultiSelection(page);
}

// Always returns 1. The first match wins: a selected object under the point, then a
// multi-selection, then the edited paragraph's text menu, then the page menu on empty space; a
// paragraph not in edit gets the multi-selection menu.
int CEditParaTool::OnRButtonUp(IQndEdt_ViewPage* page, UINT flags, const POINT* pt) {
  if (page == nullptr || pt == nullptr) return 1;
  POINT point = *pt;
  IQndCore_PageObject* selected = nullptr;
  if (IQndEdt_PageObjectHandler* handler = SelectedObjectHandler(page, &selected)) {
    if (handler->HitTest(selected, page, point)) {
      // A hit path shows no menu but still ends the handling here.
      if (selected->AsImage() != nullptr) ShowImageMenu(page, selected, flags, point);
      return 1;
    }
  }
  if (MultiSelCount(page) > 0) {
    // With a multi-selection, a right click off its items shows nothing.
    if (FindMultiSelItemAt(page, point) != nullptr) ShowMultiSelMenu(page, point);
    return 1;
  }
  IQndCore_Paragraph* paragraph = FindParagraphAtPoint(page, point, 6);
  int all = m_bSelectAll;
  // Only the paragraph in edit gets the text menu; the 6-pixel tolerance lets a click just beside
  // it count.
  if (paragraph != nullptr && paragraph == m_edit.paragraph) {
    // Cut and Copy need a range; Delete deletes the paragraph or its selection.
    bool range = m_edit.anchor != -1 && m_edit.end != -1 && m_edit.anchor != m_edit.end;
    // Position 7 is counted after the two items above are gone, so the order of the three
    // deletions matters.
    UINT id = TrackMenu(page, IDR_EDIT_CONTEXT_MENU, point, [all, range](HMENU menu) {
      ::DeleteMenu(menu, ID_EDITCTX_ADD_TEXT, MF_BYCOMMAND);
      ::DeleteMenu(menu, ID_EDITCTX_ADD_IMAGE, MF_BYCOMMAND);
      ::DeleteMenu(menu, 7, MF_BYPOSITION);
      EnableItem(menu, ID_EDITCTX_CUT, range);
      EnableItem(menu, ID_EDITCTX_COPY, range);
      EnableItem(menu, ID_EDITCTX_SELECT_ALL, !all);
      EnableItem(menu, ID_EDITCTX_DESELECT_ALL, all);
    });
    if (id == ID_EDITCTX_SELECT_ALL) {
      int position = 0;
      // Walks the caret forward from 0 until it stops advancing or fails, at most 65535 steps;
      // e.g. moves giving 1, 2, 3 and then 3 again select 0 to 3.
      for (int step = 0; step < 65535; ++step) {
        int next = paragraph->MoveCaret(position, 1);
        if (next == position || next < 0) break;
        position = next;
      }
      // The same flag as the page-wide Select All, so each menu's Select All and Deselect All are
      // enabled from it.
      m_bSelectAll = 1;
      m_edit.previousEnd = m_edit.end;
      m_edit.anchor = 0;
      m_edit.end = position;
      UpdateTextSelectionPaint();
      PlaceCaret();
    } else if (id == ID_EDITCTX_DESELECT_ALL) {
      m_bSelectAll = 0;
      // Collapses the selection to its end; the whole view is invalidated to erase the highlight.
      m_edit.anchor = m_edit.end;
      PlaceCaret();
      if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
    } else if (id == ID_EDITCTX_DELETE) {
      DeleteSelection(page);
    } else if (id == ID_EDITCTX_PASTE) {
      Paste(page);
    } else if (id == ID_EDITCTX_CUT) {
      Cut(page);
    } else if (id == ID_EDITCTX_COPY) {
      Copy(page);
    }
  } else if (paragraph == nullptr) {
    // Off every paragraph there is nothing to cut, copy or delete.
    UINT id = TrackMenu(page, IDR_EDIT_CONTEXT_MENU, point, [all](HMENU menu) {
      EnableItem(menu, ID_EDITCTX_CUT, false);
      EnableItem(menu, ID_EDITCTX_COPY, false);
      EnableItem(menu, ID_EDITCTX_DELETE, false);
      EnableItem(menu, ID_EDITCTX_SELECT_ALL, !all);
      EnableItem(menu, ID_EDITCTX_DESELECT_ALL, all);
    });
    if (id == ID_EDITCTX_SELECT_ALL) SelectAllOnPage(page);
    if (id == ID_EDITCTX_DESELECT_ALL) ClearMultiSelection(page);
    if (id == ID_EDITCTX_ADD_IMAGE) AddImageAt(page, point);
    if (id == ID_EDITCTX_PASTE) Paste(page);
    if (id == ID_EDITCTX_ADD_TEXT) {
      // Made from the menu the new paragraph is no undo step of its own; the page is marked.
      StartNewParagraph(page, point, false);
      MarkPage(page, 1);
    }
  } else {
    // A paragraph other than the edited one gets the multi-selection menu, whose Select All covers
    // the whole page.
    ShowMultiSelMenu(page, point);
  }
  // Reached after the text, page and multi-selection menus: a selected image or path that the
  // point hits is then handed the click as a left press.
  IQndEdt_Document* doc = page->GetDocument();
  selected = nullptr;
  if (doc != nullptr && doc->GetSelectionCount() > 0) {
    IQndEdt_SelectionItem* item = doc->GetSelectionItem(0);
    auto* object = static_cast<IQndCore_PageObject*>(item->GetObject());
    CString name;
    item->GetHandlerName(name);
    IQndEdt_PageObjectHandler* handler = (name == L"ImgObj" || name == L"PathObj") ? HandlerFor(object) : nullptr;
    if (handler != nullptr && handler->HitTest(object, page, point)) handler->OnLButtonDown(page, object, flags, point);
  }
  return 1;
}

void CEditParaTool::AddImageAt(IQndEdt_ViewPage* page, POINT point) {
  // An empty path means the dialog was cancelled.
  CString path = AskOpenImageFile(PlaceImageFilter());
  if (path.IsEmpty()) return;
  IQndEdt_Document* doc = page->GetDocument();
  IQndCore_Page* core = page->GetCorePage();
  if (doc == nullptr || core == nullptr) return;
  doc->ClearSelection();
  CFloatPoint at;
  page->DeviceToPagePoint(point, &at);
  // A path without a dot returns here, after the selection has already been cleared.
  if (path.Find(L'.') < 0) return;
  // A file that is no picture is refused with a message: nothing is placed.
  IQndCore_Bitmap* bitmap = DERIR_LoadDIBitmap(path);
  if (bitmap == nullptr) {
    ShowImageNotRead(path);
    return;
  }
  int width = 0, height = 0;
  // The bitmap is read only for its size and released at once; the object is created from the
  // path.
  PlacementSize(bitmap->GetWidth(), bitmap->GetHeight(), &width, &height);
  bitmap->Release();
  IQndCore_PageObject* object = core->AddImageObject(path, at.x, at.y - height, static_cast<float>(width),
                                                     static_cast<float>(height), 255.0f);
  if (object == nullptr) {
    ShowImageNotRead(path);
    return;
  }
  // The object's index from the top is read after it was added and stored in the undo action.
  int index = IndexFromTop(core, object);
  EnsureObjectId(page, object);
  Record(page, new CPageObjectUndoAction(doc, page->GetPageIndex(), index, object));
  doc->ClearSelection();
  if (m_pHost != nullptr) m_pHost->SetCurrentToolByName("EditPara", 1);
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host != nullptr) {
    host->UpdateImagePanel(page, object, 1);
    host->ShowRightPanelPage(1, 2);
  }
  AddToSelection(page, object);
  RefreshPage(page);
  // Mark 2 records an object change, as opposed to 1 for text.
  MarkPage(page, 2);
  MarkModified(page);
}

// Replaces any highlights with every paragraph of the page and every image and path object not
// excluded from selection; other objects are skipped. m_pMultiSelPage ties the selection to this
// page.
void CEditParaTool::SelectAllOnPage(IQndEdt_ViewPage* page) {
  if (page == nullptr) return;
  page->ClearHighlights();
  if (IQndCore_StructAnalyser* analyser = page->GetLogicalStructure()) {
    for (int i = 0; i < analyser->GetParagraphCount(); ++i)
      if (IQndCore_Paragraph* p = analyser->GetParagraph(i)) page->AddHighlight(new CMultiSelItem(CMultiSelItem::kParagraph, p));
  }
  IQndCore_Page* core = page->GetCorePage();
  for (int i = 0; core != nullptr && i < core->GetObjectCount(); ++i) {
    IQndCore_PageObject* object = core->GetObject(i);
    if (object == nullptr || object->IsSelectionExcluded()) continue;
    if (object->AsImage() != nullptr) page->AddHighlight(new CMultiSelItem(CMultiSelItem::kImage, object));
    else if (object->AsPath() != nullptr) page->AddHighlight(new CMultiSelItem(CMultiSelItem::kPath, object));
  }
  m_bSelectAll = 1;
  m_pMultiSelPage = page;
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
}

// Always returns 1. With a multi-selection everything in it goes in one undo group; otherwise it
// deletes the edited paragraph's range or, without a range, the whole paragraph.
int CEditParaTool::DeleteSelection(IQndEdt_ViewPage* page) {
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr) return 1;
  IQndCore_Page* core = page->GetCorePage();
  if (MultiSelCount(page) > 0) {
    CUndoManager* undo = doc->GetUndoManager();
    undo->BeginGroup(L"Delete Selected Content", 1);
    bool paragraphDeleted = false;
    IQndCore_StructAnalyser* analyser = page->GetLogicalStructure();
    for (int i = 0; i < MultiSelCount(page); ++i) {
      CMultiSelItem* item = MultiSelAt(page, i);
      if (item->GetObject() == nullptr) continue;
      if (item->GetKind() == CMultiSelItem::kParagraph) {
        if (analyser == nullptr) continue;
        auto* p = static_cast<IQndCore_Paragraph*>(item->GetObject());
        // The edited paragraph's state is reset first, so no field keeps pointing at the paragraph
        // being deleted.
        if (p == m_edit.paragraph) ResetEditState(p, page);
        auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
        analyser->DeleteParagraph(p, action->GetParaUndoItem(0));
        undo->AddAction(action);
        paragraphDeleted = true;
      } else if (core != nullptr) {
        auto* object = static_cast<IQndCore_PageObject*>(item->GetObject());
        // Index, id and delete action are taken before RemoveObject, while the object is still on
        // the page.
        int index = IndexFromTop(core, object);
        EnsureObjectId(page, object);
        undo->AddAction(new CPageObjectDeleteUndoAction(doc, page->GetPageIndex(), index, object));
        // The page's attached object is cleared when it is the one being removed.
        if (page->GetAttachedObject() == object) page->SetAttachedObject(nullptr);
        core->RemoveObject(object);
        MarkPage(page, 2);
      }
    }
    undo->EndGroup();
    page->ClearHighlights();
    m_bSelectAll = 0;
    RefreshPage(page);
    MarkModified(page);
    // Only paragraph deletions mark the text and reload the page's text.
    if (paragraphDeleted) {
      MarkPage(page, 1);
      page->ReloadTextPage();
    }
    if (core != nullptr) editcontent::WriteContentBack(page);
    return 1;
  }
  IQndCore_StructAnalyser* analyser = page->GetLogicalStructure();
  if (m_edit.paragraph != nullptr && analyser != nullptr) {
    bool range = m_edit.anchor >= 0 && m_edit.end >= 0 && m_edit.anchor != m_edit.end;
    // The characters of a range; the whole paragraph (its objects) goes even when its text is fixed.
    if (range && RefuseFixedText()) return 1;
    // Falls back to the given page when no page is in edit.
    IQndEdt_ViewPage* edited = m_edit.page ? m_edit.page : page;
    auto* action = new CTextAttrUndoAction(doc, edited->GetPageIndex());
    if (range) {
      m_edit.paragraph->DeleteRange(m_edit.anchor, m_edit.end, action->GetParaUndoItem(2));
    } else {
      // Without a range the caret goes first, then the whole paragraph, even when its text is
      // fixed.
      edited->DestroyCaret();
      analyser->DeleteParagraph(m_edit.paragraph, action->GetParaUndoItem(0));
    }
    // Added straight to the undo manager, without Record.
    doc->GetUndoManager()->AddAction(action);
    // In both cases the tool stops editing any paragraph, even when only a range was deleted.
    m_edit.paragraph = nullptr;
    m_edit.anchor = m_edit.previousEnd = m_edit.end = -1;
    RefreshPage(edited);
    MarkPage(edited, 1);
    MarkModified(edited);
    editcontent::WriteContentBack(edited);
  }
  return 1;
}
