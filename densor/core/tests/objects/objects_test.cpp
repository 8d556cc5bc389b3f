// The object model: kinds, ownership, getters, copying and comparison, and serialisation.
#include <gtest/gtest.h>

#include <string>

#include "fake_source.h"
#include "fpdfapi/parser/cpdf_document.h"
#include "fpdfapi/parser/fpdf_objects.h"
#include "fpdfapi/parser/fpdf_serial.h"
#include "syntax_reader.h"

using objects_test::FakeSource;
using objects_test::SyntaxReader;

namespace {

// Holds a direct object and releases it at the end of the scope.
template <class T>
class Owned {
 public:
  explicit Owned(T* p) : m_p(p) {}
  ~Owned() { m_p->Release(); }
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }

 private:
  T* m_p;
};

std::string Serialise(const CPDF_Object* pObj) {
  CFX_ByteTextBuffer buf;
  buf << pObj;
  return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetSize());
}

// Every kind, with the awkward cases of each: escapes in strings and names, negative and float
// numbers, nested containers, references, an empty name, a stream with binary data.
CPDF_Dictionary* EveryKind(CPDF_IndirectObjectTable* table) {
  CPDF_Dictionary* dict = new CPDF_Dictionary;
  dict->SetAtBoolean("T", TRUE);
  dict->SetAtBoolean("F", FALSE);
  dict->SetAtInteger("Int", -5);
  dict->SetAtInteger("Big", 2147483647);
  dict->SetAtNumber("Float", 2.5f);
  dict->SetAtNumber("Small", -0.001f);
  static const char kLiteral[] = "a(b)\\c\n\r\x01\xFF end";
  dict->SetAtString("Lit", CFX_ByteString(kLiteral, sizeof(kLiteral) - 1));
  dict->SetAt("Hex", new CPDF_String(CFX_ByteString("\x00\x01hex", 5), TRUE));
  dict->SetAt("Empty", new CPDF_String(CFX_ByteString(), FALSE));
  dict->SetAtName("Name", "A B#(x)/\xE9");
  dict->SetAtName("NoName", "");
  dict->SetAt("Null", new CPDF_Null);
  dict->SetAtReference("Ref", table, 12);
  CPDF_Array* array = new CPDF_Array;
  array->AddInteger(1);
  array->AddReference(table, 1);
  array->AddReference(table, 2);
  array->Add(new CPDF_Array);
  CPDF_Dictionary* inner = new CPDF_Dictionary;
  inner->SetAtName("Type", "Page");
  array->Add(inner);
  dict->SetAt("Arr", array);
  dict->SetAt("Key With Space#", new CPDF_Dictionary);
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(300));
  for (int i = 0; i < 300; ++i)
    data[i] = static_cast<FX_BYTE>(i * 31);
  CPDF_Dictionary* stream_dict = new CPDF_Dictionary;
  stream_dict->SetAtName("Filter", "FlateDecode");
  CPDF_Stream* stream = new CPDF_Stream(data, 300, stream_dict);
  stream_dict->SetAtInteger("Length", 300);
  dict->SetAt("Stream", stream);
  return dict;
}

}  // namespace

// Every kind of object written as PDF text and read back by an independent reader is identical
// to the original.
TEST(Serialisation, EveryKindRoundTrips) {
  CPDF_IndirectObjectTable table(nullptr);
  CPDF_Dictionary* dict = EveryKind(&table);
  std::string text = Serialise(dict);
  SyntaxReader reader(text, &table);
  CPDF_Object* back = reader.Read();
  ASSERT_NE(back, nullptr) << text;
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_TRUE(CPDF_Object::IsIdentical(dict, back)) << text;
  // Each value on its own as well (the top-level forms of booleans, numbers and names differ).
  FX_POSITION pos = dict->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* value = dict->GetNextElement(pos, key);
    std::string one = Serialise(value);
    SyntaxReader r(one, &table);
    CPDF_Object* copy = r.Read();
    ASSERT_NE(copy, nullptr) << key.c_str() << ": " << one;
    EXPECT_TRUE(CPDF_Object::IsIdentical(value, copy)) << key.c_str() << ": " << one;
    copy->Release();
  }
  back->Release();
  dict->Release();
}

