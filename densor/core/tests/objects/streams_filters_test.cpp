// Streams and the stream accessor, the filter chain, the one-shot decoders' edges and PDF text.
#include <gtest/gtest.h>

#include <string>

#include "fpdfapi/fpdf_page/cpdf_modulemgr.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"
#include "fxcodec/fx_codec.h"
#include "fxcodec/fx_codec_linedecoder.h"
#include "test_paths.h"

using tolmark::test::DataPath;
using tolmark::test::ReadFile;

namespace {

// The lambda in the static initialiser runs only on the first call, so every test can call this in
// any order and the codec registry is created once per process.
void SetUpModules() {
  static bool done = [] {
    CFX_CodecRegistry* registry = CFX_CodecRegistry::Create();
    CPDF_ModuleManager::Create()->SetCodecRegistry(registry);
    return true;
  }();
  (void)done;
}

// One extra byte is allocated so that an empty input still gives a non-zero allocation; Length is
// then set from bytes.size(), overwriting any Length the dictionary already had.
CPDF_Stream* MemoryStream(const std::string& bytes, CPDF_Dictionary* dict) {
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(bytes.size() + 1));
  memcpy(data, bytes.data(), bytes.size());
  CPDF_Stream* stream = new CPDF_Stream(data, static_cast<FX_DWORD>(bytes.size()), dict);
  dict->SetAtInteger("Length", static_cast<int>(bytes.size()));
  return stream;
}

// Builds a Filter array; filters are applied in the order the names are listed.
CPDF_Array* Names(std::initializer_list<const char*> names) {
  CPDF_Array* array = new CPDF_Array;
  for (const char* n : names)
    array->AddName(n);
  return array;
}

// Keeps code units below 128 and turns every other one into '?', so decoded text can be compared
// with plain ASCII literals; for example "A" followed by U+00E9 gives "A?".
std::string Text(const CFX_WideString& w) {
  std::string out;
  for (FX_STRSIZE i = 0; i < w.GetLength(); ++i)
    out += w.GetAt(i) < 128 ? static_cast<char>(w.GetAt(i)) : '?';
  return out;
}

}  // namespace

// Chains of two and three filters over data made by python's zlib, base64 and binascii and by
// libtiff's LZW coder.
TEST(FilterChains, TwoAndThreeFilters) {
  SetUpModules();
  // The name is the base of the .in and .out data files; the chains mix full filter names with
  // short ones, so both spellings are read.
  struct {
    const char* name;
    std::initializer_list<const char*> filters;
    bool predictor_on_last;
  } chains[] = {
      {"chain_a85_flate", {"ASCII85Decode", "FlateDecode"}, false},
      {"chain_hex_a85_flate", {"AHx", "A85", "Fl"}, true},
      {"chain_a85_lzw_rl", {"A85", "LZWDecode", "RL"}, false},
  };
  for (auto& c : chains) {
    std::string coded = ReadFile(DataPath("densor_objects", std::string(c.name) + ".in"));
    std::string expected = ReadFile(DataPath("densor_objects", std::string(c.name) + ".out"));
    ASSERT_FALSE(coded.empty()) << c.name;
    CPDF_Dictionary* dict = new CPDF_Dictionary;
    dict->SetAt("Filter", Names(c.filters));
    if (c.predictor_on_last) {
      // DecodeParms is matched to Filter by position: the two nulls leave the first two filters
      // without parameters, so Predictor and Columns apply only to the third.
      CPDF_Array* params = new CPDF_Array;
      params->Add(new CPDF_Null);
      params->Add(new CPDF_Null);
      CPDF_Dictionary* p = new CPDF_Dictionary;
      p->SetAtInteger("Predictor", 12);
      p->SetAtInteger("Columns", 10);
      params->Add(p);
      dict->SetAt("DecodeParms", params);
    }
    CPDF_Stream* stream = MemoryStream(coded, dict);
    CPDF_StreamAccessor acc;
    ASSERT_TRUE(acc.LoadAllData(stream));
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(acc.GetData()), acc.GetSize()) == expected) << c.name;
    // Every filter in these chains is decoded by the accessor itself, so no image decoder name
    // remains.
    EXPECT_TRUE(acc.GetImageDecoder().IsEmpty());
    // Each cut of the data ends with a failure or with data, never a crash.
    for (size_t cut = 1; cut < coded.size(); cut += coded.size() / 7 + 1) {
      // Each truncated stream gets a clone of the full dictionary, and MemoryStream then sets its
      // Length to the cut size.
      CPDF_Stream* part = MemoryStream(coded.substr(0, cut), static_cast<CPDF_Dictionary*>(dict->Clone()));
      CPDF_StreamAccessor a;
      a.LoadAllData(part);
      part->Release();
    }
    stream->Release();
  }
}

