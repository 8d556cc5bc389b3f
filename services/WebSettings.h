// Where the web exchanges go and how long they may wait: settings of the "WebServices" section,
// each with the program's own value as its default, so that a test (or an administrator) can point
// the program at another server.
#pragma once
#include "classlib/CString.h"

// The maker's conversion and OCR service (an HTTPS origin, no trailing slash).
CString WebServiceBase();
// The download server that holds the update manifest.
CString UpdateServerBase();
// The web site whose tracking page receives the start-up report.
CString TrackingSiteBase();
// The salt of the start-up report's signature.
CString StartupReportSalt();
// Milliseconds between two polls of a conversion job (2000).
int ConversionPollInterval();
// Milliseconds any one connection, send or receive may wait (100000).
int WebRequestTimeout();
// Milliseconds a conversion job may wait for the service to finish it (600000).
int ConversionWaitLimit();

// Whether the program may talk to the address: https only, so that no document, password or
// installer ever travels in the clear. Every address from the settings or from a manifest passes
// here before anything is sent.
bool IsSecureWebAddress(const CString& url);
// What the user is told where an address was refused: the address and why nothing was sent.
CString InsecureAddressText(const CString& url);