TEST(Serialisation, ExactText) {
  CPDF_IndirectObjectTable table(nullptr);
  CPDF_Dictionary* page = new CPDF_Dictionary;
  page->SetAtName("Type", "Page");
  page->SetAtReference("Parent", &table, 3);
  page->SetAtInteger("Count", 5);
  EXPECT_EQ(Serialise(page), "<</Type/Page/Parent 3 0 R /Count 5>>");
  page->Release();
  CPDF_Array* refs = new CPDF_Array;
  refs->AddReference(&table, 1);
  refs->AddReference(&table, 2);
  EXPECT_EQ(Serialise(refs), "[ 1 0 R  2 0 R ]");
  refs->Release();
  CPDF_Dictionary* empty_dict = new CPDF_Dictionary;
  CPDF_Array* empty_array = new CPDF_Array;
  EXPECT_EQ(Serialise(empty_dict), "<<>>");
  EXPECT_EQ(Serialise(empty_array), "[]");
  EXPECT_EQ(Serialise(nullptr), " null");
  empty_dict->Release();
  empty_array->Release();
  // A stream is written with its stored bytes and its "Length" as it stands.
  FX_LPBYTE data = static_cast<FX_LPBYTE>(FX_Alloc(3));
  memcpy(data, "x\0y", 3);
  CPDF_Dictionary* sd = new CPDF_Dictionary;
  sd->SetAtName("Filter", "FlateDecode");
  sd->SetAtInteger("Length", 99);
  CPDF_Stream* stream = new CPDF_Stream(data, 3, sd);
  static const char kStreamText[] = "<</Filter/FlateDecode/Length 99>>stream\r\nx\0y\r\nendstream";
  EXPECT_EQ(Serialise(stream), std::string(kStreamText, sizeof(kStreamText) - 1));
  stream->Release();
}

// A real read from a file is written back as the file wrote it, though a float does not hold all
// its digits (a page box of 841.691338582677 points); a clone keeps that, a number set anew does not.
TEST(Serialisation, RealsReadAreWrittenAsTheyWere) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {{"841.691338582677", " 841.691338582677"}, {"-.002", " -0.002"}, {"+.5", " 0.5"},
               {"0.10000000000000001", " 0.1"}, {"715.20945", " 715.20945"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Owned<CPDF_Number> n(CPDF_Number::Create(c.text));
    EXPECT_EQ(Serialise(n.get()), c.written);
    Owned<CPDF_Object> copy(n->Clone());
    EXPECT_EQ(Serialise(copy.get()), c.written);
  }
  Owned<CPDF_Number> set(CPDF_Number::Create("841.691338582677"));
  set->SetNumber(set->GetNumber() + 1);
  EXPECT_EQ(Serialise(set.get()), " 842.69135");
}

TEST(Serialisation, NameEscaping) {
  struct {
    std::string decoded, encoded;
  } names[] = {{"A B", "A#20B"},   {"\xE9", "#E9"},          {"a#b", "a#23b"},
               {"Plain", "Plain"}, {"(x)/[y]", "#28x#29#2F#5By#5D"},
               // Control bytes that are no PDF whitespace, and DEL: other readers split a name there.
               {"\x0b", "#0B"},    {"a\x01\x7f", "a#01#7F"}};
  for (auto& n : names) {
    CFX_ByteString enc = PDF_NameEncode(CFX_ByteString(n.decoded.c_str()));
    EXPECT_EQ(std::string(enc.c_str(), enc.GetLength()), n.encoded);
    CFX_ByteString dec = PDF_NameDecode(CFX_ByteString(n.encoded.c_str()));
    EXPECT_EQ(std::string(dec.c_str(), dec.GetLength()), n.decoded);
  }
  EXPECT_EQ(std::string(PDF_NameDecode(CFX_ByteString("A#2")).c_str()), "A#2");
  CFX_ByteString g = PDF_NameDecode(CFX_ByteStringView("#4G"));
  ASSERT_EQ(g.GetLength(), 1);
  EXPECT_EQ(g.GetAt(0), 0x40);
  EXPECT_EQ(FX_ClampUnit(-0.5f), 0.0f);
  EXPECT_EQ(FX_ClampUnit(1.5f), 1.0f);
  EXPECT_EQ(FX_ClampUnit(0.25f), 0.25f);
}

