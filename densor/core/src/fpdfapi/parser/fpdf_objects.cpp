/*
 * Implements the PDF object model: booleans, numbers, strings, names, arrays, dictionaries,
 * streams, nulls and references, all handled through CPDF_Object and dispatched on the m_Type tag.
 * The typed getters on objects, arrays and dictionaries first resolve references through the
 * indirect object table with GetDirect, then convert the value or fall back to null, zero or empty
 * when the type does not match. Containers free only their direct children (m_ObjNum 0); an object
 * that has an object number is stored as a new reference to that number instead. Each setter and
 * container edit here calls MarkChanged on success, which flags the topmost ancestor as modified.
 * Clone makes a deep copy that can replace references with copies of their targets, bounded by a
 * depth limit and a set of object numbers already followed.
 */
#include "fpdfapi/parser/fpdf_objects.h"

#include <charconv>

#include "fpdfapi/parser/cpdf_indirect_objects.h"
#include "fpdfapi/parser/cpdf_streamacc.h"
#include "fpdfapi/parser/fpdf_parser_decode.h"

namespace {

// References leading to references: a chain longer than this is treated as unresolvable, which
// also ends cycles of indirect references.
constexpr int kMaxReferenceChain = 32;
// Copying with bDirect follows references into their targets at most this deep; deeper ones stay
// references (a chain of thousands of objects linked one to the next).
constexpr int kMaxCloneDepth = 256;

// Follows the chain one table lookup per hop. It returns null when a reference has no object list,
// when a target is missing, or when 32 hops still end on a reference; a cycle where object 5
// refers to 6 and 6 refers back to 5 ends that third way.
CPDF_Object* ResolveReference(const CPDF_Reference* pRef) {
  const CPDF_Object* pObj = pRef;
  for (int i = 0; i < kMaxReferenceChain && pObj && pObj->IsReference(); ++i) {
    const CPDF_Reference* r = static_cast<const CPDF_Reference*>(pObj);
    if (!r->GetObjList())
      return nullptr;
    pObj = r->GetObjList()->GetIndirectObject(r->GetRefObjNum());
  }
  // The loop can stop on its hop limit while still holding a reference, so only a resolved
  // non-reference counts as a result.
  return (pObj && !pObj->IsReference()) ? const_cast<CPDF_Object*>(pObj) : nullptr;
}

}  // namespace

// Each delete goes through a cast to the concrete class chosen by m_Type, so that class's
// destructor runs; for arrays and dictionaries that destructor frees their direct children.
void CPDF_Object::Destroy() {
  switch (m_Type) {
    case PDFOBJ_BOOLEAN:
      delete static_cast<CPDF_Boolean*>(this);
      break;
    case PDFOBJ_NUMBER:
      delete static_cast<CPDF_Number*>(this);
      break;
    case PDFOBJ_STRING:
      delete static_cast<CPDF_String*>(this);
      break;
    case PDFOBJ_NAME:
      delete static_cast<CPDF_Name*>(this);
      break;
    case PDFOBJ_ARRAY:
      delete static_cast<CPDF_Array*>(this);
      break;
    case PDFOBJ_DICTIONARY:
      delete static_cast<CPDF_Dictionary*>(this);
      break;
    case PDFOBJ_STREAM:
      delete static_cast<CPDF_Stream*>(this);
      break;
    case PDFOBJ_NULL:
      delete static_cast<CPDF_Null*>(this);
      break;
    case PDFOBJ_REFERENCE:
      delete static_cast<CPDF_Reference*>(this);
      break;
    default:
      FXSYS_assert(false);
  }
}

// Only direct objects (m_ObjNum 0) are freed here; an object with an object number is left alive.
void CPDF_Object::Release() {
  if (m_ObjNum == 0)
    Destroy();
}

// With propagate, only the root of the m_pParent chain gets the flag; this object and any objects
// in between keep their own values.
void CPDF_Object::SetModified(int value, bool propagate) {
  if (!propagate) {
    m_bModified = value;
    return;
  }
  CPDF_Object* pObj = this;
  while (pObj->m_pParent)
    pObj = pObj->m_pParent;
  pObj->m_bModified = value;
}

// A child hands the flag to its topmost ancestor, and an object without a parent flags itself.
void CPDF_Object::MarkChanged() {
  if (m_pParent)
    m_pParent->SetModified(1, true);
  else
    m_bModified = 1;
}

// Returns null for a reference that ResolveReference cannot resolve.
CPDF_Object* CPDF_Object::GetDirect() const {
  if (m_Type != PDFOBJ_REFERENCE)
    return const_cast<CPDF_Object*>(this);
  return ResolveReference(static_cast<const CPDF_Reference*>(this));
}

