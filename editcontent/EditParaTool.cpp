// The "EditPara" tool: state, lifecycle, document events, and the caret and repaint of the edited
// paragraph.
#include "editcontent/EditParaTool.h"

#include <algorithm>
#include <cstring>

#include "app/IQndEdt_AppServices.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "editcontent/EditItems.h"
#include "editcontent/ImageFileDialogs.h"
#include "editcontent/PageObjectHandlers.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

CEditParaTool::CEditParaTool() = default;

// Both handlers are created together in SetHost, so either both are deleted here or both are null.
CEditParaTool::~CEditParaTool() {
  delete m_pImageHandler;
  delete m_pPathHandler;
}

// The handlers are created and registered with the host only on the first call that has a non-null
// host. Later calls only replace m_pHost, so the host never gets duplicate handlers. A call with a
// null host creates nothing, and a later call with a real host still registers them.
void CEditParaTool::SetHost(IQndEdt_AppServices* host) {
  m_pHost = host;
  if (m_pImageHandler != nullptr || host == nullptr) return;
  m_pImageHandler = new CImageObjectHandler;
  host->AddPageObjectHandler(m_pImageHandler);
  m_pPathHandler = new CPathObjectHandler;
  host->AddPageObjectHandler(m_pPathHandler);
}

// Replaces the whole state with a fresh one: no page or paragraph, indices -1, state idle, and
// default attributes.
void CEditParaTool::ResetEditState() { m_edit = CParaEditState(); }

// Clears the caret and selection paint only when the released paragraph is the edited one, and
// drops m_pHover and toldRefused only when they point at it. The edited paragraph and its indices
// are cleared for any paragraph passed, while page, state and attributes are kept.
void CEditParaTool::ResetEditState(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page) {
  if (paragraph != nullptr && paragraph == m_edit.paragraph) {
    if (page != nullptr) page->DestroyCaret();
    ClearTextSelection();
  }
  if (paragraph == m_pHover) m_pHover = nullptr;
  if (paragraph == m_edit.toldRefused) m_edit.toldRefused = nullptr;
  m_edit.paragraph = nullptr;
  m_edit.anchor = m_edit.previousEnd = m_edit.end = -1;
}

namespace {

// Makes every active page's analysis ready and answers the view host of the last existing page.
IQndEdt_ViewHost* PreparePages(IQndEdt_Document* doc) {
  // Each non-null page overwrites host, so a null last page leaves the previous page's host.
  // GetLogicalStructure is called only for its preparing effect; its result is ignored.
  IQndEdt_ViewHost* host = nullptr;
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    IQndEdt_ViewPage* page = doc->GetViewPage(i);
    if (page == nullptr) continue;
    if (page->IsActive()) page->GetLogicalStructure();
    host = page->GetViewHost();
  }
  return host;
}

}  // namespace

// Returns 1 whether or not there is an active document; the parameter is not read.
int CEditParaTool::Activate(int) {
  IQndEdt_Document* doc = m_pHost ? m_pHost->GetActiveDocument() : nullptr;
  if (doc == nullptr) return 1;
  IQndEdt_ViewHost* host = PreparePages(doc);
  doc->ClearSelection();
  if (host != nullptr) {
    host->Invalidate();
    host->ShowRightPanelPage(1, 1);
  }
  return 1;
}

