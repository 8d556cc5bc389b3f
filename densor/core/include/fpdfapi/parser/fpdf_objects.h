// The PDF object model: booleans, numbers, strings, names, arrays, dictionaries, streams, the null
// object and indirect references.
//
// Objects have no virtual functions: the kind is the type code in the first field, and every
// operation switches on it. They live in core memory (creation yields null on exhaustion).
//
// Ownership:
// - a direct object (object number 0) belongs to its container; destroying a container destroys
//   its direct children, and a stream destroys its dictionary when that is direct;
// - an indirect object belongs to the document's object table; no container destroys it;
// - storing an indirect object into an array or dictionary stores a new reference to it instead,
//   so containers never hold indirect objects themselves.
// Use Release() to drop an object you own: it destroys direct objects only.
#pragma once

#include <limits>

#include "fxcrt/fx_basic.h"

class CPDF_Array;
class CPDF_Boolean;
class CPDF_CryptoHandler;
class CPDF_Dictionary;
class CPDF_IndirectObjectTable;
class CPDF_Name;
class CPDF_Null;
class CPDF_Number;
class CPDF_Reference;
class CPDF_Stream;
class CPDF_StreamReader;
class CPDF_String;
class IFX_FileRead;
struct CFX_CharMap;

#define PDFOBJ_INVALID 0
#define PDFOBJ_BOOLEAN 1
#define PDFOBJ_NUMBER 2
#define PDFOBJ_STRING 3
#define PDFOBJ_NAME 4
#define PDFOBJ_ARRAY 5
#define PDFOBJ_DICTIONARY 6
#define PDFOBJ_STREAM 7
#define PDFOBJ_NULL 8
#define PDFOBJ_REFERENCE 9

// Object number of an object that the table has deleted.
#define PDFOBJ_DELETED_OBJNUM 0xFFFFFFFFu

class CPDF_Object : public CFX_Object {
 public:
  FX_DWORD GetType() const { return m_Type; }
  FX_DWORD GetObjNum() const { return m_ObjNum; }
  CPDF_Object* GetParent() const { return m_pParent; }
  int IsModified() const { return m_bModified; }

  bool IsBoolean() const { return m_Type == PDFOBJ_BOOLEAN; }
  bool IsNumber() const { return m_Type == PDFOBJ_NUMBER; }
  bool IsString() const { return m_Type == PDFOBJ_STRING; }
  bool IsName() const { return m_Type == PDFOBJ_NAME; }
  bool IsArray() const { return m_Type == PDFOBJ_ARRAY; }
  bool IsDictionary() const { return m_Type == PDFOBJ_DICTIONARY; }
  bool IsStream() const { return m_Type == PDFOBJ_STREAM; }
  bool IsNull() const { return m_Type == PDFOBJ_NULL; }
  bool IsReference() const { return m_Type == PDFOBJ_REFERENCE; }

  // Frees the object and its direct children.
  void Destroy();
  // Destroys a direct object; does nothing for null or an indirect object.
  void Release();

  // Without propagate sets this object's flag; with it, the flag of the outermost container.
  void SetModified(int value, bool propagate);

  // A reference gives its target (chains of references are followed a bounded number of times;
  // null when no target can be had); every other object gives itself.
  CPDF_Object* GetDirect() const;
  // The type code; for a reference, the target's type (without building it when possible), or 0.
  int GetDirectType() const;

  CPDF_Array* AsArray() { return IsArray() ? reinterpret_cast<CPDF_Array*>(this) : nullptr; }
  const CPDF_Array* AsArray() const { return IsArray() ? reinterpret_cast<const CPDF_Array*>(this) : nullptr; }
  CPDF_Dictionary* AsDictionary() {
    return IsDictionary() ? reinterpret_cast<CPDF_Dictionary*>(this) : nullptr;
  }
  CPDF_Stream* AsStream() { return IsStream() ? reinterpret_cast<CPDF_Stream*>(this) : nullptr; }
  CPDF_Reference* AsReference() { return IsReference() ? reinterpret_cast<CPDF_Reference*>(this) : nullptr; }

