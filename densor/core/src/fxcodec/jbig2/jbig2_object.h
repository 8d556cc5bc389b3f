// Base of the JBIG2 decoder: objects that remember their allocator, result codes, the limits that
// keep damaged data from running away, and a small pointer list.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>
#include <utility>

#include "fxcodec/fx_jbig2.h"

// Result codes of every decoding step. A nonzero code other than END_OF_PAGE and END_OF_FILE stops
// decoding and reaches the caller unchanged.
enum {
  JBIG2_SUCCESS = 0,
  JBIG2_END_OF_PAGE = 2,
  JBIG2_END_OF_FILE = 3,
  JBIG2_ERROR_FAILED = -1,
  JBIG2_ERROR_TOO_SHORT = -2,
  JBIG2_ERROR_FATAL = -3,
  JBIG2_ERROR_FILE_FORMAT = -4,
  JBIG2_ERROR_MODE = -5,
  JBIG2_ERROR_LIMIT = -6,
};

// Status of a decoding context or of a progressive region procedure.
enum {
  JBIG2_STATUS_ERROR = -1,
  JBIG2_STATUS_READY = 0,
  JBIG2_STATUS_RUNNING = 2,
  JBIG2_STATUS_TOBECONTINUE = 3,
  JBIG2_STATUS_FINISHED = 4,
};

// Limits. Arithmetic-coded data never runs out (past its end it reads as 0xFF bytes), so every
// loop whose count comes from the data is bounded here, or by the image size limit of the bitmap.
namespace jbig2_limits {
// Referred-to segments of one segment (long form of the header).
constexpr uint32_t kMaxReferredSegments = 64;
// Symbols exported or defined by one symbol dictionary.
constexpr uint32_t kMaxDictSymbols = 65535;
// Pixels of all new symbols of one dictionary (a damaged count of huge symbols).
constexpr uint64_t kMaxDictSymbolPixels = uint64_t(1) << 28;
// Text region instances beyond the region's area: a damaged SBNUMINSTANCES of four billion.
constexpr uint64_t kExtraTextInstances = 65536;
// Bytes of 0xFF fill an arithmetic decoder may feed past the end of its data before the loops of
// symbol dictionaries and text regions give up; real data ends within a few bytes.
constexpr uint32_t kMaxArithOverrun = 256;
// Pages announced by a file header that are preallocated in the page-information list.
constexpr uint32_t kMaxPagesPrealloc = 64;
// Halftone grid cells (the gray-value array has one 32-bit value per cell).
constexpr uint64_t kMaxHalftoneCells = uint64_t(1) << 24;
}  // namespace jbig2_limits

// Every decoder object starts with the allocator that made it and is freed through it.
class CFX_Jbig2Object {
 public:
  explicit CFX_Jbig2Object(CFX_Jbig2Allocator* allocator) : m_pAllocator(allocator) {}

  // Allocates a T (whose constructor takes the allocator first) through the allocator.
  template <class T, class... Args>
  static T* New(CFX_Jbig2Allocator* allocator, Args&&... args) {
    void* block = allocator->Alloc(sizeof(T));
    if (!block) return nullptr;
    return new (block) T(allocator, std::forward<Args>(args)...);
  }
  template <class T>
  static void Delete(T* object) {
    if (!object) return;
    CFX_Jbig2Allocator* allocator = object->m_pAllocator;
    object->~T();
    allocator->Free(object);
  }

  CFX_Jbig2Allocator* m_pAllocator;
};

// Typed arrays through the allocator: null when count * sizeof(T) overflows or memory is short.
template <class T>
T* Jbig2AllocArray(CFX_Jbig2Allocator* allocator, uint32_t count) {
  return static_cast<T*>(allocator->AllocArray(count, sizeof(T)));
}
template <class T>
T* Jbig2AllocZeroed(CFX_Jbig2Allocator* allocator, uint32_t count);

class CFX_Jbig2PtrList : public CFX_Jbig2Object {
 public:
  CFX_Jbig2PtrList(CFX_Jbig2Allocator* allocator, uint32_t capacity);
  ~CFX_Jbig2PtrList();

  // False when the list cannot grow.
  bool Add(void* item);
  void* Get(uint32_t index) const { return m_ppItems[index]; }
  void* Last() const { return m_nCount ? m_ppItems[m_nCount - 1] : nullptr; }
  uint32_t GetCount() const { return m_nCount; }

  uint32_t m_nCapacity;
  void** m_ppItems;
  uint32_t m_nCount;
};

#include <string.h>

template <class T>
T* Jbig2AllocZeroed(CFX_Jbig2Allocator* allocator, uint32_t count) {
  T* p = Jbig2AllocArray<T>(allocator, count);
  if (p) memset(static_cast<void*>(p), 0, size_t(count) * sizeof(T));
  return p;
}
