// The content editor's clipboard: Unicode text, and one page object as the core's XML in the
// registered format "QuandorXML".
#pragma once
#include <windows.h>

#include "classlib/CString.h"

class IQndCore_XmlElement;

// Puts the text on the clipboard as Unicode text; an empty text only empties the clipboard.
void CopyTextToClipboard(const CString& text);
// The clipboard's Unicode text, empty when it has none.
CString ReadClipboardText();
// Puts the bytes (and a zero after them) on the clipboard in the object format; 0 on failure.
BOOL PutObjectXmlOnClipboard(const char* bytes, int count);
// The object XML on the clipboard parsed by the core, or null (also before this process copied an
// object: the format is registered by the first copy). The caller releases it.
IQndCore_XmlElement* ReadClipboardObjectXml();
