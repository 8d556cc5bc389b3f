// The "EditPara" tool: the font a typed or pasted character is set in. The paragraph's own fonts
// come first, then the face chosen in the task panel, then a default face of the character's
// character set, and last the system's GUI font.
#include "app/IQndEdt_AppServices.h"
#include "app/IQndEdt_FontManager.h"
#include "document/IQndEdt_Document.h"
#include "document/IQndEdt_ViewHost.h"
#include "document/IQndEdt_ViewPage.h"
#include "editcontent/EditParaTool.h"
#include "qndcore/QndCore.h"

namespace {

// Loads the stock GUI font into the core; returns nullptr if the stock object or its LOGFONT can't
// be read.
IQndCore_Font* LoadSystemFont(IQndCore_Document* core, int translateName) {
  LOGFONTW logFont = {};
  HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
  if (stock == nullptr || ::GetObjectW(stock, sizeof(logFont), &logFont) == 0) return nullptr;
  return core->LoadFont(&logFont, 0, translateName);
}

// Glyph test that treats a null font as lacking every glyph.
bool Has(IQndCore_Font* font, unsigned int character) { return font != nullptr && font->HasGlyph(character); }

}  // namespace

// Returns nullptr when no font of the set is enumerated; otherwise it loads the last entry whose
// face equals the font manager's default face for the set, or else the first entry.
IQndCore_Font* CEditParaTool::LoadEnumeratedFont(IQndCore_Document* core, int charset) {
  CFontList list;
  EnumFontsForCharset(charset, list);
  IQndCore_Font* font = nullptr;
  if (list.GetSize() > 0) {
    IQndEdt_FontManager* fonts = m_pHost ? m_pHost->GetFontManager() : nullptr;
    CString face = fonts ? fonts->GetDefaultFontForCharset(static_cast<unsigned int>(charset)) : CString();
    // The default face is resolved through the manager's records, so the compared name is the
    // record's own face name.
    int index = fonts ? fonts->FindFont(face) : -1;
    if (index >= 0) {
      if (const LOGFONTW* record = fonts->GetFontAt(index)) face = record->lfFaceName;
    }
    const LOGFONTW* chosen = list[0];
    for (int i = 0; i < list.GetSize(); ++i)
      if (face == list[i]->lfFaceName) chosen = list[i];
    font = core->LoadFont(chosen, 0, 1);
  }
  // The list is freed on every path, after the chosen entry was loaded.
  FreeFontList(list);
  return font;
}

// Pushes the tool's current text attributes together with the given font to the task panel.
void CEditParaTool::NotifyFont(IQndCore_Font* font) {
  IQndEdt_ViewHost* host = m_edit.page ? m_edit.page->GetViewHost() : nullptr;
  if (host == nullptr) return;
  host->UpdateTextFormatPanel(font, m_edit.fontSize, m_edit.alignment, m_edit.italic, m_edit.bold, m_edit.underline,
                              m_edit.strikeout, m_edit.script, static_cast<int>(m_edit.textColor), m_edit.charSpacing,
                              static_cast<int>(m_edit.charValue), m_edit.lineSpacing);
}

// Stores the manager's index for the font, so ChooseFontForChar can reuse m_edit.font while that
// index stays chosen.
void CEditParaTool::MatchTypingFont(IQndCore_Font* font) {
  IQndEdt_FontManager* fonts = m_pHost ? m_pHost->GetFontManager() : nullptr;
  if (fonts != nullptr) m_edit.typingFontIndex = fonts->MatchPdfFont(font, -1, 0, m_edit.italic, m_edit.bold, 0, 0);
}

