// The core's base library in one header: types and memory, strings, geometry, numbers, streams,
// and the containers and buffers declared here.
//
// Containers and buffers allocate through an optional IFX_MemoryAllocator given at
// construction (null: the FX_Alloc family). They own their storage; pointer values stored in
// them are not owned unless stated. None of them may be copied (copy explicitly with Copy).
// Units of the arrays are moved with memmove: typed arrays hold trivially copyable types.
#pragma once

#include <type_traits>

#include "fxcrt/fx_coordinates.h"
#include "fxcrt/fx_ext.h"
#include "fxcrt/fx_memory.h"
#include "fxcrt/fx_stream.h"
#include "fxcrt/fx_string.h"
#include "fxcrt/fx_system.h"

#define FX_NONCOPYABLE(Class)  \
  Class(const Class&) = delete; \
  Class& operator=(const Class&) = delete

// ---------------------------------------------------------------------------------------------
// Buffers

// Growable byte buffer. Growth (ExpandBuf) rounds the capacity up to a multiple of the
// allocation step (0: a quarter of the capacity, at least 128 bytes). A failed growth leaves the
// buffer unchanged and the append or insert that asked for room adds nothing (returns false).
class CFX_BinaryBuffer {
 public:
  explicit CFX_BinaryBuffer(IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_BinaryBuffer();
  FX_NONCOPYABLE(CFX_BinaryBuffer);

  // Null data only reserves and counts the bytes.
  FX_BOOL AppendBlock(const void* data, FX_STRSIZE size);
  FX_BOOL AppendBuffer(const CFX_BinaryBuffer& other) {
    return AppendBlock(other.m_pBuffer, other.m_DataSize);
  }
  FX_BOOL AppendByte(FX_BYTE byte) { return AppendBlock(&byte, 1); }
  // Position in [0, size]; false for any other.
  FX_BOOL InsertBlock(FX_STRSIZE pos, const void* data, FX_STRSIZE size);
  // Room for additional bytes beyond the size.
  FX_BOOL ExpandBuf(FX_STRSIZE addSize);
  // Sets the least growth step (growth is a quarter of the size when that is more) and makes the
  // capacity at least size.
  void EstimateSize(FX_STRSIZE size, FX_STRSIZE step = 0);
  // Size 0, storage kept.
  void Clear() { m_DataSize = 0; }
  // Forgets the data without freeing it: the caller owns it now (free with FX_Free).
  void DetachBuffer();

  FX_LPBYTE GetBuffer() const { return m_pBuffer; }
  FX_STRSIZE GetSize() const { return m_DataSize; }
  FX_STRSIZE GetLength() const { return m_DataSize; }
  FX_STRSIZE GetCapacity() const { return m_AllocSize; }
  CFX_ByteStringView GetByteString() const { return CFX_ByteStringView(m_pBuffer, m_DataSize); }

 protected:
  IFX_MemoryAllocator* m_pAllocator;
  FX_STRSIZE m_AllocStep;
  FX_LPBYTE m_pBuffer;
  FX_STRSIZE m_DataSize;
  FX_STRSIZE m_AllocSize;
};

// Text output into a byte buffer.
class CFX_ByteTextBuffer : public CFX_BinaryBuffer {
 public:
  explicit CFX_ByteTextBuffer(IFX_MemoryAllocator* pAllocator = nullptr)
      : CFX_BinaryBuffer(pAllocator) {}

  CFX_ByteTextBuffer& operator<<(const CFX_ByteStringView& text);
  CFX_ByteTextBuffer& operator<<(const FX_CHAR* text) { return *this << CFX_ByteStringView(text); }
  CFX_ByteTextBuffer& operator<<(const CFX_ByteString& text) { return *this << text.AsView(); }
  // Decimal digits, "-" for negatives.
  CFX_ByteTextBuffer& operator<<(int value);
  CFX_ByteTextBuffer& operator<<(FX_DWORD value);
  // FX_FloatToString's text.
  CFX_ByteTextBuffer& operator<<(FX_FLOAT value);
  CFX_ByteTextBuffer& operator<<(double value) { return *this << static_cast<FX_FLOAT>(value); }
  CFX_ByteTextBuffer& operator<<(const CFX_ByteTextBuffer& other);
  void AppendChar(FX_CHAR ch) { AppendByte(static_cast<FX_BYTE>(ch)); }
};

// Text output of UTF-16 units (two bytes per unit); lengths are in units.
class CFX_WideTextBuffer : public CFX_BinaryBuffer {
 public:
  explicit CFX_WideTextBuffer(IFX_MemoryAllocator* pAllocator = nullptr)
      : CFX_BinaryBuffer(pAllocator) {}

