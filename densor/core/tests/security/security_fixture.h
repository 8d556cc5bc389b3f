// The qpdf-made cases of make-fixtures.py, read back for the tests: passwords, the encryption
// dictionary and ID, and per object the bytes as stored and as qpdf decrypts them.
#pragma once

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "test_paths.h"

namespace security_test {

// Turns each pair of hex digits into one byte, so "0aff" gives the bytes 0x0a and 0xff; a trailing
// odd digit is dropped because the loop needs two characters left.
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Copies the bytes with an explicit length, so zero bytes (such as the author string
// "\x00\xff\x10") survive where a conversion through c_str would stop at the first zero.
inline CFX_ByteString Bytes(const std::string& s) {
  return CFX_ByteString(reinterpret_cast<FX_LPCBYTE>(s.data()), static_cast<FX_STRSIZE>(s.size()));
}

// Takes the length from GetLength rather than the terminator, so decrypted strings holding zero
// bytes compare whole.
inline std::string Std(const CFX_ByteString& s) { return std::string(s.c_str(), s.GetLength()); }

// Owns a direct object for the length of a test.
template <typename T>
struct Owned {
  T* p;
  explicit Owned(T* obj) : p(obj) {}
  // Releases the object once at scope end; copying is deleted so two holders can never release the
  // same object.
  ~Owned() {
    if (p)
      p->Release();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return p; }
  T* get() const { return p; }
};

// Both identifier entries hold the same bytes. The caller owns the returned array and the tests
// wrap it in Owned.
inline CPDF_Array* MakeIDArray(const std::string& id0) {
  CPDF_Array* ids = new CPDF_Array;
  ids->Add(new CPDF_String(Bytes(id0), TRUE));
  ids->Add(new CPDF_String(Bytes(id0), TRUE));
  return ids;
}

// Settings of an encryption dictionary built by the tests.
struct Config {
  const char* label;
  // Written unchanged as the dictionary's "V" and "R" entries by MakeDict.
  int V, R;
  int length;        // "Length" of the dictionary, 0 for none
  const char* cfm;   // crypt filter method for V >= 4
  int cf_length;     // crypt filter "Length", 0 for none
  bool encrypt_metadata;
};

// Tests pick entries by position (2 for RC4 128 R3, 4 for AES 128, 7 for AES 256 R6, and the first
// six for revisions 2 to 4), so reordering or inserting entries changes what those tests check.
inline const Config kConfigs[] = {
    {"RC4 40 (V1 R2)", 1, 2, 0, nullptr, 0, true},
    {"RC4 40 (V2 R3)", 2, 3, 40, nullptr, 0, true},
    {"RC4 128 (V2 R3)", 2, 3, 128, nullptr, 0, true},
    {"RC4 128 (V4 R4)", 4, 4, 128, "V2", 16, true},
    {"AES 128 (V4 R4)", 4, 4, 128, "AESV2", 16, true},
    {"AES 128, clear metadata", 4, 4, 128, "AESV2", 16, false},
    {"AES 256 (V5 R5)", 5, 5, 256, "AESV3", 32, true},
    {"AES 256 (V5 R6)", 5, 6, 256, "AESV3", 32, true},
    {"AES 256, clear metadata", 5, 6, 256, "AESV3", 32, false},
};

// stmf/strf: the crypt filter names for strings and streams (null: no entries).
inline CPDF_Dictionary* MakeDict(const Config& c, const char* stmf = "StdCF", const char* strf = "StdCF") {
  // The caller owns the returned dictionary.
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "Standard");
  dict->SetAtInteger("V", c.V);
  dict->SetAtInteger("R", c.R);
  // Every dictionary gets the same permission word; the qpdf test looks for "P = -3904" in qpdf's
  // report.
  dict->SetAtInteger("P", -3904);
  // A zero length writes no entry, as in the first config, so the handler must fall back to its
  // default.
  if (c.length)
    dict->SetAtInteger("Length", c.length);
  if (c.cfm) {
    // The filter is always stored under "StdCF", so a stmf naming anything else points at a
    // missing filter.
    CPDF_Dictionary* filter = new CPDF_Dictionary;
    filter->SetAtName("CFM", c.cfm);
    if (c.cf_length)
      filter->SetAtInteger("Length", c.cf_length);
    CPDF_Dictionary* cf = new CPDF_Dictionary;
    cf->SetAt("StdCF", filter);
    dict->SetAt("CF", cf);
  }
  // StmF and StrF are written only when a crypt filter exists and stmf is non-null; passing a null
  // stmf leaves V4 and V5 dictionaries with no filter names.
  if (c.cfm && stmf) {
    dict->SetAtName("StmF", stmf);
    dict->SetAtName("StrF", strf);
  }
  // The entry appears only when false; when it is absent, metadata counts as encrypted.
  if (!c.encrypt_metadata)
    dict->SetAtBoolean("EncryptMetadata", FALSE);
  return dict;
}

// Copies keylen bytes of the key out, for example 5 for RC4 40, so keys from two handlers can be
// compared.
inline std::string FileKey(CPDF_SecurityHandler& handler) {
  int cipher, keylen;
  FX_LPCBYTE key;
  handler.GetCipher(cipher, key, keylen);
  return std::string(reinterpret_cast<const char*>(key), keylen);
}

// Entries for a user and an owner password.
inline void CreateWithOwner(CPDF_StandardSecurityHandler& writer, CPDF_Dictionary* dict, CPDF_Array* ids,
                     const std::string& user, const std::string& owner) {
  // Passwords go in as raw bytes with their sizes; an empty password passes size 0.
  writer.OnCreate(dict, ids, reinterpret_cast<FX_LPCBYTE>(user.data()), static_cast<FX_DWORD>(user.size()),
                  reinterpret_cast<FX_LPCBYTE>(owner.data()), static_cast<FX_DWORD>(owner.size()), TRUE, 0);
}

// The writer's form: the one password the document was opened with.
inline void CreateForWriter(CPDF_StandardSecurityHandler& writer, CPDF_Dictionary* dict, CPDF_Array* ids,
                     const std::string& password) {
  writer.OnCreate(dict, ids, reinterpret_cast<FX_LPCBYTE>(password.data()),
                  static_cast<FX_DWORD>(password.size()), 0);
}

struct Item {
  bool stream;
  std::string data;
};

struct QpdfCase {
  std::string name;
  std::string user, owner;
  CPDF_Dictionary* encrypt = nullptr;  // owned
  CPDF_Array* ids = nullptr;           // owned
  // Keyed by object number and generation; raw holds the bytes as stored, plain holds them as qpdf
  // decrypts them, and one object can hold several strings and a stream.
  std::map<std::pair<int, int>, std::vector<Item>> raw, plain;