  // Getters; each follows references.
  CFX_ByteString GetString() const;
  CFX_ByteStringView GetConstString() const;
  CFX_WideString GetUnicodeText(const CFX_CharMap* pCharMap = nullptr) const;
  FX_FLOAT GetNumber() const;
  int GetInteger() const;
  // A dictionary itself or a stream's dictionary, else null.
  CPDF_Dictionary* GetDict() const;

  // A direct deep copy. With bDirect, referenced objects are copied in too (each object number
  // once: a second reference to it stays a reference, which also ends cycles).
  CPDF_Object* Clone(bool bDirect = false) const;
  static CPDF_Object* CloneInternal(const CPDF_Object* pObj, bool bDirect, CFX_MapPtrToPtr* pVisited);

  // Structural equality: references by object number, streams by content, 1 differs from 1.0.
  bool IsIdentical(const CPDF_Object* pOther) const { return IsIdentical(this, pOther); }
  static bool IsIdentical(const CPDF_Object* a, const CPDF_Object* b);

 protected:
  explicit CPDF_Object(FX_DWORD type) : m_Type(type), m_pParent(nullptr), m_bModified(0), m_ObjNum(0) {}
  ~CPDF_Object() {}
  CPDF_Object(const CPDF_Object&) = delete;
  CPDF_Object& operator=(const CPDF_Object&) = delete;

  // After a change: the parent chain's outermost container is marked, or this object itself.
  void MarkChanged();

  FX_DWORD m_Type;
  CPDF_Object* m_pParent;
  int m_bModified;
  FX_DWORD m_ObjNum;

  friend class CPDF_Array;
  friend class CPDF_Dictionary;
  friend class CPDF_IndirectObjectTable;
  friend class CPDF_Parser;
  friend class CPDF_Stream;
  friend class CPDF_SyntaxParser;
};

class CPDF_Boolean : public CPDF_Object {
 public:
  static CPDF_Boolean* Create(FX_BOOL value) { return new CPDF_Boolean(value); }
  explicit CPDF_Boolean(FX_BOOL value) : CPDF_Object(PDFOBJ_BOOLEAN), m_bValue(value ? 1 : 0) {}
  int GetValue() const { return m_bValue; }
  void SetValue(FX_BOOL value);

 private:
  friend class CPDF_Object;
  ~CPDF_Boolean() {}
  int m_bValue;
};

class CPDF_Number : public CPDF_Object {
 public:
  // From text: an integer unless the text contains ".".
  static CPDF_Number* Create(const CFX_ByteStringView& text) { return new CPDF_Number(text); }
  explicit CPDF_Number(int value) : CPDF_Object(PDFOBJ_NUMBER), m_bInteger(1) { m_Integer = value; }
  explicit CPDF_Number(FX_FLOAT value) : CPDF_Object(PDFOBJ_NUMBER), m_bInteger(0) { m_Float = value; }
  CPDF_Number(FX_BOOL bInteger, const void* pValue);
  explicit CPDF_Number(const CFX_ByteStringView& text);

  bool IsInteger() const { return m_bInteger != 0; }
  FX_FLOAT GetNumber() const { return m_bInteger ? static_cast<FX_FLOAT>(m_Integer) : m_Float; }
  int GetInteger() const;
  void SetNumber(FX_FLOAT value);
  void SetInteger(int value);
  // A real read from text, as written there (in double precision), while the number still holds
  // it: writing it back gives the file's value, not its nearest float. NaN otherwise.
  double GetWritten() const { return m_bInteger || static_cast<FX_FLOAT>(m_Written) != m_Float ? kNoWritten : m_Written; }
  // Takes the value as written of another number of the same value.
  void CopyWritten(const CPDF_Number& other) { m_Written = other.m_Written; }