// Unlike GetDirect this asks the table once for the referenced number's type and does not follow a
// chain; a reference without an object list gives 0.
int CPDF_Object::GetDirectType() const {
  if (m_Type != PDFOBJ_REFERENCE)
    return m_Type;
  const CPDF_Reference* pRef = static_cast<const CPDF_Reference*>(this);
  if (!pRef->GetObjList())
    return 0;
  return pRef->GetObjList()->GetIndirectType(pRef->GetRefObjNum());
}

// Booleans give "true" or "false", numbers are formatted as integer or float text, and strings and
// names give their raw bytes; arrays, dictionaries, streams, null and unresolvable references give
// an empty string.
CFX_ByteString CPDF_Object::GetString() const {
  const CPDF_Object* pObj = GetDirect();
  if (!pObj)
    return CFX_ByteString();
  switch (pObj->m_Type) {
    case PDFOBJ_BOOLEAN:
      return static_cast<const CPDF_Boolean*>(pObj)->GetValue() ? "true" : "false";
    case PDFOBJ_NUMBER: {
      const CPDF_Number* pNumber = static_cast<const CPDF_Number*>(pObj);
      CFX_ByteString text;
      if (pNumber->IsInteger())
        text.FormatInteger(pNumber->GetInteger(), 1);
      else
        text.FormatFloat(pNumber->GetNumber());
      return text;
    }
    case PDFOBJ_STRING:
      return static_cast<const CPDF_String*>(pObj)->GetString();
    case PDFOBJ_NAME:
      return static_cast<const CPDF_Name*>(pObj)->GetString();
    default:
      return CFX_ByteString();
  }
}

// Only strings and names produce a non-empty view; every other type, and an unresolvable
// reference, gives an empty one.
CFX_ByteStringView CPDF_Object::GetConstString() const {
  const CPDF_Object* pObj = GetDirect();
  if (!pObj)
    return CFX_ByteStringView();
  if (pObj->m_Type == PDFOBJ_STRING)
    return static_cast<const CPDF_String*>(pObj)->GetString().AsView();
  if (pObj->m_Type == PDFOBJ_NAME)
    return static_cast<const CPDF_Name*>(pObj)->GetString().AsView();
  return CFX_ByteStringView();
}

// Strings and names are decoded directly, while a stream has all its data loaded through
// CPDF_StreamAccessor and decoded as text; any other type gives empty text.
CFX_WideString CPDF_Object::GetUnicodeText(const CFX_CharMap* pCharMap) const {
  const CPDF_Object* pObj = GetDirect();
  if (!pObj)
    return CFX_WideString();
  if (pObj->m_Type == PDFOBJ_STRING)
    return PDF_DecodeText(static_cast<const CPDF_String*>(pObj)->GetString(), pCharMap);
  if (pObj->m_Type == PDFOBJ_NAME)
    return PDF_DecodeText(static_cast<const CPDF_Name*>(pObj)->GetString(), pCharMap);
  if (pObj->m_Type == PDFOBJ_STREAM) {
    CPDF_StreamAccessor acc;
    acc.LoadAllData(static_cast<const CPDF_Stream*>(pObj), FALSE);
    return PDF_DecodeText(acc.GetData(), acc.GetSize(), pCharMap);
  }
  return CFX_WideString();
}

// Only numbers count here, so a boolean gives 0, whereas GetInteger maps booleans to 0 or 1.
FX_FLOAT CPDF_Object::GetNumber() const {
  const CPDF_Object* pObj = GetDirect();
  if (!pObj || pObj->m_Type != PDFOBJ_NUMBER)
    return 0;
  return static_cast<const CPDF_Number*>(pObj)->GetNumber();
}

// A float number goes through CPDF_Number::GetInteger, which truncates it with FX_Truncate.
int CPDF_Object::GetInteger() const {
  const CPDF_Object* pObj = GetDirect();
  if (!pObj)
    return 0;
  if (pObj->m_Type == PDFOBJ_BOOLEAN)
    return static_cast<const CPDF_Boolean*>(pObj)->GetValue();
  if (pObj->m_Type == PDFOBJ_NUMBER)
    return static_cast<const CPDF_Number*>(pObj)->GetInteger();
  return 0;
}

// A stream answers with its own dictionary, so callers can read stream attributes through the same
// getter.
CPDF_Dictionary* CPDF_Object::GetDict() const {
  CPDF_Object* pObj = GetDirect();
  if (!pObj)
    return nullptr;
  if (pObj->m_Type == PDFOBJ_DICTIONARY)
    return static_cast<CPDF_Dictionary*>(pObj);
  if (pObj->m_Type == PDFOBJ_STREAM)
    return static_cast<CPDF_Stream*>(pObj)->GetDict();
  return nullptr;
}

