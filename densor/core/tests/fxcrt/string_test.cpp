// Byte and wide strings: sharing and detaching, search, trimming, buffers, formatting and
// conversions.
#include <gtest/gtest.h>

#include <string>

#include "fxcrt/fx_basic.h"

namespace {

// Copies with the explicit length so embedded zero bytes survive the comparison.
std::string Str(const CFX_ByteString& s) { return std::string(s.c_str(), s.GetLength()); }

// Reports the shared block's reference count, or 0 when the string has no block, as an empty
// string does.
int Refs(const CFX_ByteString& s) { return s.GetStringData() ? s.GetStringData()->m_nRefs : 0; }

struct HookGuard {
  ~HookGuard() { FX_SetAllocFailure(0); }
};

TEST(ByteString, CopiesShareUntilOneIsWritten) {
  CFX_ByteString a("hello");
  // The copy shares one block with a count of 2. The append gives b its own block and drops a's
  // count back to 1.
  CFX_ByteString b = a;
  EXPECT_EQ(a.GetStringData(), b.GetStringData());
  EXPECT_EQ(Refs(a), 2);
  b += " world";
  EXPECT_NE(a.GetStringData(), b.GetStringData());
  EXPECT_EQ(Str(a), "hello");
  EXPECT_EQ(Str(b), "hello world");
  EXPECT_EQ(Refs(a), 1);

  // Every mutating operation detaches a shared block first.
  struct Case {
    const char* name;
    void (*mutate)(CFX_ByteString&);
    const char* expected;
  } cases[] = {
      {"SetAt", [](CFX_ByteString& s) { s.SetAt(0, 'J'); }, "Jello"},
      {"Insert", [](CFX_ByteString& s) { s.Insert(5, '!'); }, "hello!"},
      {"Remove", [](CFX_ByteString& s) { s.Remove('l'); }, "heo"},
      {"Replace", [](CFX_ByteString& s) { s.Replace("ll", "LL"); }, "heLLo"},
      {"MakeLower", [](CFX_ByteString& s) { s.MakeLower(); }, "hello"},
      {"TrimLeft", [](CFX_ByteString& s) { s.TrimLeft("h"); }, "ello"},
      {"TrimRight", [](CFX_ByteString& s) { s.TrimRight("o"); }, "hell"},
      {"ReleaseBuffer", [](CFX_ByteString& s) { s.ReleaseBuffer(2); }, "he"},
      {"GetBuffer", [](CFX_ByteString& s) { s.GetBuffer(20)[0] = 'y'; }, "yello"},
  };
  // Each case takes a second reference to "hello" before mutating, so the block is shared at the
  // moment of the write, and the original must still read "hello".
  for (const Case& c : cases) {
    CFX_ByteString original("hello");
    CFX_ByteString copy = original;
    c.mutate(copy);
    EXPECT_EQ(Str(original), "hello") << c.name;
    EXPECT_EQ(Str(copy), c.expected) << c.name;
  }
}

TEST(ByteString, AssignmentSharesAndEmptyReleases) {
  CFX_ByteString a("abc");
  CFX_ByteString b("xyz");
  b = a;
  EXPECT_EQ(a.GetStringData(), b.GetStringData());
  const CFX_ByteString& same = b;
  // Assigning a string to itself keeps the count at 2, neither adding a reference nor freeing the
  // block.
  b = same;
  EXPECT_EQ(Refs(a), 2);
  // Assigning an empty string drops the block entirely rather than keeping an empty one.
  b = CFX_ByteString();
  EXPECT_EQ(b.GetStringData(), nullptr);
  EXPECT_EQ(Refs(a), 1);
  // Assigning text copies; an unshared block large enough is reused.
  CFX_ByteString c("a long enough text");
  const CFX_StringData* block = c.GetStringData();
  c = "short";
  EXPECT_EQ(c.GetStringData(), block);
  EXPECT_EQ(Str(c), "short");
  // The source view points into c's own block; the expected "hor" is characters 1 to 3 of "short".
  c = c.AsView().Mid(1, 3);  // a view into the string itself
  EXPECT_EQ(Str(c), "hor");
  c = "";
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.GetStringData(), nullptr);
  // A length of 0 makes no block even with a non-null pointer.
  CFX_ByteString d(reinterpret_cast<FX_LPCBYTE>("z"), 0);
  EXPECT_EQ(d.GetStringData(), nullptr);
}