  CFX_WideTextBuffer& operator<<(const CFX_WideStringView& text);
  CFX_WideTextBuffer& operator<<(const FX_WCHAR* text) { return *this << CFX_WideStringView(text); }
  CFX_WideTextBuffer& operator<<(const CFX_WideString& text) { return *this << text.AsView(); }
  CFX_WideTextBuffer& operator<<(const CFX_WideTextBuffer& other);
  void AppendChar(FX_WCHAR ch) { AppendBlock(&ch, sizeof(FX_WCHAR)); }

  FX_STRSIZE GetLength() const { return m_DataSize / static_cast<FX_STRSIZE>(sizeof(FX_WCHAR)); }
  const FX_WCHAR* GetWideBuffer() const { return reinterpret_cast<const FX_WCHAR*>(m_pBuffer); }
  CFX_WideStringView GetWideString() const {
    return CFX_WideStringView(GetWideBuffer(), GetLength());
  }
};

// Output buffer in front of an IFX_FileWrite: many small appends become writes of the buffer
// size. Destruction releases an owned file and frees the buffer WITHOUT flushing.
class CFX_BufferedFileWriter {
 public:
  explicit CFX_BufferedFileWriter(FX_STRSIZE bufferSize = 32768,
                                  IFX_MemoryAllocator* pAllocator = nullptr);
  virtual ~CFX_BufferedFileWriter();
  FX_NONCOPYABLE(CFX_BufferedFileWriter);

  // Releases a previously owned file, creates the path for writing and owns it.
  FX_BOOL AttachFile(const FX_WCHAR* path);
  FX_BOOL AttachFile(const wchar_t* path);
  // A file from outside; owned only when bTakeOver.
  void AttachFile(IFX_FileWrite* pFile, FX_BOOL bTakeOver = FALSE);

  // size, 0 for empty input, -1 when the buffer cannot be had or a write fails.
  FX_INT32 AppendBlock(const void* data, size_t size);
  FX_INT32 AppendByte(FX_BYTE byte) { return AppendBlock(&byte, 1); }
  // Decimal digits.
  FX_INT32 AppendDWord(FX_DWORD value);
  FX_INT32 AppendString(const CFX_ByteStringView& text) {
    return AppendBlock(text.raw_str(), text.GetLength());
  }
  // Writes the used bytes; nonzero on success.
  FX_BOOL Flush();

 protected:
  // 0 without a file, 1 for nothing to write, else the file's append.
  virtual FX_BOOL WriteBlock(const void* data, size_t size);

  IFX_MemoryAllocator* m_pAllocator;
  FX_STRSIZE m_BufSize;
  FX_LPBYTE m_pBuffer;
  FX_STRSIZE m_Length;
  IFX_FileWrite* m_pFile;
  FX_BOOL m_bTakeover;
};

// Most-significant-bit-first reader over a byte buffer it does not own.
class CFX_BitReader {
 public:
  CFX_BitReader() : m_BitPos(0), m_BitSize(0), m_pData(nullptr) {}
  void Init(FX_LPCBYTE data, FX_DWORD byteSize);
  // The next nBits (1 to 32); 0 with the position kept when fewer remain.
  FX_DWORD GetBits(FX_DWORD nBits);
  // Rounds the position up to a multiple of 8.
  void ByteAlign() { m_BitPos = (m_BitPos + 7) & ~7u; }
  bool IsEOF() const { return m_BitPos >= m_BitSize; }
  FX_DWORD GetPos() const { return m_BitPos; }
  FX_DWORD BitsRemaining() const { return m_BitPos < m_BitSize ? m_BitSize - m_BitPos : 0; }