// Each call starts with an empty visited map, so within one copy an object number is followed at
// most once and every later reference to it stays a reference.
CPDF_Object* CPDF_Object::Clone(bool bDirect) const {
  CFX_MapPtrToPtr visited;
  return CloneInternal(this, bDirect, &visited);
}

namespace {

CPDF_Object* CloneObject(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited, int depth);
CPDF_Object* CloneKind(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited, int depth);

// Copies every entry of pSrc into pDest; false when out of memory.
bool CloneEntries(const CPDF_Dictionary* pSrc, CPDF_Dictionary* pDest, bool bDirect, CFX_MapPtrToPtr* pVisited,
                  int depth) {
  FX_POSITION pos = pSrc->GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = pSrc->GetNextElement(pos, key);
    CPDF_Object* pCopy = CloneObject(pValue, bDirect, pVisited, depth + 1);
    if (!pCopy)
      return false;
    pDest->AddValue(key.AsView(), pCopy);
  }
  return true;
}

// Building a container copy calls Add or AddValue, whose MarkChanged flags the parentless copy, so
// the flag is cleared here and every fresh copy starts unmodified.
CPDF_Object* CloneObject(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited, int depth) {
  CPDF_Object* pCopy = CloneKind(pObj, bDirect, pVisited, depth);
  if (pCopy)
    pCopy->SetModified(0, false);
  return pCopy;
}

CPDF_Object* CloneKind(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited, int depth) {
  if (!pObj)
    return nullptr;
  switch (pObj->GetType()) {
    case PDFOBJ_BOOLEAN:
      return new CPDF_Boolean(static_cast<const CPDF_Boolean*>(pObj)->GetValue());
    case PDFOBJ_NUMBER: {
      const CPDF_Number* pNumber = static_cast<const CPDF_Number*>(pObj);
      if (pNumber->IsInteger())
        return new CPDF_Number(pNumber->GetInteger());
      CPDF_Number* pCopy = new CPDF_Number(pNumber->GetNumber());
      pCopy->CopyWritten(*pNumber);
      return pCopy;
    }
    case PDFOBJ_STRING: {
      const CPDF_String* pString = static_cast<const CPDF_String*>(pObj);
      return new CPDF_String(pString->GetString(), pString->IsHex());
    }
    case PDFOBJ_NAME:
      return new CPDF_Name(static_cast<const CPDF_Name*>(pObj)->GetString());
    case PDFOBJ_NULL:
      return new CPDF_Null;
    case PDFOBJ_ARRAY: {
      const CPDF_Array* pSrc = static_cast<const CPDF_Array*>(pObj);
      CPDF_Array* pCopy = new CPDF_Array;
      if (!pCopy)
        return nullptr;
      for (int i = 0; i < pSrc->GetCount(); ++i) {
        CPDF_Object* pElement = CloneObject(pSrc->GetElement(i), bDirect, pVisited, depth + 1);
        // Destroying the partial array also frees the elements already added to it, since they are
        // direct copies.
        if (!pElement) {
          pCopy->Destroy();
          return nullptr;
        }
        pCopy->Add(pElement);
      }
      return pCopy;
    }
    case PDFOBJ_DICTIONARY: {
      CPDF_Dictionary* pCopy = new CPDF_Dictionary;
      if (pCopy && !CloneEntries(static_cast<const CPDF_Dictionary*>(pObj), pCopy, bDirect, pVisited, depth)) {
        pCopy->Destroy();
        return nullptr;
      }
      return pCopy;
    }
    case PDFOBJ_STREAM:
      // A stream is copied by its own Clone with TRUE, whatever bDirect is; the visited map and
      // depth are not passed on.
      return static_cast<const CPDF_Stream*>(pObj)->Clone(TRUE, nullptr, nullptr);
    case PDFOBJ_REFERENCE: {
      const CPDF_Reference* pRef = static_cast<const CPDF_Reference*>(pObj);
      FX_DWORD objnum = pRef->GetRefObjNum();
      void* key = reinterpret_cast<void*>(static_cast<FX_UINTPTR>(objnum));
      void* dummy = nullptr;
      // A reference is followed only with bDirect, below depth 256, and the first time its object
      // number is seen. With /A 7 0 R and /B 7 0 R, whichever entry comes first becomes a copy of
      // object 7 and the other stays a reference. Each hop through an array or dictionary adds 2
      // to depth, so references at depths 0, 2, …, 254 are followed (128 of them) and the one at
      // 256 stays a reference.
      if (bDirect && depth < kMaxCloneDepth && !pVisited->Lookup(key, dummy)) {
        // The number is recorded before the target is copied, so a target that refers back to
        // itself meets a visited number and ends the recursion.
        pVisited->SetAt(key, key);
        CPDF_Object* pTarget = pRef->GetDirect();
        if (pTarget)
          return CloneObject(pTarget, true, pVisited, depth + 1);
        // An unresolvable target stays a reference.
      }
      // Reached without bDirect, for a number already followed, past the depth limit, or when the
      // target cannot be resolved; the copy points to the same table and number.
      return new CPDF_Reference(pRef->GetObjList(), objnum);
    }
    default:
      return nullptr;
  }
}

}  // namespace

