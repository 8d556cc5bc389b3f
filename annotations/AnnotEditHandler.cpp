/*
 * Implements the generic "Annot" edit commands: copying the selected annotations and their pop-ups
 * to the clipboard as "QuandorXML" text, pasting that text back as new annotations, deleting the
 * selection and nudging it with the arrow keys. Copy serialises each annotation to an XML element
 * under an "Annots" root and tags it with the current page's index and size. Paste parses the same
 * shape back, one annotation and an optional following pop-up element at a time. The clipboard
 * format id and the next paste offset are file-level state shared by all handlers. Every changing
 * command first asks CanEditAnnots, opens one undo group, records one undo action per annotation
 * and marks the document modified when something changed.
 */
#include "annotations/AnnotEditHandler.h"

#include <cstring>
#include <string>

#include "annotations/AnnotSelItem.h"
#include "annotations/AnnotSettings.h"
#include "app/LanguageService.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/AnnotUndoActions.h"
#include "document/FloatRect.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

namespace {

// The clipboard data read for a paste is at most this long; anything longer is not annotations.
constexpr SIZE_T kMaxClipboardBytes = 32u << 20;

// Cached id of the registered "QuandorXML" format; 0 until RegisterClipboardFormat succeeds, and
// every clipboard helper treats 0 as no format.
UINT g_nClipboardFormat = 0;
// Offset in points added to pasted annotations; each copy resets it to (4, 4) and each paste then
// moves it by (+4, -4), so repeated pastes of one copy step apart instead of stacking.
float g_fPasteX = 4.0f;
float g_fPasteY = 4.0f;

// Only items whose kind name is "Annot" and that carry an object are treated as annotations, so
// the static_casts of GetObject after this test act only on such items.
bool IsAnnotItem(IQndEdt_SelectionItem* item) {
  CString kind;
  return item != nullptr && item->GetKindName(kind) == L"Annot" && item->GetObject() != nullptr;
}

// The main window owns the clipboard while it is open; with no main window the clipboard is opened
// with a null owner.
HWND ClipboardOwner() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

// The page's place in the document as the copy records it, on the element.
void WritePagePlace(IQndCore_XmlElement* e, IQndEdt_ViewPage* page, int index) {
  // Without a core page nothing is written, and a negative index leaves out PageIndex but still
  // records the size.
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  if (core == nullptr) return;
  if (index >= 0) e->SetAttrInt("PageIndex", index);
  e->SetAttrFloat("PageWidth", core->GetWidth());
  e->SetAttrFloat("PageHeight", core->GetHeight());
}

// Missing element or missing Type attribute both give 0, so callers can compare against a real
// type without a null check.
int ElementType(IQndCore_XmlElement* e) {
  int type = 0;
  return e && e->GetAttrInt("Type", &type) ? type : 0;
}

// The clipboard's "QuandorXML" text, or empty.
std::string ReadClipboardXml(UINT format) {
  // Any failure (no format, clipboard busy, no data, zero or oversized block, lock failure)
  // returns an empty string, which Paste treats as nothing to paste.
  std::string text;
  if (format == 0 || !::OpenClipboard(ClipboardOwner())) return text;
  if (HANDLE data = ::GetClipboardData(format)) {
    SIZE_T size = ::GlobalSize(data);
    // The size is checked before locking so an empty or oversized block is never copied; a block
    // over 32 MiB (33554432 bytes) is ignored entirely.
    const char* bytes = size > 0 && size <= kMaxClipboardBytes ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
    if (bytes != nullptr) {
      text.assign(bytes, size);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  // The text ends at its zero.
  size_t end = text.find('\0');
  // GlobalSize can exceed the written text, and WriteClipboard appends a zero, so trimming at the
  // first zero drops the terminator and any padding.
  if (end != std::string::npos) text.resize(end);
  return text;
}

// Replaces the whole clipboard with one block in the given format; true only when SetClipboardData
// accepted it.
bool WriteClipboard(UINT format, const std::string& text) {
  if (!::OpenClipboard(ClipboardOwner())) return false;
  bool written = false;
  if (format != 0 && ::EmptyClipboard()) {
    // One extra zeroed byte makes the block zero-terminated, which ReadClipboardXml relies on to
    // find the text's end.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1)) {
      if (void* p = ::GlobalLock(block)) {
        std::memcpy(p, text.data(), text.size());
        ::GlobalUnlock(block);
        // After a successful SetClipboardData the system owns the block, so it must not be freed
        // here.
        written = ::SetClipboardData(format, block) != nullptr;
      }
      // When the block was never handed to the clipboard it is still ours and is freed to avoid a
      // leak.
      if (!written) ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
  return written;
}

}  // namespace

// Null document gives false with no message; only a refused permission prompt shows the message.
bool CanEditAnnots(IQndEdt_Document* document) {
  if (document == nullptr) return false;
  int annotate = 0;
  // Only the annotate right is read; the other permission outputs are passed as null.
  document->GetPermissions(nullptr, nullptr, &annotate, nullptr, nullptr, nullptr, nullptr);
  if (annotate) return true;
  // The permission password, when the user has it, opens every right (as the tool commands do).
  if (document->RequestPermission()) return true;
  AfxMessageBox(GetLangString("Quandor", IDS_PROTECTED), MB_OK);
  return false;
}

// Null page, null core page or a page without a handler all give null.
IQndCore_PageHandler* PageHandlerOf(IQndEdt_ViewPage* page) {
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  return core ? core->GetHandler() : nullptr;
}

// For a null page the place is {null, -1, null}, so undo actions made from it find no page.
AnnotActionPlace PlaceOf(IQndEdt_ViewPage* page) {
  return {page ? page->GetDocument() : nullptr, page ? page->GetPageIndex() : -1, PageHandlerOf(page)};
}

// Does nothing for a null page or annotation; records no undo action, so callers that need undo
// record it themselves.
void RemoveAnnotFromPage(IQndEdt_ViewPage* page, IQndCore_Annot* annot) {
  if (page == nullptr || annot == nullptr) return;
  // The rectangle is read before removal so the area it covered can still be repainted afterwards.
  QndCore_FloatRect rect = {0, 0, 0, 0};
  annot->GetRect(&rect);
  IQndCore_Page* core = page->GetCorePage();
  if (IQndCore_AnnotList* list = core ? core->GetAnnotList() : nullptr) {
    list->RemoveAnnot(annot);
    list->Release();
  }
  if (IQndEdt_ViewHost* host = page->GetViewHost()) {
    host->OnAnnotRemoved(page, annot);
    RECT device;
    // The core rectangle's bottom and top are passed in that order to CFloatRect, and the device
    // rectangle that comes back is what gets invalidated.
    page->PageToDeviceRect(CFloatRect(rect.left, rect.bottom, rect.right, rect.top), &device);
    host->InvalidateRect(device.left, device.top, device.right, device.bottom);
  }
}

CAnnotEditHandler::~CAnnotEditHandler() = default;

// RegisterClipboardFormatW gives the same id for the same name in every process; a failed
// registration leaves 0 and is retried on the next call.
UINT CAnnotEditHandler::RegisterClipboardFormat() {
  if (g_nClipboardFormat == 0) g_nClipboardFormat = ::RegisterClipboardFormatW(L"QuandorXML");
  return g_nClipboardFormat;
}

UINT CAnnotEditHandler::GetClipboardFormat() { return g_nClipboardFormat; }

// Either pointer may be null, in which case that coordinate is not written.
void CAnnotEditHandler::GetPasteOffset(float* x, float* y) {
  if (x) *x = g_fPasteX;
  if (y) *y = g_fPasteY;
}

// Only the first selected item decides: the answer is 1 when it is an annotation, whatever
// follows; the item argument is ignored.
int CAnnotEditHandler::HasSelection(IQndEdt_Document* document, IQndEdt_SelectionItem*) {
  if (document == nullptr || document->GetSelectionCount() == 0) return 0;
  CString kind;
  // GetKindName fills the CString and returns it, so the comparison reads the filled name.
  return document->GetSelectionItem(0)->GetKindName(kind) == L"Annot" ? 1 : 0;
}

// Returns 1 only when at least one annotation was serialised and the clipboard accepted the text;
// otherwise 0 and nothing is cut.
int CAnnotEditHandler::CopyToClipboard(IQndEdt_Document* document, IQndEdt_SelectionItem* item, bool cut) {
  if (document == nullptr) return 0;
  IQndCore_XmlElement* root = DERIR_NewXmlElement("", "Annots");
  if (root == nullptr) return 0;
  int index = -1;
  // Every element records this current page's index and size, which Paste later uses to shift
  // annotations between pages of different heights.
  IQndEdt_ViewPage* current = document->GetCurrentViewPage(&index);
  // Appends one exported annotation under the root; on failure the element is released here, so
  // the root never holds a half-added child.
  auto append = [&](IQndCore_Annot* annot) {
    IQndCore_XmlElement* e = annot->ExportXml();
    if (e == nullptr) return false;
    // A null current page writes no place attributes, and Paste then applies no height shift.
    if (current != nullptr) WritePagePlace(e, current, index);
    if (!root->AddChild(e)) {
      e->Release();
      return false;
    }
    return true;
  };
  for (int i = 0; i < document->GetSelectionCount(); ++i) {
    IQndEdt_SelectionItem* selected = document->GetSelectionItem(i);
    if (!IsAnnotItem(selected)) continue;
    auto* annot = static_cast<IQndCore_Annot*>(selected->GetObject());
    // When the annotation itself could not be added its pop-up is skipped too, so the XML never
    // holds a pop-up without its annotation before it.
    if (!append(annot)) continue;
    if (IQndCore_Annot* popup = annot->GetPopup()) append(popup);
  }
  if (root->CountChildren() == 0) {
    root->Release();
    return 0;
  }
  // The first call with a null buffer asks for the needed length; the second fills a string of
  // exactly that size.
  std::string text(static_cast<size_t>(root->OutputToBuffer(nullptr, -1)), '\0');
  if (!text.empty()) root->OutputToBuffer(&text[0], static_cast<int>(text.size()));
  root->Release();
  if (!WriteClipboard(RegisterClipboardFormat(), text)) return 0;
  // A fresh copy restarts the paste offset, so its first paste lands 4 points from the original in
  // both directions.
  g_fPasteX = g_fPasteY = 4.0f;
  // What was cut goes only once the clipboard holds it.
  if (cut) DeleteSelection(document, item);
  return 1;
}

// Only checks that the clipboard offers the format; the content is not parsed until Paste.
int CAnnotEditHandler::CanPaste(IQndEdt_Document* document) {
  UINT format = GetClipboardFormat();
  return document != nullptr && format != 0 && ::IsClipboardFormatAvailable(format) ? 1 : 0;
}

// Each pasted annotation gets a new unique name, is placed on the current page offset by the paste
// offset plus the page-height shift, is selected, and gets one create undo action inside a single
// "Paste Annots" group.
void CAnnotEditHandler::Paste(IQndEdt_Document* document) {
  if (document == nullptr || !CanEditAnnots(document)) return;
  // The selection is cleared before the clipboard is read, so even a paste that finds nothing
  // leaves no selection.
  document->ClearSelection();
  std::string text = ReadClipboardXml(GetClipboardFormat());
  IQndCore_XmlElement* root =
      text.empty() ? nullptr : DERIR_ParseXmlFromBuf(text.data(), static_cast<int>(text.size()));
  if (root == nullptr) return;
  if (std::strcmp(root->GetTagName(), "Annots") != 0) {
    root->Release();
    return;
  }
  IQndCore_Document* core = document->GetCoreDocument();
  CUndoManager* undo = document->GetUndoManager();
  // The group is opened before the loop; it is closed after the loop whatever the loop did.
  undo->BeginGroup(L"Paste Annots", 1);
  int index = -1;
  IQndEdt_ViewPage* page = document->GetCurrentViewPage(&index);
  IQndCore_Page* corePage = page ? page->GetCorePage() : nullptr;
  IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  bool pasted = false;
  // The loop runs only while the core document, the core page and the annotation list exist; if
  // any is missing nothing is pasted but the offset still advances.
  for (int i = 0; i < root->CountChildren() && core != nullptr && corePage != nullptr && list != nullptr; ++i) {
    IQndCore_XmlElement* element = root->GetChild(i);
    // A pop-up is pasted with the annotation before it; one on its own is left out.
    if (ElementType(element) == 16) continue;
    // GetChild may return null past the last child; ElementType then gives 0, so no pop-up is
    // taken.
    IQndCore_XmlElement* popupElement = root->GetChild(i + 1);
    if (ElementType(popupElement) == 16) {
      ++i;
    } else {
      popupElement = nullptr;
    }
    IQndCore_Annot* annot = DERIR_NewAnnotFromXML(element, core);
    if (annot == nullptr) continue;
    float pageHeight = 0, dy = 0;
    // dy is the current page height minus the copied page's height: copied from a page 792 high
    // and pasted on one 612 high gives dy = -180, which Move adds to the y offset.
    if (element->GetAttrFloat("PageHeight", &pageHeight)) dy = corePage->GetHeight() - pageHeight;
    if (list->InsertAnnot(annot) == nullptr) continue;
    // A copy is an annotation of its own: it does not share the original's unique name.
    annot->SetName(MakeAnnotUniqueName());
    if (host != nullptr) host->OnAnnotAdded(page, annot);
    // The move happens after insertion and naming, so the annotation lands at its original
    // position plus (g_fPasteX, g_fPasteY + dy).
    annot->Move(g_fPasteX, g_fPasteY + dy);
    CAnnotSelItem item = MakeAnnotItem(annot, page);
    document->AddToSelection(&item);
    pasted = true;
    IQndCore_Annot* popup = popupElement ? DERIR_NewAnnotFromXML(popupElement, core) : nullptr;
    // The pop-up is attached only when its element builds a type-16 annotation that the list
    // accepts; otherwise the undo action records no pop-up id.
    if (popup != nullptr && popup->GetType() == 16 && list->InsertAnnot(popup) != nullptr) {
      popup->SetName(MakeAnnotUniqueName());
      annot->SetPopup(popup);
      popup->Move(g_fPasteX, g_fPasteY + dy);
    } else {
      popup = nullptr;
    }
    AnnotActionPlace place = PlaceOf(page);
    // The action records the index returned by GetCurrentViewPage together with the page handler
    // from PlaceOf.
    undo->AddAction(new CAnnotCreateUndoAction(document, index, place.handler, annot->GetId(),
                                               popup ? popup->GetId() : nullptr));
  }
  // Example: after a copy the offset is (4, 4); the first paste uses it and leaves (8, 0), the
  // second uses (8, 0) and leaves (12, -4).
  g_fPasteX += 4.0f;
  g_fPasteY -= 4.0f;
  root->Release();
  undo->EndGroup();
  if (pasted) {
    // A paste changes the document like any other edit: it must not be lost on closing.
    document->SetModified(1);
    if (host != nullptr) host->Invalidate();
  }
}

// Only annotation items are removed; the item argument is ignored.
void CAnnotEditHandler::DeleteSelection(IQndEdt_Document* document, IQndEdt_SelectionItem*) {
  if (document == nullptr || document->GetSelectionCount() == 0) return;
  if (!CanEditAnnots(document)) return;
  CUndoManager* undo = document->GetUndoManager();
  undo->BeginGroup(L"Delete Annots", 1);
  IQndEdt_ViewPage* last = nullptr;
  // Walks the selection backwards because RemoveFromSelection shrinks it, which would make a
  // forward index skip items.
  for (int i = document->GetSelectionCount() - 1; i >= 0; --i) {
    IQndEdt_SelectionItem* selected = document->GetSelectionItem(i);
    if (!IsAnnotItem(selected)) continue;
    IQndEdt_ViewPage* page = selected->GetViewPage();
    IQndCore_AnnotList* list = page ? page->GetAnnotList() : nullptr;
    if (list == nullptr) continue;
    auto* annot = static_cast<IQndCore_Annot*>(selected->GetObject());
    // The pop-up is read before DestroyPopup and removal, so its id still reaches the undo action
    // and it is removed from the list with its annotation.
    IQndCore_Annot* popup = annot->GetPopup();
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->OnAnnotRemoved(page, annot);
    AnnotActionPlace place = PlaceOf(page);
    // The delete action is recorded before the annotation leaves the list, while its id and pop-up
    // id can still be read.
    undo->AddAction(new CAnnotDeleteUndoAction(document, place.index, place.handler, annot->GetId(),
                                               popup ? popup->GetId() : nullptr));
    // The pop-up window is destroyed before the annotation is removed from the list.
    page->DestroyPopup(annot);
    list->RemoveAnnot(annot);
    if (popup != nullptr) list->RemoveAnnot(popup);
    document->RemoveFromSelection(selected);
    last = page;
  }
  undo->EndGroup();
  // last is set only when something was deleted; only that page's view host is repainted and its
  // annotation panel refreshed.
  if (last != nullptr) {
    document->SetModified(1);
    if (IQndEdt_ViewHost* host = last->GetViewHost()) {
      host->Invalidate();
      host->UpdateAnnotPanel(nullptr, nullptr, 1);
    }
  }
}

// Delete removes the selection; the arrow keys move every selected annotation by one point. The
// answer is 1 when the key was used, including when the permission was refused.
int CAnnotEditHandler::OnKeyDown(IQndEdt_Document* document, IQndEdt_SelectionItem* item, UINT key, UINT) {
  if (document == nullptr) return 0;
  if (key == VK_DELETE) {
    DeleteSelection(document, item);
    return 1;
  }
  float dx = 0, dy = 0;
  switch (key) {
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_UP: dy = 1; break;
    // Page Up and Page Down move down by one point, like the down arrow; up is +1 in page y.
    case VK_DOWN: case VK_PRIOR: case VK_NEXT: dy = -1; break;
    default: return 0;
  }
  int index = -1;
  // Without a current view page no key but Delete is handled.
  if (document->GetCurrentViewPage(&index) == nullptr) return 0;
  bool any = false;
  for (int i = 0; i < document->GetSelectionCount() && !any; ++i) any = IsAnnotItem(document->GetSelectionItem(i));
  if (!any) return 0;
  // Answering 1 after a refusal consumes the key, so it is not passed on to other handlers.
  if (!CanEditAnnots(document)) return 1;
  CUndoManager* undo = document->GetUndoManager();
  undo->BeginGroup(L"Move Annots", 1);
  int result = 0;
  for (int i = 0; i < document->GetSelectionCount(); ++i) {
    IQndEdt_SelectionItem* selected = document->GetSelectionItem(i);
    if (!IsAnnotItem(selected)) continue;
    auto* annot = static_cast<IQndCore_Annot*>(selected->GetObject());
    // The annotation's own page, which undo looks in.
    IQndEdt_ViewPage* page = selected->GetViewPage();
    AnnotActionPlace place = PlaceOf(page);
    // Each annotation gets its own move action recording its own page, so undo finds annotations
    // that sit on different pages.
    auto* action = new CAnnotMoveUndoAction(document, place.index, place.handler, annot->GetId(), nullptr);
    QndCore_FloatRect before = {0, 0, 0, 0}, after = {0, 0, 0, 0};
    annot->GetRect(&before);
    annot->Move(dx, dy);
    annot->GetRect(&after);
    action->SetOffset(dx, dy);
    undo->AddAction(action);
    result = 1;
    IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
    if (host == nullptr) continue;
    RECT a, b, both;
    // Old and new device rectangles are joined and grown by 10 pixels on each side so the repaint
    // also covers handles drawn around the annotation.
    page->PageToDeviceRect(CFloatRect(before.left, before.bottom, before.right, before.top), &a);
    page->PageToDeviceRect(CFloatRect(after.left, after.bottom, after.right, after.top), &b);
    ::UnionRect(&both, &a, &b);
    ::InflateRect(&both, 10, 10);
    host->InvalidateRect(both.left, both.top, both.right, both.bottom);
  }
  undo->EndGroup();
  // A move by keys changes the document as a move by the mouse does.
  if (result) document->SetModified(1);
  return result;
}