 private:
  FX_DWORD m_BitPos;
  FX_DWORD m_BitSize;
  FX_LPCBYTE m_pData;
};

// ---------------------------------------------------------------------------------------------
// Arrays

// Growable array of fixed-size units, stored contiguously; units between size and capacity are
// zero. At most 0x10000000 / unit size units. Growth adds an eighth of the size, or the grow-by
// when that is more, and at least 4 units.
class CFX_BasicArray {
 public:
  explicit CFX_BasicArray(int unitSize, IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_BasicArray();
  FX_NONCOPYABLE(CFX_BasicArray);

  int GetSize() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  int GetUnitSize() const { return m_nUnitSize; }
  int GetCapacity() const { return m_nMaxSize; }
  // nGrowBy -1 keeps the grow-by; false on failure (too large: the array is emptied; failed
  // growth of existing data: the array is unchanged).
  FX_BOOL SetSize(int nNewSize, int nGrowBy = -1);
  void RemoveAll() { SetSize(0); }
  // The unit's address, or null outside [0, size).
  FX_LPBYTE GetDataPtr(int index) const;
  // Opens count zeroed units at index and returns the first; an index at or beyond the size
  // grows the array to index + count. Null for a negative index, count <= 0 or failed growth.
  FX_LPBYTE InsertSpaceAt(int index, int count);
  // Closes the gap; false (nothing changes) for a bad range. Capacity never shrinks.
  FX_BOOL RemoveAt(int index, int count);
  // Units of another array of the same unit size, appended / replacing the content.
  FX_BOOL Append(const CFX_BasicArray& src);
  FX_BOOL Copy(const CFX_BasicArray& src);

 protected:
  IFX_MemoryAllocator* m_pAllocator;
  FX_LPBYTE m_pData;
  int m_nSize;
  int m_nMaxSize;
  int m_nGrowBy;
  int m_nUnitSize;
};

// Typed array over CFX_BasicArray. Element access with operator[], GetAt and ElementAt takes
// only indexes inside [0, size): callers check first; a bad index stops the process.
template <class TYPE>
class CFX_ArrayTemplate : public CFX_BasicArray {
  static_assert(std::is_trivially_copyable<TYPE>::value, "units are moved with memmove");

 public:
  explicit CFX_ArrayTemplate(IFX_MemoryAllocator* pAllocator = nullptr)
      : CFX_BasicArray(sizeof(TYPE), pAllocator) {}

  FX_BOOL SetSize(int nNewSize, int nGrowBy = -1) {
    return CFX_BasicArray::SetSize(nNewSize, nGrowBy);
  }
  const TYPE& GetAt(int index) const {
    FXSYS_assert(index >= 0 && index < m_nSize);
    return Data()[index];
  }
  TYPE& ElementAt(int index) {
    FXSYS_assert(index >= 0 && index < m_nSize);
    return Data()[index];
  }
  const TYPE& operator[](int index) const { return GetAt(index); }
  TYPE& operator[](int index) { return ElementAt(index); }
  // False outside [0, size).
  FX_BOOL SetAt(int index, TYPE value) {
    if (index < 0 || index >= m_nSize) return FALSE;
    Data()[index] = value;
    return TRUE;
  }
  // Grows the array when index is at or beyond the size.
  FX_BOOL SetAtGrow(int index, TYPE value) {
    if (index < 0) return FALSE;
    if (index >= m_nSize && !SetSize(index + 1)) return FALSE;
    Data()[index] = value;
    return TRUE;
  }
  FX_BOOL Add(TYPE value) {
    if (m_nSize < m_nMaxSize)
      m_nSize++;
    else if (!SetSize(m_nSize + 1))
      return FALSE;
    Data()[m_nSize - 1] = value;
    return TRUE;
  }
  // A zeroed unit at the end, or null.
  TYPE* AddSpace() { return reinterpret_cast<TYPE*>(InsertSpaceAt(m_nSize, 1)); }
  TYPE* GetData() { return Data(); }
  const TYPE* GetData() const { return Data(); }
  TYPE* GetDataPtr(int index) const {
    return reinterpret_cast<TYPE*>(CFX_BasicArray::GetDataPtr(index));
  }
  TYPE* InsertSpaceAt(int index, int count) {
    return reinterpret_cast<TYPE*>(CFX_BasicArray::InsertSpaceAt(index, count));
  }
  FX_BOOL InsertAt(int index, TYPE value, int count = 1) {
    TYPE* p = InsertSpaceAt(index, count);
    if (!p) return FALSE;
    for (int i = 0; i < count; i++) p[i] = value;
    return TRUE;
  }
  FX_BOOL RemoveAt(int index, int count = 1) { return CFX_BasicArray::RemoveAt(index, count); }
  // First index at or after start holding value, or -1.
  int Find(const TYPE& value, int start = 0) const {
    for (int i = start < 0 ? 0 : start; i < m_nSize; i++)
      if (Data()[i] == value) return i;
    return -1;
  }