// Needs an edited paragraph, a caret and a page, or returns nullptr. The result can lack the
// glyph, because the last font tried is returned even when its glyph test failed, so callers test
// it; with notify set the panel learns an accepted font.
IQndCore_Font* CEditParaTool::ChooseFontForChar(unsigned int character, int notify) {
  if (m_edit.paragraph == nullptr || m_edit.anchor < 0 || m_edit.page == nullptr) return nullptr;
  IQndEdt_Document* doc = m_edit.page->GetDocument();
  IQndCore_Document* core = doc ? doc->GetCoreDocument() : nullptr;
  if (core == nullptr) return nullptr;
  int cs = CharsetForChar(character);
  IQndEdt_FontManager* fonts = m_pHost ? m_pHost->GetFontManager() : nullptr;
  IQndCore_Font* font = nullptr;

  // A fontIndex of -1 means no face is chosen in the panel, so the font at the caret is the start.
  if (m_edit.fontIndex == -1) {
    font = m_edit.paragraph->GetFontAt(m_edit.anchor);
    bool noList = false;
    if (font == nullptr) {
      font = LoadEnumeratedFont(core, cs);
    } else if (font->HasGlyph(character)) {
      return font;
    } else if (!font->CanMapToSystem()) {
      font = LoadEnumeratedFont(core, cs);
      noList = font == nullptr;
    } else if (fonts != nullptr) {
      // Matches the font to a managed face; if that face is not installed for the set, the set's
      // default face is used instead.
      int i = fonts->MatchPdfFont(font, cs, font->GetFlags(), font->IsItalic(), font->IsBold(), 0, 1);
      const LOGFONTW* record = i >= 0 ? fonts->GetFontAt(i) : nullptr;
      if (record != nullptr) {
        CFontList list;
        EnumFontsForCharset(cs, list);
        bool listed = false;
        for (int k = 0; k < list.GetSize() && !listed; ++k) listed = CString(list[k]->lfFaceName) == record->lfFaceName;
        if (!listed) {
          int d = fonts->FindFont(fonts->GetDefaultFontForCharset(static_cast<unsigned int>(cs)));
          if (const LOGFONTW* fallback = d >= 0 ? fonts->GetFontAt(d) : nullptr) record = fallback;
        }
        // The installed face in the weight and slant of the font it stands in for, in the
        // character's set.
        LOGFONTW wanted = *record;
        wanted.lfWeight = font->IsBold() ? FW_BOLD : FW_NORMAL;
        wanted.lfItalic = font->IsItalic() ? 1 : 0;
        wanted.lfCharSet = static_cast<BYTE>(cs);
        FreeFontList(list);
        IQndCore_Font* mapped = core->LoadFont(&wanted, 0, 1);
        if (Has(mapped, character)) {
          if (notify) NotifyFont(mapped);
          return mapped;
        }
        // A mapped font without the glyph stays the candidate, so the final GUI-font fallback is
        // skipped.
        font = mapped;
      }
    }
    if (noList) font = LoadSystemFont(core, 1);
    if (Has(font, character)) {
      if (notify) NotifyFont(font);
      return font;
    }
  } else {
    // The typing font already loaded is reused while the panel's face is unchanged.
    if (m_edit.fontIndex == m_edit.typingFontIndex && Has(m_edit.font, character)) return m_edit.font;
    const LOGFONTW* record = fonts ? fonts->GetFontAt(m_edit.fontIndex) : nullptr;
    // The chosen face is loaded only if its set is the character's set; otherwise an enumerated
    // font of that set is tried.
    if (record != nullptr && record->lfCharSet == cs) {
      font = fonts->LoadFontIntoCore(core, m_edit.fontIndex);
    } else {
      font = LoadEnumeratedFont(core, cs);
    }
    if (Has(font, character)) {
      m_edit.typingFontIndex = m_edit.fontIndex;
      if (notify) {
        NotifyFont(font);
        MatchTypingFont(font);
      }
      return font;
    }
  }
  // The GUI font is the last resort only when no font was loaded at all.
  if (font == nullptr) {
    font = LoadSystemFont(core, 0);
    if (Has(font, character) && notify) {
      NotifyFont(font);
      MatchTypingFont(font);
    }
  }
  return font;
}

// Appends to runs, grouping consecutive characters of one character set; tab, CR and LF are
// dropped, and the new total count is returned.
int CEditParaTool::SplitTextIntoRuns(const CString& text, CArray<CTextRun*, CTextRun*>& runs) {
  for (int i = 0; i < text.GetLength(); ++i) {
    wchar_t c = text[i];
    if (c == L'\t' || c == L'\n' || c == L'\r') continue;
    int cs = CharsetForChar(c);
    if (runs.GetSize() > 0 && runs[runs.GetSize() - 1]->charset == cs) {
      CTextRun* last = runs[runs.GetSize() - 1];
      last->text += c;
      // A run whose first character found no font borrows that of the earliest run with the same
      // set, which can be this run itself and so stay null.
      if (last->font == nullptr) {
        for (int k = 0; k < runs.GetSize(); ++k) {
          if (runs[k]->charset == cs) {
            last->font = runs[k]->font;
            break;
          }
        }
      }
      continue;
    }
    auto* run = new CTextRun;
    run->text = CString(c);
    if (m_edit.paragraph != nullptr) run->font = FindParagraphFontForChar(c, m_edit.paragraph);
    if (run->font == nullptr) run->font = ChooseFontForChar(c, 0);
    run->charset = cs;
    runs.Add(run);
  }
  return runs.GetSize();
}
