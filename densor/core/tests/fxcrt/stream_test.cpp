// Buffers, the buffered writer, the bit reader, and file and memory streams.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "fxcrt/fx_basic.h"

namespace {

// Turns allocation failure off however the test ends, including when an ASSERT leaves it early, so
// injection set in one test does not reach later ones.
struct HookGuard {
  ~HookGuard() { FX_SetAllocFailure(0); }
};

// A fresh path in the temporary folder, removed again at the end of the test.
class TempFile {
 public:
  // The static counter gives each TempFile in the process its own name, even for equal stems. A
  // file left over under that name is removed, so each test starts without one.
  explicit TempFile(const std::u16string& stem) {
    static std::atomic<int> counter{0};
    std::u16string name = stem + u"-" + Number(counter++) + u".bin";
    m_Path = std::filesystem::temp_directory_path() / "fxcrt-tests" / name;
    std::filesystem::create_directories(m_Path.parent_path());
    std::filesystem::remove(m_Path);
    // Kept as a member so the pointer that wide() returns stays valid as long as the TempFile
    // lives.
    m_Wide = m_Path.u16string();
  }
  // Uses the error_code overload so the destructor does not throw when the file was never created
  // or is already gone.
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove(m_Path, ec);
  }
  const FX_WCHAR* wide() const { return m_Wide.c_str(); }
  std::string narrow() const { return m_Path.string(); }
  const std::filesystem::path& path() const { return m_Path; }