 private:
  TYPE* Data() const { return reinterpret_cast<TYPE*>(m_pData); }
};

typedef CFX_ArrayTemplate<FX_BYTE> CFX_ByteArray;
typedef CFX_ArrayTemplate<FX_WORD> CFX_WordArray;
typedef CFX_ArrayTemplate<FX_DWORD> CFX_DWordArray;
typedef CFX_ArrayTemplate<FX_INT32> CFX_Int32Array;
typedef CFX_ArrayTemplate<FX_FLOAT> CFX_FloatArray;
typedef CFX_ArrayTemplate<void*> CFX_PtrArray;

// Units in fixed segments under an index tree: a unit's address never changes while the array
// grows. Segments hold segmentUnits units; index nodes hold indexSize pointers.
class CFX_SegmentedArray {
 public:
  CFX_SegmentedArray(int unitSize, int segmentUnits, int indexSize = 8,
                     IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_SegmentedArray();
  FX_NONCOPYABLE(CFX_SegmentedArray);

  // The address of a new uninitialised unit at the end, or null (array unchanged).
  void* Add();
  // The unit's address, or null outside [0, count).
  void* GetAt(int index) const;
  // Calls callback(param, unit) in index order until it returns false, and returns that unit;
  // null when it never does.
  void* Iterate(FX_BOOL (*callback)(void* param, void* pUnit), void* param) const;
  void RemoveAll();
  int GetSize() const { return m_DataSize; }
  int GetUnitSize() const { return m_UnitSize; }
  int GetSegmentSize() const { return m_SegmentSize; }

 private:
  void FreeIndex(void* pNode, int level);

  IFX_MemoryAllocator* m_pAllocator;
  int m_UnitSize;
  short m_SegmentSize;
  FX_BYTE m_IndexSize;
  FX_BYTE m_IndexDepth;
  int m_DataSize;
  void* m_pIndex;
};

// ---------------------------------------------------------------------------------------------
// Node blocks, maps and lists

// A block of fixed-size nodes preceded by a link to the block allocated before it.
struct CFX_NodeBlock {
  CFX_NodeBlock* m_pNext;
  void* data() { return this + 1; }
  // A new block of count nodes of nodeSize bytes linked in front of head; null on failure.
  static CFX_NodeBlock* Create(CFX_NodeBlock*& head, size_t count, size_t nodeSize,
                               IFX_MemoryAllocator* pAllocator);
  // Frees this block and every block after it.
  void FreeDataChain(IFX_MemoryAllocator* pAllocator);
};

// A container's free-node list and its chain of node blocks. Every node type starts with its
// link pNext. A new block's nodes are pushed from last to first, so they are handed out in
// address order; nodes come back to the list, never to the memory manager, until FreeAll.
template <typename Node>
struct CFX_NodeFreeList {
  Node* m_pFree = nullptr;
  CFX_NodeBlock* m_pBlocks = nullptr;

  // A node from the list (a block of blockSize more when it is empty), or null.
  Node* Take(int blockSize, IFX_MemoryAllocator* pAllocator) {
    if (!m_pFree) {
      if (blockSize < 1) blockSize = 1;
      CFX_NodeBlock* block =
          CFX_NodeBlock::Create(m_pBlocks, blockSize, sizeof(Node), pAllocator);
      if (!block) return nullptr;
      Node* nodes = static_cast<Node*>(block->data());
      for (int i = blockSize - 1; i >= 0; i--) {
        nodes[i].pNext = m_pFree;
        m_pFree = &nodes[i];
      }
    }
    Node* node = m_pFree;
    m_pFree = node->pNext;
    return node;
  }
  void Give(Node* node) {
    node->pNext = m_pFree;
    m_pFree = node;
  }
  void FreeAll(IFX_MemoryAllocator* pAllocator) {
    if (m_pBlocks) m_pBlocks->FreeDataChain(pAllocator);
    m_pBlocks = nullptr;
    m_pFree = nullptr;
  }
};

// Hash map pointer -> pointer; bucket = (key >> 4) mod table size. Nodes come in blocks of
// nBlockSize and are never freed one by one; the map does RemoveAll when its count drops to 0.
// The table grows (to a prime of about twice the count) when the count passes twice its size, so
// look-ups stay short in maps of any size; RemoveAll returns it to the size it started with.
class CFX_MapPtrToPtr {
 protected:
  struct CAssoc {
    CAssoc* pNext;
    void* key;
    void* value;
  };