 private:
  friend class CPDF_Object;
  static constexpr double kNoWritten = std::numeric_limits<double>::quiet_NaN();
  ~CPDF_Number() {}
  int m_bInteger;
  union {
    int m_Integer;
    FX_FLOAT m_Float;
  };
  double m_Written = kNoWritten;
};

class CPDF_String : public CPDF_Object {
 public:
  // Bytes with escapes resolved; bHex: written in hex form.
  CPDF_String(const CFX_ByteString& str, FX_BOOL bHex = FALSE)
      : CPDF_Object(PDFOBJ_STRING), m_String(str), m_bHex(bHex ? 1 : 0) {}
  const CFX_ByteString& GetString() const { return m_String; }
  bool IsHex() const { return m_bHex != 0; }
  void SetString(const CFX_ByteString& str);

 private:
  friend class CPDF_Object;
  ~CPDF_String() {}
  CFX_ByteString m_String;
  int m_bHex;
};

class CPDF_Name : public CPDF_Object {
 public:
  // Name bytes without the leading "/", escapes resolved.
  static CPDF_Name* Create(const CFX_ByteStringView& name) { return new CPDF_Name(CFX_ByteString(name)); }
  explicit CPDF_Name(const CFX_ByteString& name) : CPDF_Object(PDFOBJ_NAME), m_Name(name) {}
  const CFX_ByteString& GetString() const { return m_Name; }
  void SetString(const CFX_ByteString& name);

 private:
  friend class CPDF_Object;
  ~CPDF_Name() {}
  CFX_ByteString m_Name;
};

class CPDF_Array : public CPDF_Object {
 public:
  static CPDF_Array* Create() { return new CPDF_Array; }
  CPDF_Array() : CPDF_Object(PDFOBJ_ARRAY) {}

  int GetCount() const { return m_Objects.GetSize(); }
  // The stored element (references not followed); null out of range.
  CPDF_Object* GetElement(int index) const;
  // The element with a reference followed.
  CPDF_Object* GetElementValue(int index) const;
  CPDF_Array* GetArrayAt(int index) const;
  // A stream element gives its dictionary.
  CPDF_Dictionary* GetDictAt(int index) const;
  CPDF_Stream* GetStreamAt(int index) const;
  CFX_ByteString GetStringAt(int index) const;
  CFX_ByteStringView GetConstStringAt(int index) const;
  int GetIntegerAt(int index) const;
  FX_FLOAT GetNumberAt(int index) const;
  // Six numbers give a matrix; anything else the identity.
  CFX_Matrix GetMatrix() const;
  // Four numbers give [left bottom right top] (not normalised); anything else all zero.
  CFX_FloatRect GetRect() const;

  // An indirect object is stored as a new reference into pObjs. Takes ownership of a direct one.
  void Add(CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs = nullptr);
  void AddInteger(int value);
  void AddNumber(FX_FLOAT value);
  void AddName(const CFX_ByteString& name);
  void AddString(const CFX_ByteString& str);
  void AddReference(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum);
  // An index past the end grows the array with null slots; a negative index does nothing.
  void InsertAt(int index, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs = nullptr);
  // Out of range does nothing; the old element is released when direct.
  void SetAt(int index, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs = nullptr);
  void RemoveAt(int index);

 private:
  friend class CPDF_Object;
  ~CPDF_Array();
  // Takes a direct object, or wraps an indirect one in a reference; null when out of memory.
  CPDF_Object* Adopt(CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs);
  CFX_PtrArray m_Objects;
};

class CPDF_Dictionary : public CPDF_Object {
 public:
  static CPDF_Dictionary* Create() { return new CPDF_Dictionary; }
  CPDF_Dictionary() : CPDF_Object(PDFOBJ_DICTIONARY) {}