 private:
  // Widens each char to a char16_t one by one, which is exact because std::to_string yields only
  // ASCII digits and a minus sign.
  static std::u16string Number(int n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  std::filesystem::path m_Path;
  std::u16string m_Wide;
};

// Takes the length explicitly so embedded zero bytes and binary content compare in full.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

TEST(BinaryBuffer, GrowthSteps) {
  CFX_BinaryBuffer buf;
  // The expected capacities follow one rule: the needed size is rounded up to a multiple of a step
  // of max(128, capacity / 4). For example, 1310 bytes at a capacity of 768 give a step of 192,
  // and 7 × 192 = 1344. The first 10 bytes, from a capacity of 0, round up to 128.
  ASSERT_TRUE(buf.AppendBlock("0123456789", 10));
  EXPECT_EQ(buf.GetCapacity(), 128);
  std::string big(1000, 'x');
  ASSERT_TRUE(buf.AppendBlock(big.data(), 200));  // 210 bytes: step max(128, 32) = 128
  EXPECT_EQ(buf.GetCapacity(), 256);
  ASSERT_TRUE(buf.AppendBlock(big.data(), 500));  // 710 bytes: step 256/4 < 128 → 128
  EXPECT_EQ(buf.GetCapacity(), 768);
  ASSERT_TRUE(buf.AppendBlock(big.data(), 50));  // fits
  EXPECT_EQ(buf.GetCapacity(), 768);
  ASSERT_TRUE(buf.AppendBlock(big.data(), 550));  // 1310 bytes: step 768/4 = 192
  EXPECT_EQ(buf.GetCapacity(), 1344);
  EXPECT_EQ(buf.GetSize(), 1310);

  CFX_BinaryBuffer stepped;
  // EstimateSize sets the capacity to 10 and the step to 1000, so the 11-byte append below jumps
  // straight to 1000 rather than to 128.
  stepped.EstimateSize(10, 1000);
  EXPECT_EQ(stepped.GetCapacity(), 10);
  stepped.AppendBlock(big.data(), 11);
  EXPECT_EQ(stepped.GetCapacity(), 1000);
  // A null source still grows the buffer and adds 5 to the size: 11 + 5 = 16.
  EXPECT_TRUE(stepped.AppendBlock(nullptr, 5));  // reserves and counts
  EXPECT_EQ(stepped.GetSize(), 16);
}

TEST(BinaryBuffer, InsertDetachAndFailure) {
  HookGuard guard;
  CFX_BinaryBuffer buf;
  buf.AppendBlock("held", 4);
  // Trace: "held" becomes "<held". Inserting at 5, the current size, appends to give "<held>", and
  // index 3 gives "<he-ld>". Index 8 is past the size 7 and -1 is negative, so both are refused
  // and change nothing.
  EXPECT_TRUE(buf.InsertBlock(0, "<", 1));
  EXPECT_TRUE(buf.InsertBlock(5, ">", 1));
  EXPECT_TRUE(buf.InsertBlock(3, "-", 1));
  EXPECT_FALSE(buf.InsertBlock(8, "!", 1));
  EXPECT_FALSE(buf.InsertBlock(-1, "!", 1));
  EXPECT_EQ(Bytes(buf.GetBuffer(), buf.GetSize()), "<he-ld>");
  EXPECT_TRUE(buf.GetByteString() == "<he-ld>");

  // While allocation fails, both growing calls return false and the bytes already held stay as
  // they were.
  FX_SetAllocFailure(1, true);
  std::string big(1000, 'z');
  EXPECT_FALSE(buf.AppendBlock(big.data(), 1000));
  EXPECT_FALSE(buf.ExpandBuf(5000));
  FX_SetAllocFailure(0);
  EXPECT_EQ(Bytes(buf.GetBuffer(), buf.GetSize()), "<he-ld>");

  // After DetachBuffer the caller holds the block and frees it with FX_Free. The buffer then holds
  // nothing, and Clear and AppendByte start it afresh.
  FX_LPBYTE owned = buf.GetBuffer();
  buf.DetachBuffer();
  EXPECT_EQ(buf.GetBuffer(), nullptr);
  EXPECT_EQ(buf.GetSize(), 0);
  EXPECT_EQ(owned[0], '<');
  FX_Free(owned);
  buf.Clear();
  EXPECT_TRUE(buf.AppendByte('k'));
  CFX_ByteString s;
  // Assigning a binary buffer to a byte string copies its bytes as the string's text.
  s = buf;
  EXPECT_TRUE(s == "k");
}

TEST(TextBuffers, NumbersAndText) {
  CFX_ByteTextBuffer text;
  // Numbers are written as decimal text. The FX_DWORD prints unsigned as 4000000000, not as a
  // negative int, and the float and double print without trailing zeros.
  text << "n=" << -12 << " u=" << FX_DWORD(4000000000u) << " f=" << 0.5f << " d=" << 2.25
       << CFX_ByteString(" s") << CFX_ByteStringView(" v");
  text.AppendChar('!');
  CFX_ByteTextBuffer more;
  // Streaming one text buffer into another appends its bytes.
  more << text;
  EXPECT_EQ(Bytes(more.GetBuffer(), more.GetSize()), "n=-12 u=4000000000 f=0.5 d=2.25 s v!");

  CFX_WideTextBuffer wide;
  wide << u"ab" << CFX_WideString(u"cd");
  wide.AppendChar(u'e');
  // The length counts characters, five here, not bytes.
  EXPECT_EQ(wide.GetLength(), 5);
  EXPECT_TRUE(CFX_WideString(wide.GetWideString()) == u"abcde");
}

// A file that fails every write, for the writer's error path.
class FailingFile : public IFX_FileWrite {
 public:
  // Release does nothing because the object lives on the test's stack.
  void Release() override {}
  FX_FILESIZE GetSize() override { return 0; }
  FX_BOOL Flush() override { return TRUE; }
  // Refuses every write at any offset. The using declaration below keeps the base class's other
  // WriteBlock overloads visible, which this override would otherwise hide.
  FX_BOOL WriteBlock(const void*, FX_FILESIZE, size_t) override { return FALSE; }
  using IFX_FileWrite::WriteBlock;
};

TEST(BufferedFileWriter, BatchesWritesOfTheBufferSize) {
  IFX_MemoryStream* sink = FX_CreateMemoryStream(FALSE);
  ASSERT_NE(sink, nullptr);
  {
    // The writer gathers bytes in a 16-byte buffer and hands them to the file in batches.
    CFX_BufferedFileWriter writer(16);
    EXPECT_FALSE(writer.Flush());  // no file
    writer.AttachFile(sink, FALSE);
    EXPECT_EQ(writer.AppendBlock("0123456789abcdef", 16), 16);
    EXPECT_EQ(sink->GetSize(), 16);  // written once, nothing left in the buffer
    EXPECT_EQ(writer.AppendBlock("", 0), 0);
    EXPECT_EQ(writer.AppendBlock(nullptr, 5), 0);
    EXPECT_EQ(writer.AppendString("obj "), 4);
    // The DWORD is written as its 10 decimal digits. With "obj " and the newline that makes 15
    // bytes, under 16, so the sink still holds only the first 16.
    EXPECT_EQ(writer.AppendDWord(4294967295u), 10);
    EXPECT_EQ(writer.AppendByte('\n'), 1);
    EXPECT_EQ(sink->GetSize(), 16);
    // Flush writes the 15 buffered bytes, bringing the sink to 16 + 15 = 31, which the read below
    // checks.
    EXPECT_TRUE(writer.Flush());
    EXPECT_TRUE(writer.Flush());  // nothing to write
  }
  char data[64] = {0};
  ASSERT_TRUE(sink->ReadBlock(data, 0, 31));
  EXPECT_EQ(Bytes(data, 31), "0123456789abcdefobj 4294967295\n");
  sink->Release();

  FailingFile failing;
  CFX_BufferedFileWriter writer(8);
  writer.AttachFile(&failing, FALSE);
  // "1234" fits the 8-byte buffer. Adding "56789" would make 9, so the writer has to write to the
  // file; that write fails and the append reports -1.
  EXPECT_EQ(writer.AppendBlock("1234", 4), 4);
  EXPECT_EQ(writer.AppendBlock("56789", 5), -1);
  // Flush fails too, since the buffered bytes still cannot be written.
  EXPECT_FALSE(writer.Flush());
}

TEST(BufferedFileWriter, OwnsTheFileItCreatesAndDoesNotFlushOnDestruction) {
  TempFile file(u"writer");
  {
    CFX_BufferedFileWriter writer(4);
    ASSERT_TRUE(writer.AttachFile(file.wide()));
    EXPECT_EQ(writer.AppendBlock("abcdef", 6), 6);  // "abcd" reaches the file
  }
  // 6 - 4 = 2 bytes were still buffered when the writer was destroyed, so the file holds only 4.
  EXPECT_EQ(std::filesystem::file_size(file.path()), 4u);
  CFX_BufferedFileWriter writer(4);
  // Opening fails when the folder does not exist, and AttachFile reports it with false.
  EXPECT_FALSE(writer.AttachFile(u"/no/such/folder/\u00E9/x.bin"));
}

TEST(BitReader, MostSignificantBitFirst) {
  const FX_BYTE data[] = {0xA5, 0xFF, 0x00, 0x81, 0x7E};
  CFX_BitReader reader;
  // Bits are taken most significant first. 0xA5 is 1010 0101, so three bits give 101 = 5, the next
  // three give 001 = 1, and the last two give 01 = 1.
  reader.Init(data, 1);
  EXPECT_EQ(reader.GetBits(3), 5u);
  EXPECT_EQ(reader.GetBits(3), 1u);
  // A request for more bits than remain returns 0 and leaves the position at 6, so the last 2 bits
  // can still be read.
  EXPECT_EQ(reader.GetBits(3), 0u);  // only 2 bits remain
  EXPECT_EQ(reader.GetPos(), 6u);
  EXPECT_EQ(reader.GetBits(2), 1u);
  EXPECT_TRUE(reader.IsEOF());

  reader.Init(data, 5);
  EXPECT_EQ(reader.GetBits(4), 0xAu);
  // These 32 bits start at bit 4: the low nibble of 0xA5, the next three bytes and the high nibble
  // of 0x7E. The position ends at 36, and ByteAlign moves it up to 40.
  EXPECT_EQ(reader.GetBits(32), 0x5FF00817u);
  reader.ByteAlign();
  EXPECT_EQ(reader.GetPos(), 40u);
  reader.Init(data, 5);
  reader.GetBits(1);
  // After one bit, ByteAlign skips to bit 8, so the next 8 bits are the whole second byte.
  reader.ByteAlign();
  EXPECT_EQ(reader.GetBits(8), 0xFFu);
  EXPECT_EQ(reader.GetBits(0), 0u);
  // Counts of 0 and 33 both return 0 without advancing: 40 - 16 = 24 bits remain after them.
  EXPECT_EQ(reader.GetBits(33), 0u);
  EXPECT_EQ(reader.BitsRemaining(), 24u);
}

TEST(FileStream, WriteReadAndWindows) {
  TempFile file(u"stream");
  IFX_FileWrite* out = FX_CreateFileWriteW(file.wide());
  ASSERT_NE(out, nullptr);
  std::string content;
  // Byte i holds the value i, so any slice can be checked against content.substr.
  for (int i = 0; i < 200; i++) content += static_cast<char>(i);
  EXPECT_TRUE(out->WriteBlock(content.data(), 150));
  EXPECT_TRUE(out->WriteBlock(content.data() + 150, 50));  // appended at GetSize
  EXPECT_EQ(out->GetSize(), 200);
  // A write at an offset inside the file overwrites rather than appends, so the size stays 200.
  // Only the last byte changes, which content mirrors below.
  EXPECT_TRUE(out->WriteBlock("\xEE", 199, 1));
  EXPECT_TRUE(out->Flush());
  out->Release();
  content[199] = '\xEE';

  IFX_FileRead* in = FX_CreateFileReadW(file.wide());
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetSize(), 200);
  char buf[256];
  EXPECT_EQ(in->ReadBlock(buf, 120), 120u);
  EXPECT_EQ(in->GetPosition(), 120);
  EXPECT_FALSE(in->IsEOF());
  // The second sequential read asks for 120 but gets only the 80 bytes left after position 120.
  EXPECT_EQ(in->ReadBlock(buf, 120), 80u);
  EXPECT_TRUE(in->IsEOF());
  EXPECT_EQ(Bytes(buf, 80), content.substr(120));

