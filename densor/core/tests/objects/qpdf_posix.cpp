// Our serialisation read by an outside parser: a PDF whose objects are written with operator<<
// passes `qpdf --check`, and qpdf gives back a stream's bytes and a string's bytes unchanged.
// Native only: qpdf runs beside the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "pdf_file.h"
#include "test_paths.h"

using tolmark::test::DataPath;
using tolmark::test::ReadFile;

namespace {

// Writes one object with the library's operator<< into a text buffer and copies out exactly
// GetSize() bytes, so zero bytes inside a stream's data are kept in the std::string.
std::string Text(const CPDF_Object* pObj) {
  CFX_ByteTextBuffer buf;
  buf << pObj;
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetSize());
}


}  // namespace

// The references built below (Pages as 2, the page as 3, the content stream as 4) have to agree
// with the numbers the objects get in the assembled file; the raw-stream check asks qpdf for
// object 4 and expects the content stream.
TEST(OutsideParser, QpdfReadsOurObjects) {
  CPDF_IndirectObjectTable table(nullptr);
  CPDF_Dictionary* catalog = new CPDF_Dictionary;
  catalog->SetAtName("Type", "Catalog");
  catalog->SetAtReference("Pages", &table, 2);
  CPDF_Dictionary* pages = new CPDF_Dictionary;
  pages->SetAtName("Type", "Pages");
  CPDF_Array* kids = new CPDF_Array;
  kids->AddReference(&table, 3);
  pages->SetAt("Kids", kids);
  pages->SetAtInteger("Count", 1);
  CPDF_Dictionary* page = new CPDF_Dictionary;
  page->SetAtName("Type", "Page");
  page->SetAtReference("Parent", &table, 2);
  // The width 612.5 puts a number with a fraction inside an array written by the serialiser.
  page->SetAtRect("MediaBox", CFX_FloatRect(0, 0, 612.5f, 792));
  page->SetAtReference("Contents", &table, 4);
  CPDF_Dictionary* extra = new CPDF_Dictionary;
  extra->SetAtBoolean("B", TRUE);
  extra->SetAtNumber("F", -0.25f);
  static const char kLiteral[] = "(nested) \\ \r\n\x01\xFF";
  extra->SetAtString("S", CFX_ByteString(kLiteral, sizeof(kLiteral) - 1));
  extra->SetAt("H", new CPDF_String(CFX_ByteString("\x00\x10", 2), TRUE));
  extra->SetAtName("N", "A B#/\xE9");
  extra->SetAt("Z", new CPDF_Null);
  page->SetAt("PieceInfo", extra);
  // The length 25 is given explicitly because the text holds a zero byte: 16 characters up to and
  // including the newline, then 0x00 and 0xFF, then " binary" (7).
  std::string content = std::string("0 0 m 10 10 l S\n\x00\xFF binary", 25);
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(content.size()));
  memcpy(data, content.data(), content.size());
  CPDF_Dictionary* sd = new CPDF_Dictionary;
  CPDF_Stream* stream = new CPDF_Stream(data, static_cast<FX_DWORD>(content.size()), sd);
  // Length is set to the 25 stored bytes; the dictionary has no Filter, so the raw bytes qpdf
  // returns should equal content exactly.
  sd->SetAtInteger("Length", static_cast<int>(content.size()));

  std::string path = DataPath("densor_objects", "tmp/ours.pdf");
  std::string file = tolmark::test::AssemblePdf({Text(catalog), Text(pages), Text(page), Text(stream)});
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  // Output is discarded, so only qpdf's exit status decides this expectation, and any nonzero
  // status fails it.
  EXPECT_EQ(0, std::system(("qpdf --check " + path + " > /dev/null").c_str()));
  std::string raw = DataPath("densor_objects", "tmp/stream.bin");
  // The raw stream data of object 4 is written to a file and compared byte for byte with what was
  // stored.
  ASSERT_EQ(0, std::system(("qpdf --show-object=4 --raw-stream-data " + path + " > " + raw).c_str()));
  EXPECT_TRUE(ReadFile(raw) == content);
  // qpdf's JSON gives back the bytes of the name and of both strings as they went in.
  std::string json = DataPath("densor_objects", "tmp/page.json");
  ASSERT_EQ(0, std::system(("qpdf --json=2 --json-key=qpdf " + path + " > " + json).c_str()));
  std::string j = ReadFile(json);
  // The name is matched in its decoded form, so the #-escapes the serialiser wrote must have been
  // read back as the original bytes, space and slash included.
  EXPECT_NE(j.find("\"/N\": \"/A B#/\xE9\""), std::string::npos);
  EXPECT_NE(j.find("\"/S\": \"b:286e657374656429205c200d0a01ff\""), std::string::npos);
  EXPECT_NE(j.find("\"/H\": \"b:0010\""), std::string::npos);
  EXPECT_NE(j.find("\"/F\": -0.25"), std::string::npos);
  // None of the four objects was added to the table, so each is released here exactly once.
  for (CPDF_Object* o : std::initializer_list<CPDF_Object*>{catalog, pages, page, stream})
    o->Release();
}
