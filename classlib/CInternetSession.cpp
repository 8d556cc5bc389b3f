/*
 * Implements the WinINet wrappers: InternetOpenW gives the session handle, InternetConnectW the
 * connection handle and HttpOpenRequestW the request handle, and each object closes its own handle
 * in Close and its destructor. Failures throw a heap CInternetException carrying the WinINet error
 * and a context value. Session options are recorded in m_options as well as set on the session,
 * and OpenRequest replays them on each new request. OpenURL parses the URL, opens a connection and
 * a GET request, then moves the connection handle into the returned file so the two close
 * together.
 */
#include "classlib/CInternetSession.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CInternetConnection, CObject)
IMPLEMENT_DYNAMIC(CHttpConnection, CInternetConnection)
IMPLEMENT_DYNAMIC(CInternetFile, CObject)
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)

CException::~CException() = default;

void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError) {
  // With dwError 0 the error comes from GetLastError, so this must be called right after the
  // failing WinINet call, before anything else can overwrite that value.
  auto* e = new CInternetException(dwError != 0 ? dwError : ::GetLastError());
  e->m_dwContext = dwContext;
  throw e;
}

BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort) {
  // Outputs are reset first, so on FALSE the caller sees empty strings and port 0, not its old
  // values.
  dwServiceType = AFX_INET_SERVICE_UNK;
  strServer.Empty();
  strObject.Empty();
  nPort = 0;
  if (pstrURL == nullptr) return FALSE;
  CString url(pstrURL);
  url.Trim();
  int scheme = url.Find(L"://");
  // A missing "://" or an empty scheme, as in "://host", is refused.
  if (scheme <= 0) return FALSE;
  CString name = url.Left(scheme);
  name.MakeLower();
  if (name == L"https") {
    dwServiceType = AFX_INET_SERVICE_HTTPS;
    nPort = INTERNET_DEFAULT_HTTPS_PORT;
  } else if (name == L"http") {
    dwServiceType = AFX_INET_SERVICE_HTTP;
    nPort = INTERNET_DEFAULT_HTTP_PORT;
  } else {
    return FALSE;
  }
  CString rest = url.Mid(scheme + 3);
  int end = rest.FindOneOf(L"/?#");
  CString authority = end < 0 ? rest : rest.Left(end);
  CString object = end < 0 ? CString() : rest.Mid(end);
  int hash = object.Find(L'#');
  if (hash >= 0) object = object.Left(hash);
  if (object.IsEmpty() || object[0] != L'/') object = L"/" + object;
  // No user information in the addresses this program uses: "user@host" is refused rather than
  // sent to a server the caller did not name.
  if (authority.Find(L'@') >= 0) return FALSE;
  // The last colon counts as a port separator only when it follows any ']': for "[::1]:81" the
  // port 81 is taken, while "[::1]" keeps its colons as the address.
  int colon = authority.ReverseFind(L':');
  if (colon >= 0 && authority.Find(L']') < colon) {
    CString port = authority.Mid(colon + 1);
    authority = authority.Left(colon);
    // Digits only, at most five: "h:" and "h:8a" are refused, and "h:99999" passes here but fails
    // the range check below, as does "h:0".
    if (port.IsEmpty() || port.GetLength() > 5 || port.SpanIncluding(L"0123456789") != port) return FALSE;
    long value = wcstol(port, nullptr, 10);
    if (value <= 0 || value > 65535) return FALSE;
    nPort = static_cast<INTERNET_PORT>(value);
  }
  if (authority.IsEmpty()) return FALSE;
  strServer = authority;
  strObject = object;
  return TRUE;
}

// ---- session -------------------------------------------------------------------------------------------

