// Fonts for typed and pasted text: the Windows character set of a character, the installed fonts
// of a character set, and pasted text cut into runs of one character set. The choice of a font
// for one character (the paragraph's own fonts, the face chosen in the task panel, a default face
// of the character set, the system's GUI font) is the editing tool's ChooseFontForChar, since it
// reads the tool's edit state.
#pragma once
#include <windows.h>

#include "classlib/CArray.h"
#include "classlib/CString.h"

class IQndCore_Font;
class IQndCore_Paragraph;

// A run of text in one character set; as a pasted line only its text and line-break flag count.
struct CTextRun {
  IQndCore_Font* font = nullptr;  // not owned
  CString text;
  int charset = 0;
  int spare = -1;
  BOOL lineBreak = 0;
};

typedef CArray<LOGFONTW*, LOGFONTW*> CFontList;

// The GDI character set of a character (the caller's 16-bit character, or a code point).
int CharsetForChar(unsigned int code);
// The same for a CJK ideograph under a given ANSI code page (what CharsetForChar asks GetACP for).
int CharsetForCharUnderCodePage(unsigned int code, unsigned int codePage);
// Appends a copy of every font the system enumerates for the character set, as reported.
int EnumFontsForCharset(int charset, CFontList& list);
int CALLBACK EnumFontProc(const LOGFONTW* logFont, const TEXTMETRICW* metrics, DWORD type, LPARAM list);
void FreeFontList(CFontList& list);
// A font of the paragraph, in the order of its characters, that has the character; null.
IQndCore_Font* FindParagraphFontForChar(unsigned int character, IQndCore_Paragraph* paragraph);
