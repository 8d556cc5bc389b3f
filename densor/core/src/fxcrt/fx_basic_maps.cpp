// Node blocks, the hash maps, the compact string map and the sorted DWORD map.
#include "fxcrt/fx_basic.h"

// ---------------------------------------------------------------------------------------------
// CFX_NodeBlock

CFX_NodeBlock* CFX_NodeBlock::Create(CFX_NodeBlock*& head, size_t count, size_t nodeSize,
                                     IFX_MemoryAllocator* pAllocator) {
  size_t bytes;
  // The product count × nodeSize is checked for overflow, and the total with the header must stay
  // within FX_MAX_BLOCK_SIZE. Either failure returns null and leaves the chain untouched.
  if (!FX_SafeMultiply(count, nodeSize, &bytes) || bytes > FX_MAX_BLOCK_SIZE - sizeof(CFX_NodeBlock))
    return nullptr;
  CFX_NodeBlock* block =
      static_cast<CFX_NodeBlock*>(FX_AllocatorAlloc(pAllocator, sizeof(CFX_NodeBlock) + bytes));
  if (!block) return nullptr;
  // The new block becomes the head of the chain, and its nodes occupy the bytes after the header.
  block->m_pNext = head;
  head = block;
  return block;
}

void CFX_NodeBlock::FreeDataChain(IFX_MemoryAllocator* pAllocator) {
  // Frees this block and every block after it in the chain, so it must be called on the head.
  CFX_NodeBlock* block = this;
  while (block) {
    CFX_NodeBlock* next = block->m_pNext;
    FX_AllocatorFree(pAllocator, block);
    block = next;
  }
}

