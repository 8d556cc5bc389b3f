// The editor's synchronous web client: a GET whose JSON reply is handed back, a multipart POST of
// one file with form fields, and a GET written to a file; beside them the device identifier that
// the web service receives. Each call makes and releases its own session, connection and request
// on the calling thread and keeps nothing between calls; it shows no message and keeps no log.
//
// A progress callback (or null) hears the transfer's percentage through SetPos and is asked
// IsCancelled before every network step and between chunks; a cancelled call ends with 0 after
// closing what it opened. Every connection, send and receive waits at most WebRequestTimeout()
// milliseconds. Only https addresses are used (IsSecureWebAddress): any other is refused before
// anything is sent. TLS certificates are checked on every request.
#pragma once
#include "classlib/CArray.h"
#include "classlib/CString.h"
#include "qndcore/QndCore.h"

namespace Json {
class Value;
}

typedef CArray<CString, const CString&> CWebFieldList;

// 1 for a 200 reply (its body, when the reply is JSON, in body); 0 when cancelled, for any other
// status or any failure of the exchange; -1 for a URL that cannot be parsed or is not https; -2
// when no connection to the server can be made; -3 when no request can be opened.
int HttpGetJson(const CString& url, const CString& headers, CStringA& body, IQndEdt_ProgressCallback* progress);

// POSTs the body (bytes as given) with the header lines (CR LF separated, may be empty). 1 when
// the server answered 200 (a JSON body in reply), else 0.
int HttpPostJson(const CString& url, const CString& headers, const CStringA& body, CStringA& reply);

// Sends the file as the part "file" of a multipart/form-data POST, after one part per field
// (names and values pair up only when both lists have the same length). 1 when the server answered
// 200 (a JSON body in body), else 0.
int HttpUploadFile(const CString& url, const CString& path, const CWebFieldList& names, const CWebFieldList& values,
                   CStringA& body, IQndEdt_ProgressCallback* progress);

// Writes the body of a 200 reply to the destination (a path with a folder). The body goes to a
// temporary file beside it, which replaces the destination only once the whole body arrived (as
// many bytes as the reply announced); a failure or a cancel leaves the destination as it was.
// 1 when the destination was written, else 0.
int HttpDownloadFile(const CString& url, const CString& destination, const CString& headers,
                     IQndEdt_ProgressCallback* progress);

// The MAC address of the first network adapter that reports one, "%02X-%02X-%02X-%02X-%02X-%02X",
// or empty.
CString GetMacAddress();

// The text with every byte outside the unreserved URL characters written as %XX of its UTF-8 form.
CString UrlEncode(const CString& text);

// The reply parsed as JSON; false for an empty or malformed body or one that is not an object.
bool ParseJsonReply(const CStringA& body, Json::Value& value);