  // Reads at an offset succeed only when every byte is there; nothing is copied otherwise.
  FXSYS_memset(buf, '#', sizeof(buf));
  // Trace: 190 + 20 = 210 passes the size 200, and offset 200 is the end itself. A negative offset
  // and a size of 0 are refused too, while 190 + 10 = 200 fits exactly.
  EXPECT_FALSE(in->ReadBlock(buf, 190, 20));
  EXPECT_FALSE(in->ReadBlock(buf, 200, 1));
  EXPECT_FALSE(in->ReadBlock(buf, -1, 1));
  EXPECT_FALSE(in->ReadBlock(buf, 0, 0));
  EXPECT_EQ(buf[0], '#');
  EXPECT_TRUE(in->ReadBlock(buf, 190, 10));
  EXPECT_EQ(Bytes(buf, 10), content.substr(190));

  // A window of (100, 50): offset 10 is file offset 110; offset 40 with size 20 does not fit.
  EXPECT_FALSE(in->SetRange(-1, 10));
  EXPECT_FALSE(in->SetRange(150, 51));
  // A window makes size and position relative to it: the size becomes 50 and the position restarts
  // at 0.
  ASSERT_TRUE(in->SetRange(100, 50));
  EXPECT_EQ(in->GetSize(), 50);
  EXPECT_EQ(in->GetPosition(), 0);
  EXPECT_TRUE(in->ReadBlock(buf, 10, 1));
  EXPECT_EQ(buf[0], content[110]);
  // 40 + 20 = 60 exceeds the window's 50 bytes, while 40 + 10 = 50 fits exactly.
  EXPECT_FALSE(in->ReadBlock(buf, 40, 20));
  EXPECT_TRUE(in->ReadBlock(buf, 40, 10));
  // Setting the window again puts the position back at its start for the sequential read.
  ASSERT_TRUE(in->SetRange(100, 50));
  EXPECT_EQ(in->ReadBlock(buf, 256), 50u);  // sequential reads stop at the window's end
  EXPECT_TRUE(in->IsEOF());
  // ClearRange makes the whole file the stream's extent again.
  in->ClearRange();
  EXPECT_EQ(in->GetSize(), 200);

