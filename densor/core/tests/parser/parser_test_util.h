// Shared by the parser tests: the codec set-up, opening files and memory buffers, and the canonical
// text of an object that make-fixtures.py writes from qpdf's reading of the same file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fdrm/crypto/fx_crypt.h"
#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/cpdf_parser.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/cpdf_syntax_parser.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcodec/fx_codec.h"
#include "test_paths.h"

namespace parser_test {

// The codec registry and module manager, as the library's set-up makes them (once per program).
inline void SetUpCodecs() {
  // The static flag returns at once on later calls, so set-up runs once per program however many
  // tests call it. The checks below also keep any manager or registry that already exists rather
  // than replacing it.
  static bool done = false;
  if (done)
    return;
  done = true;
  if (!CPDF_ModuleManager::Get())
    CPDF_ModuleManager::Create();
  if (!CPDF_ModuleManager::Get()->GetCodecRegistry())
    CPDF_ModuleManager::Get()->SetCodecRegistry(CFX_CodecRegistry::Create());
}

// Exactly GetLength bytes are copied, so embedded zero bytes survive the conversion.
inline std::string Std(const CFX_ByteString& s) { return std::string(s.c_str(), s.GetLength()); }
// A view with a null pointer reads as the empty literal, so an empty view gives "".
inline std::string Std(const CFX_ByteStringView& s) {
  return std::string(s.c_ptr() ? s.c_ptr() : "", s.GetLength());
}

// Two lowercase digits per byte, high nibble first: byte 0xA5 gives "a5", three bytes give six
// characters, and size 0 gives "".
inline std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; i++) {
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// The 16-byte digest always comes out as 32 hex characters.
inline std::string Md5(const void* data, size_t size) {
  uint8_t digest[16];
  FX_MD5Digest(data, static_cast<uint32_t>(size), digest);
  return Hex(digest, 16);
}

// A memory file over a copy of the bytes (the parser releases it when it owns it).
inline IFX_FileRead* MemoryFile(const std::string& bytes) {
  // At least one byte is allocated, so an empty input still gets a buffer. The stream is built
  // over this copy, so the caller's string may go away while it is read.
  FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_Alloc(bytes.size() ? bytes.size() : 1));
  if (!bytes.empty())
    memcpy(copy, bytes.data(), bytes.size());
  return FX_CreateMemoryStreamOverBuffer(copy, bytes.size(), TRUE);
}

// A syntax parser over text held in memory (position 0 is the first byte).
class TextSyntax {
 public:
  // m_pFile is declared before m_Syntax, so it exists before Attach uses it. Warnings are hooked
  // up before attaching, so whatever parsing reports lands in m_Warnings.
  explicit TextSyntax(const std::string& text) : m_pFile(MemoryFile(text)) {
    m_Syntax.SetWarnings(&m_Warnings);
    m_Syntax.Attach(m_pFile, 0);
  }
  // Detach comes first, so the parser no longer refers to the file when the file is released.
  ~TextSyntax() {
    m_Syntax.Detach();
    m_pFile->Release();
  }
  CPDF_SyntaxParser* operator->() { return &m_Syntax; }
  CPDF_SyntaxParser& get() { return m_Syntax; }
  CPDF_ParseWarnings& warnings() { return m_Warnings; }

 private:
  IFX_FileRead* m_pFile;
  CPDF_SyntaxParser m_Syntax;
  CPDF_ParseWarnings m_Warnings;
};

// Owns a direct object for the length of a test.
struct Owned {
  // May be null, in which case the destructor does nothing. Copying is deleted, so the object is
  // released exactly once.
  CPDF_Object* p;
  explicit Owned(CPDF_Object* obj) : p(obj) {}
  ~Owned() {
    if (p)
      p->Release();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  CPDF_Object* operator->() const { return p; }
  CPDF_Object* get() const { return p; }
};

// Bytes outside 0x21..0x7E and the delimiters in kSpecial become "#" plus two lowercase hex
// digits. For example, the name "A B" gives "/A#20B".
inline std::string NameCanon(const CFX_ByteString& name) {
  std::string out = "/";
  static const char kSpecial[] = "#%()/<>[]{}";
  for (FX_STRSIZE i = 0; i < name.GetLength(); i++) {
    unsigned char c = name[i];
    if (c >= 0x21 && c <= 0x7E && !strchr(kSpecial, c)) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      snprintf(buf, sizeof(buf), "#%02x", c);
      out += buf;
    }
  }
  return out;
}