TEST(ByteString, EmptiedBlocksCompareAsEmpty) {
  CFX_ByteString s("aaa");
  // Remove returns the count removed, 3 here, and keeps a block of length 0. Every comparison
  // below treats that block as equal to a string with no block.
  EXPECT_EQ(s.Remove('a'), 3);
  EXPECT_NE(s.GetStringData(), nullptr);  // a block of length 0 remains
  CFX_ByteString empty;
  EXPECT_TRUE(s == empty);
  EXPECT_TRUE(empty == s);
  EXPECT_TRUE(s == CFX_ByteStringView());
  EXPECT_TRUE(s.Equal(""));
  EXPECT_EQ(s.Compare(""), 0);
  // An empty string orders before any non-empty text.
  EXPECT_EQ(empty.Compare("a"), -1);

  CFX_ByteString spaces("    ");
  // With no argument TrimRight removes whitespace, here all four spaces.
  spaces.TrimRight();
  EXPECT_EQ(spaces.GetLength(), 0);
  EXPECT_TRUE(spaces == empty);
  CFX_ByteString untouched(" \t x");
  // An empty set of characters trims nothing, while the default set removes both the space and the
  // tab.
  untouched.TrimLeft(CFX_ByteStringView());
  EXPECT_EQ(Str(untouched), " \t x");
  untouched.TrimLeft();
  EXPECT_EQ(Str(untouched), "x");
}

TEST(ByteString, SearchAndCompare) {
  CFX_ByteString s("abcabc");
  EXPECT_EQ(s.Find("bc"), 1);
  // The second argument is the start index. From 2 the "bc" at 1 is skipped and 4 is found; a
  // start of 7 is past the length 6.
  EXPECT_EQ(s.Find("bc", 2), 4);
  EXPECT_EQ(s.Find("bc", 7), -1);
  // An empty pattern finds nothing, giving -1 rather than 0.
  EXPECT_EQ(s.Find(""), -1);
  EXPECT_EQ(CFX_ByteString().Find("a"), -1);
  EXPECT_EQ(s.Find('c', 3), 5);
  EXPECT_EQ(s.ReverseFind('a'), 3);
  EXPECT_EQ(s.ReverseFind('z'), -1);

  // The byte search stops at an embedded zero byte; looking for 0 finds it.
  CFX_ByteString binary("ab\0cd", 5);
  // The length argument keeps all 5 bytes despite the zero at index 2.
  EXPECT_EQ(binary.GetLength(), 5);
  EXPECT_EQ(binary.Find('d'), -1);
  EXPECT_EQ(binary.Find('\0'), 2);
  EXPECT_EQ(binary.Find("cd"), 3);  // the view search does not stop

  EXPECT_EQ(CFX_ByteString("abc").Compare("abd"), -1);
  EXPECT_EQ(CFX_ByteString("abc").Compare("ab"), 1);
  // 0xE9 ranks above 'e' at 0x65 only when bytes are unsigned; as a signed char it would be
  // negative.
  EXPECT_EQ(CFX_ByteString("\xE9").Compare("e"), 1);  // bytes compare unsigned
  EXPECT_TRUE(CFX_ByteString("FontName").EqualNoCase("fontname"));
  EXPECT_FALSE(CFX_ByteString("\xC9").EqualNoCase("\xE9"));  // only ASCII letters fold
  EXPECT_FALSE(CFX_ByteString("abc").EqualNoCase("abcd"));

  // GetTag32 packs four bytes from the given index, first byte highest, with bytes past the end as
  // 0. "ab" gives 0x61, 0x62 and two zero bytes; starting at index 2, the end, gives 0.
  EXPECT_EQ(CFX_ByteString("ab").GetTag32(0), 0x61620000u);
  EXPECT_EQ(CFX_ByteString("abcde").GetTag32(1), 0x62636465u);
  EXPECT_EQ(CFX_ByteString("ab").GetTag32(2), 0u);
  EXPECT_EQ(CFX_ByteStringView("true").GetTag32(), 0x74727565u);
}

TEST(ByteString, SubstringsClipAndShare) {
  CFX_ByteString s("hello");
  // A substring covering the whole string shares its block instead of copying. Left(99) is clipped
  // to the 5 characters, so it covers the whole string too.
  EXPECT_EQ(s.Mid(0, 5).GetStringData(), s.GetStringData());
  EXPECT_EQ(s.Left(99).GetStringData(), s.GetStringData());
  EXPECT_EQ(Str(s.Mid(1, 3)), "ell");
  EXPECT_EQ(Str(s.Mid(3)), "lo");
  // A negative start is clamped to 0 and the count of 2 is kept, giving "he". Starts at or past
  // the length give empty results.
  EXPECT_EQ(Str(s.Mid(-2, 2)), "he");
  EXPECT_TRUE(s.Mid(5).IsEmpty());
  EXPECT_TRUE(s.Mid(9, 2).IsEmpty());
  EXPECT_TRUE(s.Left(-1).IsEmpty());
  EXPECT_EQ(Str(s.Right(2)), "lo");
  EXPECT_TRUE(CFX_ByteString().Mid(0, 3).IsEmpty());
  // A count of the largest int is still clipped to the 3 characters after index 2.
  EXPECT_EQ(Str(s.Mid(2, 0x7FFFFFFF)), "llo");
}