TEST(FilterChains, ImageFiltersAndSpecialNames) {
  SetUpModules();
  // These outputs are shared with the lambda and overwritten by every decode call.
  FX_LPBYTE out = nullptr;
  FX_DWORD size = 0;
  CFX_ByteString image;
  CPDF_Dictionary* params = nullptr;
  const std::string src = "87cURD]i,\"Ebo80~>";
  // Each call wraps the given filter object in a fresh dictionary; image_acc is passed through as
  // the last argument of PDF_DataDecode.
  auto decode = [&](CPDF_Object* filter, bool image_acc) {
    CPDF_Dictionary* dict = new CPDF_Dictionary;
    dict->SetAt("Filter", filter);
    FX_BOOL ok = PDF_DataDecode(reinterpret_cast<FX_LPCBYTE>(src.data()), static_cast<FX_DWORD>(src.size()), dict,
                                out, size, image, params, 0, image_acc);
    dict->Release();
    return ok;
  };
  // Crypt passes the data unchanged.
  ASSERT_TRUE(decode(new CPDF_Name("Crypt"), false));
  // Pointer equality shows that no copy was made, so out points into src and must not be freed.
  EXPECT_EQ(out, reinterpret_cast<FX_LPCBYTE>(src.data()));
  EXPECT_TRUE(image.IsEmpty());
  // ASCII85 then DCT: the ASCII85 layer is decoded and "DCTDecode" handed back.
  ASSERT_TRUE(decode(Names({"A85", "DCT"}), false));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), "Hello World!");
  EXPECT_EQ(std::string(image.c_str()), "DCTDecode");
  // Only this case produced a new buffer, so only this one is freed.
  FX_Free(out);
  // A single FlateDecode with image access comes back undecoded, with its parameters.
  ASSERT_TRUE(decode(new CPDF_Name("FlateDecode"), true));
  EXPECT_EQ(out, reinterpret_cast<FX_LPCBYTE>(src.data()));
  EXPECT_EQ(std::string(image.c_str()), "FlateDecode");
  // Names are compared whole: one that only begins like FlateDecode is an image decoder name.
  ASSERT_TRUE(decode(new CPDF_Name("FlateDecodeX"), false));
  EXPECT_EQ(std::string(image.c_str()), "FlateDecodeX");
  ASSERT_TRUE(decode(new CPDF_Name("CCF"), false));
  EXPECT_EQ(std::string(image.c_str()), "CCITTFaxDecode");
  // A missing or malformed "Filter" fails.
  EXPECT_FALSE(decode(new CPDF_Number(3), false));
}

