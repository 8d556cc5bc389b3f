/*
 * Sends the JBIG2 decoder's memory requests to the C heap. Zero-byte requests get a one-byte
 * block, and array sizes whose product would not fit in 32 bits are refused. The error and warning
 * hooks discard their messages.
 */
#include <stdlib.h>

#include "fxcodec/fx_jbig2.h"

CFX_Jbig2Allocator::~CFX_Jbig2Allocator() = default;

void* CFX_Jbig2Allocator::Alloc(uint32_t size) { return malloc(size ? size : 1); }

void* CFX_Jbig2Allocator::AllocArray(uint32_t count, uint32_t size) {
  // Refuses the request when the product would wrap. For example, size 4 with count 0x40000000 is
  // refused, because 4 × 0x40000000 wraps to 0.
  if (size && count >= 0xFFFFFFFFu / size) return nullptr;
  return Alloc(count * size);
}

void* CFX_Jbig2Allocator::AllocArray3(uint32_t a, uint32_t b, uint32_t c) {
  // Checks b·c first and then a·(b·c), so neither product can wrap. A zero factor skips its check.
  if (c && b >= 0xFFFFFFFFu / c) return nullptr;
  uint32_t bc = b * c;
  if (bc && a >= 0xFFFFFFFFu / bc) return nullptr;
  return Alloc(a * bc);
}

void* CFX_Jbig2Allocator::Realloc(void* block, uint32_t size) {
  return realloc(block, size ? size : 1);
}

void CFX_Jbig2Allocator::Free(void* block) { free(block); }
void CFX_Jbig2Allocator::Reserved1() {}
void CFX_Jbig2Allocator::Error(const char*, ...) {}
void CFX_Jbig2Allocator::Warn(const char*, ...) {}
void CFX_Jbig2Allocator::Reserved2() {}
