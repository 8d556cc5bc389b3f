// The "EditPara" tool: Copy, Cut, Paste, Select All and Deselect All. Text goes through the
// clipboard as Unicode text; one image or path goes as the core's XML in the registered format
// "QuandorXML". Whatever the clipboard holds is outside input: text is read up to the block's own
// size, object XML only through the core's importer.
#include <map>

#include "annotations/IQndEdt_SelectionItem.h"
#include "classlib/AfxGlobals.h"
#include "classlib/CWnd.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "document/UndoManager.h"
#include "editcontent/EditClipboard.h"
#include "editcontent/EditItems.h"
#include "editcontent/EditParaTool.h"
#include "qndcore/QndCore.h"
#include "resources/resource.h"

using namespace editcontent;

namespace {

// Zero until PutObjectXmlOnClipboard registers the format, and ReadClipboardObjectXml returns
// nullptr while it is zero, so an object can only be pasted after this process has copied one.
UINT g_objectFormat = 0;  // "QuandorXML", registered by the first object copy

// The owner window for the object-format clipboard calls; both object functions give up when there
// is no main window.
HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

// UTF-16 surrogate ranges: a high unit followed by a low unit encodes one code point above 0xFFFF.
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Deletes each run and empties the array, but the array itself stays, so arrays allocated with new
// must still be deleted by the caller.
void FreeRuns(CArray<CTextRun*, CTextRun*>& runs) {
  for (int i = 0; i < runs.GetSize(); ++i) delete runs[i];
  runs.RemoveAll();
}

}  // namespace

// Replaces the whole clipboard contents; an empty string leaves the clipboard emptied with no text
// on it, and a failed open changes nothing.
void CopyTextToClipboard(const CString& text) {
  if (!::OpenClipboard(nullptr)) return;
  ::EmptyClipboard();
  int length = text.GetLength();
  if (length > 0) {
    // Two bytes per UTF-16 unit plus 32 zeroed spare bytes, so the copied terminator always fits:
    // "abc" takes a 38-byte block, of which 8 bytes are copied.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, 2 * static_cast<SIZE_T>(length) + 32);
    void* bytes = block ? ::GlobalLock(block) : nullptr;
    if (bytes != nullptr) {
      memset(bytes, 0, 2 * static_cast<SIZE_T>(length) + 32);
      memcpy(bytes, static_cast<const wchar_t*>(text), (static_cast<SIZE_T>(length) + 1) * sizeof(wchar_t));
      ::GlobalUnlock(block);
      // Once SetClipboardData succeeds the system holds the block; only on failure is it freed
      // here.
      if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) ::GlobalFree(block);
    } else if (block != nullptr) {
      ::GlobalFree(block);
    }
  }
  ::CloseClipboard();
}

// Returns an empty string when the clipboard can't be opened or holds no Unicode text.
CString ReadClipboardText() {
  CString text;
  if (!::OpenClipboard(nullptr)) return text;
  HANDLE handle = ::GetClipboardData(CF_UNICODETEXT);
  if (handle != nullptr) {
    SIZE_T size = ::GlobalSize(handle);
    const void* bytes = ::GlobalLock(handle);
    if (bytes != nullptr) {
      // The block's size bounds the text, whether or not the writer ended it with a zero.
      std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
      // Only whole wchar_t units are copied, so an odd trailing byte is dropped, and the spare
      // zero unit at the end always terminates the buffer.
      memcpy(&buffer[0], bytes, size - size % sizeof(wchar_t));
      ::GlobalUnlock(handle);
      // The conversion stops at the first zero unit, so anything after an embedded zero is lost.
      text = buffer.c_str();
    }
  }
  ::CloseClipboard();
  return text;
}

