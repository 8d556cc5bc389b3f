/*
 * Sends HTTPS requests: a GET or a small POST that returns a JSON body, a multipart upload of a
 * PDF file with progress and cancel, and a download to a temporary file that replaces the
 * destination only when complete. Each call opens its own session with connect, send and receive
 * timeouts from WebRequestTimeout and its own connection and request, and turns any internet
 * exception into a failure code. The progress callback, when given, is asked between steps whether
 * to stop. ReadJsonBody is the one path by which a reply body comes back. A device identifier from
 * NetBIOS, URL encoding and a JSON object parser complete the file.
 */
#include "services/HttpClient.h"

#include <windows.h>
#include <nb30.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/AfxGlobals.h"
#include "classlib/CInternetSession.h"
#include "classlib/CWinApp.h"
#include "services/TextConvert.h"
#include "services/WebSettings.h"

namespace {

// Size of each network read and file read or write: 64 KiB.
const DWORD kChunk = 65536;
// A JSON reply is read whole up to this size; anything longer is no answer of these services.
const size_t kMaxJsonReply = 1 << 20;
// Each delimiter line is "--" followed by this string, and the closing line adds "--" at the end.
const wchar_t kBoundary[] = L"--QndEdt_OCRPOST";

// Without a callback nothing is ever cancelled.
bool Cancelled(IQndEdt_ProgressCallback* progress) { return progress != nullptr && progress->IsCancelled() != 0; }

LPCWSTR AgentName() {
  CWinApp* app = AfxGetApp();
  // User-agent name: the application's name, or a fixed name when there is no application object
  // or name.
  return app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : L"Tolmark";
}

// The session of one exchange, with every wait bounded.
std::unique_ptr<CInternetSession> OpenSession(int connectRetries) {
  std::unique_ptr<CInternetSession> session(new CInternetSession(AgentName()));
  DWORD timeout = static_cast<DWORD>(WebRequestTimeout());
  session->SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, timeout);
  session->SetOption(INTERNET_OPTION_SEND_TIMEOUT, timeout);
  session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeout);
  // Only the upload asks for retries (3); the other calls keep the session default.
  if (connectRetries > 0) session->SetOption(INTERNET_OPTION_CONNECT_RETRIES, static_cast<DWORD>(connectRetries));
  return session;
}

// Every request is https (IsSecureWebAddress let it through).
DWORD RequestFlags() { return INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE; }

// A header value as one line of printable characters: a line break in a value would start a header
// of its own.
CString HeaderValue(const CString& value) {
  CString clean;
  for (int i = 0; i < value.GetLength(); ++i) {
    wchar_t c = value[i];
    // Drops every character below 0x20 and DEL, so "a\r\nb" becomes "ab".
    if (c >= 0x20 && c != 0x7F) clean += c;
  }
  return clean;
}

// The reply body when the reply says it is JSON; otherwise empty.
CStringA ReadJsonBody(CHttpFile* file) {
  CString type;
  file->QueryInfo(HTTP_QUERY_CONTENT_TYPE, type);
  type.MakeLower();
  // Lowercased substring test, so "Application/JSON; charset=utf-8" passes; any other type gives
  // an empty body.
  if (type.Find(L"application/json") < 0) return CStringA();
  std::string body;
  std::vector<char> buffer(kChunk);
  // The size is checked before each read, so short reads can take the body past 1 MiB by less than
  // one chunk.
  while (body.size() < kMaxJsonReply) {
    UINT n = file->Read(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) break;
    body.append(buffer.data(), n);
  }
  // Up to the first zero byte, as a text.
  size_t zero = body.find('\0');
  // Everything after the first zero byte is dropped.
  if (zero != std::string::npos) body.resize(zero);
  return CStringA(body);
}