  // Retain returns the same object with one more reference, so it stays open until both references
  // are released.
  IFX_FileRead* second = in->Retain();
  EXPECT_EQ(second, in);
  in->Release();
  EXPECT_EQ(second->GetSize(), 200);  // still open
  second->Release();
}

TEST(FileStream, OpenFailuresAndPaths) {
  TempFile missing(u"missing");
  // A missing file, a null or empty path and a folder each give nullptr instead of a stream.
  EXPECT_EQ(FX_CreateFileReadW(missing.wide()), nullptr);
  EXPECT_EQ(FX_CreateFileRead(missing.narrow().c_str()), nullptr);
  EXPECT_EQ(FX_CreateFileRead(nullptr), nullptr);
  EXPECT_EQ(FX_CreateFileReadW(static_cast<const FX_WCHAR*>(nullptr)), nullptr);
  EXPECT_EQ(FX_CreateFileRead(""), nullptr);
  std::string folder = missing.path().parent_path().string();
  EXPECT_EQ(FX_CreateFileRead(folder.c_str()), nullptr);

  // A name outside ASCII through the wide path, read back through the wchar_t path.
  TempFile named(u"caf\u00E9-\u20AC-\u4E2D");
  IFX_FileWrite* out = FX_CreateFileWriteW(named.wide());
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->WriteBlock("xyz", 3));
  out->Release();
  EXPECT_TRUE(std::filesystem::exists(named.path()));
  // The test name is in the BMP: its UTF-16 units are its wchar_t units on every platform.
  std::u16string units = named.wide();
  // Widens unit by unit into a std::wstring to reach the wchar_t form of FX_CreateFileReadW.
  std::wstring wpath(units.begin(), units.end());
  IFX_FileRead* in = FX_CreateFileReadW(wpath.c_str());
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetSize(), 3);
  in->Release();
  // Creating truncates an existing file.
  out = FX_CreateFileWriteW(wpath.c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetSize(), 0);
  out->Release();
  TempFile plain(u"plain");
  // The narrow-path functions are checked on an ASCII name, writing 2 bytes and reading back a
  // size of 2.
  out = FX_CreateFileWrite(plain.narrow().c_str());
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->WriteBlock("ab", 2));
  out->Release();
  in = FX_CreateFileRead(plain.narrow().c_str());
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->GetSize(), 2);
  in->Release();
}

