// The Windows side of the local web server (server.py beside this file): its address, its
// certificate authority added to the trusted roots of the Wine prefix, and the control requests
// that set up a protocol's answers and read back what the server received and found wrong.
// Tests that include this link jsoncpp (the editor's library does).
#pragma once
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>

#include <json/json.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "test_paths.h"

namespace webtest {

// The server's base address ("https://localhost:<port>"), empty when the test runs without it.
inline std::wstring Base() {
  const char* base = std::getenv("TOLMARK_WEB_BASE");
  std::string s = base ? base : "";
  return std::wstring(s.begin(), s.end());
}

// The same server under a certificate no trusted authority signed: a client must refuse it.
inline std::wstring UntrustedBase() {
  const char* base = std::getenv("TOLMARK_WEB_UNTRUSTED_BASE");
  std::string s = base ? base : "";
  return std::wstring(s.begin(), s.end());
}

// Adds the server's certificate authority to the machine's trusted roots (the registry of the
// Wine prefix keeps it), so that certificate checks stay on and pass. Crypt32 is loaded here, so
// that the tests need not link it.
inline bool InstallTestAuthority() {
  const char* ca = std::getenv("TOLMARK_WEB_CA");
  if (!ca) return false;
  std::string der = tolmark::test::ReadFile(tolmark::test::HostPath(ca));
  if (der.empty()) return false;
  HMODULE crypt = LoadLibraryW(L"crypt32.dll");
  if (!crypt) return false;
  using OpenStore = HCERTSTORE(WINAPI*)(LPCSTR, DWORD, HCRYPTPROV_LEGACY, DWORD, const void*);
  using AddCert = BOOL(WINAPI*)(HCERTSTORE, DWORD, const BYTE*, DWORD, DWORD, PCCERT_CONTEXT*);
  using CloseStore = BOOL(WINAPI*)(HCERTSTORE, DWORD);
  auto open = reinterpret_cast<OpenStore>(reinterpret_cast<void*>(GetProcAddress(crypt, "CertOpenStore")));
  auto add = reinterpret_cast<AddCert>(reinterpret_cast<void*>(GetProcAddress(crypt, "CertAddEncodedCertificateToStore")));
  auto close = reinterpret_cast<CloseStore>(reinterpret_cast<void*>(GetProcAddress(crypt, "CertCloseStore")));
  bool added = false;
  if (open && add && close) {
    HCERTSTORE root = open(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (root) {
      added = add(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
      close(root, 0);
    }
  }
  FreeLibrary(crypt);
  return added;
}

// One control request; the reply body, or "" when it failed.
inline std::string Control(const wchar_t* verb, const wchar_t* path, const std::string& body = "") {
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof(parts);
  wchar_t host[256] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  std::wstring base = Base();
  if (base.empty() || !InternetCrackUrlW(base.c_str(), 0, 0, &parts)) return "";
  std::string reply;
  HINTERNET net = InternetOpenW(L"tolmark-test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET con = net ? InternetConnectW(net, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0) : nullptr;
  HINTERNET req = con ? HttpOpenRequestW(con, verb, path, L"HTTP/1.1", nullptr, nullptr,
                                         INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                      : nullptr;
  const wchar_t* type = L"Content-Type: application/json\r\n";
  if (req && HttpSendRequestW(req, type, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                              static_cast<DWORD>(body.size()))) {
    char buffer[8192];
    DWORD n = 0;
    while (InternetReadFile(req, buffer, sizeof(buffer), &n) && n > 0) reply.append(buffer, n);
  }
  if (req) InternetCloseHandle(req);
  if (con) InternetCloseHandle(con);
  if (net) InternetCloseHandle(net);
  return reply;
}

inline std::string Write(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

inline Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  return value;
}

// Sets up protocols: {"conversion": {...}, "update": {...}}. True when the server took it.
inline bool Configure(const Json::Value& config) {
  return Parse(Control(L"POST", L"/_test/configure", Write(config)))["ok"].asBool();
}

// Forgets every set-up, request and fault.
inline bool Reset() { return Parse(Control(L"POST", L"/_test/reset", "{}"))["ok"].asBool(); }

// {"requests": [...], "faults": [...]}: what the server received since the last reset, and every
// rule of its protocols that a request broke.
inline Json::Value Report() { return Parse(Control(L"GET", L"/_test/report")); }

// The report's faults as lines, empty when there are none.
inline std::string Faults(const Json::Value& report) {
  std::string out;
  for (const Json::Value& f : report["faults"]) out += f.asString() + "\n";
  return out;
}

// The requests of the report that took that step ("upload", "poll", "download", "manifest", ...).
inline Json::Value Requests(const Json::Value& report, const std::string& step) {
  Json::Value out(Json::arrayValue);
  for (const Json::Value& r : report["requests"]) {
    if (r["step"].asString() == step) out.append(r);
  }
  return out;
}

// A file's bytes as base64, for the answers the server gives.
inline std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace webtest