 public:
  explicit CFX_MapPtrToPtr(int nBlockSize = 10, IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_MapPtrToPtr();
  FX_NONCOPYABLE(CFX_MapPtrToPtr);

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  FX_BOOL Lookup(void* key, void*& rValue) const;
  // The value, or null.
  void* GetValueAt(void* key) const;
  // The value slot, inserting the key with value null. When memory runs out the slot is a
  // scratch slot that belongs to no key (use SetAt to learn of the failure).
  void*& operator[](void* key);
  // False when the key could not be inserted.
  FX_BOOL SetAt(void* key, void* value);
  FX_BOOL RemoveKey(void* key);
  void RemoveAll();
  // Null when empty, else a start marker for GetNextAssoc.
  FX_POSITION GetStartPosition() const {
    return m_nCount == 0 ? nullptr : reinterpret_cast<FX_POSITION>(-1);
  }
  void GetNextAssoc(FX_POSITION& rNextPosition, void*& rKey, void*& rValue) const;
  FX_DWORD GetHashTableSize() const { return m_nHashTableSize; }
  // Frees the bucket table (not the nodes), allocates a zeroed one of hashSize when bAllocNow.
  // Called before the first insertion; the size it sets is also the one RemoveAll returns to.
  void InitHashTable(FX_DWORD hashSize, FX_BOOL bAllocNow = TRUE);

 protected:
  FX_DWORD HashKey(void* key) const;
  CAssoc* NewAssoc();
  void FreeAssoc(CAssoc* pAssoc);
  CAssoc* GetAssocAt(void* key, FX_DWORD& hash) const;

  IFX_MemoryAllocator* m_pAllocator;
  CAssoc** m_pHashTable;
  FX_DWORD m_nHashTableSize;
  FX_DWORD m_nInitialSize;  // of construction or InitHashTable, before any growth
  int m_nCount;
  CFX_NodeFreeList<CAssoc> m_Nodes;
  int m_nBlockSize;
  void* m_Scratch;
};

// Hash map byte string -> pointer; bucket = (h × 33 + byte ...) mod table size. Grows as
// CFX_MapPtrToPtr does.
class CFX_MapByteStringToPtr {
 protected:
  struct CAssoc {
    CAssoc* pNext;
    FX_DWORD nHashValue;  // bucket index
    CFX_ByteString key;
    void* value;
  };