// Starts at depth 0 with a visited map owned by the caller, so several calls that share one map
// also share which numbers were already followed.
CPDF_Object* CPDF_Object::CloneInternal(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited) {
  return CloneObject(pObj, bDirect, pVisited, 0);
}

// When types differ, each pass resolves whichever side is a reference, up to 32 passes. Two
// references are never resolved and match only on object number: references to objects 3 and 4
// that both hold the number 5 are not identical, while the number 5 compared with a reference to
// an object holding 5 is.
bool CPDF_Object::IsIdentical(const CPDF_Object* a, const CPDF_Object* b) {
  if (a == b)
    return true;
  if (!a || !b)
    return false;
  for (int i = 0; i < kMaxReferenceChain && a && b && a->m_Type != b->m_Type; ++i) {
    if (a->m_Type == PDFOBJ_REFERENCE)
      a = a->GetDirect();
    else if (b->m_Type == PDFOBJ_REFERENCE)
      b = b->GetDirect();
    else
      return false;
  }
  if (!a || !b || a->m_Type != b->m_Type)
    return false;
  switch (a->m_Type) {
    case PDFOBJ_BOOLEAN:
      return static_cast<const CPDF_Boolean*>(a)->GetValue() == static_cast<const CPDF_Boolean*>(b)->GetValue();
    case PDFOBJ_NUMBER: {
      const CPDF_Number* na = static_cast<const CPDF_Number*>(a);
      const CPDF_Number* nb = static_cast<const CPDF_Number*>(b);
      // An integer and a float never match each other, even 1 and 1.0, because m_bInteger must
      // agree.
      return na->m_bInteger == nb->m_bInteger && na->m_Integer == nb->m_Integer;
    }
    case PDFOBJ_STRING:
    case PDFOBJ_NAME:
      // Only the bytes are compared; whether a string was written as hex is not.
      return a->GetConstString() == b->GetConstString();
    case PDFOBJ_ARRAY: {
      const CPDF_Array* aa = static_cast<const CPDF_Array*>(a);
      const CPDF_Array* ab = static_cast<const CPDF_Array*>(b);
      if (aa->GetCount() != ab->GetCount())
        return false;
      for (int i = 0; i < aa->GetCount(); ++i) {
        if (!IsIdentical(aa->GetElement(i), ab->GetElement(i)))
          return false;
      }
      return true;
    }
    case PDFOBJ_DICTIONARY:
      return static_cast<const CPDF_Dictionary*>(a)->Identical(static_cast<const CPDF_Dictionary*>(b));
    case PDFOBJ_STREAM:
      return static_cast<const CPDF_Stream*>(a)->Identical(static_cast<const CPDF_Stream*>(b));
    case PDFOBJ_NULL:
      return true;
    case PDFOBJ_REFERENCE:
      return static_cast<const CPDF_Reference*>(a)->GetRefObjNum() ==
             static_cast<const CPDF_Reference*>(b)->GetRefObjNum();
    default:
      return false;
  }
}

void CPDF_Boolean::SetValue(FX_BOOL value) {
  m_bValue = value ? 1 : 0;
  MarkChanged();
}

CPDF_Number::CPDF_Number(FX_BOOL bInteger, const void* pValue) : CPDF_Object(PDFOBJ_NUMBER) {
  m_bInteger = bInteger ? 1 : 0;
  m_Integer = *static_cast<const int*>(pValue);
}

// FX_StringToNumber decides whether the text is an integer and stores the value. For a float, the
// text is also read as a fixed-format double and kept in m_Written only if all of it is consumed
// and the double rounds to the same float as m_Float. "+2.5" has its '+' skipped first because
// from_chars does not accept it, and it is kept; "1e5" stops at 'e' and is not.
CPDF_Number::CPDF_Number(const CFX_ByteStringView& text) : CPDF_Object(PDFOBJ_NUMBER) {
  bool bInteger = false;
  m_Integer = 0;
  FX_StringToNumber(text, &bInteger, &m_Integer);
  m_bInteger = bInteger ? 1 : 0;
  if (!m_bInteger) {
    // The value as written, where the text reads as a plain decimal that the float holds.
    const char* first = text.c_ptr();
    const char* last = first + text.GetLength();
    if (first != last && *first == '+')
      ++first;
    double exact = 0;
    std::from_chars_result r = std::from_chars(first, last, exact, std::chars_format::fixed);
    if (r.ec == std::errc() && r.ptr == last && static_cast<FX_FLOAT>(exact) == m_Float)
      m_Written = exact;
  }
}

