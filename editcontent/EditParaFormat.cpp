// The "EditPara" tool as the text-format sink: the task panel's attribute changes apply to the
// selected characters of the edited paragraph, one undo step each; without a selection they
// become the attributes of the next typed text.
#include <algorithm>

#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "qndcore/QndCore.h"

using namespace editcontent;

namespace {

// The Windows charset values for Shift-JIS, Hangul, GB2312 and Big5.
bool IsCjkCharset(int charset) { return charset == 128 || charset == 129 || charset == 134 || charset == 136; }

void FocusView(IQndEdt_ViewPage* page) {
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->SetFocus();
}

}  // namespace

// The setters' shared path: it checks the selection, records one undo action with the given item
// code, lets apply change from..to, then has the paragraph readjust the selection and repaints.
// Callers store the attribute in m_edit first, so without a usable selection it still becomes the
// typing attribute.
template <class Apply>
void CEditParaTool::ApplyToRange(int code, bool needsRange, bool focusAfter, Apply apply) {
  IQndEdt_ViewPage* page = m_edit.page;
  IQndCore_Paragraph* p = m_edit.paragraph;
  // Anchor and end can come in either order, so from and to are sorted.
  int from = std::min(m_edit.anchor, m_edit.end), to = std::max(m_edit.anchor, m_edit.end);
  if (needsRange) {
    if (m_edit.anchor < 0 || m_edit.end < 0 || m_edit.anchor == m_edit.end) return;
  } else {
    // Alignment: the paragraph at a caret, or the range.
    if (m_edit.anchor < 0) return;
    // A caret with end -1 applies at the caret, e.g. anchor 5 and end -1 give from = to = 5.
    if (m_edit.end == -1) from = to = m_edit.anchor;
  }
  // Fixed text is refused after the attribute was stored but before anything is recorded.
  if (RefuseFixedText()) return;
  RECT old = GetParagraphDeviceBounds(page, p);
  IQndEdt_Document* doc = page->GetDocument();
  auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
  IQndCore_ParaUndoItem* item = action->GetParaUndoItem(code);
  // The action is recorded before apply runs, and the paragraph fills its item during the change.
  Record(page, action);
  apply(p, from, to, item);
  p->UpdateSelection(&m_edit.anchor, &m_edit.end);
  PlaceCaret();
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->RefreshContent();
  // Repaints using the bounds from before the change.
  RepaintParagraph(page, p, old, 1);
  MarkPage(page, 1);
  MarkModified(page);
  if (focusAfter) FocusView(page);
}

void CEditParaTool::SetTextAlign(int align) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  FocusView(m_edit.page);
  // Alignment stores no typing attribute and is the one change that accepts a bare caret.
  ApplyToRange(16, false, true, [align](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetAlignment(from, to, align, item);
  });
}

void CEditParaTool::SetItalic(int on) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.italic = on;
  ApplyToRange(7, true, true, [on](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetItalic(from, to, on, item);
  });
}

void CEditParaTool::SetBold(int on) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.bold = on;
  ApplyToRange(6, true, true, [on](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetBold(from, to, on, item);
  });
}

void CEditParaTool::SetUnderline(int on) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.underline = on;
  ApplyToRange(8, true, true, [on](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetUnderline(from, to, on, item);
  });
}

void CEditParaTool::SetStrikeout(int on) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.strikeout = on;
  ApplyToRange(9, true, true, [on](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetStrikeout(from, to, on, item);
  });
}

void CEditParaTool::SetTextColor(unsigned int argb) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.textColor = argb;
  ApplyToRange(5, true, true, [argb](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetTextColor(from, to, argb, item);
  });
}

void CEditParaTool::SetTextScript(int script) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  // Script 0 uses undo code 12, script 1 code 10, any other value code 11.
  int code = script == 0 ? 12 : (script == 1 ? 10 : 11);
  ApplyToRange(code, true, true, [script](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetScript(from, to, script, item);
  });
}

void CEditParaTool::SetCharSpacing(float value) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.charSpacing = value;
  ApplyToRange(13, true, true, [value](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetCharSpacing(from, to, value, item);
  });
}

void CEditParaTool::SetCharValue(float value) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.charValue = value;
  ApplyToRange(14, true, true, [value](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetCharValue(from, to, value, item);
  });
}