// The rest of the cleanup runs only when there is a document with at least one page. The host is
// taken from the first page, and the edit is ended before the caret and state are dropped.
void CEditParaTool::Deactivate(IQndEdt_Tool* next) {
  IQndEdt_Document* doc = m_pHost ? m_pHost->GetActiveDocument() : nullptr;
  if (doc == nullptr) return;
  doc->ClearSelection();
  if (doc->GetPageCount() == 0) return;
  IQndEdt_ViewPage* first = doc->GetViewPage(0);
  IQndEdt_ViewHost* host = first ? first->GetViewHost() : nullptr;
  // Only when bit 0 of the edited page's flags is set is the edit written back and the text page
  // reloaded.
  if (m_edit.paragraph != nullptr && m_edit.page != nullptr && (m_edit.page->GetFlags() & 1)) {
    EndParagraphEdit(m_edit.paragraph, m_edit.page);
    m_edit.page->ReloadTextPage();
  }
  if (m_pMultiSelPage != nullptr) m_pMultiSelPage->ClearHighlights();
  m_pMultiSelPage = nullptr;
  // The caret must be destroyed before ResetEditState, which forgets m_edit.page.
  if (m_edit.page != nullptr) m_edit.page->DestroyCaret();
  if (m_pImageHandler != nullptr) m_pImageHandler->SetCropMode(0, nullptr);
  ResetEditState();
  m_pHover = nullptr;
  if (host == nullptr) return;
  host->Invalidate();
  // A null next tool, or any name other than "AddImage", gets right panel page (0, 1).
  const char* name = next ? next->GetName() : nullptr;
  if (name != nullptr && std::strcmp(name, "AddImage") == 0) {
    host->ShowRightPanelPage(1, 2);
  } else {
    host->ShowRightPanelPage(0, 1);
  }
}

// The panel and repaint are touched only while this tool is current, but the edit state and hover
// are reset either way.
void CEditParaTool::OnDocActivated(IQndEdt_Document* doc) {
  if (doc == nullptr) return;
  IQndEdt_ViewHost* host = PreparePages(doc);
  if (m_pHost != nullptr && m_pHost->GetCurrentTool() == this) {
    if (host != nullptr) {
      host->Invalidate();
      host->ShowRightPanelPage(1, 1);
    }
    if (m_edit.page != nullptr) m_edit.page->DestroyCaret();
  }
  ResetEditState();
  m_pHover = nullptr;
}

void CEditParaTool::OnDocDeactivated(IQndEdt_Document*) {
  if (m_edit.page != nullptr) m_edit.page->DestroyCaret();
  ResetEditState();
  m_pHover = nullptr;
}

// The caret is not destroyed here. Press and multi-selection pages are dropped only when they
// belong to the closing document.
void CEditParaTool::OnDocClosing(IQndEdt_Document* doc) {
  ResetEditState();
  m_pHover = nullptr;
  // The pages of a closing document go with it: nothing may point at them afterwards.
  if (m_pMultiSelPage != nullptr && m_pMultiSelPage->GetDocument() == doc) m_pMultiSelPage = nullptr;
  if (m_pPressPage != nullptr && m_pPressPage->GetDocument() == doc) m_pPressPage = nullptr;
}

void CEditParaTool::OnBeforeSave(IQndEdt_Document* doc) {
  if (doc == nullptr) return;
  // m_resume is cleared first: RememberCaretForSave searches only while its indices are still -1.
  m_resume = SaveResume();
  IQndEdt_ViewPage* written = nullptr;
  if (m_edit.paragraph != nullptr && m_edit.page != nullptr && m_edit.page->GetDocument() == doc &&
      (m_edit.page->GetFlags() & 1)) {
    // A caret is remembered only while typing is under way with a valid anchor. It must be
    // remembered before EndParagraphEdit sets the indices to -1.
    if (m_edit.state == kStateEditing && m_edit.anchor >= 0) RememberCaretForSave(doc);
    written = m_edit.page;
    EndParagraphEdit(m_edit.paragraph, m_edit.page);
    m_edit.page->ReloadTextPage();
    // Other pages with changes are written too: a save writes every changed page.
  }
  for (int i = 0; i < doc->GetPageCount(); ++i) {
    IQndEdt_ViewPage* page = doc->GetViewPage(i);
    // The edited paragraph's page was written (or refused, and the user told) just now.
    if (page == nullptr || page == written || page->GetFlags() == 0) continue;
    editcontent::WriteContentBack(page);
  }
}