// Returns 0 on bad arguments or any failure before the data is placed; the count bytes are
// followed by one zeroed extra byte, and emptying the clipboard after opening it with the main
// window makes that window the owner.
BOOL PutObjectXmlOnClipboard(const char* bytes, int count) {
  HWND main = MainWindow();
  if (main == nullptr || bytes == nullptr || count < 0 || !::OpenClipboard(main)) return 0;
  if (g_objectFormat == 0) g_objectFormat = ::RegisterClipboardFormatW(L"QuandorXML");
  if (g_objectFormat == 0 || !::EmptyClipboard()) {
    ::CloseClipboard();
    return 0;
  }
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(count) + 1);
  char* data = block ? static_cast<char*>(::GlobalLock(block)) : nullptr;
  if (data == nullptr) {
    if (block != nullptr) ::GlobalFree(block);
    ::CloseClipboard();
    return 0;
  }
  memcpy(data, bytes, count);
  ::GlobalUnlock(block);
  if (::SetClipboardData(g_objectFormat, block) == nullptr) ::GlobalFree(block);
  ::CloseClipboard();
  return 1;
}

// Parses the raw block with the core's importer; the caller must Release the returned element.
IQndCore_XmlElement* ReadClipboardObjectXml() {
  if (g_objectFormat == 0) return nullptr;
  HWND main = MainWindow();
  if (main == nullptr || !::OpenClipboard(main)) return nullptr;
  IQndCore_XmlElement* element = nullptr;
  HANDLE handle = ::GetClipboardData(g_objectFormat);
  if (handle != nullptr) {
    SIZE_T size = ::GlobalSize(handle);
    const void* bytes = ::GlobalLock(handle);
    if (bytes != nullptr) {
      // The upper bound keeps the cast to int from overflowing, and an empty block yields nullptr.
      if (size > 0 && size < 0x7FFFFFFF) element = DERIR_ParseXmlFromBuf(bytes, static_cast<int>(size));
      ::GlobalUnlock(handle);
    }
  }
  ::CloseClipboard();
  return element;
}

// ---- copy and cut --------------------------------------------------------------------------------------