TEST(Streams, DataAndAccessor) {
  SetUpModules();
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtName("Filter", "FlateDecode");
  // An integer DecodeParms is malformed on purpose; only its removal is checked below.
  dict->SetAtInteger("DecodeParms", 1);
  CPDF_Stream* stream = MemoryStream("raw", dict);
  // With TRUE for the third argument the Filter stays in place, while Length is updated to the new
  // 6 bytes.
  stream->SetData(reinterpret_cast<const uint8_t*>("abcdef"), 6, TRUE, FALSE);
  EXPECT_TRUE(dict->KeyExist("Filter"));
  EXPECT_EQ(dict->GetInteger("Length"), 6);
  // With FALSE both Filter and DecodeParms are removed, so the accessor below has no filter to
  // run.
  stream->SetData(reinterpret_cast<const uint8_t*>("abc"), 3, FALSE, FALSE);
  EXPECT_FALSE(dict->KeyExist("Filter"));
  EXPECT_FALSE(dict->KeyExist("DecodeParms"));
  EXPECT_EQ(dict->GetInteger("Length"), 3);
  // Without filters the accessor lends the stream's block; DetachData gives a copy.
  CPDF_StreamAccessor acc;
  ASSERT_TRUE(acc.LoadAllData(stream));
  // Pointer equality shows the accessor lends the stream's own block rather than copying it.
  EXPECT_EQ(acc.GetData(), stream->GetRawData());
  // The detached block is a new allocation and is freed here with FX_Free.
  FX_LPBYTE copy = acc.DetachData();
  EXPECT_NE(copy, stream->GetRawData());
  EXPECT_EQ(0, memcmp(copy, "abc", 3));
  FX_Free(copy);
  FX_BYTE buf[4] = {0};
  // Offset 1 plus 2 bytes ends exactly at the 3-byte end, while offset 2 plus 4 bytes goes past
  // it.
  EXPECT_TRUE(stream->ReadRawData(1, buf, 2));
  EXPECT_FALSE(stream->ReadRawData(2, buf, 4));  // past the end: refused, nothing copied
  stream->Release();

  // A stream whose filter cannot decode its data yields nothing, not its raw bytes.
  CPDF_Dictionary* bad = new CPDF_Dictionary;
  bad->SetAtName("Filter", "FlateDecode");
  CPDF_Stream* broken = MemoryStream("this is not flate data", bad);
  CPDF_StreamAccessor bad_acc;
  EXPECT_FALSE(bad_acc.LoadAllData(broken));
  EXPECT_EQ(bad_acc.GetData(), nullptr);
  EXPECT_EQ(bad_acc.GetSize(), 0u);
  // Raw access still gives the stored bytes.
  CPDF_StreamAccessor raw_acc;
  // TRUE asks for the raw bytes, and 22 is the length of "this is not flate data".
  EXPECT_TRUE(raw_acc.LoadAllData(broken, TRUE));
  EXPECT_EQ(raw_acc.GetSize(), 22u);
  broken->Release();
}

namespace {

// A file-backed stream over memory, counting reads.
class CountingFile : public IFX_FileStream {
 public:
  explicit CountingFile(std::string data) : m_Data(std::move(data)) {}
  // Does nothing, because every instance lives on the stack of a test.
  void Release() override {}
  FX_BOOL IsEOF() override { return m_Pos >= m_Data.size(); }
  FX_FILESIZE GetPosition() override { return static_cast<FX_FILESIZE>(m_Pos); }
  // Sequential reads are clamped to the bytes left, so a read at the end returns 0.
  size_t ReadBlock(void* buffer, size_t size) override {
    size_t n = std::min(size, m_Data.size() - m_Pos);
    memcpy(buffer, m_Data.data() + m_Pos, n);
    m_Pos += n;
    return n;
  }
  FX_FILESIZE GetSize() override { return static_cast<FX_FILESIZE>(m_Data.size()); }
  FX_BOOL SetRange(FX_FILESIZE, FX_FILESIZE) override { return FALSE; }
  void ClearRange() override {}
  // Every positioned read is counted, including one refused for running past the end.
  FX_BOOL ReadBlock(void* buffer, FX_FILESIZE offset, size_t size) override {
    reads++;
    if (offset < 0 || static_cast<size_t>(offset) + size > m_Data.size())
      return FALSE;
    memcpy(buffer, m_Data.data() + offset, size);
    return TRUE;
  }
  IFX_FileRead* Retain() override { return this; }
  // The offset is ignored and the data is always appended; the size of each write is recorded so
  // that the chunking of a copy can be checked.
  FX_BOOL WriteBlock(const void* data, FX_FILESIZE offset, size_t size) override {
    writes.push_back(size);
    m_Data.append(static_cast<const char*>(data), size);
    return TRUE;
  }
  FX_BOOL WriteBlock(const void* data, size_t size) override { return WriteBlock(data, GetSize(), size); }
  FX_BOOL Flush() override { return TRUE; }

  int reads = 0;
  std::vector<size_t> writes;

 private:
  std::string m_Data;
  size_t m_Pos = 0;
};

// The clone callback receives only the void pointer passed to Clone, which is null here, so the
// target file is handed over through this global.
IFX_FileStream* g_pCloneTarget = nullptr;
IFX_FileStream* CloneTo(CPDF_Stream*, void*) {
  return g_pCloneTarget;
}

}  // namespace