// Requires m_edit.page to be non-null. Each search stops at its first match. If either index is
// not found, document stays null, and OnAfterSave then restores nothing.
void CEditParaTool::RememberCaretForSave(IQndEdt_Document* doc) {
  IQndCore_StructAnalyser* analyser = m_edit.page->GetLogicalStructure();
  for (int i = 0; i < doc->GetPageCount() && m_resume.pageIndex < 0; ++i)
    if (doc->GetViewPage(i) == m_edit.page) m_resume.pageIndex = i;
  for (int i = 0; analyser != nullptr && i < analyser->GetParagraphCount() && m_resume.paragraphIndex < 0; ++i)
    if (analyser->GetParagraph(i) == m_edit.paragraph) m_resume.paragraphIndex = i;
  if (m_resume.pageIndex < 0 || m_resume.paragraphIndex < 0) return;
  m_resume.document = doc;
  m_resume.anchor = m_edit.anchor;
  m_resume.end = m_edit.end;
}

void CEditParaTool::OnAfterSave(IQndEdt_Document* doc) {
  // The resume is copied and cleared, so it is used by at most one save.
  SaveResume resume = m_resume;
  m_resume = SaveResume();
  if (doc == nullptr || resume.document != doc || m_pHost == nullptr || m_pHost->GetCurrentTool() != this) return;
  IQndEdt_ViewPage* page = doc->GetViewPage(resume.pageIndex);
  IQndCore_StructAnalyser* analyser = page != nullptr ? page->GetLogicalStructure() : nullptr;
  // The page index is valid here, because document is set only when both indices were found. The
  // paragraph index is checked against the reloaded count.
  IQndCore_Paragraph* paragraph = analyser != nullptr && resume.paragraphIndex < analyser->GetParagraphCount()
                                      ? analyser->GetParagraph(resume.paragraphIndex)
                                      : nullptr;
  if (paragraph == nullptr) return;
  // Clamps to the paragraph's current length. For example, anchor 10 and end 12 in a paragraph
  // that now has 8 characters give last 7, so both become 7. An empty paragraph gives last 0, and
  // an end of -1 stays -1.
  int last = std::max(paragraph->GetCharCount() - 1, 0);
  m_edit.page = page;
  m_edit.paragraph = paragraph;
  m_edit.state = kStateEditing;
  m_edit.anchor = std::min(resume.anchor, last);
  m_edit.end = resume.end < 0 ? -1 : std::min(resume.end, last);
  m_edit.previousEnd = m_edit.end;
  PlaceCaret();
  if (IQndEdt_ViewHost* host = page->GetViewHost()) host->Invalidate();
}

// Returns 0 only for a null page. Content is written back and undo is notified only when either of
// the page flags' two low bits is set. The indices and toldRefused are always reset, while the
// paragraph and state are kept.
int CEditParaTool::EndParagraphEdit(IQndCore_Paragraph* paragraph, IQndEdt_ViewPage* page) {
  if (page == nullptr) return 0;
  page->DestroyCaret();
  if (page->GetFlags() & 3) {
    if (paragraph != nullptr) paragraph->EndEdit();
    editcontent::WriteContentBack(page);
    if (IQndEdt_Document* doc = page->GetDocument()) doc->NotifyUndoActions();
  }
  m_edit.anchor = m_edit.previousEnd = m_edit.end = -1;
  m_edit.toldRefused = nullptr;
  return 1;
}

bool CEditParaTool::RefuseFixedText() {
  IQndCore_Paragraph* p = m_edit.paragraph;
  // IsTextFixed code 2 picks the right-to-left message and 3 picks the not-read message. Any other
  // non-zero code picks the fixed-text message, and 0 refuses nothing. A null paragraph also
  // refuses nothing.
  int why = p ? p->IsTextFixed() : 0;
  if (why != 0) TellRefusedOnce(why == 2 ? IDS_TEXT_RIGHT_TO_LEFT : why == 3 ? IDS_TEXT_NOT_READ : IDS_TEXT_FIXED);
  return why != 0;
}

bool CEditParaTool::RefuseText(const wchar_t* text) {
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (p == nullptr || p->IsTextRefused(text) == 0) return false;
  TellRefusedOnce(IDS_TYPED_RIGHT_TO_LEFT);
  return true;
}