TEST(FileAccess, PlatformSeam) {
  TempFile file(u"access");
  IFX_FileAccess* access = FX_CreateFileAccess();
  ASSERT_NE(access, nullptr);
  // Before Open, the object reports size 0 and position -1, and reads nothing.
  EXPECT_EQ(access->GetSize(), 0);
  EXPECT_EQ(access->GetPosition(), -1);
  EXPECT_EQ(access->Read(nullptr, 0), 0u);
  // Read-only mode does not create the file, so opening a path that does not exist yet fails; mode
  // 0 below creates it.
  EXPECT_FALSE(access->Open(CFX_WideStringView(file.wide()), FX_FILEMODE_ReadOnly));
  ASSERT_TRUE(access->Open(CFX_WideStringView(file.wide()), 0));  // opened or created
  EXPECT_FALSE(access->Open(CFX_WideStringView(file.wide()), 0));  // already open
  // Write moves the position forward by the 10 bytes written.
  EXPECT_EQ(access->Write("0123456789", 10), 10u);
  EXPECT_EQ(access->GetPosition(), 10);
  // WriteAt overwrites offsets 4 and 5, giving "0123AB6789". A read of 16 from offset 3 returns
  // only the 7 bytes up to the end, and a read at offset 10, the size, returns 0.
  EXPECT_EQ(access->WriteAt("AB", 2, 4), 2u);
  char buf[16];
  EXPECT_EQ(access->ReadAt(buf, 16, 3), 7u);
  EXPECT_EQ(Bytes(buf, 7), "3AB6789");
  EXPECT_EQ(access->ReadAt(buf, 1, 10), 0u);
  // Truncate shrinks the file to 5 bytes.
  EXPECT_TRUE(access->Truncate(5));
  EXPECT_EQ(access->GetSize(), 5);
  EXPECT_TRUE(access->Flush());
  access->Close();
  // Once closed, the object reports size 0 again.
  EXPECT_EQ(access->GetSize(), 0);
  access->Release(nullptr);
}