TEST(Streams, FileStreamsIdentityAndCopies) {
  CountingFile file(std::string(5000, 'q'));
  CPDF_Stream* a = new CPDF_Stream(nullptr, 0, nullptr);
  CPDF_Stream* b = new CPDF_Stream(nullptr, 0, nullptr);
  // Both streams are bound to the same file, so they share the file and the offset the identity
  // check compares.
  a->InitStream(&file, new CPDF_Dictionary);
  b->InitStream(&file, new CPDF_Dictionary);
  EXPECT_EQ(a->GetRawSize(), 5000u);
  // Length is taken from the file size, 5000 bytes.
  EXPECT_EQ(a->GetDict()->GetInteger("Length"), 5000);
  // Same file and offset: identical without reading.
  EXPECT_TRUE(a->IsIdentical(b));
  EXPECT_EQ(file.reads, 0);
  // A memory copy of the same bytes is identical too (read in chunks).
  CPDF_Stream* mem = a->Clone(FALSE, nullptr, nullptr);
  ASSERT_NE(mem, nullptr);
  EXPECT_TRUE(mem->IsMemoryBased());
  EXPECT_TRUE(a->IsIdentical(mem));
  // A copy through a callback is written in chunks of 4,096 and 904 bytes.
  CountingFile target("");
  g_pCloneTarget = &target;
  // 5000 bytes copied in chunks of 4096 leave a last chunk of 5000 - 4096 = 904.
  CPDF_Stream* via = a->Clone(TRUE, CloneTo, nullptr);
  ASSERT_NE(via, nullptr);
  ASSERT_EQ(target.writes.size(), 2u);
  EXPECT_EQ(target.writes[0], 4096u);
  EXPECT_EQ(target.writes[1], 904u);
  EXPECT_EQ(via->GetRawSize(), 5000u);
  EXPECT_TRUE(via->IsIdentical(a));
  via->Release();
  mem->Release();
  a->Release();
  b->Release();
}

TEST(Filters, OneShotDecoderEdges) {
  FX_LPBYTE out = nullptr;
  FX_DWORD size = 0;
  // All four characters are consumed: the space is skipped and the lone trailing digit 4 is padded
  // to the byte 0x40.
  EXPECT_EQ(4u, HexDecode(reinterpret_cast<FX_LPCBYTE>("41 4"), 4, out, size));
  ASSERT_EQ(size, 2u);
  EXPECT_EQ(out[0], 0x41);
  EXPECT_EQ(out[1], 0x40);
  FX_Free(out);
  // Reading stops after the '>' (five characters), so the "zz" after it is never looked at.
  EXPECT_EQ(5u, HexDecode(reinterpret_cast<FX_LPCBYTE>("41 4>zz"), 7, out, size));
  FX_Free(out);
  // The end marker "~>" is consumed, the byte after it is not.
  EXPECT_EQ(3u, A85Decode(reinterpret_cast<FX_LPCBYTE>("z~>x"), 4, out, size));
  EXPECT_EQ(size, 4u);
  FX_Free(out);

  // A negative first argument, or a large first and third argument, is refused; small positive
  // values pass.
  EXPECT_FALSE(CheckFlateParams(100000, 8, 100000));
  EXPECT_FALSE(CheckFlateParams(-1, 8, 1));
  EXPECT_TRUE(CheckFlateParams(3, 8, 1000));

  SetUpModules();
  CPDF_Dictionary* p = new CPDF_Dictionary;
  p->SetAtInteger("Columns", 65536);
  // Columns of 65536 makes creation fail, while 16 columns succeed below.
  EXPECT_EQ(FPDFAPI_CreateFaxDecoder(reinterpret_cast<FX_LPCBYTE>("\xFF"), 1, 10, 10, p), nullptr);
  p->SetAtInteger("Columns", 16);
  p->SetAtInteger("Rows", 65536);
  CFX_LineDecoder* d = FPDFAPI_CreateFaxDecoder(reinterpret_cast<FX_LPCBYTE>("\xFF"), 1, 16, 3, p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetHeight(), 3);  // Rows above 65535 count as 0: the image height
  delete d;
  p->SetAtInteger("Rows", -1);
  // A negative Rows value makes creation fail.
  EXPECT_EQ(FPDFAPI_CreateFaxDecoder(reinterpret_cast<FX_LPCBYTE>("\xFF"), 1, 16, 3, p), nullptr);
  p->Release();
}