CInternetSession::CInternetSession(LPCWSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCWSTR pstrProxyName,
                                   LPCWSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext) {
  // A fixed agent name is used when none is given.
  m_hSession = ::InternetOpenW(pstrAgent != nullptr ? pstrAgent : L"Tolmark", dwAccessType, pstrProxyName,
                               pstrProxyBypass, dwFlags);
  // Throwing here means a constructed session always holds a handle until Close.
  if (m_hSession == nullptr) AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() {
  // After Close, SetOption returns FALSE and new connections throw ERROR_INVALID_HANDLE.
  if (m_hSession != nullptr) ::InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue, DWORD) {
  if (m_hSession == nullptr) return FALSE;
  // Setting an option again replaces its recorded value, so ApplyOptions sets each option once,
  // with the latest value. The value is recorded before the session call, whatever that call
  // returns.
  auto known = std::find_if(m_options.begin(), m_options.end(),
                            [dwOption](const std::pair<DWORD, DWORD>& o) { return o.first == dwOption; });
  if (known != m_options.end()) {
    known->second = dwValue;
  } else {
    m_options.emplace_back(dwOption, dwValue);
  }
  return ::InternetSetOptionW(m_hSession, dwOption, &dwValue, sizeof(dwValue));
}

void CInternetSession::ApplyOptions(HINTERNET hRequest) const {
  for (const auto& option : m_options) {
    // A copy is passed because the call takes a non-const pointer; each call's result is ignored.
    DWORD value = option.second;
    ::InternetSetOptionW(hRequest, option.first, &value, sizeof(value));
  }
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR pstrServer, INTERNET_PORT nPort, LPCWSTR pstrUserName,
                                                     LPCWSTR pstrPassword) {
  return new CHttpConnection(this, pstrServer, nPort, pstrUserName, pstrPassword, m_dwContext, 0);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort,
                                                     LPCWSTR pstrUserName, LPCWSTR pstrPassword) {
  return new CHttpConnection(this, pstrServer, nPort, pstrUserName, pstrPassword, m_dwContext, dwFlags);
}

CHttpFile* CInternetSession::OpenURL(LPCWSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCWSTR pstrHeaders,
                                     DWORD dwHeadersLength) {
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // A bad URL throws ERROR_INTERNET_INVALID_URL rather than whatever GetLastError holds.
  if (!AfxParseURL(pstrURL, service, server, object, port)) AfxThrowInternetException(dwContext, ERROR_INTERNET_INVALID_URL);
  if (service == AFX_INET_SERVICE_HTTPS) dwFlags |= INTERNET_FLAG_SECURE;
  // The connection takes flags 0; the caller's flags, with the https bit, go on the request.
  CHttpConnection connection(this, server, port, nullptr, nullptr, dwContext, 0);
  CHttpFile* file = connection.OpenRequest(L"GET", object, nullptr, dwContext, nullptr, L"HTTP/1.1", dwFlags);
  // Closing a connection ends its requests: the file keeps it open for as long as it lives.
  file->m_bOwnsConnection = true;
  // Clearing the handle keeps this stack object's destructor from closing the connection the file
  // now owns.
  connection.m_hConnection = nullptr;
  // If sending throws, deleting the file closes both the request and the connection it owns.
  try {
    file->SendRequest(pstrHeaders, dwHeadersLength);
  } catch (...) {
    delete file;
    throw;
  }
  return file;
}

// ---- connections --------------------------------------------------------------------------------------

CInternetConnection::CInternetConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort,
                                         DWORD_PTR dwContext)
    : m_pSession(pSession), m_strServerName(pstrServer), m_nPort(nPort), m_dwContext(dwContext) {}

CInternetConnection::~CInternetConnection() { Close(); }

void CInternetConnection::Close() {
  if (m_hConnection != nullptr) ::InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

CHttpConnection::CHttpConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort,
                                 LPCWSTR pstrUserName, LPCWSTR pstrPassword, DWORD_PTR dwContext, DWORD dwFlags)
    : CInternetConnection(pSession, pstrServer, nPort, dwContext), m_dwFlags(dwFlags) {
  // A null or closed session is caught before InternetConnectW is called.
  if (pSession == nullptr || static_cast<HINTERNET>(*pSession) == nullptr) {
    AfxThrowInternetException(dwContext, ERROR_INVALID_HANDLE);
  }
  m_hConnection = ::InternetConnectW(*pSession, pstrServer, nPort, pstrUserName, pstrPassword,
                                     INTERNET_SERVICE_HTTP, dwFlags, dwContext);
  if (m_hConnection == nullptr) AfxThrowInternetException(dwContext);
}

CHttpConnection::~CHttpConnection() = default;

CHttpFile* CHttpConnection::OpenRequest(LPCWSTR pstrVerb, LPCWSTR pstrObjectName, LPCWSTR pstrReferer,
                                        DWORD_PTR dwContext, LPCWSTR* ppstrAcceptTypes, LPCWSTR pstrVersion,
                                        DWORD dwFlags) {
  // The connection's own flags are ORed into the flags of every request it opens.
  HINTERNET request = ::HttpOpenRequestW(m_hConnection, pstrVerb != nullptr ? pstrVerb : L"GET", pstrObjectName,
                                         pstrVersion, pstrReferer, ppstrAcceptTypes, dwFlags | m_dwFlags, dwContext);
  if (request == nullptr) AfxThrowInternetException(dwContext);
  // Options go onto the request before it is sent, so time-outs cover the send itself.
  m_pSession->ApplyOptions(request);
  // The file does not own this connection handle, so the connection must outlive the file.
  return new CHttpFile(request, m_hConnection, dwContext);
}

// ---- requests -----------------------------------------------------------------------------------------

CInternetFile::CInternetFile(HINTERNET hFile, HINTERNET hConnection, DWORD_PTR dwContext)
    : m_hFile(hFile), m_hConnection(hConnection), m_dwContext(dwContext) {}

CInternetFile::~CInternetFile() { Close(); }