  QpdfCase() = default;
  QpdfCase(const QpdfCase&) = delete;
  QpdfCase& operator=(const QpdfCase&) = delete;
  ~QpdfCase() {
    if (encrypt)
      encrypt->Release();
    if (ids)
      ids->Release();
  }

  // Loads <name>.txt from the generated fixtures; false when it is missing.
  bool Load(const std::string& case_name) {
    name = case_name;
    std::string text = tolmark::test::ReadFile(tolmark::test::DataPath("densor_security", name + ".txt"));
    // An empty read is treated as a missing fixture and leaves encrypt null.
    if (text.empty())
      return false;
    // Created before parsing so that SetPath has a root to fill.
    encrypt = new CPDF_Dictionary;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream in(line);
      std::string kind;
      in >> kind;
      // Any word other than "user" sets the owner password.
      if (kind == "password") {
        std::string who, hex;
        in >> who >> hex;
        (who == "user" ? user : owner) = FromHex(hex);
      } else if (kind == "encrypt") {
        std::string path, type, value;
        in >> path >> type >> value;
        SetPath(path, type, value);
      } else if (kind == "id0") {
        std::string hex;
        in >> hex;
        ids = MakeIDArray(FromHex(hex));
      } else if (kind == "raw" || kind == "plain") {
        int num, gen;
        std::string what, hex;
        in >> num >> gen >> what >> hex;
        (kind == "raw" ? raw : plain)[{num, gen}].push_back({what == "stream", FromHex(hex)});
      }
    }
    return true;
  }