TEST(ByteString, AppendingCopiesUnlessRoomWasMade) {
  CFX_ByteString s("a");
  const CFX_StringData* before = s.GetStringData();
  s += 'b';
  // Appending to a block with no spare room allocates a new block sized exactly for the 2
  // characters.
  EXPECT_NE(s.GetStringData(), before);  // no spare capacity: a new block each time
  EXPECT_EQ(s.GetStringData()->m_nAllocLength, 2);

  // GetBuffer(100) followed by ReleaseBuffer(2) keeps the larger capacity, so the 24 appends up to
  // 26 characters all fit the same block.
  s.GetBuffer(100);
  s.ReleaseBuffer(2);
  const CFX_StringData* roomy = s.GetStringData();
  for (char c = 'c'; c <= 'z'; c++) s += c;
  EXPECT_EQ(s.GetStringData(), roomy);
  EXPECT_EQ(Str(s), "abcdefghijklmnopqrstuvwxyz");
  // The source is the string's own block; the result doubles 26 characters to 52, ending in "xyz".
  s += s;  // appending itself
  EXPECT_EQ(s.GetLength(), 52);
  EXPECT_EQ(Str(s.Right(3)), "xyz");

  CFX_ByteString t;
  // Appending empty text to an empty string creates no block.
  t += "";
  EXPECT_EQ(t.GetStringData(), nullptr);
  EXPECT_EQ(Str(CFX_ByteString("ab") + "cd" + 'e'), "abcde");
  EXPECT_EQ(Str("x" + CFX_ByteString("y")), "xy");
  EXPECT_EQ(Str(CFX_ByteString(CFX_ByteStringView("12"), CFX_ByteStringView("34"))), "1234");
}

TEST(ByteString, BufferAccess) {
  CFX_ByteString s;
  EXPECT_EQ(s.GetBuffer(0), nullptr);
  // A non-zero request gives writable space, while the length stays 0 until ReleaseBuffer.
  FX_CHAR* buf = s.GetBuffer(1000);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(s.GetLength(), 0);
  // Releasing with length 0 frees the block.
  s.ReleaseBuffer(0);
  EXPECT_EQ(s.GetStringData(), nullptr);

  buf = s.GetBuffer(10);
  FXSYS_memcpy(buf, "abc", 4);
  // Without a length, ReleaseBuffer measures up to the zero byte, giving 3, and the capacity of 10
  // is kept.
  s.ReleaseBuffer();  // up to the zero byte
  EXPECT_EQ(Str(s), "abc");
  EXPECT_EQ(s.GetStringData()->m_nAllocLength, 10);

  CFX_ByteString t("abc");
  // Insert clamps its index into 0 to the length and returns the new length. -4 inserts at the
  // front, giving 4; 99 appends, giving 5.
  EXPECT_EQ(t.Insert(-4, 'x'), 4);
  EXPECT_EQ(t.Insert(99, 'y'), 5);
  EXPECT_EQ(Str(t), "xabcy");
  // Replace returns how many matches it replaced; an empty pattern replaces nothing.
  EXPECT_EQ(t.Replace("", "q"), 0);
  EXPECT_EQ(t.Replace("ab", ""), 1);
  EXPECT_EQ(Str(t), "xcy");
  // Replacing the whole text with nothing leaves no block.
  EXPECT_EQ(t.Replace("xcy", ""), 1);
  EXPECT_EQ(t.GetStringData(), nullptr);
  CFX_ByteString many("a-b-c");
  // Replacements are not searched again, so each "-" becomes "--" once, 2 replacements in all.
  EXPECT_EQ(many.Replace("-", "--"), 2);
  EXPECT_EQ(Str(many), "a--b--c");
}

#if !defined(_WIN32) && GTEST_HAS_DEATH_TEST
// Runs only off Windows and where death tests work. Releasing length 5 in a 4-character buffer is
// expected to stop the process with the given assertion text.
TEST(ByteStringDeathTest, ReleaseBufferBeyondCapacity) {
  CFX_ByteString s;
  s.GetBuffer(4);
  EXPECT_DEATH(s.ReleaseBuffer(5), "nNewLength <= m_pData->m_nAllocLength");
}
#endif

