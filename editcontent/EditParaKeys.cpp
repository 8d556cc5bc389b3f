// The "EditPara" tool: keys. Typed characters go into the edited paragraph with the attributes at
// the caret; Delete, Backspace and Enter edit it; the arrows, Home and End move the caret (with
// Shift they move the selection's end); the arrows nudge a paragraph picked by its frame or the
// paragraphs of a multiple selection. Every text change is one undo step.
#include <algorithm>

#include "annotations/IQndEdt_SelectionItem.h"
#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "editcontent/IQndEdt_PageObjectHandler.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

namespace {

bool IsArrow(UINT key) { return key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT; }

// The nudge of an arrow key, in page units (y upwards).
void NudgeOf(UINT key, float* dx, float* dy) {
  *dx = key == VK_LEFT ? -1.0f : (key == VK_RIGHT ? 1.0f : 0.0f);
  *dy = key == VK_UP ? 1.0f : (key == VK_DOWN ? -1.0f : 0.0f);
}

// The step handed to MoveCaret: ±2 for Up and Down, ±1 for Left and Right. The default also turns
// any non-arrow key into 1, so both callers pass only keys that passed IsArrow.
int CaretStep(UINT key) {
  switch (key) {
    case VK_UP: return -2;
    case VK_DOWN: return 2;
    case VK_LEFT: return -1;
    default: return 1;
  }
}

bool ShiftDown() { return (::GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Invalidates both outlines after the view has rendered the change.
void RepaintRegions(IQndEdt_ViewPage* page, HRGN before, HRGN after) {
  // RefreshContent runs first so the invalidated areas repaint with the changed content; the
  // caller keeps ownership of both regions and deletes them.
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr) return;
  host->RefreshContent();
  if (before != nullptr) host->InvalidateRgn(before);
  if (after != nullptr) host->InvalidateRgn(after);
}

bool IsHighSurrogate(UINT c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(UINT c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Returns 0 when the character is not taken as text, and 1 once an insert was tried, even when
// nothing went in.
int CEditParaTool::OnChar(UINT character, UINT) {
  // Needs an edited paragraph with a caret (anchor 0 or more); 8 and 13 are left to OnKeyDown,
  // which handles them as VK_BACK and VK_RETURN.
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr || m_edit.state != kStateEditing || m_edit.anchor < 0 ||
      character == 8 || character == 13) {
    return 0;
  }
  // Control characters (Ctrl+letter chords, Esc, Tab) are no text.
  if (character < 0x20 || character == 0x7F) return 0;
  if (RefuseFixedText()) return 0;
  // A character beyond the first plane arrives as two messages: the pair goes in as one.
  wchar_t text[3] = {static_cast<wchar_t>(character), 0, 0};
  unsigned int code = character;
  // The high half is only remembered: nothing is inserted until its low half arrives in the next
  // message.
  if (IsHighSurrogate(character)) {
    m_nHighSurrogate = character;
    return 0;
  }
  if (IsLowSurrogate(character)) {
    if (m_nHighSurrogate == 0) return 0;
    text[0] = static_cast<wchar_t>(m_nHighSurrogate);
    text[1] = static_cast<wchar_t>(character);
    // Worked example: high 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    code = 0x10000 + ((m_nHighSurrogate - 0xD800) << 10) + (character - 0xDC00);
  }
  // Cleared on every path that gets here, so a high half followed by any other character is
  // discarded and cannot pair with a later low half.
  m_nHighSurrogate = 0;
  if (RefuseText(text)) return 0;
  // Without a font nothing is inserted and 0 is returned, before any undo action exists.
  IQndCore_Font* font = ChooseFontForChar(code, 1);
  if (font == nullptr) return 0;
  // Bit sums: bold 1 plus italic 2 gives 3 for bold italic; underline 1 plus strikeout 2 likewise.
  int style = (m_edit.bold ? 1 : 0) + (m_edit.italic ? 2 : 0);
  int decoration = (m_edit.underline ? 1 : 0) + (m_edit.strikeout ? 2 : 0);
  IQndEdt_ViewPage* page = m_edit.page;
  IQndCore_Paragraph* p = m_edit.paragraph;
  RECT old = GetParagraphDeviceBounds(page, p);
  IQndEdt_Document* doc = page->GetDocument();
  // Made before InsertText because its item 1 is handed to the insert.
  auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
  int done = p->InsertText(m_edit.anchor, font, m_edit.fontSize, m_edit.textColor, text, style, decoration,
                           m_edit.script, action->GetParaUndoItem(1));
  if (done) {
    Record(page, action);
  } else {
    // Nothing went in (no font of the call could encode it, or no room): no undo step that undoes
    // nothing.
    action->Release();
    if (p->IsRoomRefused()) TellRefusedOnce(IDS_TEXT_NO_ROOM);
  }
  // Updated even when nothing went in, so the caret follows wherever the paragraph left it.
  m_edit.anchor = m_edit.end = p->GetCaretPos();
  m_edit.font = p->GetFontAt(m_edit.anchor);
  if (done) {
    MarkPage(page, 1);
    MarkModified(page);
    PlaceCaret();
    if (IQndEdt_ViewHost* host = page->GetViewHost()) host->RefreshContent();
    ::InflateRect(&old, 10, 10);
    RepaintParagraph(page, p, old, 1);
  }
  return 1;
}

// Returns 1 for every key. Three cases run in order: keys with no multi-selection on the active
// page, keys for a multi-selection, then keys for the paragraph in edit; the rest go to a selected
// image or path.
int CEditParaTool::OnKeyDown(UINT key, UINT flags) {
  IQndEdt_Document* active = m_pHost ? m_pHost->GetActiveDocument() : nullptr;
  IQndEdt_ViewPage* page = active ? active->GetCurrentViewPage(nullptr) : nullptr;
  IQndCore_Paragraph* p = m_edit.paragraph;

  if (page == nullptr || MultiSelCount(page) == 0) {
    // Delete with no caret removes the whole paragraph: one picked by its frame (anchor and end
    // -1), or a new paragraph whose caret is at 0 or absent and has no selection end.
    if (key == VK_DELETE && p != nullptr &&
        ((m_edit.anchor == -1 && m_edit.end == -1) ||
         (m_edit.newParagraph && (m_edit.anchor == 0 || m_edit.anchor == -1) && m_edit.end == -1))) {
      DeleteSelection(page);
      return 1;
    }
    if ((key == VK_HOME || key == VK_END) && p != nullptr && m_edit.anchor >= 0) {
      bool shift = ShiftDown();
      bool range = m_edit.end >= 0 && m_edit.end != m_edit.anchor;
      if (shift) {
        // Shift extends the selection to the line's start or end from its moving end.
        int from = m_edit.end >= 0 ? m_edit.end : m_edit.anchor;
        int to = key == VK_HOME ? p->GetLineStart(from) : p->GetLineEnd(from);
        if (to >= 0) {
          m_edit.previousEnd = m_edit.end;
          m_edit.end = to;
          UpdateTextSelectionPaint();
          PlaceCaret();
        }
        return 1;
      }
      // Without Shift, Home and End act only on a bare caret; with a range they do nothing but are
      // still consumed.
      if (!range) {
        int to = key == VK_HOME ? p->GetLineStart(m_edit.anchor) : p->GetLineEnd(m_edit.anchor);
        m_edit.anchor = m_edit.end = to;
        TakeCaretAttributes(to);
        PlaceCaret();
      }
      return 1;
    }
  } else {
    // With a multi-selection every key is consumed: Delete removes all items, arrows nudge its
    // paragraphs, anything else is ignored.
    if (key == VK_DELETE) {
      DeleteSelection(page);
    } else if (IsArrow(key)) {
      float dx, dy;
      NudgeOf(key, &dx, &dy);
      IQndEdt_Document* doc = page->GetDocument();
      CUndoManager* undo = doc->GetUndoManager();
      undo->BeginGroup(L"MoveMulti", 1);
      for (int i = 0; i < MultiSelCount(page); ++i) {
        CMultiSelItem* item = MultiSelAt(page, i);
        // Only paragraph items move; images and paths in the selection stay where they are.
        if (item->GetKind() != CMultiSelItem::kParagraph || item->GetObject() == nullptr) continue;
        auto* paragraph = static_cast<IQndCore_Paragraph*>(item->GetObject());
        // Outline with a 12-pixel margin taken before the move so the old place repaints too; it
        // is freed for each item whether or not there is a host.
        HRGN before = GetParagraphOutlineRegion(page, paragraph, 12);
        MoveParagraph(page, paragraph, dx, dy);
        if (page->GetViewHost() != nullptr) {
          HRGN after = GetParagraphOutlineRegion(page, paragraph, 12);
          RepaintRegions(page, before, after);
          ::DeleteObject(after);
          PlaceCaret();
        }
        ::DeleteObject(before);
      }
      MarkPage(page, 1);
      MarkModified(page);
      undo->EndGroup();
    }
    return 1;
  }

  if (p != nullptr && m_edit.page != nullptr && m_edit.state == kStateEditing) {
    bool editsText = key == VK_DELETE || key == VK_BACK || key == VK_RETURN;
    // The fixed-text check applies only to the keys that change text and only with a caret; arrows
    // still move.
    if (editsText && m_edit.anchor >= 0 && RefuseFixedText()) return 1;
    IQndEdt_ViewPage* edited = m_edit.page;
    IQndEdt_Document* doc = edited->GetDocument();
    // Freed at the end of this block on every path, so each branch falls through rather than
    // returning.
    HRGN before = GetParagraphOutlineRegion(edited, p, 12);
    int position = -1;
    bool range = m_edit.anchor >= 0 && m_edit.end >= 0 && m_edit.end != m_edit.anchor;
    if (key == VK_DELETE && m_edit.anchor >= 0) {
      auto* action = new CTextAttrUndoAction(doc, edited->GetPageIndex());
      // Without a range Delete takes the character after the caret.
      int to = range ? m_edit.end : p->MoveCaret(m_edit.anchor, 1);
      // A failed step (negative target or nothing deleted) releases the action, so no empty undo
      // step is recorded; the caret is still re-placed.
      if (to < 0 || p->DeleteRange(m_edit.anchor, to, action->GetParaUndoItem(2)) < 1) {
        action->Release();
      } else {
        Record(edited, action);
        m_edit.anchor = m_edit.end = m_edit.previousEnd = p->GetCaretPos();
        HRGN after = GetParagraphOutlineRegion(edited, p, 12);
        RepaintRegions(edited, before, after);
        ::DeleteObject(after);
        // The text changed (1), as the paragraph's objects did (2).
        MarkPage(edited, 3);
        MarkModified(edited);
      }
      PlaceCaret();
    } else if (key == VK_BACK && m_edit.anchor >= 0) {
      auto* action = new CTextAttrUndoAction(doc, edited->GetPageIndex());
      int deleted = 0;
      // Without a range the paragraph deletes backwards from the caret; with one the bounds are
      // ordered smallest first, so a selection made leftwards works too.
      if (!range) {
        deleted = p->DeleteBackward(m_edit.anchor, action->GetParaUndoItem(2));
      } else {
        int from = std::min(m_edit.anchor, m_edit.end), to = std::max(m_edit.anchor, m_edit.end);
        deleted = p->DeleteRange(from, to, action->GetParaUndoItem(2));
      }
      // Backspace at the paragraph's start deletes nothing and leaves no undo step.
      if (deleted > 0) {
        Record(edited, action);
      } else {
        action->Release();
      }
      m_edit.anchor = m_edit.end = m_edit.previousEnd = p->GetCaretPos();
      HRGN after = GetParagraphOutlineRegion(edited, p, 12);
      RepaintRegions(edited, before, after);
      ::DeleteObject(after);
      PlaceCaret();
      if (deleted > 0) {
        MarkPage(edited, 1);
        MarkModified(edited);
      }
    } else if (key == VK_RETURN && m_edit.anchor >= 0) {
      auto* action = new CTextAttrUndoAction(doc, edited->GetPageIndex());
      IQndCore_ParaUndoItem* item = action->GetParaUndoItem(1);
      // Unlike Delete and Backspace, Enter records its step unconditionally, before the break is
      // inserted, with the item fetched just above.
      Record(edited, action);
      p->InsertLineBreak(m_edit.anchor, item);
      MarkPage(edited, 1);
      MarkModified(edited);
      m_edit.anchor = p->GetCaretPos();
      m_edit.end = -1;
      HRGN after = GetParagraphOutlineRegion(edited, p, 12);
      RepaintRegions(edited, before, after);
      ::DeleteObject(after);
      PlaceCaret();
    } else if (IsArrow(key) && m_edit.anchor < 0) {
      // With no caret the paragraph was picked by its frame: arrows nudge it one page unit, and
      // this branch makes no undo action of its own.
      float dx, dy;
      NudgeOf(key, &dx, &dy);
      MoveParagraph(edited, p, dx, dy);
      HRGN after = GetParagraphOutlineRegion(edited, p, 12);
      RepaintRegions(edited, before, after);
      ::DeleteObject(after);
      PlaceCaret();
      MarkPage(edited, 1);
      MarkModified(edited);
    } else if (IsArrow(key) && ShiftDown()) {
      // Shift moves the selection's end and keeps the anchor where it is.
      int from = m_edit.end >= 0 ? m_edit.end : m_edit.anchor;
      int to = p->MoveCaret(from, CaretStep(key));
      if (to >= 0) {
        m_edit.previousEnd = m_edit.end;
        m_edit.end = to;
        UpdateTextSelectionPaint();
        PlaceCaret();
      }
    } else if (IsArrow(key) && !range) {
      // With no range, end is -1 or equals the anchor, so the maximum gives the anchor; e.g.
      // anchor 5, end -1 moves from 5.
      position = p->MoveCaret(std::max(m_edit.anchor, m_edit.end), CaretStep(key));
    } else if (IsArrow(key)) {
      // A plain arrow on a range collapses it to its start whatever the arrow's direction; the
      // caret does not step.
      position = std::min(m_edit.anchor, m_edit.end);
      RepaintParagraph(edited, p, GetParagraphDeviceBounds(edited, p), 1);
    }
    if (position >= 0) {
      if (range) ClearTextSelection();
      m_edit.anchor = m_edit.end = position;
      TakeCaretAttributes(position);
      PlaceCaret();
    }
    ::DeleteObject(before);
    return 1;
  }

  // Other keys go to the handler of a selected image or path.
  if (active != nullptr && active->GetSelectionCount() > 0) {
    IQndEdt_SelectionItem* item = active->GetSelectionItem(0);
    CString name;
    item->GetHandlerName(name);
    if (name == L"ImgObj" || name == L"PathObj") {
      if (IQndEdt_PageObjectHandler* handler = HandlerFor(static_cast<IQndCore_PageObject*>(item->GetObject())))
        handler->OnKeyDown(page, item, key, flags);
    }
  }
  return 1;
}
