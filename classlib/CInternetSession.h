// The internet classes of the class library over WinINet: a session (CInternetSession) makes
// HTTP connections (CHttpConnection), which open requests (CHttpFile); OpenURL fetches a URL in
// one call. A failing WinINet call throws a CInternetException pointer, which the catcher frees
// with Delete(), as the class library's other exceptions are handled.
//
// Options set on the session (time-outs, retries) hold for every connection and request made from
// it: they are applied to each request handle as well, since not every WinINet applies a session's
// time-outs to the requests under it. Certificate checks are WinINet's and are never switched off
// here. Objects returned by the session and the connection are owned by the caller, who closes
// and deletes them; closing a session or connection does not close the objects made from it.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <utility>
#include <vector>

#include "classlib/CObject.h"
#include "classlib/CString.h"

class CException {
 public:
  virtual ~CException();
  // Frees an exception caught by pointer.
  void Delete() { delete this; }
};

class CInternetException : public CException {
 public:
  explicit CInternetException(DWORD dwError) : m_dwError(dwError) {}
  DWORD m_dwError;
  DWORD_PTR m_dwContext = 1;
};

// Throws a CInternetException with the error (GetLastError() when 0).
[[noreturn]] void AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

// Service types of AfxParseURL.
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_HTTPS 4107
#define AFX_INET_SERVICE_UNK 4096

// Splits an http or https URL into server, object (path and query, "/" when empty) and port (the
// scheme's default when none is given). FALSE for any other URL or one without a server.
BOOL AfxParseURL(LPCWSTR pstrURL, DWORD& dwServiceType, CString& strServer, CString& strObject, INTERNET_PORT& nPort);

class CHttpConnection;
class CHttpFile;

class CInternetSession : public CObject {
  DECLARE_DYNAMIC(CInternetSession)

 public:
  CInternetSession(LPCWSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                   DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCWSTR pstrProxyName = nullptr,
                   LPCWSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  ~CInternetSession() override;

  BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
  CHttpConnection* GetHttpConnection(LPCWSTR pstrServer, INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER,
                                     LPCWSTR pstrUserName = nullptr, LPCWSTR pstrPassword = nullptr);
  CHttpConnection* GetHttpConnection(LPCWSTR pstrServer, DWORD dwFlags, INTERNET_PORT nPort,
                                     LPCWSTR pstrUserName = nullptr, LPCWSTR pstrPassword = nullptr);
  // GET of an http or https URL with the flags given (INTERNET_FLAG_SECURE is added for https);
  // the answered request, whatever its status, or a throw when it cannot be sent.
  CHttpFile* OpenURL(LPCWSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = 0, LPCWSTR pstrHeaders = nullptr,
                     DWORD dwHeadersLength = 0);
  virtual void Close();

  operator HINTERNET() const { return m_hSession; }
  DWORD_PTR GetContext() const { return m_dwContext; }
  // Applies the session's options to a request handle made under it.
  void ApplyOptions(HINTERNET hRequest) const;

 private:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
  std::vector<std::pair<DWORD, DWORD>> m_options;
};

class CInternetConnection : public CObject {
  DECLARE_DYNAMIC(CInternetConnection)

 public:
  CInternetConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort, DWORD_PTR dwContext);
  ~CInternetConnection() override;

  virtual void Close();
  operator HINTERNET() const { return m_hConnection; }
  CInternetSession* GetSession() const { return m_pSession; }
  CString GetServerName() const { return m_strServerName; }

 protected:
  friend class CInternetSession;  // OpenURL hands its connection to the file it returns
  HINTERNET m_hConnection = nullptr;
  CInternetSession* m_pSession;
  CString m_strServerName;
  INTERNET_PORT m_nPort;
  DWORD_PTR m_dwContext;
};

class CHttpConnection : public CInternetConnection {
  DECLARE_DYNAMIC(CHttpConnection)

 public:
  // Throws when no connection handle can be made.
  CHttpConnection(CInternetSession* pSession, LPCWSTR pstrServer, INTERNET_PORT nPort, LPCWSTR pstrUserName,
                  LPCWSTR pstrPassword, DWORD_PTR dwContext, DWORD dwFlags);
  ~CHttpConnection() override;

  // A request for the object with the verb (GET when null); throws when it cannot be opened.
  CHttpFile* OpenRequest(LPCWSTR pstrVerb, LPCWSTR pstrObjectName, LPCWSTR pstrReferer = nullptr,
                         DWORD_PTR dwContext = 1, LPCWSTR* ppstrAcceptTypes = nullptr, LPCWSTR pstrVersion = nullptr,
                         DWORD dwFlags = INTERNET_FLAG_EXISTING_CONNECT);

 private:
  DWORD m_dwFlags;
};

// One request and its reply. Read and Write throw on failure; the Boolean members report it.
class CInternetFile : public CObject {
  DECLARE_DYNAMIC(CInternetFile)

 public:
  ~CInternetFile() override;

  // Bytes of the reply body, up to nCount; 0 at its end.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // Bytes of the request body (after SendRequestEx).
  virtual void Write(const void* lpBuf, UINT nCount);
  BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
  BOOL QueryOption(DWORD dwOption, DWORD& dwValue) const;
  virtual void Close();
  operator HINTERNET() const { return m_hFile; }

 protected:
  CInternetFile(HINTERNET hFile, HINTERNET hConnection, DWORD_PTR dwContext);

  friend class CInternetSession;
  HINTERNET m_hFile = nullptr;
  HINTERNET m_hConnection = nullptr;
  // The file closes its connection too (a file from OpenURL, whose connection nobody else holds).
  bool m_bOwnsConnection = false;
  DWORD_PTR m_dwContext;
};

class CHttpFile : public CInternetFile {
  DECLARE_DYNAMIC(CHttpFile)

 public:
  CHttpFile(HINTERNET hFile, HINTERNET hConnection, DWORD_PTR dwContext);
  ~CHttpFile() override;

  BOOL AddRequestHeaders(LPCWSTR pstrHeaders, DWORD dwFlags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int dwHeadersLen = -1);
  // Sends the request with an optional body; throws when it cannot be sent.
  BOOL SendRequest(LPCWSTR pstrHeaders = nullptr, DWORD dwHeadersLen = 0, LPVOID lpOptional = nullptr,
                   DWORD dwOptionalLen = 0);
  // Starts a request whose body of dwTotalLen bytes follows through Write; EndRequest finishes it.
  BOOL SendRequestEx(DWORD dwTotalLen, DWORD dwFlags = HSR_INITIATE, DWORD_PTR dwContext = 1);
  BOOL EndRequest(DWORD dwFlags = 0, LPINTERNET_BUFFERSW lpBuffIn = nullptr, DWORD_PTR dwContext = 1);
  BOOL QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex = nullptr) const;
  BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;
};