TEST(Text, DecodeAndEncode) {
  // A big-endian byte order mark followed by an odd single byte decodes to nothing.
  EXPECT_TRUE(PDF_DecodeText(reinterpret_cast<FX_LPCBYTE>("\xFE\xFF\x00"), 3).IsEmpty());
  EXPECT_EQ(Text(PDF_DecodeText(reinterpret_cast<FX_LPCBYTE>("\xFF\xFE\x00\x41"), 4)), "A");
  // The text between the two U+001B code units is dropped, leaving only the A.
  EXPECT_EQ(Text(PDF_DecodeText(reinterpret_cast<FX_LPCBYTE>("\xFE\xFF\x00\x1B\x00\x65\x00\x6E\x00\x1B\x00\x41"), 12)), "A");
  EXPECT_EQ(Text(PDF_DecodeText(reinterpret_cast<FX_LPCBYTE>("\xFF\xFE\x41\x00\x42\x00"), 6)), "AB");
  // Without a byte order mark each byte is mapped on its own: 0x80 gives U+2022, 0xA0 gives
  // U+20AC, and 0x7F and 0xAD give 0.
  CFX_WideString doc = PDF_DecodeText(reinterpret_cast<FX_LPCBYTE>("a\x80\x7F\xAD\xA0"), 5);
  ASSERT_EQ(doc.GetLength(), 5);
  EXPECT_EQ(doc.GetAt(1), 0x2022);
  EXPECT_EQ(doc.GetAt(2), 0);
  EXPECT_EQ(doc.GetAt(3), 0);
  EXPECT_EQ(doc.GetAt(4), 0x20AC);
  // Parentheses and the backslash are escaped with a backslash, and the newline is written as \n.
  CFX_ByteString lit = PDF_EncodeString(CFX_ByteString("a(b)\\c\n"), FALSE);
  EXPECT_EQ(std::string(lit.c_str()), "(a\\(b\\)\\\\c\\n)");
  EXPECT_EQ(std::string(PDF_EncodeString(CFX_ByteString("\x01\xAB", 2), TRUE).c_str()), "<01AB>");
  // No hex flag is given; GetUnicodeText reads the leading FE FF as UTF-16 big-endian.
  CPDF_String* s = new CPDF_String(CFX_ByteString("\xFE\xFF\x00H\x00i", 6));
  EXPECT_EQ(Text(s->GetUnicodeText()), "Hi");
  s->Release();
}

// Each allocation of a three-filter decode failed in turn: the accessor either gives the exact
// data or nothing.
TEST(FilterChains, AllocationFailuresNeverGiveWrongData) {
  SetUpModules();
  std::string coded = ReadFile(DataPath("densor_objects", "chain_a85_lzw_rl.in"));
  std::string expected = ReadFile(DataPath("densor_objects", "chain_a85_lzw_rl.out"));
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAt("Filter", Names({"A85", "LZWDecode", "RL"}));
  CPDF_Stream* stream = MemoryStream(coded, dict);
  // A null data pointer is stored as an empty string, so a failed load can be told from one that
  // returned wrong bytes.
  auto load = [&](std::string* out) {
    CPDF_StreamAccessor acc;
    FX_BOOL ok = acc.LoadAllData(stream);
    out->assign(reinterpret_cast<const char*>(acc.GetData()) ? reinterpret_cast<const char*>(acc.GetData()) : "",
                acc.GetData() ? acc.GetSize() : 0);
    return ok;
  };
  std::string got;
  // Counting the allocations of one successful load gives the number of allocations to fail in
  // turn.
  FX_DWORD before = FX_GetAllocationCount();
  ASSERT_TRUE(load(&got));
  ASSERT_TRUE(got == expected);
  FX_DWORD count = FX_GetAllocationCount() - before;
  for (FX_DWORD nth = 1; nth <= count; ++nth) {
    FX_SetAllocFailure(nth);
    FX_BOOL ok = load(&got);
    // The failure setting is cleared before any expectation runs, so gtest's own allocations are
    // not affected.
    FX_SetAllocFailure(0);
    if (ok)
      EXPECT_TRUE(got == expected) << "failing allocation " << nth;
    else
      EXPECT_TRUE(got.empty()) << "failing allocation " << nth;
  }
  stream->Release();
}