int CEditParaTool::CopySelection(IQndEdt_ViewPage* page, int cut) {
  // A non-empty text range in the edited paragraph takes precedence; only without one is the
  // page's object selection copied.
  IQndCore_Paragraph* p = m_edit.paragraph;
  if (p != nullptr && m_edit.anchor != -1 && m_edit.end != -1 && m_edit.anchor != m_edit.end) {
    const wchar_t* selected = p->GetText(m_edit.anchor, m_edit.end);
    CString text = selected ? selected : L"";
    // An empty range text copies nothing and returns 0 without trying the object path.
    if (text.IsEmpty()) return 0;
    CopyTextToClipboard(text);
    // Cut deletes only when fixed text is not refused; the copy has already happened, and 1 is
    // returned either way.
    if (cut && m_edit.page != nullptr && !RefuseFixedText()) {
      IQndEdt_ViewPage* edited = m_edit.page;
      // The undo action exists before the deletion so the paragraph can record into its item; it
      // is recorded only if characters were removed, otherwise released.
      auto* action = new CTextAttrUndoAction(edited->GetDocument(), edited->GetPageIndex());
      if (p->DeleteRange(m_edit.anchor, m_edit.end, action->GetParaUndoItem(1)) > 0) {
        Record(edited, action);
        MarkPage(edited, 1);
        edited->ClearHighlights();
        ClearTextSelection();
        // The caret position after the deletion becomes the new anchor, collapsing the selection.
        m_edit.anchor = p->GetCaretPos();
        MarkModified(edited);
        RefreshPage(edited);
        PlaceCaret();
      } else {
        action->Release();
      }
    }
    return 1;
  }
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  if (doc == nullptr || doc->GetSelectionCount() == 0) return 0;
  // Only the first selection item is considered, and only image and path objects are copied.
  IQndEdt_SelectionItem* item = doc->GetSelectionItem(0);
  CString name;
  if (item == nullptr) return 0;
  item->GetHandlerName(name);
  if (name != L"ImgObj" && name != L"PathObj") return 0;
  auto* object = static_cast<IQndCore_PageObject*>(item->GetObject());
  if (object == nullptr) return 0;
  wchar_t folder[MAX_PATH] = {}, temp[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  // GetTempFileNameW creates a file to reserve a unique name; deleting it leaves ExportXml a free
  // path.
  if (::GetTempFileNameW(folder, L"ImgObj", 0, temp) != 0) ::DeleteFileW(temp);
  if (IQndCore_XmlElement* xml = object->ExportXml(temp)) {
    // The first call with no buffer asks for the size; the second fills a buffer of exactly that
    // many bytes.
    int size = xml->OutputToBuffer(nullptr, -1);
    if (size > 0) {
      std::string bytes(static_cast<size_t>(size), '\0');
      xml->OutputToBuffer(&bytes[0], size);
      PutObjectXmlOnClipboard(bytes.data(), size);
    }
    xml->Release();
  }
  // The object is cut even if the export or the clipboard write failed.
  if (cut) {
    IQndCore_Page* core = page->GetCorePage();
    if (core != nullptr) {
      // The index is read before removal and EnsureObjectId runs before the undo action is built,
      // so undo can restore the object at the same position.
      int index = core->GetObjectIndex(object);
      EnsureObjectId(page, object);
      Record(page, new CPageObjectDeleteUndoAction(doc, page->GetPageIndex(), index, object));
      MarkPage(page, 2);
      doc->ClearSelection();
      // The page's attached, hovered object is cleared so it is not drawn after removal.
      if (page->GetAttachedObject() == object) page->SetAttachedObject(nullptr);
      core->RemoveObject(object);
      MarkModified(page);
      RefreshPage(page);
    }
  }
  return 1;
}

// ---- paste ---------------------------------------------------------------------------------------------

int CEditParaTool::Paste(IQndEdt_ViewPage* page) {
  // Text is pasted only while the caret sits in the paragraph edited on this same page; every
  // other case tries the object format.
  if (page != nullptr && page == m_edit.page && m_edit.paragraph != nullptr && m_edit.anchor >= 0)
    return PasteText(page);
  return PasteObject(page);
}

// Works in two phases: every character is first split into runs and given a font, then the
// paragraph is changed; nothing is modified if any character is refused.
int CEditParaTool::PasteText(IQndEdt_ViewPage* page) {
  CString text = ReadClipboardText();
  // Text written right to left is refused whole, before it replaces the selection.
  if (text.IsEmpty() || RefuseFixedText() || RefuseText(text)) return 0;
  IQndCore_Paragraph* p = m_edit.paragraph;
  IQndEdt_Document* doc = page->GetDocument();
  if (doc == nullptr) return 0;

  // Lines: CR, LF and CR LF each end one.
  CArray<CTextRun*, CTextRun*> lines;
  CString gathered;
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t c = text[i];
    // An LF right after a CR is skipped, so "a\r\nb" gives a line "a" with a break and a line "b"
    // without; "a\n" gives one line, "\n\n" two empty lines with breaks.
    if (c == L'\n' && i > 0 && text[i - 1] == L'\r') continue;
    if (c == L'\r' || c == L'\n') {
      auto* line = new CTextRun;
      line->text = gathered;
      line->lineBreak = 1;
      lines.Add(line);
      gathered.Empty();
    } else {
      gathered += c;
    }
  }
  // Text after the last break becomes a final line without a break.
  if (!gathered.IsEmpty()) {
    auto* line = new CTextRun;
    line->text = gathered;
    lines.Add(line);
  }

  // Every character gets a font that shows it before anything changes: a paste is placed whole or
  // refused whole. Runs are cut where the font of their character set lacks a character.
  std::map<unsigned int, IQndCore_Font*> chosen;
  std::vector<CArray<CTextRun*, CTextRun*>*> lineRuns;
  bool refused = false;
  // Each line's runs array is pushed into lineRuns before it is filled, so it is freed at the end
  // even when a refusal stops the loop midway.
  for (int l = 0; l < lines.GetSize() && !refused; ++l) {
    CArray<CTextRun*, CTextRun*> split;
    // SplitTextIntoRuns drops tabs, so tab characters never reach the paragraph.
    SplitTextIntoRuns(lines[l]->text, split);
    auto* runs = new CArray<CTextRun*, CTextRun*>;
    lineRuns.push_back(runs);
    for (int r = 0; r < split.GetSize() && !refused; ++r) {
      CTextRun* run = split[r];
      const CString& t = run->text;
      for (int i = 0; i < t.GetLength(); ++i) {
        unsigned int code = t[i];
        int units = 1;
        // A valid surrogate pair becomes one code point, e.g. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and both units stay in one run; an unpaired surrogate is looked
        // up as itself.
        if (IsHigh(t[i]) && i + 1 < t.GetLength() && IsLow(t[i + 1])) {
          code = 0x10000 + ((code - 0xD800) << 10) + (t[i + 1] - 0xDC00);
          units = 2;
        }
        IQndCore_Font* font = run->font;
        // A run's own font is kept if it has the glyph; otherwise the choice for this code point
        // is made once and cached in chosen, a failure included as nullptr.
        if (font == nullptr || !font->HasGlyph(code)) {
          auto known = chosen.find(code);
          if (known != chosen.end()) {
            font = known->second;
          } else {
            font = FindParagraphFontForChar(code, p);
            if (font == nullptr) font = ChooseFontForChar(code, 0);
            // ChooseFontForChar can return a font without the glyph, so that result is rejected
            // here.
            if (font != nullptr && !font->HasGlyph(code)) font = nullptr;
            chosen[code] = font;
          }
        }
        if (font == nullptr) {
          refused = true;
          break;
        }
        CTextRun* last = runs->GetSize() ? (*runs)[runs->GetSize() - 1] : nullptr;
        // Consecutive characters with the same font and character set are merged into one run.
        if (last == nullptr || last->font != font || last->charset != run->charset) {
          last = new CTextRun;
          last->font = font;
          last->charset = run->charset;
          runs->Add(last);
        }
        last->text += CString(static_cast<const wchar_t*>(t) + i, units);
        // Skips the low surrogate already appended.
        i += units - 1;
      }
    }
    FreeRuns(split);
  }

  bool changed = false, noRoom = false;
  if (!refused) {
    CUndoManager* undo = doc->GetUndoManager();
    // Everything up to EndGroup is one undo group, so the deletion, each run and each line break
    // undo together.
    undo->BeginGroup(L"Paste Text", 1);
    RECT old = GetParagraphDeviceBounds(page, p);
    IQndCore_Font* caretFont = m_edit.font;
    // A range selection is deleted first with its own action, and the caret font is taken from the
    // resulting position.
    if (m_edit.end >= 0 && m_edit.end != m_edit.anchor) {
      auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
      undo->AddAction(action);
      changed = p->DeleteRange(m_edit.anchor, m_edit.end, action->GetParaUndoItem(2)) > 0;
      m_edit.anchor = p->GetCaretPos();
      m_edit.end = -1;
      caretFont = p->GetFontAt(m_edit.anchor);
    }
    int style = (m_edit.bold ? 1 : 0) + (m_edit.italic ? 2 : 0);
    int decoration = (m_edit.underline ? 1 : 0) + (m_edit.strikeout ? 2 : 0);
    for (int l = 0; l < lines.GetSize(); ++l) {
      CArray<CTextRun*, CTextRun*>& runs = *lineRuns[l];
      for (int r = 0; r < runs.GetSize(); ++r) {
        auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
        undo->AddAction(action);
        // Each run goes in at the caret with the tool's current size, colour and style; a refused
        // run is skipped while later runs are still tried.
        if (p->InsertText(m_edit.anchor, runs[r]->font, m_edit.fontSize, m_edit.textColor, runs[r]->text, style,
                          decoration, m_edit.script, action->GetParaUndoItem(1))) {
          changed = true;
        } else if (p->IsRoomRefused()) {
          noRoom = true;
        }
        // The caret moves behind the inserted text so the next run or break follows it.
        m_edit.anchor = m_edit.end = p->GetCaretPos();
        caretFont = p->GetFontAt(m_edit.anchor);
      }
      if (lines[l]->lineBreak) {
        auto* action = new CTextAttrUndoAction(doc, page->GetPageIndex());
        undo->AddAction(action);
        if (p->InsertLineBreak(m_edit.anchor, action->GetParaUndoItem(17))) changed = true;
        m_edit.anchor = m_edit.end = p->GetCaretPos();
        caretFont = p->GetFontAt(m_edit.anchor);
      }
    }
    // The font at the final caret becomes the typing font.
    m_edit.font = caretFont;
    undo->EndGroup();
    if (changed) {
      PlaceCaret();
      if (IQndEdt_ViewHost* host = page->GetViewHost()) host->RefreshContent();
      // The repaint covers the old and new paragraph bounds plus 10 pixels, since the paragraph
      // may grow or shrink.
      RECT now = GetParagraphDeviceBounds(page, p), all;
      ::UnionRect(&all, &old, &now);
      ::InflateRect(&all, 10, 10);
      RepaintParagraph(page, p, all, 1);
      MarkPage(page, 1);
      MarkModified(page);
    }
    // Text that found no room stays out; the user learns why (after the paste is shown).
    if (noRoom) TellRefusedOnce(IDS_TEXT_NO_ROOM);
  }
  // Runs and lines are freed on every path, refused or not.
  for (auto* runs : lineRuns) {
    FreeRuns(*runs);
    delete runs;
  }
  FreeRuns(lines);
  // Returns 1 only if something changed, so a refused paste returns 0.
  return changed ? 1 : 0;
}