// Owns a file handle and closes it on destruction or Reset; INVALID_HANDLE_VALUE means no handle.
class CFileHandle {
 public:
  explicit CFileHandle(HANDLE h) : m_h(h) {}
  ~CFileHandle() { Close(); }
  void Close() {
    if (m_h != INVALID_HANDLE_VALUE) ::CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
  }
  void Reset(HANDLE h) {
    Close();
    m_h = h;
  }
  bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_h; }

 private:
  HANDLE m_h;
};

// A new file beside the path, made exclusively, for the body to arrive in.
CString MakeTemporaryBeside(const CString& path, HANDLE* handle) {
  int slash = path.ReverseFind(L'\\');
  // The folder part with its trailing backslash; empty when the path has no backslash, which
  // HttpDownloadFile rules out beforehand.
  CString folder = path.Left(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    CString candidate;
    // Name: folder, "~dl", eight hex digits of the tick count plus a step per attempt, four hex
    // digits from the thread id, ".tmp".
    candidate.Format(L"%s~dl%08lx%04x.tmp", static_cast<LPCWSTR>(folder), ::GetTickCount() + attempt * 7919u,
                     static_cast<unsigned>(::GetCurrentThreadId() & 0xFFFF));
    // CREATE_NEW with no sharing fails when the name exists, so no existing file is reused or
    // overwritten.
    HANDLE h = ::CreateFileW(candidate, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      *handle = h;
      return candidate;
    }
    // Only a name clash leads to another attempt; any other error gives up at once and returns an
    // empty name.
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  *handle = INVALID_HANDLE_VALUE;
  return CString();
}

}  // namespace

// ---- GET with a JSON reply ------------------------------------------------------------------------------

int HttpGetJson(const CString& url, const CString& headers, CStringA& body, IQndEdt_ProgressCallback* progress) {
  // Results: -1 for an address that is not HTTPS or does not parse, -2 when no session or
  // connection, -3 when no request, 0 for cancel, a status other than 200 or an exception, 1 for
  // success (the body is empty when the reply is not JSON).
  body.Empty();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!IsSecureWebAddress(url) || !AfxParseURL(url, service, server, object, port)) return -1;
  std::unique_ptr<CInternetSession> session;
  std::unique_ptr<CHttpConnection> connection;
  try {
    session = OpenSession(0);
    connection.reset(session->GetHttpConnection(server, port));
  } catch (CInternetException* e) {
    e->Delete();
    return -2;
  }
  std::unique_ptr<CHttpFile> file;
  try {
    file.reset(connection->OpenRequest(L"GET", object, nullptr, 1, nullptr, L"HTTP/1.1", RequestFlags()));
  } catch (CInternetException* e) {
    e->Delete();
    return -3;
  }
  try {
    if (!headers.IsEmpty()) file->AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    // Cancel is checked only between steps; a send that is already blocking ends only through the
    // session timeouts.
    if (Cancelled(progress)) return 0;
    file->SendRequest();
    if (Cancelled(progress)) return 0;
    DWORD status = 0;
    file->QueryInfoStatusCode(status);
    if (Cancelled(progress)) return 0;
    if (status != HTTP_STATUS_OK) return 0;
    body = ReadJsonBody(file.get());
    return 1;
  } catch (CInternetException* e) {
    e->Delete();
    body.Empty();
    return 0;
  }
}

// ---- POST of a small body with a JSON reply ----------------------------------------------------------

int HttpPostJson(const CString& url, const CString& headers, const CStringA& body, CStringA& reply) {
  reply.Empty();
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  // Every failure, including a bad address, returns 0.
  if (!IsSecureWebAddress(url) || !AfxParseURL(url, service, server, object, port)) return 0;
  try {
    std::unique_ptr<CInternetSession> session = OpenSession(0);
    std::unique_ptr<CHttpConnection> connection(session->GetHttpConnection(server, port));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(L"POST", object, nullptr, 1, nullptr, L"HTTP/1.1", RequestFlags()));
    if (!headers.IsEmpty()) file->AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    // The announced length must equal the bytes written before EndRequest, which completes the
    // send.
    file->SendRequestEx(static_cast<DWORD>(body.GetLength()));
    if (body.GetLength() > 0) file->Write(body.GetString(), static_cast<UINT>(body.GetLength()));
    file->EndRequest();
    DWORD status = 0;
    file->QueryInfoStatusCode(status);
    if (status != HTTP_STATUS_OK) return 0;
    reply = ReadJsonBody(file.get());
    return 1;
  } catch (CInternetException* e) {
    e->Delete();
    reply.Empty();
    return 0;
  }
}