TEST(Objects, GettersAndConversions) {
  Owned<CPDF_Number> f(new CPDF_Number(2.9f)), g(new CPDF_Number(-2.9f)), i(new CPDF_Number(-5));
  EXPECT_EQ(f->GetInteger(), 2);
  EXPECT_EQ(g->GetInteger(), -2);
  EXPECT_EQ(std::string(i->GetString().c_str()), "-5");
  Owned<CPDF_Number> huge(new CPDF_Number(1e20f));
  EXPECT_EQ(huge->GetInteger(), 2147483647);  // clamped, not undefined
  CPDF_Number* from_text = CPDF_Number::Create("12.");
  EXPECT_FALSE(from_text->IsInteger());
  from_text->Release();

  CPDF_Array* five = new CPDF_Array;
  CPDF_Array* three = new CPDF_Array;
  for (int k = 0; k < 5; ++k)
    five->AddNumber(2);
  for (int k = 0; k < 3; ++k)
    three->AddNumber(2);
  EXPECT_TRUE(five->GetMatrix().IsIdentity());
  CFX_FloatRect r = three->GetRect();
  EXPECT_TRUE(r.left == 0 && r.right == 0 && r.top == 0 && r.bottom == 0);
  EXPECT_EQ(five->GetElement(-1), nullptr);
  EXPECT_EQ(five->GetIntegerAt(99), 0);
  five->Release();
  three->Release();

  CPDF_Dictionary* d = new CPDF_Dictionary;
  d->SetAtRect("R", CFX_FloatRect(1, 2, 3, 4));
  CFX_FloatRect rr = d->GetRect("R");
  EXPECT_TRUE(rr.left == 1 && rr.bottom == 2 && rr.right == 3 && rr.top == 4);
  d->SetAtMatrix("M", CFX_Matrix(1, 2, 3, 4, 5, 6));
  EXPECT_EQ(d->GetMatrix("M").f, 6);
  EXPECT_EQ(d->GetInteger("Missing", 7), 7);
  d->SetAtInteger("NotBool", 1);
  EXPECT_TRUE(d->GetBoolean("NotBool", TRUE));
  d->Release();
}

TEST(Objects, DictionaryChangesAndModifiedFlags) {
  CPDF_Dictionary* d = new CPDF_Dictionary;
  CPDF_Name* name = new CPDF_Name("X");
  d->SetAt("K", name);
  d->SetModified(0, false);
  d->SetAt("K", name);  // the object already stored: nothing changes, not even the flag
  EXPECT_EQ(d->IsModified(), 0);
  EXPECT_EQ(d->GetElement("K"), name);
  d->SetAtInteger("A", 1);
  d->SetAtInteger("B", 2);
  d->SetAtInteger("A", 3);  // an existing key keeps its place
  FX_POSITION pos = d->GetStartPos();
  CFX_ByteString key;
  d->GetNextElement(pos, key);
  d->GetNextElement(pos, key);
  EXPECT_EQ(std::string(key.c_str()), "A");
  d->SetAt("A", nullptr);  // null removes the key
  EXPECT_FALSE(d->KeyExist("A"));
  d->SetAt("N", new CPDF_Null);
  EXPECT_TRUE(d->KeyExist("N"));
  d->ReplaceKey("B", "C");
  EXPECT_EQ(d->GetInteger("C"), 2);
  EXPECT_FALSE(d->KeyExist("B"));
  // A change inside a nested container marks the outermost one.
  CPDF_Array* inner = new CPDF_Array;
  d->SetAt("Arr", inner);
  d->SetModified(0, false);
  inner->AddInteger(4);
  EXPECT_EQ(d->IsModified(), 1);
  d->Release();
}