void CInternetFile::Close() {
  // The request handle is closed before the connection it was opened on.
  if (m_hFile != nullptr) ::InternetCloseHandle(m_hFile);
  m_hFile = nullptr;
  if (m_bOwnsConnection && m_hConnection != nullptr) ::InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

UINT CInternetFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  // Not more than has arrived: a read for more than that would wait for the rest, so a slow
  // reply would be seen only once the whole buffer filled.
  DWORD available = 0;
  if (!::InternetQueryDataAvailable(m_hFile, &available, 0, 0)) AfxThrowInternetException(m_dwContext);
  // Nothing available is reported as 0, the same value that marks the end of the body.
  if (available == 0) return 0;
  DWORD read = 0;
  // With nCount 4096 and 1000 bytes available, at most 1000 are read.
  if (!::InternetReadFile(m_hFile, lpBuf, std::min<DWORD>(nCount, available), &read)) {
    AfxThrowInternetException(m_dwContext);
  }
  return read;
}

void CInternetFile::Write(const void* lpBuf, UINT nCount) {
  const BYTE* data = static_cast<const BYTE*>(lpBuf);
  // Partial writes loop until every byte is sent; a write of 0 bytes throws rather than loop
  // forever.
  while (nCount > 0) {
    DWORD written = 0;
    if (!::InternetWriteFile(m_hFile, data, nCount, &written) || written == 0) AfxThrowInternetException(m_dwContext);
    data += written;
    nCount -= written;
  }
}

BOOL CInternetFile::SetOption(DWORD dwOption, DWORD dwValue, DWORD) {
  // This acts on this request alone and is not recorded in the session.
  return ::InternetSetOptionW(m_hFile, dwOption, &dwValue, sizeof(dwValue));
}

BOOL CInternetFile::QueryOption(DWORD dwOption, DWORD& dwValue) const {
  DWORD size = sizeof(dwValue);
  return ::InternetQueryOptionW(m_hFile, dwOption, &dwValue, &size);
}

CHttpFile::CHttpFile(HINTERNET hFile, HINTERNET hConnection, DWORD_PTR dwContext)
    : CInternetFile(hFile, hConnection, dwContext) {}

CHttpFile::~CHttpFile() = default;

BOOL CHttpFile::AddRequestHeaders(LPCWSTR pstrHeaders, DWORD dwFlags, int dwHeadersLen) {
  if (pstrHeaders == nullptr) return FALSE;
  return ::HttpAddRequestHeadersW(m_hFile, pstrHeaders, static_cast<DWORD>(dwHeadersLen), dwFlags);
}

BOOL CHttpFile::SendRequest(LPCWSTR pstrHeaders, DWORD dwHeadersLen, LPVOID lpOptional, DWORD dwOptionalLen) {
  // Headers given with length 0 are passed as length -1, which tells WinINet to measure the
  // null-terminated string; null headers pass the length unchanged.
  if (!::HttpSendRequestW(m_hFile, pstrHeaders, pstrHeaders != nullptr && dwHeadersLen == 0 ? static_cast<DWORD>(-1)
                                                                                            : dwHeadersLen,
                          lpOptional, dwOptionalLen)) {
    AfxThrowInternetException(m_dwContext);
  }
  return TRUE;
}

BOOL CHttpFile::SendRequestEx(DWORD dwTotalLen, DWORD dwFlags, DWORD_PTR dwContext) {
  INTERNET_BUFFERSW buffers = {};
  buffers.dwStructSize = sizeof(buffers);
  buffers.dwBufferTotal = dwTotalLen;
  // Only the total body length is set; the body follows through Write, then EndRequest.
  if (!::HttpSendRequestExW(m_hFile, &buffers, nullptr, dwFlags, dwContext)) AfxThrowInternetException(m_dwContext);
  return TRUE;
}

BOOL CHttpFile::EndRequest(DWORD dwFlags, LPINTERNET_BUFFERSW lpBuffIn, DWORD_PTR dwContext) {
  // A failure is thrown with the file's context, not the dwContext argument.
  if (!::HttpEndRequestW(m_hFile, lpBuffIn, dwFlags, dwContext)) AfxThrowInternetException(m_dwContext);
  return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex) const {
  str.Empty();
  DWORD size = 0;
  ::HttpQueryInfoW(m_hFile, dwInfoLevel, nullptr, &size, lpdwIndex);
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return FALSE;
  // The size is in bytes: 20 bytes gives 10 characters plus one for the terminator.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  if (!::HttpQueryInfoW(m_hFile, dwInfoLevel, &buffer[0], &size, lpdwIndex)) return FALSE;
  // The copy stops at the first null character in the buffer.
  str = buffer.c_str();
  return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const {
  DWORD size = sizeof(dwStatusCode);
  dwStatusCode = 0;
  // HTTP_QUERY_FLAG_NUMBER returns the status as a DWORD, such as 200; on failure it stays 0.
  return ::HttpQueryInfoW(m_hFile, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatusCode, &size, nullptr);
}
