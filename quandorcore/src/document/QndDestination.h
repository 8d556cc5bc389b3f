// Destinations and PDF text shared by bookmarks and link annotations: where an item with a /Dest
// or a go-to action leads, and making it lead to a page.
#pragma once

#include "document/QndDocumentImpl.h"

namespace qndcore {

// PDF text: plain bytes for ASCII, else UTF-16BE behind its byte-order mark.
CFX_ByteString EncodePdfText(const char* utf8);

// Where the item (an outline item or a link annotation) leads in doc, from its /Dest or its go-to
// action, named destinations looked up; nonzero when it leads to a page of the document.
int ReadDestination(CPDF_Dictionary* item, Document* doc, QndCore_Destination* destination);
// Makes the item lead to the page at left, top and zoom (an XYZ destination), replacing its
// destination and action; nonzero when the page exists.
int WriteDestination(CPDF_Dictionary* item, Document* doc, const QndCore_Destination& destination);

}  // namespace qndcore