void CEditParaTool::TellRefusedOnce(UINT id) {
  // toldRefused remembers the paragraph already warned about. EndParagraphEdit and either
  // ResetEditState form clear it, so the next edit warns again.
  if (m_edit.toldRefused == m_edit.paragraph) return;
  m_edit.toldRefused = m_edit.paragraph;
  editcontent::ShowTextRefused(id);
}

// ---- caret and attributes ---------------------------------------------------------------------------

void CEditParaTool::PlaceCaret() {
  if (m_edit.page == nullptr || m_edit.paragraph == nullptr || m_edit.anchor < 0) return;
  // The caret goes at the larger index whatever the drag direction. For example, anchor 5 and end
  // 9, or anchor 9 and end 5, both give 9. An end of -1 leaves the anchor.
  int position = std::max(m_edit.anchor, m_edit.end);
  QndCore_FloatPoint bottom = {0, 0}, top = {0, 0};
  m_edit.paragraph->GetCaretLine(position, &bottom, &top);
  m_edit.page->CreateCaret(CFloatPoint{bottom.x, bottom.y}, CFloatPoint{top.x, top.y});
}

void CEditParaTool::ReadCaretAttributes(int position) {
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (p == nullptr) return;
  m_edit.font = p->GetFontAt(position);
  m_edit.fontSize = p->GetFontSizeAt(position);
  m_edit.textColor = p->GetTextColorAt(position);
  m_edit.italic = p->IsItalicAt(position);
  m_edit.underline = p->IsUnderlineAt(position);
  m_edit.strikeout = p->IsStrikeoutAt(position);
  m_edit.bold = p->IsBoldAt(position);
  // Superscript is checked first: 1 means superscript, 2 subscript and 0 neither.
  m_edit.script = p->IsSuperscriptAt(position) ? 1 : (p->IsSubscriptAt(position) ? 2 : 0);
  m_edit.charSpacing = p->GetCharSpacingAt(position);
  m_edit.charValue = p->GetCharValueAt(position);
  m_edit.lineSpacing = p->GetLineSpacing();
  m_edit.alignment = p->GetAlignmentAt(position);
  // The font index is reset to -1, meaning unmatched.
  m_edit.fontIndex = -1;
}

void CEditParaTool::TakeCaretAttributes(int position) {
  // The held font and size are kept so they survive a position that gives none. For example, a
  // held size of 12 and a read size of 0 end as 12.
  IQndCore_Font* font = m_edit.font;
  float size = m_edit.fontSize;
  ReadCaretAttributes(position);
  if (m_edit.font == nullptr) m_edit.font = font;
  if (m_edit.fontSize == 0 && size > 0) m_edit.fontSize = size;
}

void CEditParaTool::RefreshTextFormatPanel() {
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (m_edit.page == nullptr || p == nullptr || m_edit.anchor < 0) return;
  // Uses the end when a real selection exists, otherwise the anchor. For example, anchor 3 and end
  // 7 give 7, while anchor 3 and end 3 or -1 give 3.
  int position = m_edit.end >= 0 && m_edit.end != m_edit.anchor ? m_edit.end : m_edit.anchor;
  // Only the color is re-read into the state. Alignment and the style flags are read live, while
  // font, size, script and spacings come from the held state.
  m_edit.textColor = p->GetTextColorAt(position);
  IQndEdt_ViewHost* host = m_edit.page->GetViewHost();
  if (host == nullptr) return;
  host->UpdateTextFormatPanel(m_edit.font, m_edit.fontSize, p->GetAlignmentAt(position), p->IsItalicAt(position),
                              p->IsBoldAt(position), p->IsUnderlineAt(position), p->IsStrikeoutAt(position),
                              m_edit.script, static_cast<int>(m_edit.textColor), m_edit.charSpacing,
                              static_cast<int>(m_edit.charValue), m_edit.lineSpacing);
}