// The canonical text of make-fixtures.py. For streams, dec is only computed when bDecode.
inline std::string Canon(const CPDF_Object* pObj, bool bDecode = true, bool bDropLength = false) {
  // A missing object and a null object both render as "null".
  if (!pObj)
    return "null";
  switch (pObj->GetType()) {
    case PDFOBJ_NULL:
      return "null";
    case PDFOBJ_BOOLEAN:
      return pObj->GetInteger() ? "true" : "false";
    case PDFOBJ_NUMBER: {
      const CPDF_Number* pNum = reinterpret_cast<const CPDF_Number*>(pObj);
      char buf[64];
      // Integers print plainly and reals with two decimals, so 1.5 gives "1.50".
      if (pNum->IsInteger())
        snprintf(buf, sizeof(buf), "%d", pNum->GetInteger());
      else
        snprintf(buf, sizeof(buf), "%.2f", static_cast<double>(pNum->GetNumber()));
      return buf;
    }
    case PDFOBJ_STRING: {
      const CFX_ByteString& s = reinterpret_cast<const CPDF_String*>(pObj)->GetString();
      // Strings show their raw bytes in hex inside parentheses: "ab" gives "(6162)".
      return "(" + Hex(s.raw_str(), s.GetLength()) + ")";
    }
    case PDFOBJ_NAME:
      return NameCanon(reinterpret_cast<const CPDF_Name*>(pObj)->GetString());
    case PDFOBJ_ARRAY: {
      const CPDF_Array* pArray = reinterpret_cast<const CPDF_Array*>(pObj);
      std::string out = "[";
      for (int i = 0; i < pArray->GetCount(); i++) {
        if (i)
          out += " ";
        // Elements recurse with the default flags, so nested streams are decoded and keep Length
        // whatever this call was given.
        out += Canon(pArray->GetElement(i));
      }
      return out + "]";
    }
    case PDFOBJ_DICTIONARY: {
      const CPDF_Dictionary* pDict = reinterpret_cast<const CPDF_Dictionary*>(pObj);
      std::vector<std::pair<std::string, std::string>> items;
      FX_POSITION pos = pDict->GetStartPos();
      while (pos) {
        CFX_ByteString key;
        CPDF_Object* pValue = pDict->GetNextElement(pos, key);
        // Missing or null values are skipped, so a key mapped to null reads the same as an absent
        // key. Length is dropped only when asked, which the stream case does.
        if (!pValue || pValue->IsNull() || (bDropLength && key == "Length"))
          continue;
        items.emplace_back(Std(key), Canon(pValue));
      }
      // Sorting by key, then by value, makes the text independent of the dictionary's iteration
      // order.
      std::sort(items.begin(), items.end());
      std::string out = "<<";
      for (size_t i = 0; i < items.size(); i++) {
        if (i)
          out += " ";
        // Keys are sorted in raw byte order and only escaped here, after sorting.
        out += NameCanon(CFX_ByteString(items[i].first.c_str(), static_cast<FX_STRSIZE>(items[i].first.size()))) +
               " " + items[i].second;
      }
      return out + ">>";
    }
    case PDFOBJ_REFERENCE:
      // Only the object number is shown; the generation is left out.
      return std::to_string(reinterpret_cast<const CPDF_Reference*>(pObj)->GetRefObjNum()) + " R";
    case PDFOBJ_STREAM: {
      const CPDF_Stream* pStream = reinterpret_cast<const CPDF_Stream*>(pObj);
      // The dictionary omits Length, and raw= hashes the data loaded with the raw flag set.
      std::string out = "stream " + Canon(pStream->GetDict(), true, true);
      CPDF_StreamAccessor raw;
      raw.LoadAllData(pStream, TRUE);
      out += " raw=" + Md5(raw.GetData(), raw.GetSize());
      if (bDecode) {
        CPDF_StreamAccessor dec;
        // If loading fails or an image decoder is reported, the text says "(not decoded)" instead
        // of a hash.
        if (dec.LoadAllData(pStream, FALSE) && dec.GetImageDecoder().IsEmpty())
          out += " dec=" + Md5(dec.GetData(), dec.GetSize());
        else
          out += " dec=(not decoded)";
      } else {
        // "-" marks that decoding was not requested, which is distinct from a failed decode.
        out += " dec=-";
      }
      return out;
    }
  }
  // Reached only for a type value that none of the cases name.
  return "?";
}

}  // namespace parser_test
