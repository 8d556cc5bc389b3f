// The codec registry and what every codec module shares.
//
// A CFX_CodecRegistry owns one instance of each of the eleven codec modules. Modules are created
// in slot order by CFX_CodecRegistry::Create and deleted by CFX_CodecRegistry::Destroy through
// their virtual destructor. A module whose code is not part of the build, or whose allocation
// fails, stays null; callers test the getter's result.
//
// Plugging a module in: each slot has two registry members, NewXxxModule() (creates the module,
// returns it through its CFX_CodecModule base, or null) and GetXxxModule() (the typed pointer).
// A slot without its module is served by src/fxcodec/codec/fx_codec_slot_<name>.cpp, which defines
// both to give null. The module's own source defines the two members instead (and that slot file
// is deleted):
//
//   CFX_CodecModule* CFX_CodecRegistry::NewJpegModule() { return new CFX_JpegCodec; }
//   CFX_JpegCodec* CFX_CodecRegistry::GetJpegModule() const {
//     return static_cast<CFX_JpegCodec*>(m_Modules[FXCODEC_SLOT_JPEG]);
//   }
//
// Modules derive from CFX_CodecModule, whose operator new takes memory from the core allocator and
// yields null on exhaustion, so `new` never throws here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "fxcrt/fx_basic.h"

// Largest output any whole-buffer decoder produces. Data that would decode to more (a flate or LZW
// bomb, absurd image geometry) fails instead of growing without bound.
constexpr uint32_t FXCODEC_MAX_DECODED_SIZE = 0x40000000;  // 1 GiB

class CFX_BasicCodec;
class CFX_FaxCodec;
class CFX_JpegCodec;
class CFX_JpxCodec;
class CFX_Jbig2Codec;
class CFX_IccCodec;
class CFX_FlateCodec;
class CFX_BmpCodec;
class CFX_TiffCodec;
class CFX_PngCodec;
class CFX_GifCodec;

// Base of every codec module: a polymorphic object in core memory.
class CFX_CodecModule {
 public:
  // Out of line so that MinGW emits the vtable in one place.
  virtual ~CFX_CodecModule();

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
};

// Slot order is also the order of creation.
enum FXCODEC_SLOT {
  FXCODEC_SLOT_BASIC = 0,
  FXCODEC_SLOT_FAX,
  FXCODEC_SLOT_JPEG,
  FXCODEC_SLOT_JPX,
  FXCODEC_SLOT_JBIG2,
  FXCODEC_SLOT_ICC,
  FXCODEC_SLOT_FLATE,
  FXCODEC_SLOT_BMP,
  FXCODEC_SLOT_TIFF,
  FXCODEC_SLOT_PNG,
  FXCODEC_SLOT_GIF,
  FXCODEC_SLOT_COUNT
};

class CFX_CodecRegistry {
 public:
  // Null only when the registry itself cannot be allocated; missing modules stay null.
  static CFX_CodecRegistry* Create();
  // Null is ignored.
  static void Destroy(CFX_CodecRegistry* registry);

  CFX_BasicCodec* GetBasicModule() const;
  CFX_FaxCodec* GetFaxModule() const;
  CFX_JpegCodec* GetJpegModule() const;
  CFX_JpxCodec* GetJpxModule() const;
  CFX_Jbig2Codec* GetJbig2Module() const;
  CFX_IccCodec* GetIccModule() const;
  CFX_FlateCodec* GetFlateModule() const;
  CFX_BmpCodec* GetBmpModule() const;
  CFX_TiffCodec* GetTiffModule() const;
  CFX_PngCodec* GetPngModule() const;
  CFX_GifCodec* GetGifModule() const;

  CFX_CodecModule* GetModule(FXCODEC_SLOT slot) const {
    return (slot >= 0 && slot < FXCODEC_SLOT_COUNT) ? m_Modules[slot] : nullptr;
  }