namespace {

// Every bucket starts null, which means empty. Null is returned when the size overflows or the
// allocation fails.
template <typename Assoc>
Assoc** NewHashTable(FX_DWORD size, IFX_MemoryAllocator* pAllocator) {
  size_t bytes;
  if (!FX_SafeMultiply(size, sizeof(Assoc*), &bytes)) return nullptr;
  Assoc** table = static_cast<Assoc**>(FX_AllocatorAlloc(pAllocator, bytes));
  if (table) FXSYS_memset(table, 0, bytes);
  return table;
}

// Position iteration of both hash maps: -1 starts at the first node of the first non-empty
// bucket; each step moves to the chain successor or the next non-empty bucket.
template <typename Assoc>
Assoc* FirstAssoc(Assoc** table, FX_DWORD size) {
  // A null table, as in a map that has never stored anything, has no first node.
  for (FX_DWORD b = 0; table && b < size; b++)
    if (table[b]) return table[b];
  return nullptr;
}

template <typename Assoc>
Assoc* FollowingAssoc(Assoc** table, FX_DWORD size, const Assoc* a, FX_DWORD bucket) {
  // bucket must be the bucket a lies in under the current table size; otherwise buckets are
  // skipped or visited twice.
  if (a->pNext) return a->pNext;
  for (FX_DWORD b = bucket + 1; b < size; b++)
    if (table[b]) return table[b];
  return nullptr;
}

// A prime bucket count that each map starts with until InitHashTable sets another.
const FX_DWORD kDefaultHashSize = 17;

// The hash values that the table sizes divide.
FX_DWORD PointerHash(const void* key) {
  // The low four bits are dropped because aligned pointers tend to share them.
  return static_cast<FX_DWORD>(reinterpret_cast<FX_UINTPTR>(key)) >> 4;
}

FX_DWORD StringHash(const CFX_ByteStringView& key) {
  // Each byte is added after multiplying by 33, wrapping modulo 2^32. The key "ab" gives 97·33 +
  // 98 = 3299, and an empty key gives 0.
  FX_DWORD h = 0;
  FX_LPCBYTE p = key.raw_str();
  for (FX_STRSIZE i = 0; i < key.GetLength(); i++) h = h * 33 + p[i];
  return h;
}

// A map whose count passes twice its table size gets a table of about twice its count, so that
// chains stay short however large it grows: a fixed table makes every look-up walk count / size
// nodes, and filling the map quadratic in its count.
const FX_DWORD kMaxLoad = 2;
// Tables stop growing at this many buckets (64 MiB of pointers on a 64-bit build).
const FX_DWORD kMaxHashSize = 1u << 23;

bool IsPrime(FX_DWORD n) {
  if (n < 2) return false;
  // Trial division runs up to the square root, and d <= n / d avoids overflowing d * d.
  for (FX_DWORD d = 2; d <= n / d; d++)
    if (n % d == 0) return false;
  return true;
}

// The table size after growth for a map of count nodes, or 0 when it stays as it is. Primes
// spread keys whose low bits repeat (aligned pointers) over all buckets.
FX_DWORD GrownHashSize(FX_DWORD size, int count) {
  // With the default 17 buckets, the 35th node (35 > 34) grows the table to 71 buckets, since 2·35
  // + 1 = 71 is prime, while the 34th node leaves the table as it is. A table already at
  // kMaxHashSize never grows.
  if (static_cast<FX_DWORD>(count) <= size * kMaxLoad || size >= kMaxHashSize) return 0;
  FX_DWORD target = static_cast<FX_DWORD>(count) * 2 + 1;
  // After capping, the search below may still step up to the next prime.
  if (target > kMaxHashSize) target = kMaxHashSize;
  while (!IsPrime(target)) target++;
  return target;
}

// Moves every node of the table into a new table of newSize buckets, in bucket order and, within
// a bucket, from the oldest to the newest, so that each new bucket again lists its newest node
// first. Nothing changes when the new table cannot be had.
template <typename Assoc, typename Hash>
void RehashTable(Assoc**& table, FX_DWORD& size, FX_DWORD newSize, IFX_MemoryAllocator* pAllocator, Hash hash) {
  // The new table is allocated before anything moves, so a failure leaves the old table and its
  // chains intact.
  Assoc** grown = NewHashTable<Assoc>(newSize, pAllocator);
  if (!grown) return;
  for (FX_DWORD b = 0; b < size; b++) {
    // Reverse the chain first: pushing its nodes from the oldest keeps the newest at the head.
    Assoc* reversed = nullptr;
    for (Assoc* a = table[b]; a;) {
      Assoc* next = a->pNext;
      a->pNext = reversed;
      reversed = a;
      a = next;
    }
    for (Assoc* a = reversed; a;) {
      Assoc* next = a->pNext;
      // hash returns the node's bucket in the new table and may also refresh any bucket index the
      // node caches.
      FX_DWORD bucket = hash(a, newSize);
      a->pNext = grown[bucket];
      grown[bucket] = a;
      a = next;
    }
  }
  // Nodes are relinked rather than copied, so pointers and references to them stay valid across
  // growth.
  FX_AllocatorFree(pAllocator, table);
  table = grown;
  size = newSize;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CFX_MapPtrToPtr

CFX_MapPtrToPtr::CFX_MapPtrToPtr(int nBlockSize, IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_pHashTable(nullptr),
      m_nHashTableSize(kDefaultHashSize),
      m_nInitialSize(kDefaultHashSize),
      m_nCount(0),
      m_nBlockSize(nBlockSize),
      m_Scratch(nullptr) {}

// RemoveAll frees the table and the node blocks, but the map never frees the stored values.
CFX_MapPtrToPtr::~CFX_MapPtrToPtr() { RemoveAll(); }

FX_DWORD CFX_MapPtrToPtr::HashKey(void* key) const {
  // The bucket depends on the current table size, so it changes whenever the table grows.
  return PointerHash(key) % m_nHashTableSize;
}

// Drops the current bucket table and records the new size as the one RemoveAll returns to, with a
// size of 0 becoming 1. Without bAllocNow, the table is allocated on the first insertion.
void CFX_MapPtrToPtr::InitHashTable(FX_DWORD hashSize, FX_BOOL bAllocNow) {
  FX_AllocatorFree(m_pAllocator, m_pHashTable);
  m_pHashTable = nullptr;
  m_nHashTableSize = hashSize ? hashSize : 1;
  m_nInitialSize = m_nHashTableSize;
  if (bAllocNow) m_pHashTable = NewHashTable<CAssoc>(m_nHashTableSize, m_pAllocator);
}

void CFX_MapPtrToPtr::RemoveAll() {
  // Emptying the map frees its table as well, so the next insertion allocates a fresh one.
  FX_AllocatorFree(m_pAllocator, m_pHashTable);
  m_pHashTable = nullptr;
  // An emptied map starts again from the size it was given.
  m_nHashTableSize = m_nInitialSize;
  m_nCount = 0;
  m_Nodes.FreeAll(m_pAllocator);
}

CFX_MapPtrToPtr::CAssoc* CFX_MapPtrToPtr::NewAssoc() {
  // The count rises only when a node was actually obtained.
  CAssoc* a = m_Nodes.Take(m_nBlockSize, m_pAllocator);
  if (a) m_nCount++;
  return a;
}

void CFX_MapPtrToPtr::FreeAssoc(CAssoc* pAssoc) {
  m_Nodes.Give(pAssoc);
  m_nCount--;
  // Removing the last node resets the whole map, freeing its blocks and its table.
  if (m_nCount == 0) RemoveAll();
}

CFX_MapPtrToPtr::CAssoc* CFX_MapPtrToPtr::GetAssocAt(void* key, FX_DWORD& hash) const {
  // hash is set even when nothing is found or no table exists, so that operator[] can insert into
  // that bucket.
  hash = HashKey(key);
  if (!m_pHashTable) return nullptr;
  for (CAssoc* a = m_pHashTable[hash]; a; a = a->pNext)
    if (a->key == key) return a;
  return nullptr;
}

FX_BOOL CFX_MapPtrToPtr::Lookup(void* key, void*& rValue) const {
  FX_DWORD hash;
  CAssoc* a = GetAssocAt(key, hash);
  if (!a) return FALSE;
  rValue = a->value;
  return TRUE;
}

void* CFX_MapPtrToPtr::GetValueAt(void* key) const {
  FX_DWORD hash;
  CAssoc* a = GetAssocAt(key, hash);
  return a ? a->value : nullptr;
}

// Returns a reference to the existing value, or inserts the key with a null value and returns a
// reference to that. On failure it returns m_Scratch, reset to null, which SetAt recognises by its
// address.
void*& CFX_MapPtrToPtr::operator[](void* key) {
  FX_DWORD hash;
  if (CAssoc* a = GetAssocAt(key, hash)) return a->value;
  // The first insertion after construction or RemoveAll allocates the table here, and the hash
  // found above still fits because the size has not changed.
  if (!m_pHashTable) InitHashTable(m_nHashTableSize, TRUE);
  CAssoc* a = m_pHashTable ? NewAssoc() : nullptr;
  if (!a) {
    m_Scratch = nullptr;
    return m_Scratch;
  }
  a->key = key;
  a->value = nullptr;
  // New nodes are placed at the head of their chain.
  a->pNext = m_pHashTable[hash];
  m_pHashTable[hash] = a;
  // Growth runs only after linking, and because nodes are not moved, the reference to a's value
  // stays valid in the grown table.
  if (FX_DWORD grown = GrownHashSize(m_nHashTableSize, m_nCount)) {
    RehashTable(m_pHashTable, m_nHashTableSize, grown, m_pAllocator,
                [](CAssoc* node, FX_DWORD size) { return PointerHash(node->key) % size; });
  }
  return a->value;
}

FX_BOOL CFX_MapPtrToPtr::SetAt(void* key, void* value) {
  void*& slot = (*this)[key];
  // A reference to m_Scratch means the insertion failed, so nothing is stored.
  if (&slot == &m_Scratch) return FALSE;
  slot = value;
  return TRUE;
}

FX_BOOL CFX_MapPtrToPtr::RemoveKey(void* key) {
  if (!m_pHashTable) return FALSE;
  // Walking the link pointer lets the chain head and the inner nodes be unlinked in the same way.
  for (CAssoc** link = &m_pHashTable[HashKey(key)]; *link; link = &(*link)->pNext) {
    if ((*link)->key == key) {
      CAssoc* a = *link;
      *link = a->pNext;
      FreeAssoc(a);
      return TRUE;
    }
  }
  return FALSE;
}

void CFX_MapPtrToPtr::GetNextAssoc(FX_POSITION& rNextPosition, void*& rKey, void*& rValue) const {
  CAssoc* a = static_cast<CAssoc*>(rNextPosition);
  // A position of -1 starts at the first node, and a null position yields nothing.
  if (a == reinterpret_cast<CAssoc*>(-1)) a = FirstAssoc(m_pHashTable, m_nHashTableSize);
  if (!a) {
    rNextPosition = nullptr;
    return;
  }
  rKey = a->key;
  rValue = a->value;
  // The node's bucket is recomputed from its key to find where the search for the next bucket
  // starts.
  rNextPosition = FollowingAssoc(m_pHashTable, m_nHashTableSize, a, HashKey(a->key));
}

// ---------------------------------------------------------------------------------------------
// CFX_MapByteStringToPtr

CFX_MapByteStringToPtr::CFX_MapByteStringToPtr(int nBlockSize, IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator),
      m_pHashTable(nullptr),
      m_nHashTableSize(kDefaultHashSize),
      m_nInitialSize(kDefaultHashSize),
      m_nCount(0),
      m_nBlockSize(nBlockSize),
      m_Scratch(nullptr) {}

CFX_MapByteStringToPtr::~CFX_MapByteStringToPtr() { RemoveAll(); }

FX_DWORD CFX_MapByteStringToPtr::HashKey(const CFX_ByteStringView& key) const {
  return StringHash(key) % m_nHashTableSize;
}

void CFX_MapByteStringToPtr::InitHashTable(FX_DWORD hashSize, FX_BOOL bAllocNow) {
  FX_AllocatorFree(m_pAllocator, m_pHashTable);
  m_pHashTable = nullptr;
  m_nHashTableSize = hashSize ? hashSize : 1;
  m_nInitialSize = m_nHashTableSize;
  if (bAllocNow) m_pHashTable = NewHashTable<CAssoc>(m_nHashTableSize, m_pAllocator);
}

void CFX_MapByteStringToPtr::RemoveAll() {
  // Keys were built with placement new in pooled nodes, so each one must be destroyed by hand
  // before the blocks are freed.
  if (m_pHashTable) {
    for (FX_DWORD b = 0; b < m_nHashTableSize; b++)
      for (CAssoc* a = m_pHashTable[b]; a; a = a->pNext) a->key.~CFX_ByteString();
  }
  FX_AllocatorFree(m_pAllocator, m_pHashTable);
  m_pHashTable = nullptr;
  m_nHashTableSize = m_nInitialSize;
  m_nCount = 0;
  m_Nodes.FreeAll(m_pAllocator);
}

CFX_MapByteStringToPtr::CAssoc* CFX_MapByteStringToPtr::NewAssoc() {
  CAssoc* a = m_Nodes.Take(m_nBlockSize, m_pAllocator);
  if (a) m_nCount++;
  return a;
}

void CFX_MapByteStringToPtr::FreeAssoc(CAssoc* pAssoc) {
  // Destroys the key in place, and the node memory goes back to the pool.
  pAssoc->key.~CFX_ByteString();
  m_Nodes.Give(pAssoc);
  m_nCount--;
  if (m_nCount == 0) RemoveAll();
}

CFX_MapByteStringToPtr::CAssoc* CFX_MapByteStringToPtr::GetAssocAt(const CFX_ByteStringView& key,
                                                                   FX_DWORD& hash) const {
  hash = HashKey(key);
  if (!m_pHashTable) return nullptr;
  for (CAssoc* a = m_pHashTable[hash]; a; a = a->pNext)
    if (a->key == key) return a;
  return nullptr;
}

FX_BOOL CFX_MapByteStringToPtr::Lookup(const CFX_ByteStringView& key, void*& rValue) const {
  FX_DWORD hash;
  CAssoc* a = GetAssocAt(key, hash);
  if (!a) return FALSE;
  rValue = a->value;
  return TRUE;
}

void* CFX_MapByteStringToPtr::GetValueAt(const CFX_ByteStringView& key) const {
  FX_DWORD hash;
  CAssoc* a = GetAssocAt(key, hash);
  return a ? a->value : nullptr;
}

void*& CFX_MapByteStringToPtr::operator[](const CFX_ByteStringView& key) {
  FX_DWORD hash;
  if (CAssoc* a = GetAssocAt(key, hash)) return a->value;
  if (!m_pHashTable) InitHashTable(m_nHashTableSize, TRUE);
  CAssoc* a = m_pHashTable ? NewAssoc() : nullptr;
  if (a) {
    // The key is copied into the raw node memory with placement new.
    new (&a->key) CFX_ByteString(key);
    if (a->key.GetLength() != key.GetLength()) {  // the key copy failed
      // FreeAssoc destroys the partial key and takes back the count, and if this was the only node
      // it also resets the map.
      FreeAssoc(a);
      a = nullptr;
    }
  }
  if (!a) {
    m_Scratch = nullptr;
    return m_Scratch;
  }
  // The bucket index is cached so that iteration can find the next bucket without hashing the
  // string again.
  a->nHashValue = hash;
  a->value = nullptr;
  a->pNext = m_pHashTable[hash];
  m_pHashTable[hash] = a;
  if (FX_DWORD grown = GrownHashSize(m_nHashTableSize, m_nCount)) {
    // The stored bucket index is that of the new table.
    RehashTable(m_pHashTable, m_nHashTableSize, grown, m_pAllocator, [](CAssoc* node, FX_DWORD size) {
      node->nHashValue = StringHash(node->key.AsView()) % size;
      return node->nHashValue;
    });
  }
  return a->value;
}

FX_BOOL CFX_MapByteStringToPtr::SetAt(const CFX_ByteStringView& key, void* value) {
  void*& slot = (*this)[key];
  if (&slot == &m_Scratch) return FALSE;
  slot = value;
  return TRUE;
}

FX_BOOL CFX_MapByteStringToPtr::RemoveKey(const CFX_ByteStringView& key) {
  if (!m_pHashTable) return FALSE;
  for (CAssoc** link = &m_pHashTable[HashKey(key)]; *link; link = &(*link)->pNext) {
    if ((*link)->key == key) {
      CAssoc* a = *link;
      *link = a->pNext;
      FreeAssoc(a);
      return TRUE;
    }
  }
  return FALSE;
}

CFX_MapByteStringToPtr::CAssoc* CFX_MapByteStringToPtr::NextAssoc(const CAssoc* pAssoc) const {
  // Uses the cached bucket index, which the rehash lambda keeps in step with the table size.
  return FollowingAssoc(m_pHashTable, m_nHashTableSize, pAssoc, pAssoc->nHashValue);
}

void CFX_MapByteStringToPtr::GetNextAssoc(FX_POSITION& rNextPosition, CFX_ByteString& rKey,
                                          void*& rValue) const {
  CAssoc* a = static_cast<CAssoc*>(rNextPosition);
  if (a == reinterpret_cast<CAssoc*>(-1)) a = FirstAssoc(m_pHashTable, m_nHashTableSize);
  if (!a) {
    rNextPosition = nullptr;
    return;
  }
  rKey = a->key;
  rValue = a->value;
  rNextPosition = NextAssoc(a);
}

// Works like GetNextAssoc but does not copy the key.
void* CFX_MapByteStringToPtr::GetNextValue(FX_POSITION& rNextPosition) const {
  CAssoc* a = static_cast<CAssoc*>(rNextPosition);
  if (a == reinterpret_cast<CAssoc*>(-1)) a = FirstAssoc(m_pHashTable, m_nHashTableSize);
  if (!a) {
    rNextPosition = nullptr;
    return nullptr;
  }
  rNextPosition = NextAssoc(a);
  return a->value;
}

// ---------------------------------------------------------------------------------------------
// CFX_CompactStringMap

namespace {
const FX_BYTE kRemovedEntry = 254;
const FX_BYTE kLongEntry = 255;
}  // namespace

// Length byte 0..7 with the key inline, 255 with a 16-bit length (high byte first) and a
// separate copy, 254 for a removed entry; then the value.
struct CFX_CompactStringMap::Entry {
  // Both forms start with the same kind byte, so Kind() can read it through m_Short before the
  // form is known.
  union {
    struct {
      FX_BYTE m_CompactLen;
      FX_BYTE m_Inline[kMaxInlineKey];
    } m_Short;
    struct {
      FX_BYTE m_CompactLen;
      FX_BYTE m_LenHigh;
      FX_BYTE m_LenLow;
      FX_LPBYTE m_pBuffer;
    } m_Long;
  };
  // The value is kept outside the union, so it is in the same place for both forms.
  void* m_pValue;

  FX_BYTE Kind() const { return m_Short.m_CompactLen; }
  bool Matches(const CFX_ByteStringView& key) const {
    // The key's length decides which form can match. A long key needs kLongEntry and an equal
    // 16-bit length, while a short key needs a kind equal to its length.
    FX_STRSIZE len = key.GetLength();
    if (len > kMaxInlineKey) {
      return Kind() == kLongEntry && ((m_Long.m_LenHigh << 8) | m_Long.m_LenLow) == len &&
             FXSYS_memcmp(m_Long.m_pBuffer, key.raw_str(), len) == 0;
    }
    return Kind() == len && (len == 0 || FXSYS_memcmp(m_Short.m_Inline, key.raw_str(), len) == 0);
  }
  CFX_ByteStringView Key() const {
    // The view points into the entry's inline bytes or into its separate copy, so it is valid only
    // while the entry is kept.
    if (Kind() == kLongEntry)
      return CFX_ByteStringView(m_Long.m_pBuffer, (m_Long.m_LenHigh << 8) | m_Long.m_LenLow);
    return CFX_ByteStringView(m_Short.m_Inline, Kind());
  }
};

CFX_CompactStringMap::CFX_CompactStringMap(IFX_MemoryAllocator* pAllocator)
    : m_pAllocator(pAllocator), m_Buffer(sizeof(Entry), 8, 8, pAllocator) {}

CFX_CompactStringMap::~CFX_CompactStringMap() { RemoveAll(); }

bool CFX_CompactStringMap::StoreKey(Entry* pEntry, const CFX_ByteStringView& key, void* value,
                                    IFX_MemoryAllocator* pAllocator) {
  FX_STRSIZE len = key.GetLength();
  // Returns false without touching the entry when the key is too long or its copy cannot be
  // allocated.
  if (len > kMaxKeyLength) return false;
  if (len > kMaxInlineKey) {
    FX_LPBYTE copy = static_cast<FX_LPBYTE>(FX_AllocatorAlloc(pAllocator, len));
    if (!copy) return false;
    FXSYS_memcpy(copy, key.raw_str(), len);
    pEntry->m_Long.m_CompactLen = kLongEntry;
    // The length is split into two bytes, so 300 is stored as 1 and 44.
    pEntry->m_Long.m_LenHigh = static_cast<FX_BYTE>(len >> 8);
    pEntry->m_Long.m_LenLow = static_cast<FX_BYTE>(len);
    pEntry->m_Long.m_pBuffer = copy;
  } else {
    pEntry->m_Short.m_CompactLen = static_cast<FX_BYTE>(len);
    if (len) FXSYS_memcpy(pEntry->m_Short.m_Inline, key.raw_str(), len);
  }
  pEntry->m_pValue = value;
  return true;
}

void CFX_CompactStringMap::ClearKey(Entry* pEntry, IFX_MemoryAllocator* pAllocator) {
  // Only long entries own a separate copy. The slot stays in the buffer, marked as removed, so
  // that SetAt can reuse it.
  if (pEntry->Kind() == kLongEntry) FX_AllocatorFree(pAllocator, pEntry->m_Long.m_pBuffer);
  pEntry->m_Short.m_CompactLen = kRemovedEntry;
}

CFX_CompactStringMap::Entry* CFX_CompactStringMap::FindEntry(const CFX_ByteStringView& key) const {
  // Linear scan in storage order over every slot, removed ones included.
  for (int i = 0; i < m_Buffer.GetSize(); i++) {
    Entry* e = static_cast<Entry*>(m_Buffer.GetAt(i));
    if (e->Matches(key)) return e;
  }
  return nullptr;
}

FX_BOOL CFX_CompactStringMap::Lookup(const CFX_ByteStringView& key, void*& rValue) const {
  Entry* e = FindEntry(key);
  if (!e) return FALSE;
  rValue = e->m_pValue;
  return TRUE;
}

FX_BOOL CFX_CompactStringMap::SetAt(const CFX_ByteStringView& key, void* value) {
  // An existing key only has its value replaced.
  if (Entry* e = FindEntry(key)) {
    e->m_pValue = value;
    return TRUE;
  }
  if (key.GetLength() > kMaxKeyLength) return FALSE;
  // The first removed slot is reused before the buffer grows.
  for (int i = 0; i < m_Buffer.GetSize(); i++) {
    Entry* e = static_cast<Entry*>(m_Buffer.GetAt(i));
    if (e->Kind() == kRemovedEntry) return StoreKey(e, key, value, m_pAllocator);
  }
  return AddValue(key, value);
}

FX_BOOL CFX_CompactStringMap::AddValue(const CFX_ByteStringView& key, void* value) {
  if (key.GetLength() > kMaxKeyLength) return FALSE;
  // Appends without looking for the key, so duplicates can arise, and FindEntry then sees only the
  // first of them.
  Entry* e = static_cast<Entry*>(m_Buffer.Add());
  if (!e) return FALSE;
  if (!StoreKey(e, key, value, m_pAllocator)) {
    // Keeps the entry as a removed one: the segmented array cannot shrink by one.
    e->m_Short.m_CompactLen = kRemovedEntry;
    e->m_pValue = nullptr;
    return FALSE;
  }
  return TRUE;
}

void CFX_CompactStringMap::RemoveKey(const CFX_ByteStringView& key) {
  if (Entry* e = FindEntry(key)) ClearKey(e, m_pAllocator);
}

int CFX_CompactStringMap::GetCount() const {
  int count = 0;
  // Counting walks the whole buffer, because removed slots stay in it.
  for (int i = 0; i < m_Buffer.GetSize(); i++)
    if (static_cast<Entry*>(m_Buffer.GetAt(i))->Kind() != kRemovedEntry) count++;
  return count;
}

int CFX_CompactStringMap::NextLiveEntry(int index) const {
  // Returns the index of the first live slot at or after index, or -1 when none is left.
  for (; index < m_Buffer.GetSize(); index++)
    if (static_cast<Entry*>(m_Buffer.GetAt(index))->Kind() != kRemovedEntry) return index;
  return -1;
}

FX_POSITION CFX_CompactStringMap::GetStartPosition() const {
  // Positions are index + 1, so having no live entry (-1) becomes the null position 0, and a first
  // live slot at 0 gives position 1.
  return reinterpret_cast<FX_POSITION>(static_cast<FX_UINTPTR>(NextLiveEntry(0) + 1));
}

void CFX_CompactStringMap::GetNextAssoc(FX_POSITION& rNextPosition, CFX_ByteString& rKey,
                                        void*& rValue) const {
  int index = static_cast<int>(reinterpret_cast<FX_UINTPTR>(rNextPosition)) - 1;
  Entry* e = static_cast<Entry*>(m_Buffer.GetAt(index));
  if (!e) {
    rNextPosition = nullptr;
    return;
  }
  // The key is copied out of the entry into a new byte string.
  rKey = CFX_ByteString(e->Key());
  rValue = e->m_pValue;
  // The position skips ahead to the next live slot and becomes null after the last one.
  rNextPosition = reinterpret_cast<FX_POSITION>(static_cast<FX_UINTPTR>(NextLiveEntry(index + 1) + 1));
}

void* CFX_CompactStringMap::GetNextValue(FX_POSITION& rNextPosition) const {
  int index = static_cast<int>(reinterpret_cast<FX_UINTPTR>(rNextPosition)) - 1;
  Entry* e = static_cast<Entry*>(m_Buffer.GetAt(index));
  if (!e) {
    rNextPosition = nullptr;
    return nullptr;
  }
  rNextPosition = reinterpret_cast<FX_POSITION>(static_cast<FX_UINTPTR>(NextLiveEntry(index + 1) + 1));
  return e->m_pValue;
}

void CFX_CompactStringMap::RemoveAll() {
  for (int i = 0; i < m_Buffer.GetSize(); i++) {
    Entry* e = static_cast<Entry*>(m_Buffer.GetAt(i));
    // Long keys' separate copies are freed before the slots are dropped.
    if (e->Kind() == kLongEntry) FX_AllocatorFree(m_pAllocator, e->m_Long.m_pBuffer);
  }
  m_Buffer.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// CFX_SortedDWordMap

namespace {
// Pairs are stored back to back in m_Buffer in ascending key order, each key once.
struct DWordPair {
  FX_DWORD key;
  FX_DWORD value;
};

// Index of the first pair whose key is not below key (unsigned order).
int LowerBound(const DWordPair* pairs, int count, FX_DWORD key) {
  int lo = 0, hi = count;
  while (lo < hi) {
    // lo + (hi - lo) / 2 cannot overflow the way (lo + hi) / 2 could.
    int mid = lo + (hi - lo) / 2;
    if (pairs[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}
}  // namespace

FX_BOOL CFX_SortedDWordMap::SetAt(FX_DWORD key, FX_DWORD value) {
  DWordPair pair = {key, value};
  const DWordPair* pairs = reinterpret_cast<const DWordPair*>(m_Buffer.GetBuffer());
  int count = GetCount();
  // A key above the last one is appended directly without a search, so inserting in ascending
  // order stays linear.
  if (count == 0 || key > pairs[count - 1].key) return m_Buffer.AppendBlock(&pair, sizeof(pair));
  // With keys 2, 5 and 9, setting 6 finds index 2 and inserts at byte offset 2 · sizeof(pair),
  // while setting 5 finds index 1 and replaces its value.
  int index = LowerBound(pairs, count, key);
  // The fast path above ensures key is at most the last key, so index is within range here.
  if (pairs[index].key == key) {
    reinterpret_cast<DWordPair*>(m_Buffer.GetBuffer())[index].value = value;
    return TRUE;
  }
  return m_Buffer.InsertBlock(index * static_cast<FX_STRSIZE>(sizeof(pair)), &pair, sizeof(pair));
}

FX_BOOL CFX_SortedDWordMap::Lookup(FX_DWORD key, FX_DWORD& value) const {
  const DWordPair* pairs = reinterpret_cast<const DWordPair*>(m_Buffer.GetBuffer());
  int count = GetCount();
  int index = LowerBound(pairs, count, key);
  // index equals count when every stored key is smaller than key.
  if (index >= count || pairs[index].key != key) return FALSE;
  value = pairs[index].value;
  return TRUE;
}

void CFX_SortedDWordMap::GetNextAssoc(FX_POSITION& rNextPosition, FX_DWORD& key,
                                      FX_DWORD& value) const {
  // Positions are index + 1, and the position becomes null after the last pair.
  int index = static_cast<int>(reinterpret_cast<FX_UINTPTR>(rNextPosition)) - 1;
  int count = GetCount();
  if (index < 0 || index >= count) {
    rNextPosition = nullptr;
    return;
  }
  const DWordPair* pairs = reinterpret_cast<const DWordPair*>(m_Buffer.GetBuffer());
  key = pairs[index].key;
  value = pairs[index].value;
  rNextPosition =
      index + 1 < count ? reinterpret_cast<FX_POSITION>(static_cast<FX_UINTPTR>(index + 2)) : nullptr;
}