 public:
  explicit CFX_MapByteStringToPtr(int nBlockSize = 10, IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_MapByteStringToPtr();
  FX_NONCOPYABLE(CFX_MapByteStringToPtr);

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  FX_BOOL Lookup(const CFX_ByteStringView& key, void*& rValue) const;
  void* GetValueAt(const CFX_ByteStringView& key) const;
  // As CFX_MapPtrToPtr::operator[].
  void*& operator[](const CFX_ByteStringView& key);
  FX_BOOL SetAt(const CFX_ByteStringView& key, void* value);
  FX_BOOL RemoveKey(const CFX_ByteStringView& key);
  void RemoveAll();
  FX_POSITION GetStartPosition() const {
    return m_nCount == 0 ? nullptr : reinterpret_cast<FX_POSITION>(-1);
  }
  // The key shares the stored key's block.
  void GetNextAssoc(FX_POSITION& rNextPosition, CFX_ByteString& rKey, void*& rValue) const;
  void* GetNextValue(FX_POSITION& rNextPosition) const;
  FX_DWORD GetHashTableSize() const { return m_nHashTableSize; }
  void InitHashTable(FX_DWORD hashSize, FX_BOOL bAllocNow = TRUE);

 protected:
  FX_DWORD HashKey(const CFX_ByteStringView& key) const;
  CAssoc* NewAssoc();
  void FreeAssoc(CAssoc* pAssoc);
  CAssoc* GetAssocAt(const CFX_ByteStringView& key, FX_DWORD& hash) const;
  CAssoc* NextAssoc(const CAssoc* pAssoc) const;

  IFX_MemoryAllocator* m_pAllocator;
  CAssoc** m_pHashTable;
  FX_DWORD m_nHashTableSize;
  FX_DWORD m_nInitialSize;  // of construction or InitHashTable, before any growth
  int m_nCount;
  CFX_NodeFreeList<CAssoc> m_Nodes;
  int m_nBlockSize;
  void* m_Scratch;
};

// Insertion-ordered key store behind every PDF dictionary: entries in a segmented array,
// keys of up to 7 bytes inline, longer keys (at most 65,535 bytes) in a separate copy. Lookups
// scan linearly while the map is small; once it holds kIndexFrom entries a hash index of the
// entries (the first live entry of each key) answers them, so that a dictionary of thousands of
// entries (the fonts of a large document, say) is not scanned once per key. Either way the same
// entry is found, and the order and reuse of entries stay as the scan keeps them. Positions are
// 1-based entry numbers; 0 is the end.
class CFX_CompactStringMap {
 public:
  explicit CFX_CompactStringMap(IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_CompactStringMap();
  FX_NONCOPYABLE(CFX_CompactStringMap);

  FX_BOOL Lookup(const CFX_ByteStringView& key, void*& rValue) const;
  // A matching entry gets the value; else the first removed entry or a new one takes the key.
  // False when the key is longer than 65,535 bytes or memory runs out.
  FX_BOOL SetAt(const CFX_ByteStringView& key, void* value);
  // Appends without looking for the key (the parser's fast path).
  FX_BOOL AddValue(const CFX_ByteStringView& key, void* value);
  void RemoveKey(const CFX_ByteStringView& key);
  // Entries not removed.
  int GetCount() const;
  FX_POSITION GetStartPosition() const;
  // The key is a copy.
  void GetNextAssoc(FX_POSITION& rNextPosition, CFX_ByteString& rKey, void*& rValue) const;
  void* GetNextValue(FX_POSITION& rNextPosition) const;
  void RemoveAll();

  static const int kMaxInlineKey = 7;
  static const int kMaxKeyLength = 65535;
  static const int kIndexFrom = 32;

 private:
  struct Entry;
  struct Index;
  Entry* EntryAt(int index) const { return static_cast<Entry*>(m_Buffer.GetAt(index)); }
  // The index of the first live entry with the key, or -1.
  int Find(const CFX_ByteStringView& key) const;
  Entry* FindEntry(const CFX_ByteStringView& key) const {
    int i = Find(key);
    return i < 0 ? nullptr : EntryAt(i);
  }
  // The index, built when the map has grown to kIndexFrom entries; null while it is smaller or
  // when memory for it ran out (the scan then serves).
  Index* GetIndex() const;
  bool BuildIndex(FX_DWORD minSlots) const;
  FX_DWORD* SlotOf(const Index* pIndex, const CFX_ByteStringView& key) const;
  // Entry i now holds the key (appended, or a removed entry taken again).
  void IndexStored(int i);
  // Entry i, the first live one with its key, is about to be removed.
  void IndexRemoving(int i);
  static bool StoreKey(Entry* pEntry, const CFX_ByteStringView& key, void* value,
                       IFX_MemoryAllocator* pAllocator);
  static void ClearKey(Entry* pEntry, IFX_MemoryAllocator* pAllocator);
  int NextLiveEntry(int index) const;

  IFX_MemoryAllocator* m_pAllocator;
  CFX_SegmentedArray m_Buffer;
  mutable Index* m_pIndex = nullptr;
};

// Map of 32-bit keys to 32-bit values, kept sorted (unsigned keys) in one buffer of pairs.
class CFX_SortedDWordMap {
 public:
  explicit CFX_SortedDWordMap(IFX_MemoryAllocator* pAllocator = nullptr) : m_Buffer(pAllocator) {}