// Float values are turned into an int by FX_Truncate.
int CPDF_Number::GetInteger() const {
  return m_bInteger ? m_Integer : FX_Truncate(m_Float);
}

// Switching m_bInteger off makes later reads use m_Float.
void CPDF_Number::SetNumber(FX_FLOAT value) {
  m_bInteger = 0;
  m_Float = value;
  MarkChanged();
}

// Switching m_bInteger on makes later reads use m_Integer.
void CPDF_Number::SetInteger(int value) {
  m_bInteger = 1;
  m_Integer = value;
  MarkChanged();
}

void CPDF_String::SetString(const CFX_ByteString& str) {
  m_String = str;
  MarkChanged();
}

void CPDF_Name::SetString(const CFX_ByteString& name) {
  m_Name = name;
  MarkChanged();
}

void CPDF_Reference::SetRef(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum) {
  m_pObjList = pObjs;
  m_RefObjNum = objnum;
  MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// Arrays

CPDF_Array::~CPDF_Array() {
  // Elements with an object number are not destroyed by the array.
  for (int i = 0; i < m_Objects.GetSize(); ++i) {
    CPDF_Object* pObj = static_cast<CPDF_Object*>(m_Objects[i]);
    if (pObj && pObj->m_ObjNum == 0)
      pObj->Destroy();
  }
}

CPDF_Object* CPDF_Array::GetElement(int index) const {
  // The unsigned cast also puts negative indexes out of range: -1 becomes a huge value and yields
  // null.
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_Objects.GetSize()))
    return nullptr;
  return static_cast<CPDF_Object*>(m_Objects[index]);
}

// The typed getters below resolve through this, while GetStringAt, GetIntegerAt and GetNumberAt
// use the raw element, since the object getters they call resolve it themselves.
CPDF_Object* CPDF_Array::GetElementValue(int index) const {
  CPDF_Object* pObj = GetElement(index);
  return pObj ? pObj->GetDirect() : nullptr;
}

CPDF_Array* CPDF_Array::GetArrayAt(int index) const {
  CPDF_Object* pObj = GetElementValue(index);
  return pObj ? pObj->AsArray() : nullptr;
}

CPDF_Dictionary* CPDF_Array::GetDictAt(int index) const {
  CPDF_Object* pObj = GetElementValue(index);
  if (!pObj)
    return nullptr;
  if (pObj->IsDictionary())
    return static_cast<CPDF_Dictionary*>(pObj);
  if (pObj->IsStream())
    return static_cast<CPDF_Stream*>(pObj)->GetDict();
  return nullptr;
}

CPDF_Stream* CPDF_Array::GetStreamAt(int index) const {
  CPDF_Object* pObj = GetElementValue(index);
  return pObj ? pObj->AsStream() : nullptr;
}

CFX_ByteString CPDF_Array::GetStringAt(int index) const {
  CPDF_Object* pObj = GetElement(index);
  return pObj ? pObj->GetString() : CFX_ByteString();
}

CFX_ByteStringView CPDF_Array::GetConstStringAt(int index) const {
  CPDF_Object* pObj = GetElement(index);
  return pObj ? pObj->GetConstString() : CFX_ByteStringView();
}

int CPDF_Array::GetIntegerAt(int index) const {
  CPDF_Object* pObj = GetElement(index);
  return pObj ? pObj->GetInteger() : 0;
}

FX_FLOAT CPDF_Array::GetNumberAt(int index) const {
  CPDF_Object* pObj = GetElement(index);
  return pObj ? pObj->GetNumber() : 0;
}

CFX_Matrix CPDF_Array::GetMatrix() const {
  CFX_Matrix matrix;
  // Only an array of exactly six entries fills the matrix; any other length gives a default
  // CFX_Matrix, and an entry that is not a number reads as 0.
  if (GetCount() == 6) {
    matrix.Set(GetNumberAt(0), GetNumberAt(1), GetNumberAt(2), GetNumberAt(3), GetNumberAt(4),
               GetNumberAt(5));
  }
  return matrix;
}

CFX_FloatRect CPDF_Array::GetRect() const {
  CFX_FloatRect rect;
  // Only exactly four entries are read, in the order left, bottom, right, top, and the values are
  // kept as found without any reordering.
  if (GetCount() == 4) {
    rect.left = GetNumberAt(0);
    rect.bottom = GetNumberAt(1);
    rect.right = GetNumberAt(2);
    rect.top = GetNumberAt(3);
  }
  return rect;
}