 private:
  // "/CF/StdCF/CFM" name "AESV2": nested dictionaries along the path.
  void SetPath(const std::string& path, const std::string& type, const std::string& value) {
    std::vector<std::string> keys;
    // "/CF/StdCF/CFM" loses its leading slash and splits into CF, StdCF and CFM; every key but the
    // last names a dictionary, made if missing, and the last key gets the value.
    std::stringstream parts(path.substr(1));
    for (std::string key; std::getline(parts, key, '/');)
      keys.push_back(key);
    CPDF_Dictionary* dict = encrypt;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      CPDF_Dictionary* sub = dict->GetDict(keys[i].c_str());
      if (!sub) {
        sub = new CPDF_Dictionary;
        dict->SetAt(keys[i].c_str(), sub);
      }
      dict = sub;
    }
    const char* key = keys.back().c_str();
    // A type other than int, name or bool is taken as a hex string.
    if (type == "int")
      dict->SetAtInteger(key, std::stoi(value));
    else if (type == "name")
      dict->SetAtName(key, value.c_str());
    else if (type == "bool")
      dict->SetAtBoolean(key, value == "true");
    else
      dict->SetAt(key, new CPDF_String(Bytes(FromHex(value)), TRUE));
  }
};

inline std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::istringstream in(tolmark::test::ReadFile(tolmark::test::DataPath("densor_security", "cases.txt")));
  // Blank lines, such as a trailing newline, are skipped.
  for (std::string name; std::getline(in, name);) {
    if (!name.empty())
      names.push_back(name);
  }
  return names;
}

// Decrypts a stream's data progressively in chunks of the given size.
inline std::string DecryptInChunks(CPDF_CryptoHandler& crypto, int num, int gen, const std::string& data,
                                   size_t chunk) {
  CFX_BinaryBuffer out;
  FX_LPVOID context = crypto.BeginDecrypt(num, gen);
  // With 37 bytes in chunks of 16 the handler gets 16, 16 and 5 bytes; empty data makes no chunk
  // calls, only BeginDecrypt and EndDecrypt.
  for (size_t pos = 0; pos < data.size(); pos += chunk) {
    size_t n = std::min(chunk, data.size() - pos);
    crypto.DecryptChunk(context, reinterpret_cast<FX_LPCBYTE>(data.data()) + pos, static_cast<FX_DWORD>(n), out);
  }
  // Called once after all pieces, so whatever EndDecrypt adds to out appears at the end.
  crypto.EndDecrypt(context, out);
  return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

inline std::string DecryptString(CPDF_CryptoHandler& crypto, int num, int gen, const std::string& data) {
  // Decrypts a copy in place, leaving the caller's bytes untouched.
  CFX_ByteString s = Bytes(data);
  crypto.DecryptString(num, gen, s);
  return Std(s);
}

// A handler's encryption of a buffer with EncryptBuffer.
inline std::string Encrypt(CPDF_CryptoHandler& crypto, int num, int gen, const std::string& plain) {
  auto src = reinterpret_cast<FX_LPCBYTE>(plain.data());
  // Asks for the output size first, so the buffer is sized before EncryptBuffer writes into it.
  FX_DWORD size = crypto.EncryptedSize(num, gen, src, static_cast<FX_DWORD>(plain.size()));
  std::string out(size, '\0');
  crypto.EncryptBuffer(num, gen, src, static_cast<FX_DWORD>(plain.size()),
                       reinterpret_cast<FX_LPBYTE>(&out[0]), size);
  out.resize(size);
  return out;
}

}  // namespace security_test