// Returns 1 even when the clipboard holds no object or the page can't take it.
int CEditParaTool::PasteObject(IQndEdt_ViewPage* page) {
  IQndCore_XmlElement* xml = ReadClipboardObjectXml();
  if (xml == nullptr) return 1;
  IQndCore_Page* core = page ? page->GetCorePage() : nullptr;
  IQndEdt_Document* doc = page ? page->GetDocument() : nullptr;
  IQndCore_PageObject* object =
      core && doc ? DERIR_NewPageObjectFromXML(xml, core, core->GetWidth() / 2, core->GetHeight() / 2) : nullptr;
  if (object != nullptr) {
    QndCore_FloatRect box;
    object->GetBBox(&box);
    // Shifts left by half the box width and vertically by half of top minus bottom, e.g. a 200 by
    // 100 box moves by (-100, 50).
    object->Translate(-(box.right - box.left) / 2, (box.top - box.bottom) / 2);
    core->InsertObject(core->GetObjectCount(), object);
    IQndEdt_ViewHost* host = page->GetViewHost();
    if (host != nullptr) {
      RECT d, v;
      object->GetBBox(&box);
      page->PageToDeviceRect(CFloatRect(box.left, box.bottom, box.right, box.top), &d);
      host->GetView()->GetClientRect(&v);
      // Scrolls by the offset between the object's device centre and the view's centre, e.g. an
      // object centred at x 700 in a view 800 wide starting at x 0 scrolls by 300 horizontally.
      host->ScrollBy((d.right - d.left) / 2 + d.left - (v.right - v.left) / 2 - v.left,
                     (d.bottom - d.top) / 2 + d.top - (v.bottom - v.top) / 2 - v.top, 1);
    }
    // The pasted object becomes the only selection before the page is refreshed.
    SelectOnly(page, object);
    RefreshPage(page);
    MarkModified(page);
    MarkPage(page, 2);
    if (host != nullptr) host->UpdateImagePanel(page, object, 1);
  }
  xml->Release();
  return 1;
}