TEST(ByteString, AllocationFailureLeavesTheStringEmpty) {
  HookGuard guard;
  CFX_ByteString s("abc");
  FX_SetAllocFailure(1);
  // The failed append leaves s empty rather than keeping "abc".
  s += "def";
  EXPECT_TRUE(s.IsEmpty());
  FX_SetAllocFailure(1);
  CFX_ByteString t("xyz");
  EXPECT_TRUE(t.IsEmpty());
  CFX_ByteString u("shared");
  CFX_ByteString v = u;
  FX_SetAllocFailure(1);
  // SetAt on a shared block needs a private copy. When that allocation fails, v becomes empty,
  // while u, still holding the shared block, keeps its text.
  v.SetAt(0, 'S');  // the private copy fails
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(Str(u), "shared");
}

TEST(ByteString, Format) {
  // Each case is a lambda called at once while the array is built, so every Format runs before the
  // loop compares.
  struct Case {
    CFX_ByteString actual;
    const char* expected;
  } cases[] = {
      {[] { CFX_ByteString s; s.Format("%d", -42); return s; }(), "-42"},
      {[] { CFX_ByteString s; s.Format("Zpde%c%d", 'A', 7); return s; }(), "ZpdeA7"},
      {[] { CFX_ByteString s; s.Format("%s%d", "obj", 12); return s; }(), "obj12"},
      {[] { CFX_ByteString s; s.Format("[%5s|%-5s]", "ab", "cd"); return s; }(), "[   ab|cd   ]"},
      {[] { CFX_ByteString s; s.Format("%.*s", 3, "abcdef"); return s; }(), "abc"},
      {[] { CFX_ByteString s; s.Format("%*d", 6, 42); return s; }(), "    42"},
      {[] { CFX_ByteString s; s.Format("%I64d", FX_INT64(1) << 40); return s; }(), "1099511627776"},
      {[] { CFX_ByteString s; s.Format("%08X", 0xBEEFu); return s; }(), "0000BEEF"},
      {[] { CFX_ByteString s; s.Format("%#x", 255); return s; }(), "0xff"},
      {[] { CFX_ByteString s; s.Format("%.2f", 3.14159); return s; }(), "3.14"},
      {[] { CFX_ByteString s; s.Format("%S", u"wide"); return s; }(), "wide"},
      {[] { CFX_ByteString s; s.Format("%ls|%hs", u"w", "n"); return s; }(), "w|n"},
      {[] { CFX_ByteString s; s.Format("%s", static_cast<const char*>(nullptr)); return s; }(),
       "(null)"},
      {[] { CFX_ByteString s; s.Format("100%%"); return s; }(), "100%"},
      {[] { CFX_ByteString s; s.Format("a%cb", 0); return s; }(), "a"},
      {[] { CFX_ByteString s; s.Format("%200000d", 1); return s; }(), "Bad width"},
      {[] { CFX_ByteString s; s.Format("%.200000f", 1.0); return s; }(), "Bad precision"},
      {[] { CFX_ByteString s; s.Format("%.*f", -1, 1.0); return s; }(), "Bad precision"},
      {[] { CFX_ByteString s; s.Format("%*d", -3, 1); return s; }(), "Bad width"},
      {[] { CFX_ByteString s("old"); s.Format(""); return s; }(), ""},
  };
  // %c with 0 ends the result at that character. Widths or precisions that are too large or
  // negative give the texts "Bad width" or "Bad precision". An empty format replaces old text with
  // nothing.
  for (const Case& c : cases) EXPECT_EQ(Str(c.actual), c.expected);

  // Large outputs fit the estimate: a wide field, a long text argument, a huge float.
  CFX_ByteString s;
  // A width of 100000 is accepted, unlike the 200000 in the table.
  s.Format("%100000d", 5);
  EXPECT_EQ(s.GetLength(), 100000);
  std::string longText(50000, 'q');
  s.Format("<%s>", longText.c_str());
  EXPECT_EQ(s.GetLength(), 50002);
  // 1e300 printed by %f has 301 digits before the point, then the point and 6 decimals: 301 + 1 +
  // 6 = 308.
  s.Format("%f", 1e300);
  EXPECT_EQ(s.GetLength(), 308);
  // The arguments may point into the string being formatted.
  CFX_ByteString self("abc");
  // Both arguments point into self's own block, which Format replaces; "abc-abc" shows they were
  // read in full.
  self.Format("%s-%s", self.c_str(), self.c_str());
  EXPECT_EQ(Str(self), "abc-abc");

  CFX_ByteString f;
  f.FormatFloat(-2.25f);
  EXPECT_EQ(Str(f), "-2.25");
  // -1 as 32 bits is all ones, eight F digits; FXFORMAT_CAPITAL makes the letters upper case.
  f.FormatInteger(-1, FXFORMAT_HEX | FXFORMAT_CAPITAL);
  EXPECT_EQ(Str(f), "FFFFFFFF");
}

