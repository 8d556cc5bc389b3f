// Pieces of the standard security handler shared by its source files.
#pragma once

#include "fxcrt/fx_basic.h"

class CPDF_Dictionary;

namespace pdf_security {

// The 32-byte password padding of the standard.
extern const FX_BYTE kPasswordPadding[32];

// The forms in which a password is tried for a revision, most likely first: revisions 2 to 4
// want PDFDocEncoding and get UTF-8 converted when every character has a code; revisions 5 and 6
// want UTF-8 and get other bytes converted from PDFDocEncoding. The bytes as given come second.
// Returns the number of forms (1 or 2).
int PasswordForms(const CFX_ByteString& password, int revision, CFX_ByteString forms[2]);

// Stores binary data as a hexadecimal string.
void SetBinaryString(CPDF_Dictionary* pDict, const CFX_ByteStringView& key, FX_LPCBYTE data, int size);

}  // namespace pdf_security
