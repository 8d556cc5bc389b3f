// A small reader of PDF object syntax, written for the tests from the PDF standard's grammar so
// that serialised objects can be read back without the library's own parser.
#pragma once

#include <cstdlib>
#include <string>

#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"

namespace objects_test {

// Keeps a reference to the text, so the string must outlive the reader; every read advances one
// shared position.
class SyntaxReader {
 public:
  SyntaxReader(const std::string& text, CPDF_IndirectObjectTable* table) : m_Text(text), m_pTable(table) {}

  // The next object, or null on a syntax error.
  CPDF_Object* Read() {
    SkipSpace();
    if (m_Pos >= m_Text.size())
      return nullptr;
    char c = m_Text[m_Pos];
    if (c == '[')
      return ReadArray();
    // "<<" has to be tested before '<', because both a dictionary and a hex string begin with '<'.
    if (c == '<' && Peek(1) == '<')
      return ReadDictOrStream();
    if (c == '<')
      return ReadHex();
    if (c == '(')
      return ReadLiteral();
    if (c == '/') {
      m_Pos++;
      // The name runs up to the next whitespace or delimiter before its #-escapes are decoded, so
      // "/" followed directly by a delimiter gives an empty name.
      return new CPDF_Name(PDF_NameDecode(CFX_ByteString(Word().c_str())));
    }
    std::string word = Word();
    if (word == "true" || word == "false")
      return new CPDF_Boolean(word == "true");
    if (word == "null")
      return new CPDF_Null;
    // An empty word means the position is at a delimiter that starts no object, such as ']' or
    // ')'.
    if (word.empty())
      return nullptr;
    // "n 0 R" is a reference.
    size_t save = m_Pos;
    // A word containing '.' cannot be an object number, so the reference check is skipped.
    if (word.find('.') == std::string::npos) {
      std::string gen = Word();
      std::string r = Word();
      if (gen == "0" && r == "R")
        return new CPDF_Reference(m_pTable, static_cast<FX_DWORD>(std::strtoul(word.c_str(), nullptr, 10)));
    }
    m_Pos = save;
    return CPDF_Number::Create(CFX_ByteStringView(word.c_str()));
  }

  bool AtEnd() {
    SkipSpace();
    return m_Pos >= m_Text.size();
  }

 private:
  char Peek(size_t ahead) const { return m_Pos + ahead < m_Text.size() ? m_Text[m_Pos + ahead] : 0; }

  // Both tests look up the class letter of a byte in PDF_CharClass.
  static bool IsSpace(unsigned char c) { return PDF_CharClass[c] == 'W'; }
  static bool IsDelimiter(unsigned char c) { return PDF_CharClass[c] == 'D'; }

  void SkipSpace() {
    while (m_Pos < m_Text.size() && IsSpace(static_cast<unsigned char>(m_Text[m_Pos])))
      m_Pos++;
  }

  std::string Word() {
    SkipSpace();
    size_t start = m_Pos;
    while (m_Pos < m_Text.size() && !IsSpace(static_cast<unsigned char>(m_Text[m_Pos])) &&
           !IsDelimiter(static_cast<unsigned char>(m_Text[m_Pos]))) {
      m_Pos++;
    }
    return m_Text.substr(start, m_Pos - start);
  }

  CPDF_Object* ReadArray() {
    m_Pos++;
    CPDF_Array* array = new CPDF_Array;
    while (true) {
      SkipSpace();
      if (m_Pos >= m_Text.size()) {
        // On a syntax error the partly built array is destroyed together with the elements already
        // added.
        array->Destroy();
        return nullptr;
      }
      if (m_Text[m_Pos] == ']') {
        m_Pos++;
        return array;
      }
      CPDF_Object* element = Read();
      if (!element) {
        array->Destroy();
        return nullptr;
      }
      array->Add(element);
    }
  }

  CPDF_Object* ReadDictOrStream() {
    m_Pos += 2;
    CPDF_Dictionary* dict = new CPDF_Dictionary;
    while (true) {
      SkipSpace();
      if (m_Pos + 1 < m_Text.size() && m_Text[m_Pos] == '>' && m_Text[m_Pos + 1] == '>') {
        m_Pos += 2;
        break;
      }
      if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '/') {
        dict->Destroy();
        return nullptr;
      }
      m_Pos++;
      CFX_ByteString key = PDF_NameDecode(CFX_ByteString(Word().c_str()));
      CPDF_Object* value = Read();
      if (!value) {
        dict->Destroy();
        return nullptr;
      }
      // A key that appears twice keeps the later value.
      dict->SetAt(key.AsView(), value);
    }
    static const std::string kStream = "stream\r\n";
    // Only "stream" followed by CR LF is recognised; otherwise the dictionary is returned with the
    // position just after ">>".
    if (m_Text.compare(m_Pos, kStream.size(), kStream) != 0)
      return dict;
    m_Pos += kStream.size();
    // The number of data bytes comes only from Length; the bytes are never scanned for
    // "endstream".
    size_t length = static_cast<size_t>(dict->GetInteger("Length"));
    if (m_Pos + length > m_Text.size()) {
      dict->Destroy();
      return nullptr;
    }
    // At least one byte is allocated, so a Length of 0 still gives a valid block.
    FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(length ? length : 1));
    memcpy(data, m_Text.data() + m_Pos, length);
    m_Pos += length;
    static const std::string kEnd = "\r\nendstream";
    if (m_Text.compare(m_Pos, kEnd.size(), kEnd) != 0) {
      FX_Free(data);
      dict->Destroy();
      return nullptr;
    }
    m_Pos += kEnd.size();
    return new CPDF_Stream(data, static_cast<FX_DWORD>(length), dict);
  }

  CPDF_Object* ReadHex() {
    m_Pos++;
    std::string bytes;
    int nibble = -1;
    while (m_Pos < m_Text.size() && m_Text[m_Pos] != '>') {
      char c = m_Text[m_Pos++];
      // Any character that is not a hex digit, including whitespace, is skipped.
      int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
      if (v < 0)
        continue;
      if (nibble < 0) {
        nibble = v;
      } else {
        bytes += static_cast<char>(nibble * 16 + v);
        nibble = -1;
      }
    }
    // With an odd number of digits the last one is padded with 0, so "<414>" gives the bytes 0x41
    // and 0x40.
    if (nibble >= 0)
      bytes += static_cast<char>(nibble * 16);
    m_Pos++;
    return new CPDF_String(CFX_ByteString(bytes.data(), static_cast<FX_STRSIZE>(bytes.size())), TRUE);
  }

  CPDF_Object* ReadLiteral() {
    m_Pos++;
    std::string bytes;
    int depth = 1;
    while (m_Pos < m_Text.size()) {
      char c = m_Text[m_Pos++];
      // n, r and t become control characters and any other escaped character is kept as it is, so
      // "\(" gives '(' without changing the depth.
      if (c == '\\' && m_Pos < m_Text.size()) {
        char e = m_Text[m_Pos++];
        bytes += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        continue;
      }
      // Unescaped parentheses nest: an inner balanced pair is kept in the bytes, and only the ')'
      // that brings the depth to 0 ends the string.
      if (c == '(')
        depth++;
      if (c == ')' && --depth == 0)
        return new CPDF_String(CFX_ByteString(bytes.data(), static_cast<FX_STRSIZE>(bytes.size())), FALSE);
      bytes += c;
    }
    // Text that ends before the closing parenthesis is a syntax error.
    return nullptr;
  }

  const std::string& m_Text;
  size_t m_Pos = 0;
  CPDF_IndirectObjectTable* m_pTable;
};

}  // namespace objects_test