 private:
  CFX_CodecRegistry();
  ~CFX_CodecRegistry();

  static CFX_CodecModule* NewBasicModule();
  static CFX_CodecModule* NewFaxModule();
  static CFX_CodecModule* NewJpegModule();
  static CFX_CodecModule* NewJpxModule();
  static CFX_CodecModule* NewJbig2Module();
  static CFX_CodecModule* NewIccModule();
  static CFX_CodecModule* NewFlateModule();
  static CFX_CodecModule* NewBmpModule();
  static CFX_CodecModule* NewTiffModule();
  static CFX_CodecModule* NewPngModule();
  static CFX_CodecModule* NewGifModule();

  CFX_CodecModule* m_Modules[FXCODEC_SLOT_COUNT];
};

// Asked by long operations whether to return to their caller now.
class IFX_PauseQuery {
 public:
  virtual ~IFX_PauseQuery() {}
  virtual int ShouldPause() = 0;
};

// The allocation interface of the JBIG2 decoder: core memory with overflow-checked array sizes.
// It has no state; one process-wide instance is returned by Get().
class CFX_Jbig2Allocator {
 public:
  virtual ~CFX_Jbig2Allocator();
  virtual void* Alloc(uint32_t size);
  // Null when count * size does not fit in 32 bits.
  virtual void* AllocArray(uint32_t count, uint32_t size);
  // Null when a * b * c does not fit in 32 bits.
  virtual void* AllocArray3(uint32_t a, uint32_t b, uint32_t c);
  virtual void* Realloc(void* block, uint32_t size);
  virtual void Free(void* block);
  virtual void Reserved1();
  virtual void Error(const char* format, ...);
  virtual void Warning(const char* format, ...);
  virtual void Reserved2();

  static CFX_Jbig2Allocator* Get();
};

// Raw Exif data of an image file and the tag values read from it. Values are copied in.
class CFX_ExifBlock {
 public:
  CFX_ExifBlock();
  ~CFX_ExifBlock();

  // Replaces the raw data with a copy; false when it cannot be allocated.
  bool SetRawData(const uint8_t* data, uint32_t size);
  const uint8_t* GetRawData() const { return m_pRawData; }
  uint32_t GetRawSize() const { return m_RawSize; }
  void SetRawSize(uint32_t size) { m_RawSize = size; }

  // Stores a copy of size bytes under the tag, replacing an earlier value; false when out of memory.
  bool SetTagValue(uint32_t tag, const void* data, uint32_t size);
  // The stored value of the tag, or null.
  const uint8_t* GetTagValue(uint32_t tag, uint32_t* size = nullptr) const;

  // Frees the values, empties the map and frees the raw data.
  void Clear();

 private:
  struct TagValue {
    uint32_t tag;
    uint32_t size;
    uint8_t* data;
  };
  CFX_ExifBlock(const CFX_ExifBlock&) = delete;
  CFX_ExifBlock& operator=(const CFX_ExifBlock&) = delete;

  uint8_t* m_pRawData = nullptr;
  uint32_t m_RawSize = 0;
  TagValue* m_pTags = nullptr;
  uint32_t m_nTags = 0;
  uint32_t m_nTagCapacity = 0;
};

// Image-file metadata that the file-format modules fill when reading and use when writing.
struct CFX_ImageAttribute {
  CFX_ImageAttribute();

  int32_t m_nXDPI;
  int32_t m_nYDPI;
  int32_t m_nGifPixelAspect;
  // 0 none or unknown, 1 per inch, 2 per centimetre, 3 per metre.
  uint16_t m_wDPIUnit;
  CFX_ByteString m_strAuthor;
  // "%4d:%2d:%2d %2d:%2d:%2d" and a terminating zero.
  uint8_t m_strTime[20];
  int32_t m_nGifLeft;
  int32_t m_nGifTop;
  int32_t m_nBmpCompressType;
  CFX_ExifBlock m_Exif;
};