  int GetCount() const { return m_Map.GetCount(); }
  CPDF_Object* GetElement(const CFX_ByteStringView& key) const;
  CPDF_Object* GetElementValue(const CFX_ByteStringView& key) const;
  CPDF_Array* GetArray(const CFX_ByteStringView& key) const;
  CPDF_Dictionary* GetDict(const CFX_ByteStringView& key) const;
  CPDF_Stream* GetStream(const CFX_ByteStringView& key) const;
  CFX_ByteString GetString(const CFX_ByteStringView& key) const;
  CFX_ByteString GetString(const CFX_ByteStringView& key, const CFX_ByteStringView& def) const;
  CFX_ByteStringView GetConstString(const CFX_ByteStringView& key) const;
  CFX_WideString GetUnicodeText(const CFX_ByteStringView& key, const CFX_CharMap* pCharMap = nullptr) const;
  FX_FLOAT GetNumber(const CFX_ByteStringView& key) const;
  int GetInteger(const CFX_ByteStringView& key) const;
  int GetInteger(const CFX_ByteStringView& key, int def) const;
  // A boolean entry's value (not followed through references); the default otherwise.
  FX_BOOL GetBoolean(const CFX_ByteStringView& key, FX_BOOL bDefault = FALSE) const;
  CFX_Matrix GetMatrix(const CFX_ByteStringView& key) const;
  CFX_FloatRect GetRect(const CFX_ByteStringView& key) const;
  // A null value counts as present.
  FX_BOOL KeyExist(const CFX_ByteStringView& key) const;

  // Iteration in insertion order: 0 after the last entry.
  FX_POSITION GetStartPos() const { return m_Map.GetStartPosition(); }
  CPDF_Object* GetNextElement(FX_POSITION& pos, CFX_ByteString& key) const;

  // Storing the object already held changes nothing; a null object removes the key; an indirect
  // object is stored as a new reference into pObjs. An existing key keeps its place.
  void SetAt(const CFX_ByteStringView& key, CPDF_Object* pObj, CPDF_IndirectObjectTable* pObjs = nullptr);
  void SetAtBoolean(const CFX_ByteStringView& key, FX_BOOL value);
  void SetAtInteger(const CFX_ByteStringView& key, int value);
  void SetAtNumber(const CFX_ByteStringView& key, FX_FLOAT value);
  void SetAtName(const CFX_ByteStringView& key, const CFX_ByteString& name);
  void SetAtString(const CFX_ByteStringView& key, const CFX_ByteString& str);
  void SetAtReference(const CFX_ByteStringView& key, CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum);
  void SetAtRect(const CFX_ByteStringView& key, const CFX_FloatRect& rect);
  void SetAtMatrix(const CFX_ByteStringView& key, const CFX_Matrix& matrix);
  // Append an entry without looking for an existing one (the parser's fast path).
  void AddValue(const CFX_ByteStringView& key, CPDF_Object* pObj);
  void AddReference(const CFX_ByteStringView& key, CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum);
  void RemoveAt(const CFX_ByteStringView& key);
  // Moves the value of oldkey to newkey.
  void ReplaceKey(const CFX_ByteStringView& oldkey, const CFX_ByteStringView& newkey);

  FX_BOOL Identical(const CPDF_Dictionary* pOther) const;

  // The integer of a number entry as stored (a float truncated), references not followed; 0 for
  // anything else or a null dictionary. Defined with the document parser, which reads "Prev" and
  // "XRefStm" this way.
  static int GetIntegerNoRef(const CPDF_Dictionary* pDict, const CFX_ByteStringView& key);

 private:
  friend class CPDF_Object;
  ~CPDF_Dictionary();
  CFX_CompactStringMap m_Map;
};

class CPDF_Stream : public CPDF_Object {
 public:
  // A memory-held stream that takes pData (from FX_Alloc) as its own.
  CPDF_Stream(FX_LPBYTE pData, FX_DWORD size, CPDF_Dictionary* pDict);