TEST(MemoryStream, ConsecutiveGrowthAndReadsPastTheEnd) {
  IFX_MemoryStream* ms = FX_CreateMemoryStream(TRUE);
  ASSERT_NE(ms, nullptr);
  // With TRUE the data lives in one block, so GetBuffer returns all of it. An empty stream has no
  // block yet and is at EOF.
  EXPECT_TRUE(ms->IsConsecutive());
  EXPECT_EQ(ms->GetBuffer(), nullptr);
  EXPECT_TRUE(ms->IsEOF());
  // A zero size and a null source are both refused.
  EXPECT_FALSE(ms->WriteBlock("x", 0, 0));
  EXPECT_FALSE(ms->WriteBlock(nullptr, 0, 1));
  // Writing at offset 5000 of an empty stream raises the size to 5010 and leaves the position
  // after the written bytes.
  ASSERT_TRUE(ms->WriteBlock("0123456789", 5000, 10));
  EXPECT_EQ(ms->GetSize(), 5010);
  EXPECT_EQ(ms->GetPosition(), 5010);
  EXPECT_EQ(Bytes(ms->GetBuffer() + 5000, 10), "0123456789");
  FX_LPBYTE block = ms->GetBuffer();
  ASSERT_TRUE(ms->WriteBlock("z", 65535, 1));  // within the 64 KiB the first write reserved
  EXPECT_EQ(ms->GetBuffer(), block);
  EXPECT_EQ(ms->GetSize(), 65536);

  char buf[16];
  FXSYS_memset(buf, '#', sizeof(buf));
  // 65530 + 10 passes the size 65536, and offset 65536 is the end, so both reads fail and copy
  // nothing.
  EXPECT_FALSE(ms->ReadBlock(buf, 65530, 10));
  EXPECT_FALSE(ms->ReadBlock(buf, 65536, 1));
  EXPECT_EQ(buf[0], '#');
  // A read at an offset leaves the position at 5010, and the sequential read after it continues
  // from there to 5013.
  EXPECT_TRUE(ms->ReadBlock(buf, 5005, 5));
  EXPECT_EQ(ms->GetPosition(), 5010);
  EXPECT_EQ(Bytes(buf, 5), "56789");
  EXPECT_EQ(ms->ReadBlock(buf, 3u), 3u);
  EXPECT_EQ(ms->GetPosition(), 5013);
  // The position 5013 is ignored here. After the write the position is the new end, 65539, so the
  // sequential read below returns 0.
  ASSERT_TRUE(ms->WriteBlock("end", 3));  // appended at the size
  EXPECT_EQ(ms->GetSize(), 65539);
  EXPECT_EQ(ms->ReadBlock(buf, 3u), 0u);  // at the end
  ms->Release();
}

TEST(MemoryStream, BlocksAcrossBoundariesAndWindows) {
  IFX_MemoryStream* ms = FX_CreateMemoryStream(FALSE);
  ASSERT_NE(ms, nullptr);
  ms->EstimateSize(0, 100);  // raised to 4,096
  std::vector<FX_BYTE> data(20000);
  // i * 7 cut to a byte differs between neighbouring offsets, so misplaced bytes show.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<FX_BYTE>(i * 7);
  ASSERT_TRUE(ms->WriteBlock(data.data(), 0, 10000));
  ASSERT_TRUE(ms->WriteBlock(data.data() + 10000, 10000));
  // With FALSE the data is held in separate blocks, so reads gather their bytes across blocks.
  EXPECT_FALSE(ms->IsConsecutive());
  EXPECT_EQ(ms->GetSize(), 20000);
  std::vector<FX_BYTE> back(20000);
  ASSERT_TRUE(ms->ReadBlock(back.data(), 0, 20000));
  EXPECT_EQ(back, data);
  // Offsets 4090 to 4099 cross the 4096-byte block boundary.
  ASSERT_TRUE(ms->ReadBlock(back.data(), 4090, 10));
  EXPECT_EQ(back[0], data[4090]);
  EXPECT_EQ(back[9], data[4099]);

  // A window of (8, 16) starts at data offset 8, sequentially or at offset 0.
  ASSERT_TRUE(ms->SetRange(8, 16));
  FX_BYTE byte = 0;
  // The sequential read starts at the window's start and moves the position to 1. The offset read
  // at 0 also reads data offset 8 but leaves the position alone.
  EXPECT_EQ(ms->ReadBlock(&byte, 1u), 1u);
  EXPECT_EQ(byte, data[8]);
  EXPECT_TRUE(ms->ReadBlock(&byte, 0, 1));
  EXPECT_EQ(byte, data[8]);
  EXPECT_FALSE(ms->ReadBlock(back.data(), 10, 10));  // beyond the window
  // With the position at 1, only 16 - 1 = 15 bytes of the window remain.
  EXPECT_EQ(ms->ReadBlock(back.data(), 100u), 15u);
  EXPECT_TRUE(ms->IsEOF());
  // 19990 + 11 = 20001 passes the 20000 bytes held.
  EXPECT_FALSE(ms->SetRange(19990, 11));
  ms->ClearRange();
  EXPECT_EQ(ms->GetSize(), 20000);
  ms->Release();
}