// ---- select all ----------------------------------------------------------------------------------------

int CEditParaTool::SelectAll(IQndEdt_ViewPage*) {
  // Selects positions 0 to count - 1; a paragraph of one character or less is refused with 0.
  if (m_edit.paragraph == nullptr) return 0;
  int count = m_edit.paragraph->GetCharCount();
  if (count <= 1) return 0;
  // The old end is kept in previousEnd before it is overwritten.
  m_edit.previousEnd = m_edit.end;
  m_edit.anchor = 0;
  m_edit.end = count - 1;
  PlaceCaret();
  // Invalidates the view of the edited page rather than of the page passed in.
  if (IQndEdt_ViewHost* host = m_edit.page ? m_edit.page->GetViewHost() : nullptr) host->Invalidate();
  return 1;
}

int CEditParaTool::DeselectAll(IQndEdt_ViewPage* page) {
  if (m_edit.paragraph == nullptr) return 0;
  int count = m_edit.paragraph->GetCharCount();
  if (count <= 1) return 0;
  // Clears the selection only when it is exactly what SelectAll sets; any other selection stays,
  // yet 1 is returned.
  if (m_edit.anchor == 0 && m_edit.end == count - 1) m_edit.anchor = m_edit.end = -1;
  if (IQndEdt_ViewHost* host = page ? page->GetViewHost() : nullptr) host->Invalidate();
  return 1;
}