// An indirect object is not stored itself: a new reference to its number in pObjs takes its place,
// and the parent is set on whatever is returned.
CPDF_Object* CPDF_Array::Adopt(CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs) {
  if (pObj->m_ObjNum)
    pObj = new CPDF_Reference(pObjs, pObj->m_ObjNum);
  if (pObj)
    pObj->m_pParent = this;
  return pObj;
}

void CPDF_Array::Add(CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs) {
  if (!pObj)
    return;
  CPDF_Object* pStored = Adopt(pObj, pObjs);
  if (!pStored)
    return;
  // A large array grows by half its size: automatic growth adds at most 1,024 elements, which
  // makes parsing an array of n elements copy it n / 1,024 times.
  const int size = m_Objects.GetSize();
  if (size >= 1024 && size == m_Objects.GetCapacity())
    m_Objects.SetSize(size, size / 2);
  // On failure the stored object is released; that is pObj when it was direct, or the new
  // reference when it was indirect, and the indirect object itself is left untouched.
  if (!m_Objects.Add(pStored)) {
    pStored->Release();
    return;
  }
  MarkChanged();
}

void CPDF_Array::AddInteger(int value) {
  Add(new CPDF_Number(value));
}

void CPDF_Array::AddNumber(FX_FLOAT value) {
  Add(new CPDF_Number(value));
}

void CPDF_Array::AddName(const CFX_ByteString& name) {
  Add(new CPDF_Name(name));
}

void CPDF_Array::AddString(const CFX_ByteString& str) {
  Add(new CPDF_String(str));
}

void CPDF_Array::AddReference(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum) {
  Add(new CPDF_Reference(pObjs, objnum));
}

void CPDF_Array::InsertAt(int index, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs) {
  if (!pObj)
    return;
  // A negative index still takes ownership: the object is released and nothing is inserted.
  if (index < 0) {
    pObj->Release();
    return;
  }
  CPDF_Object* pStored = Adopt(pObj, pObjs);
  if (!pStored)
    return;
  int old_size = m_Objects.GetSize();
  // Inserting past the end pads the array: with size 2, InsertAt(5) puts nulls at 2, 3 and 4 and
  // the object at 5, giving size 6.
  if (index >= old_size) {
    // The slots between the old end and index become null objects.
    if (!m_Objects.SetSize(index + 1)) {
      pStored->Release();
      return;
    }
    for (int i = old_size; i < index; ++i) {
      CPDF_Null* pNull = new CPDF_Null;
      if (pNull)
        pNull->m_pParent = this;
      m_Objects[i] = pNull;
    }
    m_Objects[index] = pStored;
  } else if (!m_Objects.InsertAt(index, pStored)) {
    pStored->Release();
    return;
  }
  MarkChanged();
}

void CPDF_Array::SetAt(int index, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs) {
  // An out-of-range index releases the incoming object rather than growing the array.
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_Objects.GetSize())) {
    if (pObj)
      pObj->Release();
    return;
  }
  CPDF_Object* pOld = static_cast<CPDF_Object*>(m_Objects[index]);
  if (pOld == pObj)
    return;
  // A null pObj stores a CPDF_Null in the slot, so the array keeps its length.
  CPDF_Object* pStored = pObj ? Adopt(pObj, pObjs) : new CPDF_Null;
  if (!pStored)
    return;
  // Adopt already sets the parent; this covers the CPDF_Null path.
  pStored->m_pParent = this;
  // The old value is released only after the new one is ready, so a failed Adopt leaves the slot
  // unchanged.
  if (pOld)
    pOld->Release();
  m_Objects[index] = pStored;
  MarkChanged();
}

// The element is released before the slot is removed, so a direct element is destroyed and later
// elements shift down by one.
void CPDF_Array::RemoveAt(int index) {
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_Objects.GetSize()))
    return;
  CPDF_Object* pOld = static_cast<CPDF_Object*>(m_Objects[index]);
  if (pOld)
    pOld->Release();
  m_Objects.RemoveAt(index);
  MarkChanged();
}

// ---------------------------------------------------------------------------------------------
// Dictionaries

CPDF_Dictionary::~CPDF_Dictionary() {
  // As with arrays, only values without an object number are destroyed.
  FX_POSITION pos = m_Map.GetStartPosition();
  while (pos) {
    CPDF_Object* pValue = static_cast<CPDF_Object*>(m_Map.GetNextValue(pos));
    if (pValue && pValue->m_ObjNum == 0)
      pValue->Destroy();
  }
}

