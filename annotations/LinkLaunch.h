// What a link may open outside the program. Link targets come from documents, that is from anyone:
// only web addresses of http and https go to the shell, and only existing local files that cannot
// run programs are opened, as the file itself (never as a command line).
#pragma once
#include <windows.h>

#include "classlib/CString.h"

enum LinkAddressKind {
  kLinkAddressWeb,      // http:// or https://, opened after the prompt
  kLinkAddressMail,     // mailto:, which links leave alone
  kLinkAddressRefused,  // any other scheme, a UNC path, an address without a scheme
};

LinkAddressKind ClassifyLinkAddress(const CString& address);

// Whether a launch link may open the file: an absolute path on a local drive (no UNC or device
// path, no network drive), naming an existing file that is not of a type that runs code.
bool IsOpenableLinkFile(const CString& path);
// Whether the file's extension is one that runs code or commands when opened.
bool IsDangerousFileType(const CString& path);

// The shell call that opens a checked address or file ("open" with the target as the file, no
// parameters). Tests replace it to record the call instead of making it; null restores the shell.
typedef void (*LinkShellOpenFn)(const wchar_t* target, int show);
void SetLinkShellOpen(LinkShellOpenFn fn);
void LinkShellOpen(const wchar_t* target, int show);