TEST(MemoryStream, AttachDetachAndForeignBuffers) {
  FX_LPBYTE mine = static_cast<FX_LPBYTE>(FX_Alloc(8));
  FXSYS_memcpy(mine, "abcdefgh", 8);
  IFX_MemoryStream* ms = FX_CreateMemoryStreamOverBuffer(mine, 8, FALSE);
  ASSERT_NE(ms, nullptr);
  // The stream works on the caller's 8 bytes directly, as the matching pointer shows.
  EXPECT_EQ(ms->GetBuffer(), mine);
  EXPECT_EQ(ms->GetSize(), 8);
  // Growing copies the caller's buffer instead of reallocating it.
  ASSERT_TRUE(ms->WriteBlock("XY", 100, 2));
  EXPECT_NE(ms->GetBuffer(), mine);
  EXPECT_EQ(Bytes(ms->GetBuffer(), 8), "abcdefgh");
  EXPECT_EQ(Bytes(mine, 8), "abcdefgh");

  FX_LPBYTE taken = static_cast<FX_LPBYTE>(FX_Alloc(4));
  FXSYS_memcpy(taken, "wxyz", 4);
  // AttachBuffer replaces the content with the 4 given bytes and resets the position to 0.
  ms->AttachBuffer(taken, 4, TRUE);
  EXPECT_EQ(ms->GetSize(), 4);
  EXPECT_EQ(ms->GetPosition(), 0);
  EXPECT_EQ(ms->GetBuffer(), taken);
  ms->DetachBuffer();
  EXPECT_EQ(ms->GetSize(), 0);
  EXPECT_EQ(ms->GetBuffer(), nullptr);
  // After DetachBuffer the stream is empty and no longer consecutive, yet the write below still
  // succeeds.
  EXPECT_FALSE(ms->IsConsecutive());
  ASSERT_TRUE(ms->WriteBlock("later", 5));
  EXPECT_EQ(ms->GetSize(), 5);
  ms->AttachBuffer(mine, 8, FALSE);  // a block stream ignores it
  EXPECT_EQ(ms->GetSize(), 5);
  ms->Release();
  FX_Free(taken);  // detached: ours again
  // The stream moved off mine when it grew, so the test frees it.
  FX_Free(mine);
}

TEST(MemoryStream, FailedGrowthKeepsTheData) {
  HookGuard guard;
  // Both kinds of stream are checked: the one-block kind and the block-based kind.
  for (FX_BOOL consecutive : {TRUE, FALSE}) {
    IFX_MemoryStream* ms = FX_CreateMemoryStream(consecutive);
    ASSERT_TRUE(ms->WriteBlock("keep", 4));
    FX_SetAllocFailure(1, true);
    // Offset 200000 needs a large growth, which fails while allocation failure is on; the 4 bytes
    // written before stay readable.
    EXPECT_FALSE(ms->WriteBlock("more", 200000, 4));
    FX_SetAllocFailure(0);
    EXPECT_EQ(ms->GetSize(), 4);
    char buf[4];
    ASSERT_TRUE(ms->ReadBlock(buf, 0, 4));
    EXPECT_EQ(Bytes(buf, 4), "keep");
    ms->Release();
  }
}

}  // namespace