  CPDF_Dictionary* GetDict() const { return m_pDict; }
  FX_DWORD GetRawSize() const { return m_dwSize; }
  bool IsMemoryBased() const { return m_GenNum == kMemoryBased; }
  // The data of a memory-held stream, else null.
  FX_LPBYTE GetRawData() const { return IsMemoryBased() ? m_pDataBuf : nullptr; }
  IFX_FileRead* GetFile() const { return IsMemoryBased() ? nullptr : m_pFile; }
  FX_DWORD GetFileOffset() const { return m_FileOffset; }
  CPDF_CryptoHandler* GetCryptoHandler() const { return m_pCryptoHandler; }
  void SetCryptoHandler(CPDF_CryptoHandler* pHandler) { m_pCryptoHandler = pHandler; }

  // Resets with the dictionary, copies size bytes of pData (when given) into a new block.
  void InitStream(const void* pData, FX_DWORD size, CPDF_Dictionary* pDict);
  // Resets with the dictionary and reads its data from pFile (not owned) from offset 0.
  void InitStream(IFX_FileRead* pFile, CPDF_Dictionary* pDict);
  // A new dictionary (may be null) replaces the old one; the data is dropped.
  void ResetData(CPDF_Dictionary* pDict);
  // Replaces the data (a copy, or pData itself with bTakeBuffer) and sets "Length"; unless
  // bStillEncoded, "Filter" and "DecodeParms" are removed.
  void SetData(const void* pData, FX_DWORD size, FX_BOOL bStillEncoded, FX_BOOL bTakeBuffer);
  // count bytes at offset of the raw data; false when they cannot be read.
  FX_BOOL ReadRawData(FX_FILESIZE offset, FX_LPBYTE pBuf, FX_DWORD count) const;

  FX_BOOL Identical(const CPDF_Stream* pOther) const;

  // A reader of the data block by block: decrypted when the stream holds a crypto handler, and
  // decoded through "Filter" unless bRaw. Null when out of memory. The caller deletes it.
  CPDF_StreamReader* GetStreamReader(FX_BOOL bRaw) const;

  // Stream that a copy writes its bytes to (and is then read from); returns null to copy to memory.
  typedef IFX_FileStream* (*FPDF_StreamCloneCallback)(CPDF_Stream* pStream, void* pUserData);
  CPDF_Stream* Clone(FX_BOOL bDirect, FPDF_StreamCloneCallback lpfCallback, void* pUserData) const;

 private:
  friend class CPDF_Object;
  static const int kMemoryBased = -1;
  ~CPDF_Stream();
  void FreeData();
  void SetLength();

  CPDF_Dictionary* m_pDict;
  FX_DWORD m_dwSize;
  int m_GenNum;  // storage mode: -1 memory, 0 file
  union {
    FX_LPBYTE m_pDataBuf;
    IFX_FileRead* m_pFile;
  };
  FX_DWORD m_FileOffset;
  CPDF_CryptoHandler* m_pCryptoHandler;
};

class CPDF_Null : public CPDF_Object {
 public:
  static CPDF_Null* Create() { return new CPDF_Null; }
  CPDF_Null() : CPDF_Object(PDFOBJ_NULL) {}

 private:
  friend class CPDF_Object;
  ~CPDF_Null() {}
};

class CPDF_Reference : public CPDF_Object {
 public:
  static CPDF_Reference* Create(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum) {
    return new CPDF_Reference(pObjs, objnum);
  }
  CPDF_Reference(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum)
      : CPDF_Object(PDFOBJ_REFERENCE), m_pObjList(pObjs), m_RefObjNum(objnum) {}

  CPDF_IndirectObjectTable* GetObjList() const { return m_pObjList; }
  FX_DWORD GetRefObjNum() const { return m_RefObjNum; }
  void SetRef(CPDF_IndirectObjectTable* pObjs, FX_DWORD objnum);

 private:
  friend class CPDF_Object;
  ~CPDF_Reference() {}
  CPDF_IndirectObjectTable* m_pObjList;
  FX_DWORD m_RefObjNum;
};