TEST(Objects, IndirectObjectsAreStoredAsReferences) {
  CPDF_IndirectObjectTable table(nullptr);
  CPDF_Dictionary* font = new CPDF_Dictionary;
  font->SetAtName("Type", "Font");
  FX_DWORD num = table.AddIndirectObject(font);
  ASSERT_EQ(num, 1u);
  CPDF_Array* array = new CPDF_Array;
  array->Add(font, &table);
  ASSERT_TRUE(array->GetElement(0)->IsReference());
  EXPECT_EQ(array->GetDictAt(0), font);
  array->InsertAt(4, new CPDF_Name("Z"));  // grows with null slots
  EXPECT_EQ(array->GetCount(), 5);
  EXPECT_TRUE(array->GetElement(2)->IsNull());
  array->InsertAt(-1, new CPDF_Name("never"));
  EXPECT_EQ(array->GetCount(), 5);
  array->Release();  // the font belongs to the table and survives
  EXPECT_EQ(table.GetIndirectObject(1), font);
  EXPECT_EQ(std::string(font->GetString("Type").c_str()), "Font");
  font->Release();  // indirect: does nothing
  EXPECT_EQ(table.GetIndirectObject(1), font);
}

TEST(Objects, CloneAndIdentity) {
  CPDF_IndirectObjectTable table(nullptr);
  CPDF_Dictionary* shared = new CPDF_Dictionary;
  shared->SetAtInteger("V", 1);
  table.AddIndirectObject(shared);
  CPDF_Dictionary* d = new CPDF_Dictionary;
  d->SetAtReference("A", &table, 1);
  d->SetAtReference("B", &table, 1);
  CPDF_Object* copy = d->Clone(true);
  CPDF_Dictionary* cd = copy->AsDictionary();
  ASSERT_NE(cd, nullptr);
  EXPECT_TRUE(cd->GetElement("A")->IsDictionary());  // copied in once
  EXPECT_TRUE(cd->GetElement("B")->IsReference());   // the second stays a reference
  EXPECT_EQ(copy->GetObjNum(), 0u);
  EXPECT_EQ(copy->IsModified(), 0);
  copy->Release();

  Owned<CPDF_Reference> ref(new CPDF_Reference(&table, 1));
  EXPECT_TRUE(CPDF_Object::IsIdentical(ref.get(), shared));
  Owned<CPDF_Number> one(new CPDF_Number(1)), one_float(new CPDF_Number(1.0f));
  EXPECT_FALSE(CPDF_Object::IsIdentical(one.get(), one_float.get()));
  Owned<CPDF_String> hex(new CPDF_String(CFX_ByteString("s"), TRUE)), lit(new CPDF_String(CFX_ByteString("s"), FALSE));
  EXPECT_TRUE(CPDF_Object::IsIdentical(hex.get(), lit.get()));
  EXPECT_FALSE(CPDF_Object::IsIdentical(one.get(), nullptr));
  d->Release();

  // A cycle of references ends: 2 -> 3 -> 2.
  table.InsertIndirectObject(2, new CPDF_Reference(&table, 3));
  table.InsertIndirectObject(3, new CPDF_Reference(&table, 2));
  Owned<CPDF_Reference> loop(new CPDF_Reference(&table, 2));
  EXPECT_EQ(loop->GetDirect(), nullptr);
  EXPECT_EQ(loop->GetInteger(), 0);
  CPDF_Object* loop_copy = loop->Clone(true);
  ASSERT_NE(loop_copy, nullptr);
  loop_copy->Release();

  // A long chain of objects, each referring to the next, copies without exhausting the stack.
  for (FX_DWORD n = 10; n < 5010; ++n) {
    CPDF_Dictionary* link = new CPDF_Dictionary;
    link->SetAtReference("Next", &table, n + 1);
    table.InsertIndirectObject(n, link);
  }
  Owned<CPDF_Reference> head(new CPDF_Reference(&table, 10));
  CPDF_Object* chain = head->Clone(true);
  ASSERT_NE(chain, nullptr);
  chain->Release();
}