  // Appends when the key is above the last; else binary search: replace or insert.
  FX_BOOL SetAt(FX_DWORD key, FX_DWORD value);
  FX_BOOL Lookup(FX_DWORD key, FX_DWORD& value) const;
  // 1 when the map holds a pair, else 0.
  FX_POSITION GetStartPosition() const {
    return m_Buffer.GetSize() == 0 ? nullptr : reinterpret_cast<FX_POSITION>(1);
  }
  void GetNextAssoc(FX_POSITION& rNextPosition, FX_DWORD& key, FX_DWORD& value) const;
  // Passed to the pair buffer: capacity of at least size bytes (8 per pair), growth step.
  void EstimateSize(FX_DWORD size, FX_DWORD growBy) {
    m_Buffer.EstimateSize(static_cast<FX_STRSIZE>(size), static_cast<FX_STRSIZE>(growBy));
  }
  int GetCount() const { return m_Buffer.GetSize() / 8; }
  void RemoveAll() { m_Buffer.Clear(); }

 private:
  CFX_BinaryBuffer m_Buffer;
};

// Doubly linked list of pointers; nodes come in blocks and return to a free list. A position
// is a node; null means none.
class CFX_PtrList {
 protected:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    void* data;
  };

 public:
  explicit CFX_PtrList(int nBlockSize = 10, IFX_MemoryAllocator* pAllocator = nullptr);
  ~CFX_PtrList();
  FX_NONCOPYABLE(CFX_PtrList);

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  FX_POSITION GetHeadPosition() const { return m_pNodeHead; }
  FX_POSITION GetTailPosition() const { return m_pNodeTail; }
  // The data at rPosition; rPosition moves to the next / previous node.
  void* GetNext(FX_POSITION& rPosition) const;
  void* GetPrev(FX_POSITION& rPosition) const;
  void* GetAt(FX_POSITION position) const {
    return position ? static_cast<CNode*>(position)->data : nullptr;
  }
  void SetAt(FX_POSITION position, void* data) {
    if (position) static_cast<CNode*>(position)->data = data;
  }
  // The new node's position; null when no node can be allocated.
  FX_POSITION AddHead(void* data);
  FX_POSITION AddTail(void* data);
  // After the node, or at the tail when position is null.
  FX_POSITION InsertAfter(FX_POSITION position, void* data);
  void RemoveAt(FX_POSITION position);
  void RemoveAll();

 protected:
  CNode* NewNode(CNode* pPrev, CNode* pNext);
  void FreeNode(CNode* pNode);

  IFX_MemoryAllocator* m_pAllocator;
  CNode* m_pNodeHead;
  CNode* m_pNodeTail;
  int m_nCount;
  CFX_NodeFreeList<CNode> m_Nodes;
  int m_nBlockSize;
};

// Base of data that a self-destroying attached-data record deletes through its virtual
// destructor.
class CFX_DestructObject : public CFX_Object {
 public:
  virtual ~CFX_DestructObject();
};

typedef void (*PD_CALLBACK_FREEDATA)(void* pData);

// Data that modules attach to a document or page, by a key that identifies the module.
class CFX_AttachedDataList {
 public:
  explicit CFX_AttachedDataList(IFX_MemoryAllocator* pAllocator = nullptr)
      : m_DataList(sizeof(Record), pAllocator) {}
  ~CFX_AttachedDataList() { ClearAll(); }
  FX_NONCOPYABLE(CFX_AttachedDataList);

  // Null when nothing is attached under the key.
  void* GetPrivateData(void* key) const;
  // Replaces (and releases) what the key held; the free routine (or none) releases the data.
  FX_BOOL SetPrivateData(void* key, void* data, PD_CALLBACK_FREEDATA callback);
  // The object is destroyed through its virtual destructor when released.
  FX_BOOL SetPrivateObj(void* key, CFX_DestructObject* obj);
  // Releases the data and forgets the key; false when the key is absent.
  FX_BOOL RemovePrivateData(void* key);
  // Releases every record's data and empties the list.
  void ClearAll();

 private:
  struct Record {
    void* m_pKey;
    void* m_pData;
    PD_CALLBACK_FREEDATA m_pCallback;
    FX_BOOL m_bSelfDestruct;
  };
  static void FreeData(Record* pRecord);
  FX_BOOL Store(void* key, void* data, PD_CALLBACK_FREEDATA callback, FX_BOOL bSelfDestruct);

  CFX_BasicArray m_DataList;
};

// Asked by progressive work (content parsing, rendering) between steps whether to return to
// the caller now.
class IFX_Pause {
 public:
  virtual ~IFX_Pause() {}
  virtual FX_BOOL NeedToPauseNow() = 0;
};