// ---- multipart upload -----------------------------------------------------------------------------------

int HttpUploadFile(const CString& url, const CString& path, const CWebFieldList& names, const CWebFieldList& values,
                   CStringA& body, IQndEdt_ProgressCallback* progress) {
  body.Empty();
  if (!IsSecureWebAddress(url) || Cancelled(progress)) return 0;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, service, server, object, port)) return 0;
  // With unequal counts the fields are left out of both the body and the headers; only the file
  // goes.
  bool withFields = names.GetSize() == values.GetSize();

  // The body's pieces.
  std::vector<CStringA> fieldParts;
  if (withFields) {
    for (int i = 0; i < names.GetSize(); ++i) {
      CString part;
      // Each part begins with CRLF and the delimiter, so the body opens with an empty preamble
      // line.
      part.Format(L"\r\n--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n%s", kBoundary,
                  static_cast<LPCWSTR>(names[i]), static_cast<LPCWSTR>(values[i]));
      fieldParts.push_back(WideToUtf8(part));
    }
  }
  int slash = path.ReverseFind(L'\\');
  // The name after the last backslash; "Unknow.pdf" when there is none after index 0.
  CString fileName = slash > 0 ? path.Mid(slash + 1) : CString(L"Unknow.pdf");
  CString head;
  head.Format(L"\r\n--%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\nContent-Type: %s\r\n\r\n",
              kBoundary, static_cast<LPCWSTR>(fileName), L"application/pdf");
  CStringA fileHead = WideToUtf8(head);
  CString tail;
  tail.Format(L"\r\n--%s--\r\n", kBoundary);
  CStringA closing = WideToUtf8(tail);

  CFileHandle source(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!source.IsOpen()) return 0;
  LARGE_INTEGER size = {};
  if (!::GetFileSizeEx(source.Get(), &size)) return 0;
  // The exact body length has to be known in advance for SendRequestEx: file size plus the file
  // head, the closing line and every field part.
  ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart) + fileHead.GetLength() + closing.GetLength();
  for (const CStringA& part : fieldParts) total += part.GetLength();
  // The length is passed as a DWORD, so bodies over 4 GiB are refused before anything is sent.
  if (total > 0xFFFFFFFFull) return 0;
  ULONGLONG fileLength = static_cast<ULONGLONG>(size.QuadPart);

  try {
    std::unique_ptr<CInternetSession> session = OpenSession(3);
    std::unique_ptr<CHttpConnection> connection(
        session->GetHttpConnection(server, INTERNET_FLAG_NO_CACHE_WRITE, port));
    std::unique_ptr<CHttpFile> file(
        connection->OpenRequest(L"POST", object, nullptr, 1, nullptr, L"HTTP/1.1", RequestFlags()));
    file->AddRequestHeaders(L"Accept: application/json, text/plain, */*", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    file->AddRequestHeaders(L"Cache-Control:\tno-cache", HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    if (withFields) {
      for (int i = 0; i < names.GetSize(); ++i) {
        // Each field is also sent as a request header, with control characters taken out of the
        // name and the value.
        file->AddRequestHeaders(HeaderValue(names[i]) + L": " + HeaderValue(values[i]), HTTP_ADDREQ_FLAG_ADD_IF_NEW);
      }
    }
    CString type;
    type.Format(L"Content-Type:multipart/form-data; boundary=%s", kBoundary);
    file->AddRequestHeaders(type, HTTP_ADDREQ_FLAG_ADD_IF_NEW);

    file->SendRequestEx(static_cast<DWORD>(total));
    for (const CStringA& part : fieldParts) {
      if (Cancelled(progress)) return 0;
      file->Write(part.GetString(), static_cast<UINT>(part.GetLength()));
    }
    if (Cancelled(progress)) return 0;
    file->Write(fileHead.GetString(), static_cast<UINT>(fileHead.GetLength()));
    std::vector<char> buffer(kChunk);
    ULONGLONG sent = 0;
    while (sent < fileLength) {
      if (Cancelled(progress)) return 0;
      DWORD want = static_cast<DWORD>(std::min<ULONGLONG>(kChunk, fileLength - sent)), got = 0;
      // A read error, or the file ending before its size, abandons the request partway and returns
      // 0.
      if (!::ReadFile(source.Get(), buffer.data(), want, &got, nullptr) || got == 0) return 0;
      file->Write(buffer.data(), got);
      sent += got;
      if (progress != nullptr) {
        // Example: for a 1 MiB file the first chunk gives 6.25; values of 1% or less are not
        // reported.
        float percent = static_cast<float>(sent) / static_cast<float>(fileLength) * 100.0f;
        if (percent > 1.0f) progress->SetPos(percent);
      }
    }
    if (Cancelled(progress)) return 0;
    file->Write(closing.GetString(), static_cast<UINT>(closing.GetLength()));
    file->EndRequest();
    DWORD status = 0;
    file->QueryInfoStatusCode(status);
    if (Cancelled(progress)) return 0;
    if (status != HTTP_STATUS_OK) return 0;
    body = ReadJsonBody(file.get());
    return 1;
  } catch (CInternetException* e) {
    e->Delete();
    body.Empty();
    return 0;
  }
}

// ---- download to a file ---------------------------------------------------------------------------------

int HttpDownloadFile(const CString& url, const CString& destination, const CString& headers,
                     IQndEdt_ProgressCallback* progress) {
  // The destination needs a backslash after index 0, so the temporary file has a folder to go in.
  if (destination.ReverseFind(L'\\') <= 0 || !IsSecureWebAddress(url)) return 0;
  DWORD service = 0;
  CString server, object;
  INTERNET_PORT port = 0;
  if (!AfxParseURL(url, service, server, object, port)) return 0;
  // The temporary file is made only once the reply's body starts: a request that stalls or is
  // cancelled before then leaves nothing behind, however long its worker still waits.
  CString temporary;
  CFileHandle output(INVALID_HANDLE_VALUE);
  bool complete = false;
  try {
    std::unique_ptr<CInternetSession> session = OpenSession(0);
    std::unique_ptr<CHttpConnection> connection(session->GetHttpConnection(server, port));
    if (!Cancelled(progress)) {
      std::unique_ptr<CHttpFile> file(
          connection->OpenRequest(L"GET", object, nullptr, 1, nullptr, L"HTTP/1.1", RequestFlags()));
      if (!headers.IsEmpty()) file->AddRequestHeaders(headers, HTTP_ADDREQ_FLAG_ADD_IF_NEW);
      DWORD status = 0;
      if (!Cancelled(progress)) {
        file->SendRequest();
        file->QueryInfoStatusCode(status);
      }
      HANDLE handle = INVALID_HANDLE_VALUE;
      // The temporary file exists only after a 200 reply that was not cancelled.
      if (status == HTTP_STATUS_OK && !Cancelled(progress)) temporary = MakeTemporaryBeside(destination, &handle);
      if (!temporary.IsEmpty()) {
        output.Reset(handle);
        CString lengthText;
        bool announced = file->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, lengthText) != FALSE;
        // Without a Content-Length the length is 0: no percentages, and completeness does not
        // compare sizes.
        ULONGLONG length = announced ? _wcstoui64(lengthText, nullptr, 10) : 0;
        ULONGLONG received = 0;
        std::vector<char> buffer(kChunk);
        bool cancelled = false, broken = false;
        for (;;) {
          if (Cancelled(progress)) {
            cancelled = true;
            break;
          }
          UINT n = file->Read(buffer.data(), kChunk);
          if (n == 0) break;
          DWORD written = 0;
          if (!::WriteFile(output.Get(), buffer.data(), n, &written, nullptr) || written != n) {
            broken = true;
            break;
          }
          received += n;
          if (progress != nullptr && length > 0) {
            double percent = static_cast<double>(received) / static_cast<double>(length) * 100.0;
            if (percent >= 1.0) progress->SetPos(static_cast<float>(percent));
          }
        }
        // A body that ends before its announced length is a broken transfer, not a file.
        complete = !cancelled && !broken && (!announced || received == length) && !Cancelled(progress);
        if (complete && progress != nullptr) progress->SetPos(100.0f);
      }
    }
  } catch (CInternetException* e) {
    e->Delete();
    complete = false;
  }
  // Closed before the move, because the exclusive handle would block the rename.
  output.Close();
  if (temporary.IsEmpty()) return 0;
  // Replaces any existing destination; when the move fails, the temporary file is deleted and the
  // call returns 0.
  if (complete && ::MoveFileExW(temporary, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return 1;
  ::DeleteFileW(temporary);
  return 0;
}

// ---- device identifier ----------------------------------------------------------------------------------

CString GetMacAddress() {
  LANA_ENUM adapters = {};
  NCB ncb = {};
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&adapters);
  ncb.ncb_length = sizeof(adapters);
  if (::Netbios(&ncb) != NRC_GOODRET) return CString();
  int highest = -1;
  // The highest LANA number enumerated sets the range; every number from 0 to it is then tried,
  // including numbers not in the list.
  for (int i = 0; i < adapters.length && i < MAX_LANA; ++i) highest = std::max(highest, static_cast<int>(adapters.lana[i]));
  for (int lana = 0; lana <= highest; ++lana) {
    NCB reset = {};
    // Each adapter is reset before its status is asked for.
    reset.ncb_command = NCBRESET;
    reset.ncb_lana_num = static_cast<UCHAR>(lana);
    ::Netbios(&reset);
    struct {
      ADAPTER_STATUS status;
      NAME_BUFFER names[30];
    } answer = {};
    NCB query = {};
    query.ncb_command = NCBASTAT;
    query.ncb_lana_num = static_cast<UCHAR>(lana);
    // A call name of "*" padded to the full NCBNAMSZ length asks for the status of the local
    // adapter itself.
    memcpy(query.ncb_callname, "*               ", NCBNAMSZ);
    query.ncb_buffer = reinterpret_cast<PUCHAR>(&answer);
    query.ncb_length = sizeof(answer);
    if (::Netbios(&query) != NRC_GOODRET) continue;
    const UCHAR* a = answer.status.adapter_address;
    CString mac;
    // The first adapter that answers gives six bytes as uppercase hex joined by dashes; an empty
    // string when none answers.
    mac.Format(L"%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
    return mac;
  }
  return CString();
}

// ---- small conversions ----------------------------------------------------------------------------------

CString UrlEncode(const CString& text) {
  // Works on the UTF-8 bytes and keeps only letters, digits and "-_.~". Example: "a b" gives
  // "a%20b" and "é" gives "%C3%A9".
  CStringA bytes = WideToUtf8(text);
  CString encoded;
  for (int i = 0; i < bytes.GetLength(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      encoded += static_cast<wchar_t>(c);
    } else {
      encoded.AppendFormat(L"%%%02X", c);
    }
  }
  return encoded;
}

bool ParseJsonReply(const CStringA& body, Json::Value& value) {
  if (body.IsEmpty()) return false;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  const char* begin = body.GetString();
  if (!reader->parse(begin, begin + body.GetLength(), &value, &errors)) return false;
  // Valid JSON that is not an object, such as an array or a number, still returns false.
  return value.isObject();
}