void CEditParaTool::GetParagraphDeviceQuad(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, float quad[8]) {
  // The quad is zeroed first, so a null page or paragraph returns all zeros without the 0.5 added.
  for (int i = 0; i < 8; ++i) quad[i] = 0;
  if (page == nullptr || paragraph == nullptr) return;
  paragraph->GetBBox(quad);
  // The matrix starts as the identity. If it cannot be created, the quad stays in page space.
  if (IQndCore_Matrix* m = DERIR_NewMatrix(1, 0, 0, 1, 0, 0)) {
    page->GetPageMatrix(m);
    m->TransformQuad(quad);
    m->Release();
  }
  // Adding 0.5 makes the callers' truncation round non-negative coordinates to the nearest pixel.
  // For example, 10.6 becomes 11.1, which truncates to 11.
  for (int i = 0; i < 8; ++i) quad[i] += 0.5f;
}

RECT CEditParaTool::GetParagraphDeviceBounds(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph) {
  float q[8];
  GetParagraphDeviceQuad(page, paragraph, q);
  // The rectangle starts as the first corner and grows by the other three. It is then widened by
  // 12 on every side.
  RECT r = {static_cast<int>(q[0]), static_cast<int>(q[1]), static_cast<int>(q[0]), static_cast<int>(q[1])};
  for (int i = 1; i < 4; ++i) {
    int x = static_cast<int>(q[2 * i]), y = static_cast<int>(q[2 * i + 1]);
    r.left = std::min<LONG>(r.left, x);
    r.right = std::max<LONG>(r.right, x);
    r.top = std::min<LONG>(r.top, y);
    r.bottom = std::max<LONG>(r.bottom, y);
  }
  ::InflateRect(&r, 12, 12);
  return r;
}

RECT CEditParaTool::GetParagraphDeviceRect(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph) {
  float q[8];
  GetParagraphDeviceQuad(page, paragraph, q);
  // Uses the left-top corner (indices 6, 7) and the right-bottom corner (indices 2, 3). The swaps
  // order the edges when the page matrix flips an axis.
  RECT r = {static_cast<int>(q[6]), static_cast<int>(q[7]), static_cast<int>(q[2]), static_cast<int>(q[3])};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

void CEditParaTool::RepaintParagraph(IQndEdt_ViewPage* page, IQndCore_Paragraph* paragraph, const RECT& old,
                                     int whole) {
  IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr;
  if (host == nullptr || paragraph == nullptr) return;
  // A rotated paragraph is repainted as the box of its outline region with a margin of 6, and old
  // is ignored. The region is deleted once its box is read.
  if (paragraph->IsRotated()) {
    HRGN region = GetParagraphOutlineRegion(page, paragraph, 6);
    RECT box;
    ::GetRgnBox(region, &box);
    ::DeleteObject(region);
    host->InvalidateRect(box.left, box.top, box.right, box.bottom);
    return;
  }
  RECT r = GetParagraphDeviceRect(page, paragraph);
  ::InflateRect(&r, 8, 8);
  // Four strips 12 pixels wide run along the edges of the rectangle inflated by 8. For example, r
  // = {100,100,200,150} gives a top strip of {94,94,206,106}.
  RECT strips[4] = {{r.left - 6, r.top - 6, r.right + 6, r.top + 6},
                    {r.left - 6, r.bottom - 6, r.right + 6, r.bottom + 6},
                    {r.left - 6, r.top + 6, r.left + 6, r.bottom - 6},
                    {r.right - 6, r.top + 6, r.right + 6, r.bottom - 6}};
  // The whole case unions the strips into the rectangle inflated by 14, plus old when it is not
  // empty. Otherwise only the frame strips are repainted, not the interior.
  if (whole) {
    RECT all = strips[0];
    for (int i = 1; i < 4; ++i) ::UnionRect(&all, &all, &strips[i]);
    if (!::IsRectEmpty(&old)) ::UnionRect(&all, &all, &old);
    host->InvalidateRect(all.left, all.top, all.right, all.bottom);
  } else {
    for (const RECT& s : strips) host->InvalidateRect(s.left, s.top, s.right, s.bottom);
  }
}