// Returns the stored value as is, which may be a reference; GetElementValue resolves it.
CPDF_Object* CPDF_Dictionary::GetElement(const CFX_ByteStringView& key) const {
  void* value = nullptr;
  if (!m_Map.Lookup(key, value))
    return nullptr;
  return static_cast<CPDF_Object*>(value);
}

CPDF_Object* CPDF_Dictionary::GetElementValue(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetDirect() : nullptr;
}

CPDF_Array* CPDF_Dictionary::GetArray(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElementValue(key);
  return pObj ? pObj->AsArray() : nullptr;
}

CPDF_Dictionary* CPDF_Dictionary::GetDict(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElementValue(key);
  if (!pObj)
    return nullptr;
  if (pObj->IsDictionary())
    return static_cast<CPDF_Dictionary*>(pObj);
  if (pObj->IsStream())
    return static_cast<CPDF_Stream*>(pObj)->GetDict();
  return nullptr;
}

CPDF_Stream* CPDF_Dictionary::GetStream(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElementValue(key);
  return pObj ? pObj->AsStream() : nullptr;
}

CFX_ByteString CPDF_Dictionary::GetString(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetString() : CFX_ByteString();
}

// The default applies only when the key is absent; a present value of the wrong type still yields
// GetString's empty result.
CFX_ByteString CPDF_Dictionary::GetString(const CFX_ByteStringView& key, const CFX_ByteStringView& def) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetString() : CFX_ByteString(def);
}

CFX_ByteStringView CPDF_Dictionary::GetConstString(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetConstString() : CFX_ByteStringView();
}

CFX_WideString CPDF_Dictionary::GetUnicodeText(const CFX_ByteStringView& key, const CFX_CharMap* pCharMap) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetUnicodeText(pCharMap) : CFX_WideString();
}

FX_FLOAT CPDF_Dictionary::GetNumber(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetNumber() : 0;
}

int CPDF_Dictionary::GetInteger(const CFX_ByteStringView& key) const {
  CPDF_Object* pObj = GetElement(key);
  return pObj ? pObj->GetInteger() : 0;
}

int CPDF_Dictionary::GetInteger(const CFX_ByteStringView& key, int def) const {
  CPDF_Object* pObj = GetElement(key);
  // As with GetString(key, def), the default applies only to a missing key; a present non-number
  // gives 0.
  return pObj ? pObj->GetInteger() : def;
}

// The raw entry is tested, so a boolean reached through an indirect reference gives bDefault.
FX_BOOL CPDF_Dictionary::GetBoolean(const CFX_ByteStringView& key, FX_BOOL bDefault) const {
  CPDF_Object* pObj = GetElement(key);
  if (!pObj || !pObj->IsBoolean())
    return bDefault;
  return static_cast<CPDF_Boolean*>(pObj)->GetValue();
}

// GetArray resolves the entry, so an indirect array works here.
CFX_Matrix CPDF_Dictionary::GetMatrix(const CFX_ByteStringView& key) const {
  CPDF_Array* pArray = GetArray(key);
  return pArray ? pArray->GetMatrix() : CFX_Matrix();
}

CFX_FloatRect CPDF_Dictionary::GetRect(const CFX_ByteStringView& key) const {
  CPDF_Array* pArray = GetArray(key);
  return pArray ? pArray->GetRect() : CFX_FloatRect();
}

FX_BOOL CPDF_Dictionary::KeyExist(const CFX_ByteStringView& key) const {
  void* value = nullptr;
  return m_Map.Lookup(key, value);
}

CPDF_Object* CPDF_Dictionary::GetNextElement(FX_POSITION& pos, CFX_ByteString& key) const {
  // A null position yields null; otherwise pos advances and key receives the entry's key.
  if (!pos)
    return nullptr;
  void* value = nullptr;
  m_Map.GetNextAssoc(pos, key, value);
  return static_cast<CPDF_Object*>(value);
}

// A null pObj removes the key. An indirect object is stored as a new reference to its number. If
// the map rejects the new value it is released and the old value stays; the old value is released
// only after a successful replace.
void CPDF_Dictionary::SetAt(const CFX_ByteStringView& key, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs) {
  CPDF_Object* pOld = GetElement(key);
  if (pOld && pOld == pObj)
    return;
  if (!pObj) {
    if (KeyExist(key)) {
      if (pOld)
        pOld->Release();
      m_Map.RemoveKey(key);
      MarkChanged();
    }
    return;
  }
  if (pObj->m_ObjNum) {
    pObj = new CPDF_Reference(pObjs, pObj->m_ObjNum);
    if (!pObj)
      return;
  }
  pObj->m_pParent = this;
  if (!m_Map.SetAt(key, pObj)) {
    pObj->Release();
    return;
  }
  if (pOld)
    pOld->Release();
  MarkChanged();
}

