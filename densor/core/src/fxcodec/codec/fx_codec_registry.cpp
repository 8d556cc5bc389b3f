/*
 * Provides the shared allocation plumbing of the codec layer. Modules and the registry live in
 * FX_Alloc memory. The registry fills one slot per codec at Create and tears them down in a fixed
 * order at Destroy. The JBIG2 allocator routes every request to the FX allocators with 32-bit
 * overflow checks. The EXIF block owns copies of raw bytes and of per-tag values, and image
 * attributes start zeroed. Because Create builds the registry with placement new, only Destroy may
 * release it.
 */
#include <stdarg.h>
#include <string.h>

#include "fxcodec/fx_codec.h"
#include "fxcrt/fx_basic.h"

CFX_CodecModule::~CFX_CodecModule() = default;

// Being noexcept, a null from FX_Alloc makes the new-expression yield null without running a
// constructor, so NewXModule calls can return null.
void* CFX_CodecModule::operator new(size_t size) noexcept {
  return FX_Alloc(size);
}

void CFX_CodecModule::operator delete(void* p) {
  FX_Free(p);
}

CFX_CodecRegistry::CFX_CodecRegistry() {
  // Every slot starts null, so Destroy can delete slots that were never filled.
  for (CFX_CodecModule*& module : m_Modules)
    module = nullptr;
}

CFX_CodecRegistry::~CFX_CodecRegistry() = default;

// Each module constructor may return null; the registry is returned anyway, with that slot left
// null.
CFX_CodecRegistry* CFX_CodecRegistry::Create() {
  void* block = FX_Alloc(sizeof(CFX_CodecRegistry));
  if (!block)
    return nullptr;
  CFX_CodecRegistry* registry = new (block) CFX_CodecRegistry;
  registry->m_Modules[FXCODEC_SLOT_BASIC] = NewBasicModule();
  registry->m_Modules[FXCODEC_SLOT_FAX] = NewFaxModule();
  registry->m_Modules[FXCODEC_SLOT_JPEG] = NewJpegModule();
  registry->m_Modules[FXCODEC_SLOT_JPX] = NewJpxModule();
  registry->m_Modules[FXCODEC_SLOT_JBIG2] = NewJbig2Module();
  registry->m_Modules[FXCODEC_SLOT_ICC] = NewIccModule();
  registry->m_Modules[FXCODEC_SLOT_FLATE] = NewFlateModule();
  registry->m_Modules[FXCODEC_SLOT_BMP] = NewBmpModule();
  registry->m_Modules[FXCODEC_SLOT_TIFF] = NewTiffModule();
  registry->m_Modules[FXCODEC_SLOT_PNG] = NewPngModule();
  registry->m_Modules[FXCODEC_SLOT_GIF] = NewGifModule();
  return registry;
}

void CFX_CodecRegistry::Destroy(CFX_CodecRegistry* registry) {
  if (!registry)
    return;
  // Modules are deleted in this fixed order, which differs from creation order, and each slot is
  // nulled afterwards.
  static const FXCODEC_SLOT kOrder[FXCODEC_SLOT_COUNT] = {
      FXCODEC_SLOT_BASIC, FXCODEC_SLOT_FAX, FXCODEC_SLOT_JPEG, FXCODEC_SLOT_FLATE,
      FXCODEC_SLOT_JPX,   FXCODEC_SLOT_JBIG2, FXCODEC_SLOT_ICC, FXCODEC_SLOT_BMP,
      FXCODEC_SLOT_TIFF,  FXCODEC_SLOT_PNG, FXCODEC_SLOT_GIF};
  for (FXCODEC_SLOT slot : kOrder) {
    delete registry->m_Modules[slot];
    registry->m_Modules[slot] = nullptr;
  }
  // The registry was placement-constructed in FX_Alloc memory, so it needs an explicit destructor
  // call plus FX_Free rather than delete.
  registry->~CFX_CodecRegistry();
  FX_Free(registry);
}

CFX_Jbig2Allocator::~CFX_Jbig2Allocator() = default;

void* CFX_Jbig2Allocator::Alloc(uint32_t size) {
  return FX_AllocArray(size, 1, 0);
}

void* CFX_Jbig2Allocator::AllocArray(uint32_t count, uint32_t size) {
  // Refuses products reaching 0xFFFFFFFF. For example, size 16 allows count up to 0x0FFFFFFE.
  if (size && count >= 0xFFFFFFFFu / size)
    return nullptr;
  return FX_AllocArray(count, size, 0);
}

