// The indirect objects of one document by object number, loaded on demand from an object source
// (the parser), and the interface through which that source serves them.
#pragma once

#include "fpdfapi/parser/fpdf_objects.h"
#include "fxcrt/fx_basic.h"

// Flags of a parse context.
#define PDFPARSE_TYPEONLY 1  // report the type code instead of building the object
#define PDFPARSE_NOSTREAM 2  // return a dictionary without looking for a stream after it

// Optional context of a parse, given by the caller.
struct CPDF_ParseContext {
  FX_DWORD m_Flags = 0;
  FX_FILESIZE m_DictStart = 0;
  FX_FILESIZE m_DictEnd = 0;
  FX_FILESIZE m_DataStart = 0;
  FX_FILESIZE m_DataEnd = 0;
};

// Under PDFPARSE_TYPEONLY a parse reports the type code in place of the object pointer; these
// two convert between the forms.
inline CPDF_Object* PDF_TypeAsParseResult(int type) {
  return reinterpret_cast<CPDF_Object*>(static_cast<FX_UINTPTR>(type));
}
inline int PDF_ParseResultType(CPDF_Object* result) {
  return static_cast<int>(reinterpret_cast<FX_UINTPTR>(result));
}

// What a document's object table needs of the parser.
class IPDF_ObjectSource {
 public:
  virtual ~IPDF_ObjectSource();
  // The trailer's "Root" ("Info") when it is stored as a reference: its number; else 0.
  virtual FX_DWORD GetRootObjNum() = 0;
  virtual FX_DWORD GetInfoObjNum() = 0;
  // The object, built with references into pObjList, or null.
  virtual CPDF_Object* ParseIndirectObject(CPDF_IndirectObjectTable* pObjList, FX_DWORD objnum,
                                           CPDF_ParseContext* pContext = nullptr) = 0;
  virtual FX_DWORD GetLastObjNum() = 0;
  // The smallest number above objnum under which the source holds an object, or 0 when none
  // does: a walk over what a file holds costs what the file holds, whatever numbers it uses. By
  // default every number up to GetLastObjNum.
  virtual FX_DWORD GetNextObjNum(FX_DWORD objnum) { return objnum < GetLastObjNum() ? objnum + 1 : 0; }
  // The highest number the file holds or that an object read from it refers to: new objects are
  // numbered above it, so that none takes the number of an object that a reference still names.
  virtual FX_DWORD GetHighestObjNum() { return GetLastObjNum(); }
  virtual CPDF_Array* GetIDArray() = 0;
  virtual CPDF_Dictionary* GetEncryptDict() = 0;
  virtual FX_DWORD GetPermissions(FX_BOOL bCheckRevision = FALSE) = 0;
  virtual FX_BOOL IsOwner() = 0;
  // Whether a not yet loaded object is a form XObject; false when it cannot tell.
  virtual FX_BOOL IsFormStream(FX_DWORD objnum, FX_BOOL& bForm) = 0;
  // Treats the number as free from now on.
  virtual FX_BOOL DeleteIndirectObject(FX_DWORD objnum) = 0;
  // Whether a reference "objnum gennum R" names the object that the source holds under the number:
  // one of another generation names no object, and reads as null.
  virtual FX_BOOL IsCurrentGeneration(FX_DWORD /*objnum*/, FX_DWORD /*gennum*/) { return TRUE; }
  // Something wrong that the document met in the file and read around.
  virtual void NoteWarning(FX_DWORD /*objnum*/, const CFX_ByteStringView& /*text*/) {}
};

class CPDF_IndirectObjectTable {
 public:
  explicit CPDF_IndirectObjectTable(IPDF_ObjectSource* pSource);
  // Destroys every object held, deleted ones included.
  ~CPDF_IndirectObjectTable();
  CPDF_IndirectObjectTable(const CPDF_IndirectObjectTable&) = delete;
  CPDF_IndirectObjectTable& operator=(const CPDF_IndirectObjectTable&) = delete;

  // The object, parsed from the source on first use; null for 0, deleted or missing numbers.
  CPDF_Object* GetIndirectObject(FX_DWORD objnum, CPDF_ParseContext* pContext = nullptr);
  // The type code, without building the object when the source can tell; 0 when unknown.
  int GetIndirectType(FX_DWORD objnum);
  // An object without a number gets the next one and is owned by the table from then on.
  FX_DWORD AddIndirectObject(CPDF_Object* pObj);
  // Puts the object under the number (an object held there is destroyed). False when the table
  // refuses it (number 0 or the deleted mark, out of memory): it stays the caller's.
  bool InsertIndirectObject(FX_DWORD objnum, CPDF_Object* pObj);
  // Destroys a held object that is not marked deleted and forgets the number.
  void ReleaseIndirectObject(FX_DWORD objnum);
  // Marks a held object deleted (it stays until the table goes) and tells the source.
  FX_BOOL DeleteIndirectObject(FX_DWORD objnum);
  // Copies an object of another document under new numbers; pObjNumMap maps the other document's
  // numbers to this table's and is shared between imports so that shared objects are copied once.
  CPDF_Object* ImportIndirectObject(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap);

  // Whether an object is held under the number (loaded or added), without parsing anything.
  FX_BOOL IsObjectLoaded(FX_DWORD objnum) const {
    CPDF_Object* pObj = nullptr;
    return Holds(objnum, &pObj) && pObj;
  }

  FX_DWORD GetLastObjNum() const { return m_LastObjNum; }
  IPDF_ObjectSource* GetSource() const { return m_pSource; }
  // Iteration over the held objects (keys are object numbers).
  FX_POSITION GetStartPosition() const { return m_IndirectObjs.GetStartPosition(); }
  void GetNextAssoc(FX_POSITION& pos, FX_DWORD& objnum, CPDF_Object*& pObj) const;
  int GetCount() const { return m_IndirectObjs.GetCount(); }

 protected:
  void SetLastObjNum(FX_DWORD objnum) { m_LastObjNum = objnum; }
  // Whether the number is held (deleted objects included), without parsing; *ppObj gets the object.
  bool Holds(FX_DWORD objnum, CPDF_Object** ppObj) const;

 private:
  FX_DWORD NewObjNum(CPDF_Object* pObj);
  CPDF_Object* ImportObject(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap, int depth);
  void RewriteReferences(CPDF_Object* pObj, CFX_MapPtrToPtr* pObjNumMap, int depth);

  CFX_MapPtrToPtr m_IndirectObjs;
  IPDF_ObjectSource* m_pSource;
  FX_DWORD m_LastObjNum;
  // Numbers being parsed right now: a parse that asks for its own object gets null.
  CFX_MapPtrToPtr m_Parsing;
};