void CPDF_Dictionary::SetAtBoolean(const CFX_ByteStringView& key, FX_BOOL value) {
  CPDF_Object* pObj = new CPDF_Boolean(value);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtInteger(const CFX_ByteStringView& key, int value) {
  CPDF_Object* pObj = new CPDF_Number(value);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtNumber(const CFX_ByteStringView& key, FX_FLOAT value) {
  CPDF_Object* pObj = new CPDF_Number(value);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtName(const CFX_ByteStringView& key, const CFX_ByteString& name) {
  CPDF_Object* pObj = new CPDF_Name(name);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtString(const CFX_ByteStringView& key, const CFX_ByteString& str) {
  CPDF_Object* pObj = new CPDF_String(str);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtReference(const CFX_ByteStringView& key, CPDF_IndirectObjectTable* pObjs,
                                     FX_DWORD objnum) {
  CPDF_Object* pObj = new CPDF_Reference(pObjs, objnum);
  if (pObj)
    SetAt(key, pObj);
}

void CPDF_Dictionary::SetAtRect(const CFX_ByteStringView& key, const CFX_FloatRect& rect) {
  CPDF_Array* pArray = new CPDF_Array;
  if (!pArray)
    return;
  pArray->AddNumber(rect.left);
  pArray->AddNumber(rect.bottom);
  pArray->AddNumber(rect.right);
  pArray->AddNumber(rect.top);
  SetAt(key, pArray);
}

void CPDF_Dictionary::SetAtMatrix(const CFX_ByteStringView& key, const CFX_Matrix& matrix) {
  CPDF_Array* pArray = new CPDF_Array;
  if (!pArray)
    return;
  pArray->AddNumber(matrix.a);
  pArray->AddNumber(matrix.b);
  pArray->AddNumber(matrix.c);
  pArray->AddNumber(matrix.d);
  pArray->AddNumber(matrix.e);
  pArray->AddNumber(matrix.f);
  SetAt(key, pArray);
}

// Unlike SetAt, this stores pObj as given even when it has an object number, and it releases no
// earlier value under the key.
void CPDF_Dictionary::AddValue(const CFX_ByteStringView& key, CPDF_Object* pObj) {
  if (!pObj)
    return;
  pObj->m_pParent = this;
  if (!m_Map.AddValue(key, pObj)) {
    pObj->Release();
    return;
  }
  MarkChanged();
}

void CPDF_Dictionary::AddReference(const CFX_ByteStringView& key, CPDF_IndirectObjectTable* pObjs,
                                   FX_DWORD objnum) {
  AddValue(key, new CPDF_Reference(pObjs, objnum));
}

void CPDF_Dictionary::RemoveAt(const CFX_ByteStringView& key) {
  if (!KeyExist(key))
    return;
  CPDF_Object* pOld = GetElement(key);
  // Unlike SetAt with null, this does not call Release on an indirect value; it only clears the
  // parent, and only when that parent is this dictionary.
  if (pOld && pOld->m_ObjNum) {
    // An indirect object held here lives on in its table; it no longer has this parent.
    if (pOld->m_pParent == this)
      pOld->m_pParent = nullptr;
  } else if (pOld) {
    pOld->Destroy();
  }
  m_Map.RemoveKey(key);
  MarkChanged();
}

// Moves a value to a new key: with {A: 1, B: 2}, ReplaceKey(A, B) leaves {B: 1} and releases 2.
// The displaced value is read after oldkey is removed.
void CPDF_Dictionary::ReplaceKey(const CFX_ByteStringView& oldkey, const CFX_ByteStringView& newkey) {
  if (!KeyExist(oldkey) || oldkey == newkey)
    return;
  CPDF_Object* pValue = GetElement(oldkey);
  m_Map.RemoveKey(oldkey);
  CPDF_Object* pDisplaced = GetElement(newkey);
  if (!m_Map.SetAt(newkey, pValue)) {
    if (pValue)
      pValue->Release();
    return;
  }
  if (pDisplaced && pDisplaced != pValue)
    pDisplaced->Release();
  MarkChanged();
}

// Counts must match, and each key's value must be identical to the other dictionary's value under
// that key; a key missing there looks up as null and so fails the comparison.
FX_BOOL CPDF_Dictionary::Identical(const CPDF_Dictionary* pOther) const {
  if (!pOther)
    return FALSE;
  if (GetCount() != pOther->GetCount())
    return FALSE;
  FX_POSITION pos = GetStartPos();
  while (pos) {
    CFX_ByteString key;
    CPDF_Object* pValue = GetNextElement(pos, key);
    if (!CPDF_Object::IsIdentical(pValue, pOther->GetElement(key.AsView())))
      return FALSE;
  }
  return TRUE;
}