TEST(WideString, SharingBuffersAndReserve) {
  CFX_WideString a(u"abc");
  CFX_WideString b = a;
  EXPECT_EQ(a.GetStringData(), b.GetStringData());
  // The wide string shares and detaches like the byte string: b's append leaves a as "abc".
  b += u'd';
  EXPECT_TRUE(a == u"abc");
  EXPECT_TRUE(b == u"abcd");
  EXPECT_EQ(b.Insert(0, u'>'), 5);
  EXPECT_TRUE(b.Equal(u">abcd"));
  // GetAt out of range returns 0.
  EXPECT_EQ(b.GetAt(99), 0);

  CFX_WideString r(u"xy");
  // Reserve keeps the text and raises the capacity to at least 64, so 40 appends reaching 42
  // characters stay in one block. On an empty string, Reserve makes no block.
  r.Reserve(64);
  EXPECT_TRUE(r == u"xy");
  EXPECT_GE(r.GetStringData()->m_nAllocLength, 64);
  const CFX_WideStringData* block = r.GetStringData();
  for (int i = 0; i < 40; i++) r += u'z';
  EXPECT_EQ(r.GetStringData(), block);
  CFX_WideString empty;
  empty.Reserve(10);
  EXPECT_EQ(empty.GetStringData(), nullptr);

  FX_WCHAR* buf = empty.GetBuffer(4);
  buf[0] = u'q';
  buf[1] = 0;
  // Measures up to the zero unit, giving length 1.
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty == u"q");
  EXPECT_EQ(CFX_WideString(u"hello").Mid(1, 2), CFX_WideString(u"el"));
  EXPECT_EQ(CFX_WideString(u"hello").Find(u"llo"), 2);
}

TEST(WideString, Conversions) {
  const FX_WORD units[] = {0x0041, 0xD83D, 0xDE00, 0x0000, 0x0042};
  // Without a length, FromUTF16 stops at the zero unit. That leaves the 3 units before it, with
  // the surrogate pair counting as two.
  CFX_WideString w = CFX_WideString::FromUTF16(units);
  EXPECT_EQ(w.GetLength(), 3);
  // With a length of 5, the zero unit and the unit after it are kept.
  EXPECT_EQ(CFX_WideString::FromUTF16(units, 5).GetLength(), 5);
  // A null source gives an empty string even with a count.
  EXPECT_TRUE(CFX_WideString::FromUTF16(nullptr, 4).IsEmpty());

  // UTF8Encode joins the surrogate pair into one four-byte sequence after the single byte for 'A'.
  // FromUTF8 splits it back into the same three units.
  CFX_ByteString utf8 = w.UTF8Encode();
  EXPECT_EQ(Str(utf8), "A\xF0\x9F\x98\x80");
  EXPECT_TRUE(CFX_WideString::FromUTF8(utf8.AsView()) == w);
  // Malformed input: a lone continuation byte, a truncated sequence, an overlong form.
  CFX_WideString bad = CFX_WideString::FromUTF8("a\x80" "b\xE2\x82" "c\xC0\xAF");
  // Each malformed sequence becomes one U+FFFD, and decoding resumes at the next letter.
  EXPECT_TRUE(bad == u"a\uFFFDb\uFFFDc\uFFFD");

  CFX_WideString fromWide = CFX_WideString::FromWChar(L"x\u00E9\U0001F600");
  // The expected value is written in UTF-16, so FromWChar yields UTF-16 units from the wchar_t
  // text.
  EXPECT_TRUE(fromWide == u"x\u00E9\U0001F600");

  // The ANSI code page (Windows-1252 in the test environments) both ways.
  CFX_WideString local = CFX_WideString::FromLocal("caf\xE9 \x80", -1);
  EXPECT_TRUE(local == u"caf\u00E9 \u20AC");
  // Converting back through the default char map restores the original bytes. An empty byte string
  // gives an empty wide string.
  CFX_ByteString back = CFX_CharMap::WideToBytes(FX_DefaultCharMap(), local);
  EXPECT_EQ(Str(back), "caf\xE9 \x80");
  EXPECT_TRUE(CFX_CharMap::BytesToWide(FX_DefaultCharMap(), CFX_ByteString()).IsEmpty());
}

}  // namespace
