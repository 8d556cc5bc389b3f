// Fonts of the interactive form: the form dictionary's default resources ("AcroForm" / "DR" /
// "Font") and default appearance, fonts found there by dictionary, face name or charset, fonts
// added under generated resource names, and the font of the system's charset chosen among the
// installed fonts.
//
// Fonts are made through the document editor (standard fonts, fonts built from a Windows font
// description) and loaded through the document's page data; whatever is added stays in the
// document.
#pragma once

#include "fxcrt/fx_basic.h"

// The Windows font description (fpdfapi/fpdf_edit/fpdf_logfont.h), kept out of this header so
// that it does not bring in the Windows headers.
struct tagLOGFONTA;
class CPDF_Dictionary;
class CPDF_Document;
class CPDF_Font;

// The Windows charset of a system ANSI code page (0 for one not listed).
FX_BYTE CPDF_CharsetFromCodePage(int codePage);
// The system ANSI code page: GetACP under Windows; natively the code page Windows would use for
// the locale of LC_ALL, LC_CTYPE or LANG (1252 when none says more).
int CPDF_GetSystemCodePage();
// The charset of the system code page.
FX_BYTE CPDF_GetSystemCharset();

// The first installed TrueType font (no vertical "@" face) that matches the description's charset,
// face name and pitch-and-family; its description replaces the given one. False when none does.
FX_BOOL CPDF_FindInstalledFont(tagLOGFONTA* pLogFont);
// The face to use for a charset: "Helvetica" for charset 0, else the first installed of the
// charset's own face (MS Mincho, SimSun, MingLiU for 128, 134, 136), "Arial Unicode MS",
// "Microsoft Sans Serif" and any face of the charset; empty when none. pLogFont (optional) gets
// the found description.
CFX_ByteString CPDF_GetNativeFontName(FX_BYTE charset, tagLOGFONTA* pLogFont);

// Fonts made through the document editor; null without a document or when none can be made.
CPDF_Font* CPDF_AddNativeFormFont(FX_BYTE charset, CPDF_Document* pDocument);
CPDF_Font* CPDF_AddSystemCharsetFormFont(CPDF_Document* pDocument);
CPDF_Font* CPDF_AddStandardFormFont(CPDF_Document* pDocument, const CFX_ByteString& name);

// A key missing from the resources' category dictionary, built from the prefix (or from
// "GS", "CS", "ZiTi", "Res" by category) at least nMinLength characters long.
CFX_ByteString CPDF_GenerateResourceName(const CPDF_Dictionary* pResources, const CFX_ByteString& category,
                                         int nMinLength, const CFX_ByteString& prefix);

// Puts the font into the form's "DR" / "Font" (creating the form when pFormDict is null) and gives
// its key in name: the existing key when the font's dictionary is there already, else a new key
// made from name (or the font's base name) without blanks.
void CPDF_AddFormFont(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument, const CPDF_Font* pFont,
                      CFX_ByteString& name);
// Searches "DR" / "Font" entries of "Type" "Font": by the font's dictionary, by the loaded font's
// base name (blanks ignored), by the charset of the loaded font's substitute face. The entry's key
// goes to name.
FX_BOOL CPDF_FindFormFontByDict(const CPDF_Dictionary* pFormDict, const CPDF_Font* pFont, CFX_ByteString& name);
FX_BOOL CPDF_FindFormFontByName(const CPDF_Dictionary* pFormDict, CPDF_Document* pDocument,
                                const CFX_ByteString& faceName, CPDF_Font*& pFont, CFX_ByteString& name);
CPDF_Font* CPDF_FindFormFontByCharset(const CPDF_Dictionary* pFormDict, CPDF_Document* pDocument, FX_BYTE charset,
                                      CFX_ByteString& name);

// The form font of the system's charset: found in "DR" by charset, then by the charset's face
// name, else made and added. The form is created when pFormDict is null.
CPDF_Font* CPDF_AddSystemFormFont(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument, CFX_ByteString& name);

// Gives a document a form dictionary (referred to by the catalog's "AcroForm") when pFormDict is
// null, default resources with Helvetica (and the system charset's font) when it has no "DR",
// and a default appearance when it has no "DA".
void CPDF_InitFormDict(CPDF_Dictionary*& pFormDict, CPDF_Document* pDocument);
