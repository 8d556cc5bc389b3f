// The tokenizer and object reader over text in memory: words, strings, names, objects, streams,
// searches, and the limits that keep damaged input cheap.
#include "fpdfapi/parser/cpdf_crypto_handler.h"
#include "fpdfapi/parser/cpdf_security_handler.h"
#include "parser_test_util.h"

using namespace parser_test;

namespace {

std::string ParseCanon(const std::string& text) {
  TextSyntax syntax(text);
  Owned obj(syntax->ParseObject(nullptr, 0, 0, 0));
  return obj.get() ? Canon(obj.get()) : "<none>";
}

// Byte strings are compared in their hex form so that control bytes in a mismatch still print.
std::string HexOf(const std::string& s) { return Hex(s.data(), s.size()); }

// "1.5e3" is read as a word but not flagged as a number. Empty input and comment-only input both
// give an empty word that is still flagged as a number. "<4142>" yields only "<", and the bytes
// 0x80 and 0xFF before "word" are passed over.
TEST(SyntaxWords, WordsAndTheirKinds) {
  struct {
    const char* text;
    const char* word;
    bool number;
  } cases[] = {
      {"  123 ", "123", true},        {"-1.5", "-1.5", true},        {"1.5e3", "1.5e3", false},
      {"% comment\r\nobj", "obj", false}, {"<<", "<<", false},       {">>x", ">>", false},
      {"<4142>", "<", false},         {"/Name#20x/", "/Name#20x", false}, {"[1", "[", false},
      {"{", "{", false},              {"true]", "true", false},      {"", "", true},
      {"%only a comment", "", true},  {"\x80\xFFword", "word", false},
  };
  for (const auto& c : cases) {
    TextSyntax syntax(c.text);
    FX_BOOL bNumber = FALSE;
    syntax->ReadWord(bNumber);
    EXPECT_EQ(Std(syntax->GetWordView()), c.word) << c.text;
    EXPECT_EQ(bNumber != 0, c.number) << c.text;
  }
}

// A 300-byte word is cut to its first 256 bytes, but all of it is still consumed, so the next
// keyword is "next" and not the remaining 44 "a"s.
TEST(SyntaxWords, LongWordKeepsItsFirst256Bytes) {
  std::string word(300, 'a');
  TextSyntax syntax(word + " next");
  FX_BOOL bNumber = FALSE;
  syntax->ReadWord(bNumber);
  EXPECT_EQ(Std(syntax->GetWordView()), std::string(256, 'a'));
  EXPECT_EQ(Std(syntax->ReadKeyword()), "next");
}

// The "(" that ends "abc" is not consumed: the position stays at 3, and the next read returns "("
// itself. ReadInteger on "x" gives 0.
TEST(SyntaxWords, EndingByteIsPutBack) {
  TextSyntax syntax("abc(x)");
  EXPECT_EQ(Std(syntax->ReadKeyword()), "abc");
  EXPECT_EQ(syntax->GetPos(), 3);
  EXPECT_EQ(Std(syntax->ReadKeyword()), "(");
  EXPECT_EQ(syntax->ReadInteger(), 0);  // "x" is no number
}

// Each text starts after the opening bracket. Nested parentheses balance, and an octal escape
// takes at most three digits ("\1012" is "A" then "2"). "\q" keeps the "q", and a backslash before
// CR LF or LF drops the line break. "\777" (511) keeps its low byte 0xFF, and an unterminated
// string runs to the end of input. In hex strings an odd last digit is padded with 0 ("3" gives
// 0x30), and spaces, newlines and "x" are skipped.
TEST(SyntaxStrings, LiteralAndHex) {
  struct {
    const char* text;  // after the opening bracket
    bool hex;
    std::string bytes;
  } cases[] = {
      {"a\\)b)", false, "a)b"},
      {"a (b) c)", false, "a (b) c"},
      {"\\101\\1012)", false, "AA2"},
      {"\\n\\r\\t\\b\\f\\q)", false, "\n\r\t\b\fq"},
      {"line\\\r\nnext\\\nend)", false, "linenextend"},
      {"\\0053)", false, std::string("\x05" "3", 2)},
      {"\\777)", false, "\xff"},
      {"unterminated", false, "unterminated"},
      {"4142 3>", true, "AB0"},
      {"4 1\n4x2>", true, "AB"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    TextSyntax syntax(c.text);
    std::string got = Std(c.hex ? syntax->ReadHexString() : syntax->ReadLiteralString());
    EXPECT_EQ(HexOf(got), HexOf(c.bytes)) << c.text;
  }
}

// The canonical form shows references as "number R", string bytes as hex in parentheses, and
// dictionary keys sorted. A stray word ("junk") inside a dictionary is skipped, and a key with no
// value is dropped. The empty name "/" is kept as a key. Lone closers, empty input and an unclosed
// dictionary give no object.
TEST(SyntaxObjects, KindsAsTheyRead) {
  struct {
    const char* text;
    const char* canon;
  } cases[] = {
      {"12 0 R", "12 R"},
      {"true", "true"},
      {"null", "null"},
      {"-7", "-7"},
      {"3.25", "3.25"},
      {"/A#20B", "/A#20B"},
      {"(a\\)b)", "(612962)"},
      {"<4142 3>", "(414230)"},
      {"[1 /N (s) [true] <<>>]", "[1 /N (73) [true] <<>>]"},
      {"<</Type/Page/Kids[1 0 R 2 0 R]/Count 2>>", "<</Count 2 /Kids [1 R 2 R] /Type /Page>>"},
      {"<</A 1 junk /B 2>>", "<</A 1 /B 2>>"},
      {"<</A>>", "<<>>"},
      {"<</ 5>>", "<</ 5>>"},
      {"]", "<none>"},
      {">>", "<none>"},
      {"", "<none>"},
      {"<</A 1", "<none>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseCanon(c.text), c.canon) << c.text;
}

// Checking whether "12 0" starts a reference must not consume "0 obj". The number 12 is returned
// and the position is back at 2, just after it.
TEST(SyntaxObjects, NumberFollowedByObjKeepsPositionAfterIt) {
  TextSyntax syntax("12 0 obj");
  Owned obj(syntax->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(obj.get(), nullptr);
  EXPECT_EQ(obj->GetInteger(), 12);
  EXPECT_EQ(syntax->GetPos(), 2);
}

// Worked count: 39 keys K0 to K38, then K0 again after the 32nd key, gives 40 entries instead of
// 39. In the short dictionary the second /Type replaces the first, leaving two entries.
TEST(SyntaxObjects, RepeatedKeys) {
  // Among the first keys a repeat replaces; from the 32nd key on entries are appended unchecked.
  Owned first(TextSyntax("<</Type/A/X 1/Type/B>>")->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(first.get(), nullptr);
  EXPECT_EQ(Canon(first.get()), "<</Type /B /X 1>>");
  std::string text = "<<";
  for (int i = 0; i < 39; i++)
    text += "/K" + std::to_string(i) + " " + std::to_string(i);
  text += "/K0 99>>";
  Owned many(TextSyntax(text)->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(many.get(), nullptr);
  EXPECT_EQ(many->GetDict()->GetCount(), 40);
}

// A dictionary missing its ">>" ends at "endobj", which is left unread for the caller.
TEST(SyntaxObjects, DictionaryEndedByEndobj) {
  TextSyntax syntax("<</A 1 /B (x) endobj");
  Owned obj(syntax->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(obj.get(), nullptr);
  EXPECT_EQ(Canon(obj.get()), "<</A 1 /B (78)>>");
  EXPECT_EQ(Std(syntax->ReadKeyword()), "endobj");
}

// With PDFPARSE_TYPEONLY the result carries only a kind. "5 0 obj" reports a number, an
// unterminated "(s" still a string, a dictionary followed by "stream" a dictionary, and empty
// input 0.
TEST(SyntaxObjects, TypeOnlyReportsTheKindWithoutBuilding) {
  struct {
    const char* text;
    int type;
  } cases[] = {{"5 0 R", PDFOBJ_REFERENCE}, {"5 0 obj", PDFOBJ_NUMBER}, {"(s", PDFOBJ_STRING},
               {"<</A 1>> stream", PDFOBJ_DICTIONARY}, {"[", PDFOBJ_ARRAY}, {"/N", PDFOBJ_NAME},
               {"false", PDFOBJ_BOOLEAN}, {"null", PDFOBJ_NULL}, {"", 0}};
  for (const auto& c : cases) {
    TextSyntax syntax(c.text);
    CPDF_ParseContext context;
    context.m_Flags = PDFPARSE_TYPEONLY;
    EXPECT_EQ(PDF_ParseResultType(syntax->ParseObject(nullptr, 0, 0, 0, &context)), c.type) << c.text;
  }
}

// Depth is counted by following element 0 down through the arrays. 100000 open and close brackets
// still return an object and record a kMaxParseLevel warning. 20000 unclosed dictionaries return
// nothing.
TEST(SyntaxObjects, NestingBeyondTheLimitIsCheapAndBounded) {
  // 64 levels read; the 65th is missing. Thousands of levels neither recurse nor hang.
  std::string ok = std::string(64, '[') + "1" + std::string(64, ']');
  TextSyntax syntax(ok);
  Owned obj(syntax->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(obj.get(), nullptr);
  const CPDF_Object* p = obj.get();
  int depth = 0;
  while (p && p->IsArray()) {
    p = reinterpret_cast<const CPDF_Array*>(p)->GetElement(0);
    depth++;
  }
  EXPECT_EQ(depth, 64);
  EXPECT_TRUE(p && p->IsNumber());

  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  TextSyntax deepSyntax(deep);
  Owned deepObj(deepSyntax->ParseObject(nullptr, 0, 0, 0));
  EXPECT_NE(deepObj.get(), nullptr);
  EXPECT_TRUE(deepSyntax.warnings().Contains("kMaxParseLevel"));
  std::string dicts;
  for (int i = 0; i < 20000; i++)
    dicts += "<</A ";
  TextSyntax dictSyntax(dicts);
  Owned dictObj(dictSyntax->ParseObject(nullptr, 0, 0, 0));
  EXPECT_EQ(dictObj.get(), nullptr);
}

// The Contents hex string of a /Type /Sig dictionary keeps its bytes 0A 0B. A dictionary that only
// has /FT /Sig gets no Contents key added.
TEST(SyntaxObjects, SignatureContentsStayAsWritten) {
  Owned withContents(TextSyntax("<</Type/Sig/Contents<0A0B>>>")->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(withContents.get(), nullptr);
  EXPECT_EQ(Canon(withContents.get()), "<</Contents (0a0b) /Type /Sig>>");
  Owned without(TextSyntax("<</FT/Sig/V 1>>")->ParseObject(nullptr, 0, 0, 0));
  ASSERT_NE(without.get(), nullptr);
  EXPECT_FALSE(without->GetDict()->KeyExist("Contents"));
}

// The strict parser gives no object for an array that ends at "endobj" instead of "]". It keeps
// both values of a repeated key. It drops the whole dictionary when a value cannot be read.
TEST(SyntaxStrict, ArraysMustCloseAndDictionariesMustRead) {
  struct {
    const char* text;
    const char* canon;
  } cases[] = {
      {"[1 2]", "[1 2]"},
      {"[1 2 endobj", "<none>"},
      {"<</A 1/A 2>>", "<</A 1 /A 2>>"},  // appended, not replaced
      {"<</A 1/B ]\n/C 2>>", "<none>"},
  };
  for (const auto& c : cases) {
    TextSyntax syntax(c.text);
    Owned obj(syntax->ParseObjectStrict(nullptr, 0, 0, 0));
    EXPECT_EQ(obj.get() ? Canon(obj.get()) : "<none>", c.canon) << c.text;
  }
  // A dictionary dropped for an unreadable value leaves the reader on the next line.
  TextSyntax syntax("<</A ]  rest of line\nnext");
  EXPECT_EQ(syntax->ParseObjectStrict(nullptr, 0, 0, 0), nullptr);
  EXPECT_EQ(Std(syntax->ReadKeyword()), "next");
}

// One stream parse: the raw size expected, the Length value expected afterwards, and the keyword
// that should follow.
struct StreamCase {
  const char* label;
  std::string text;
  FX_DWORD size;       // bytes read, or 0xFFFFFFFF for no stream
  int length;          // "Length" afterwards (-1: not checked)
  const char* after;   // next keyword after the stream
};

// data120 is 118 "x" bytes plus CR LF, 120 bytes in all. With Length 100 the data is found to end
// before that CR LF, so the size and Length both become 118. In "past the end, endobj" the 10
// bytes "abc endobj" are taken while Length stays 30. A Length of 1073741825 (2^30 + 1), a
// negative Length, or a missing end give no object.
TEST(SyntaxStreams, LengthsAndEnds) {
  const std::string data120 = std::string(118, 'x') + "\r\n";
  StreamCase cases[] = {
      {"exact", "<</Length 5>>stream\r\nhello\r\nendstream\nendobj", 5, 5, "endobj"},
      {"LF only", "<</Length 5>>stream\nhello endstream", 5, 5, ""},
      {"CR only", "<</Length 5>>stream\rhello\rendstream", 5, 5, ""},
      {"too short", "<</Length 100>>stream\r\n" + data120 + "endstream\nendobj", 118, 118, "endobj"},
      {"too long", "<</Length 500>>stream\nabc\nendstream\nendobj", 3, 3, "endobj"},
      {"missing", "<<>>stream\nabcd\rendstream", 4, 4, ""},
      {"endobj first", "<</Length 2>>stream\nabcdef\nendobj\nendstream", 6, 6, "endobj"},
      {"past the end, endobj", "<</Length 30>>stream\nabc endobj", 10, 30, ""},
      {"no end at all", "<</Length 3>>stream\nabcdef", 0xFFFFFFFF, -1, ""},
      {"above 1 GiB", "<</Length 1073741825>>stream\nabc\nendstream", 0xFFFFFFFF, -1, ""},
      {"negative", "<</Length -5>>stream\nabc\nendstream", 0xFFFFFFFF, -1, ""},
  };
  for (const auto& c : cases) {
    TextSyntax syntax(c.text);
    Owned obj(syntax->ParseObject(nullptr, 0, 0, 0));
    // 0xFFFFFFFF marks cases where no object may be returned at all.
    if (c.size == 0xFFFFFFFF) {
      EXPECT_EQ(obj.get(), nullptr) << c.label;
      continue;
    }
    ASSERT_NE(obj.get(), nullptr) << c.label;
    ASSERT_TRUE(obj->IsStream()) << c.label;
    CPDF_Stream* pStream = obj->AsStream();
    EXPECT_EQ(pStream->GetRawSize(), c.size) << c.label;
    if (c.length >= 0) {
      EXPECT_EQ(pStream->GetDict()->GetInteger("Length"), c.length) << c.label;
    }
    EXPECT_EQ(Std(syntax->ReadKeyword()), c.after) << c.label;
  }
}

TEST(SyntaxStreams, ContextRecordsWhereThePartsAre) {
  // The context reports that the dictionary ends at the newline before "stream" and that the data
  // spans the 3 bytes of "abc". With PDFPARSE_NOSTREAM the same text yields the dictionary alone.
  std::string text = "  <</Length 3>>\nstream\nabc\nendstream";
  TextSyntax syntax(text);
  CPDF_ParseContext context;
  Owned obj(syntax->ParseObject(nullptr, 0, 0, 0, &context));
  ASSERT_NE(obj.get(), nullptr);
  EXPECT_EQ(context.m_DictStart, 0);
  EXPECT_EQ(context.m_DictEnd, static_cast<FX_FILESIZE>(text.find("\nstream")));
  EXPECT_EQ(context.m_DataStart, static_cast<FX_FILESIZE>(text.find("abc")));
  EXPECT_EQ(context.m_DataEnd, context.m_DataStart + 3);
  TextSyntax dictOnly(text);
  CPDF_ParseContext noStream;
  noStream.m_Flags = PDFPARSE_NOSTREAM;
  Owned dict(dictOnly->ParseObject(nullptr, 0, 0, 0, &noStream));
  ASSERT_NE(dict.get(), nullptr);
  EXPECT_TRUE(dict->IsDictionary());
}

// A security handler that hands out a fixed RC4 key (nothing is read from a dictionary).
class FixedKeyHandler : public CPDF_SecurityHandler {
 public:
  FX_BOOL OnInit(CPDF_Parser*, CPDF_Dictionary*) override { return TRUE; }
  FX_DWORD GetPermissions() override { return 0xFFFFFFFF; }
  FX_BOOL IsOwner() override { return TRUE; }
  // Always reports RC4 with a 5-byte key. The key is static, so the pointer stays valid after the
  // call returns.
  FX_BOOL GetCipher(int& cipher, FX_LPCBYTE& key, int& keylen) override {
    static const FX_BYTE kKey[5] = {1, 2, 3, 4, 5};
    cipher = PDFCIPHER_RC4;
    key = kKey;
    keylen = 5;
    return TRUE;
  }
  CPDF_CryptoHandler* CreateCryptoHandler() override { return new CPDF_CryptoHandler; }
};

// Only 4 bytes sit before "endstream", but with a crypto handler set the declared 6 is taken. For
// object 7 marked as the metadata object, the length is corrected to 4 and the bytes stay "abcd".
TEST(SyntaxStreams, EncryptedDataTrustsTheDeclaredLength) {
  FixedKeyHandler handler;
  CPDF_CryptoHandler crypto;
  ASSERT_TRUE(crypto.Init(nullptr, &handler));
  // The length is wrong on purpose: without decryption it would be corrected to 4.
  TextSyntax syntax("<</Length 6>>stream\nabcd\nendstream\nendobj");
  syntax->SetCryptoHandler(&crypto);
  Owned obj(syntax->ParseObject(nullptr, 7, 0, 0));
  ASSERT_NE(obj.get(), nullptr);
  EXPECT_EQ(obj->AsStream()->GetRawSize(), 6u);
  // The catalog's metadata stream of a file that leaves it in clear text is read as it stands.
  TextSyntax clear("<</Length 6>>stream\nabcd\nendstream\nendobj");
  clear->SetCryptoHandler(&crypto);
  clear->SetMetadataObjNum(7);
  Owned meta(clear->ParseObject(nullptr, 7, 0, 0));
  ASSERT_NE(meta.get(), nullptr);
  EXPECT_EQ(meta->AsStream()->GetRawSize(), 4u);
  EXPECT_EQ(HexOf(std::string(reinterpret_cast<const char*>(meta->AsStream()->GetRawData()), 4)), HexOf("abcd"));
}

// The expected Name is "ab" decrypted with the same handler for object 3, generation 0. EXPECT_NE
// confirms that decryption changed the bytes, while the signature Contents keeps 0A 0B.
TEST(SyntaxStreams, EncryptedStringsAreDecryptedButSignaturesAreNot) {
  FixedKeyHandler handler;
  CPDF_CryptoHandler crypto;
  ASSERT_TRUE(crypto.Init(nullptr, &handler));
  const std::string text = "<</Type/Sig/Contents<0A0B>/Name(ab)>>";
  TextSyntax syntax(text);
  syntax->SetCryptoHandler(&crypto);
  Owned obj(syntax->ParseObject(nullptr, 3, 0, 0));
  ASSERT_NE(obj.get(), nullptr);
  CPDF_Dictionary* pDict = obj->GetDict();
  EXPECT_EQ(HexOf(Std(pDict->GetString("Contents"))), "0a0b");
  CFX_ByteString name("ab");
  crypto.DecryptString(3, 0, name);
  EXPECT_EQ(HexOf(Std(pDict->GetString("Name"))), HexOf(Std(name)));
  EXPECT_NE(Std(pDict->GetString("Name")), "ab");
}

// The text is 29 bytes, so the search starts at 20, just after the standalone "startxref" at 11. A
// backward whole-word search finds 11. A forward search that does not require a whole word finds
// the match at 1 inside "xstartxref". A whole-word forward search limited to 5 bytes fails.
// FindForward returns 6 and leaves the position at 10, just past "xref".
TEST(SyntaxSearch, ForwardBackwardAndWholeWords) {
  TextSyntax syntax("xstartxref startxref 12\n%%EOF");
  syntax->SetPos(syntax->GetDataLength() - 9);
  ASSERT_TRUE(syntax->SearchKeyword("startxref", TRUE, FALSE, 4096));
  EXPECT_EQ(syntax->GetPos(), 11);  // the first one is part of "xstartxref"
  syntax->SetPos(0);
  ASSERT_TRUE(syntax->SearchKeyword("startxref", FALSE, TRUE, 0));
  EXPECT_EQ(syntax->GetPos(), 1);
  syntax->SetPos(0);
  EXPECT_FALSE(syntax->SearchKeyword("startxref", TRUE, TRUE, 5));
  syntax->SetPos(0);
  EXPECT_EQ(syntax->FindForward("xref", 0), 6);
  EXPECT_EQ(syntax->GetPos(), 10);
  EXPECT_EQ(syntax->FindForward("nothing", 0), -1);
}

// The tags are separated by a NUL byte, and the result is the index of the tag found. "/Form"
// matches at index 0, and the position is left at 0. In the second text "/Formula" is not taken as
// "/Form", so "stream" (index 1) comes first. Within 10 bytes nothing is found.
TEST(SyntaxSearch, FirstOfSeveralTags) {
  static const char kTags[] = "/Form\0stream";
  const CFX_ByteStringView tags(kTags, sizeof(kTags) - 1);
  TextSyntax form("<</Subtype/Form/Length 3>>stream");
  EXPECT_EQ(form->SearchFirstOf(tags, TRUE, 0), 0);
  EXPECT_EQ(form->GetPos(), 0);
  TextSyntax image("<</Subtype/Image/X/Formula>>stream /Form");
  EXPECT_EQ(image->SearchFirstOf(tags, TRUE, 0), 1);
  EXPECT_EQ(image->SearchFirstOf(tags, TRUE, 10), -1);
}

}  // namespace
