// Shared ground of the JPEG 2000 decoder: integer types, (y, x) coordinates and rectangles,
// memory from the core allocator, and the exception objects that carry errors.
//
// Errors inside the decoder are exceptions: a message object (kdu_messages.h) sends its text to a
// sink and throws kdu_exception. Callers that can recover (the region decompressor, the codec
// adapter) catch it; nothing thrown here ever leaves the JPEG 2000 module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

typedef uint8_t kdu_byte;
typedef uint16_t kdu_uint16;
typedef int16_t kdu_int16;
typedef uint32_t kdu_uint32;
typedef int32_t kdu_int32;
typedef int64_t kdu_long;

// The value every decoder error throws; its only content is the integer 1.
struct kdu_exception {
  int value = 1;
};

// Allocation through the core memory manager. kd_alloc raises the decoder's out-of-memory error
// instead of returning null, so that no structure is ever used half-built.
void* kd_alloc_or_null(size_t bytes);
void kd_free(void* block);
void* kd_alloc(size_t bytes);
// count * unit with the product checked against overflow and a sanity cap.
void* kd_alloc_array(size_t count, size_t unit);

template <class T>
T* kd_new_array(size_t count) {
  T* p = static_cast<T*>(kd_alloc_array(count, sizeof(T)));
  return p;
}

// Object construction on core memory; the destructor runs through kd_delete.
template <class T, class... A>
T* kd_new(A&&... args) {
  void* mem = kd_alloc(sizeof(T));
  try {
    return new (mem) T(static_cast<A&&>(args)...);
  } catch (...) {
    kd_free(mem);  // a constructor that raised an error leaves nothing behind
    throw;
  }
}
template <class T>
void kd_delete(T* obj) {
  if (obj) {
    obj->~T();
    kd_free(obj);
  }
}

struct kdu_coords {
  int y = 0, x = 0;
  kdu_coords() = default;
  kdu_coords(int y_, int x_) : y(y_), x(x_) {}
  bool operator==(const kdu_coords& o) const { return y == o.y && x == o.x; }
  bool operator!=(const kdu_coords& o) const { return !(*this == o); }
};

// A rectangle: position and size, each held vertical first.
struct kdu_dims {
  kdu_coords pos, size;
  kdu_long area() const { return (kdu_long)size.y * size.x; }
  bool is_empty() const { return size.y <= 0 || size.x <= 0; }
  kdu_dims intersection(const kdu_dims& o) const {
    kdu_dims r;
    kdu_long y0 = pos.y > o.pos.y ? pos.y : o.pos.y;
    kdu_long x0 = pos.x > o.pos.x ? pos.x : o.pos.x;
    kdu_long y1 = (kdu_long)pos.y + size.y, oy1 = (kdu_long)o.pos.y + o.size.y;
    kdu_long x1 = (kdu_long)pos.x + size.x, ox1 = (kdu_long)o.pos.x + o.size.x;
    if (oy1 < y1) y1 = oy1;
    if (ox1 < x1) x1 = ox1;
    r.pos = kdu_coords((int)y0, (int)x0);
    r.size = kdu_coords(y1 > y0 ? (int)(y1 - y0) : 0, x1 > x0 ? (int)(x1 - x0) : 0);
    return r;
  }
  bool intersects(const kdu_dims& o) const { return !intersection(o).is_empty(); }
};

// Integer helpers exact for negative numerators (divisor > 0).
inline int kd_floor_div(kdu_long a, kdu_long b) {
  kdu_long q = a / b;
  if ((a % b) != 0 && a < 0) q--;
  return (int)q;
}
inline int kd_ceil_div(kdu_long a, kdu_long b) {
  kdu_long q = a / b;
  if ((a % b) != 0 && a > 0) q++;
  return (int)q;
}