void* CFX_Jbig2Allocator::AllocArray3(uint32_t a, uint32_t b, uint32_t c) {
  // Checks the three-way product in two steps: b*c first, then a times that.
  if (c && b >= 0xFFFFFFFFu / c)
    return nullptr;
  uint32_t bc = b * c;
  if (bc && a >= 0xFFFFFFFFu / bc)
    return nullptr;
  return FX_AllocArray(a, bc, 0);
}

void* CFX_Jbig2Allocator::Realloc(void* block, uint32_t size) {
  return FX_ReallocArray(block, size, 1, 0);
}

void CFX_Jbig2Allocator::Free(void* block) {
  FX_Free(block);
}

void CFX_Jbig2Allocator::Reserved1() {}

// Error and Warning messages are discarded.
void CFX_Jbig2Allocator::Error(const char* format, ...) {}

void CFX_Jbig2Allocator::Warning(const char* format, ...) {}

void CFX_Jbig2Allocator::Reserved2() {}

// A function-local static gives one shared instance, built on first call.
CFX_Jbig2Allocator* CFX_Jbig2Allocator::Get() {
  static CFX_Jbig2Allocator allocator;
  return &allocator;
}

CFX_ExifBlock::CFX_ExifBlock() = default;

CFX_ExifBlock::~CFX_ExifBlock() {
  Clear();
}

// The old data is freed first, so failure leaves the block empty. Null or zero size just clears
// and reports success.
bool CFX_ExifBlock::SetRawData(const uint8_t* data, uint32_t size) {
  FX_Free(m_pRawData);
  m_pRawData = nullptr;
  m_RawSize = 0;
  if (!data || !size)
    return true;
  m_pRawData = static_cast<uint8_t*>(FX_Alloc(size));
  if (!m_pRawData)
    return false;
  memcpy(m_pRawData, data, size);
  m_RawSize = size;
  return true;
}

// The value is copied before searching, with at least one byte, so a zero-size value still has a
// pointer. An existing tag is replaced, otherwise the entry is appended, growing capacity 8, 16,
// 32, and so on. On failure the copy is freed and the table is unchanged.
bool CFX_ExifBlock::SetTagValue(uint32_t tag, const void* data, uint32_t size) {
  uint8_t* copy = static_cast<uint8_t*>(FX_Alloc(size ? size : 1));
  if (!copy)
    return false;
  if (size)
    memcpy(copy, data, size);
  for (uint32_t i = 0; i < m_nTags; ++i) {
    if (m_pTags[i].tag == tag) {
      FX_Free(m_pTags[i].data);
      m_pTags[i].data = copy;
      m_pTags[i].size = size;
      return true;
    }
  }
  if (m_nTags == m_nTagCapacity) {
    uint32_t capacity = m_nTagCapacity ? m_nTagCapacity * 2 : 8;
    TagValue* tags = static_cast<TagValue*>(FX_Realloc(m_pTags, capacity * sizeof(TagValue)));
    if (!tags) {
      FX_Free(copy);
      return false;
    }
    m_pTags = tags;
    m_nTagCapacity = capacity;
  }
  m_pTags[m_nTags++] = TagValue{tag, size, copy};
  return true;
}

// Linear search. The returned pointer stays owned by the block until the tag is replaced or Clear
// runs, and *size is written only when the tag is found.
const uint8_t* CFX_ExifBlock::GetTagValue(uint32_t tag, uint32_t* size) const {
  for (uint32_t i = 0; i < m_nTags; ++i) {
    if (m_pTags[i].tag == tag) {
      if (size)
        *size = m_pTags[i].size;
      return m_pTags[i].data;
    }
  }
  return nullptr;
}

// Returns the block to its initial empty state; the destructor relies on this.
void CFX_ExifBlock::Clear() {
  for (uint32_t i = 0; i < m_nTags; ++i)
    FX_Free(m_pTags[i].data);
  FX_Free(m_pTags);
  m_pTags = nullptr;
  m_nTags = m_nTagCapacity = 0;
  FX_Free(m_pRawData);
  m_pRawData = nullptr;
  m_RawSize = 0;
}

CFX_ImageAttribute::CFX_ImageAttribute()
    : m_nXDPI(0), m_nYDPI(0), m_nGifPixelAspect(0), m_wDPIUnit(0), m_nGifLeft(0), m_nGifTop(0),
      m_nBmpCompressType(0) {
  // A zeroed time field reads as empty; the TIFF writer tests its first byte.
  memset(m_strTime, 0, sizeof(m_strTime));
}