void CEditParaTool::SetLineSpacing(float value) {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr) return;
  m_edit.lineSpacing = value;
  // Line spacing is the one setter here that doesn't return focus to the view.
  ApplyToRange(15, true, false, [value](IQndCore_Paragraph* p, int from, int to, IQndCore_ParaUndoItem* item) {
    p->SetLineSpacing(from, to, value, item);
  });
}

// The size becomes the typing size even without a selection; sizes below 1 are ignored.
void CEditParaTool::SetFontSize(float size) {
  IQndEdt_ViewPage* page = m_edit.page;
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (page == nullptr || p == nullptr || size < 1.0f) return;
  m_edit.fontSize = size;
  float before[8];
  // The box is read before the range check, so it reflects the layout before the size change.
  p->GetBBox(before);
  if (m_edit.anchor < 0 || m_edit.end < 0 || m_edit.anchor == m_edit.end || RefuseFixedText()) return;
  RECT old = GetParagraphDeviceBounds(page, p);
  int from = std::min(m_edit.anchor, m_edit.end), to = std::max(m_edit.anchor, m_edit.end);
  auto* action = new CTextAttrUndoAction(page->GetDocument(), page->GetPageIndex());
  IQndCore_ParaUndoItem* item = action->GetParaUndoItem(4);
  Record(page, action);
  p->SetFontSize(from, to, size, item);
  p->UpdateSelection(&m_edit.anchor, &m_edit.end);
  PlaceCaret();
  IQndEdt_ViewHost* host = page->GetViewHost();
  if (host != nullptr) host->RefreshContent();
  MarkPage(page, 1);
  MarkModified(page);
  float after[8];
  p->GetBBox(after);
  // Rotated paragraphs repaint from their old bounds; others invalidate the union of the corners
  // before and after, grown by 20 pixels, since the box can grow or shrink.
  if (p->IsRotated()) {
    RepaintParagraph(page, p, old, 1);
  } else if (host != nullptr) {
    // Lower-left and upper-right corners before and after, in device pixels.
    RECT a, b;
    page->PageToDeviceRect(CFloatRect(before[0], before[1], before[4], before[5]), &a);
    page->PageToDeviceRect(CFloatRect(after[0], after[1], after[4], after[5]), &b);
    RECT all;
    ::UnionRect(&all, &a, &b);
    ::InflateRect(&all, 20, 20);
    host->InvalidateRect(all.left, all.top, all.right, all.bottom);
  }
  FocusView(page);
}

// The index is stored first, and a negative index is only stored.
void CEditParaTool::SetFontFace(int index) {
  IQndEdt_ViewPage* page = m_edit.page;
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (page == nullptr || p == nullptr) return;
  m_edit.fontIndex = index;
  if (index < 0) return;
  IQndEdt_Document* doc = page->GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return;
  IQndEdt_FontManager* fonts = m_pHost ? m_pHost->GetFontManager() : nullptr;
  const LOGFONTW* record = fonts ? fonts->GetFontAt(index) : nullptr;
  if (record == nullptr) {
    FocusView(page);
    return;
  }
  // At a caret the face only becomes the typing font.
  if (m_edit.anchor == m_edit.end) {
    if (IQndCore_Font* font = core->LoadFont(record, 0, 0)) m_edit.font = font;
    FocusView(page);
    return;
  }
  if (m_edit.anchor < 0 || m_edit.end < 0) {
    FocusView(page);
    return;
  }
  int from = std::min(m_edit.anchor, m_edit.end), to = std::max(m_edit.anchor, m_edit.end);
  // The font must be able to show some of the selected characters.
  int charset = record->lfCharSet;
  bool accepted = false;
  // The check covers positions from + 1 to to, and accepts if any has the face's set or, for a CJK
  // face, set 0: a Shift-JIS face (128) over plain Latin text (set 0) is accepted.
  for (int pos = from + 1; pos <= to && !accepted; ++pos) {
    int cs = p->GetCharCharset(pos);
    accepted = cs == charset || (IsCjkCharset(charset) && cs == 0);
  }
  // Otherwise the change is dropped without focusing the view.
  if (!accepted) return;
  IQndCore_Font* font = core->LoadFont(record, 0, 0);
  if (font == nullptr) return;
  ApplyToRange(3, true, true, [font](IQndCore_Paragraph* para, int a, int b, IQndCore_ParaUndoItem* item) {
    para->SetFont(a, b, font, item);
  });
}
